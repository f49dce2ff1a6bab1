#!/bin/bash
# The companion programs with a display (Xvfb): the picture shows in a
# window in the right colours, and Enter typed in that window answers the
# program's last wait, while standard input stays open and silent.
set -u
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
source "$source_dir/tests/lib/xvfb.sh"
xwd="$source_dir/tests/lib/xwd.py"
py=/usr/bin/python3
work=$(mktemp -d)
failures=0
pid=""

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

finish() {
    exec 3>&- 2>/dev/null
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    xvfb_stop
    rm -rf "$work"
}
trap finish EXIT
xvfb_start || exit 1
cd "$work"

# The colour a 6-bit table entry shows as: "r g b", each v * 255 / 63 rounded.
shown() {
    echo "$((($1 * 255 + 31) / 63)) $((($2 * 255 + 31) / 63)) $((($3 * 255 + 31) / 63))"
}

# The default colour table entry of an index, from the source table.
default_entry() {
    "$py" - "$source_dir/devices/tables.cpp" "$1" <<'PY'
import re, sys
text = open(sys.argv[1]).read()
body = text[text.index("DefaultDac"):]
body = body[body.index("{") + 1:]
entry = re.findall(r"\{\s*(\d+)\s*,\s*(\d+)\s*,\s*(\d+)\s*\}", body)[int(sys.argv[2])]
print(*entry)
PY
}

# Four 160 x 100 blocks of the given indices: blocks NAME A B C D (DAT file).
blocks() { "$build/testfile" dat "$1" 320 200 "blocks=$2:$3:$4:$5"; }

# start PROGRAM ANSWERS: runs it on a silent open pipe after these answers.
start() {
    rm -f in.fifo
    mkfifo in.fifo
    "$build/$1" <in.fifo >out.txt 2>err.txt &
    pid=$!
    exec 3>in.fifo
    printf '%b' "$2" >&3
}

# finish_with_enter NAME: Enter in the window ends the program with 0. The
# key is typed again each second in case the window had no focus yet.
finish_with_enter() {
    local end=$(($(now_ms) + END_WAIT * 1000)) next=0
    while kill -0 "$pid" 2>/dev/null; do
        if [ "$(now_ms)" -ge "$end" ]; then
            fail "$1: Enter in the window did not end it within $END_WAIT s"
            window_report "$pid" out.txt err.txt
            kill "$pid"
            break
        fi
        if [ "$(now_ms)" -ge "$next" ]; then
            xdotool key Return
            next=$(($(now_ms) + 1000))
        fi
        sleep 0.05
    done
    wait "$pid"
    local code=$?
    [ "$code" -eq 0 ] || fail "$1: exit code $code ($(cat err.txt))"
    pid=""
    exec 3>&-
}

# The screen pixels of the last shot that differ from the points wanted
# ("x y r g b" each), as text; empty when all match.
wrong_points() {
    local point got
    for point in "$@"; do
        set -- $point
        got=$("$py" "$xwd" shot.xwd $(screen_to_root "$1" "$2"))
        [ "$got" = "$3 $4 $5" ] || echo -n " screen ($1, $2) shows $got, expected $3 $4 $5;"
    done
}

# A screenshot in which every point wanted shows; wrong keeps the last miss.
shot_matches() {
    screenshot shot.xwd
    wrong=$(wrong_points "$@")
    [ -z "$wrong" ]
}

# expect_colours NAME "x y r g b" ...: screen pixels of the program's window
# (by its class, the program's name); the screenshot is taken again for up
# to $SHOW_WAIT s until every point matches.
expect_colours() {
    local name=$1 id wrong=""
    shift
    id=$(window_of_class "$name") || {
        fail "$name: no window within $WINDOW_WAIT s"
        window_report "$pid" out.txt err.txt
        return
    }
    window_geometry "$id"
    wait_seconds "$SHOW_WAIT" shot_matches "$@" || fail "$name:$wrong"
}

# datview: the picture under the default colours after the first Enter.
blocks pic.dat 1 4 14 40
start datview 'pic.dat\n\n'
expect_colours datview "80 50 $(shown $(default_entry 1))" "240 50 $(shown $(default_entry 4))" \
    "80 150 $(shown $(default_entry 14))" "240 150 $(shown $(default_entry 40))"
finish_with_enter datview

# dat2bmp: the converted picture shows the same way.
start dat2bmp 'pic.dat\nout.bmp\n'
expect_colours dat2bmp "80 50 $(shown $(default_entry 1))" "240 150 $(shown $(default_entry 40))"
finish_with_enter dat2bmp

# bmp2dat: back again, under the default colours.
start bmp2dat 'out.bmp\nback.dat\n'
expect_colours bmp2dat "240 50 $(shown $(default_entry 4))" "80 150 $(shown $(default_entry 14))"
finish_with_enter bmp2dat
cmp -s pic.dat back.dat || fail "bmp2dat: the round trip differs"

# bmpshow: its own palette, the right way up; a key in the window ends it.
# Index 1 red above, index 2 blue with some green below; every other entry 0.
"$build/testfile" bmp test.bmp 320 200 blocks=1:1:2:2 palette=zero entry=1:0:0:252 entry=2:252:128:0
start bmpshow ''
expect_colours bmpshow "160 50 $(shown 63 0 0)" "160 150 $(shown 0 32 63)"
finish_with_enter bmpshow

# plot: the axes through (100, 100), the curve's point (5, 85) at (105, 15).
start plot ''
expect_colours plot "300 100 $(shown 0 0 0)" "50 50 $(shown $(default_entry 23))"
finish_with_enter plot

[ "$failures" -eq 0 ] || { echo "$failures failures"; exit 1; }
echo "the companion programs show their pictures in a window"
