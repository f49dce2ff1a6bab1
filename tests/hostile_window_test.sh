#!/usr/bin/env bash
# paint in a real window (Xvfb) when its surroundings fail under a changed
# picture: the window's client killed and the X server killed keep the
# picture, say so and end with exit code 1; SIGQUIT and SIGUSR1 keep it as
# SIGTERM does; Esc with standard error on a closed pipe keeps it and ends
# with 0; a picture that can be kept nowhere is named lost with the real
# reason and exit code 1; a save over a symbolic link writes what the link
# leads to; a directory name with a newline stays on the rescue's one line.
set -u
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
source "$source_dir/tests/lib/paint_session.sh"

# Runs paint with its standard error into $work/err (or, with "closed", into
# a pipe whose reading end is closed), writes its pid to $work/paint.pid and
# how it ended ("exit N" or "signal N") to $work/ended. SIGINT and SIGQUIT,
# which a script's background job has ignored, are at their default actions.
cat >"$work/watch.py" <<'EOF'
import os, signal, subprocess, sys
work, mode, program = sys.argv[1:4]
if mode == "closed":
    reading, error = os.pipe()
    os.close(reading)
else:
    error = open(work + "/err", "wb")
def child():
    signal.signal(signal.SIGINT, signal.SIG_DFL)
    signal.signal(signal.SIGQUIT, signal.SIG_DFL)
p = subprocess.Popen([program, *sys.argv[4:]], stdout=open(work + "/out", "wb"), stderr=error, preexec_fn=child)
open(work + "/paint.pid", "w").write(str(p.pid))
code = p.wait()
open(work + "/ended", "w").write(f"signal {-code}" if code < 0 else f"exit {code}")
EOF

# start_watched MODE [COMMAND...]: paint (or the command that becomes it,
# default $build/paint) started, past the start picture with the toolbar
# shown; pid is paint's.
start_watched() {
    local mode=$1
    shift
    [ $# -gt 0 ] || set -- "$build/paint"
    rm -f "$work/paint.pid" "$work/ended" "$work/err"
    python3 "$work/watch.py" "$work" "$mode" "$@" &
    watcher=$!
    wait_seconds "$WINDOW_WAIT" test -s "$work/paint.pid"
    pid=$(cat "$work/paint.pid")
    id=$(window_find paint) || {
        echo "FAIL paint shows no window within $WINDOW_WAIT s"
        window_report "$pid" "$work/out" "$work/err"
        exit 1
    }
    window_geometry "$id"
    paint_past_start_picture
    paint_show_toolbar
}

# How paint ended, waiting up to the given seconds; "running" when it has not.
ended_within() {
    if wait_seconds "$1" test -s "$work/ended"; then
        wait "$watcher"
        pid=""
        cat "$work/ended"
        return
    fi
    echo "running"
}

stroke() {
    drag_along_row 160 120 280
    point_at 200 60
    settle
}

picture_bytes=$((1078 + 640 * 400))
kept_line() { echo "paint: unsaved picture kept in $1"; }
lost_line="paint: the display was lost (X connection broken)"

paint_session_begin
mkdir pho

# The window's X client killed (as a window manager's "kill" does).
start_watched default
stroke
xdotool windowkill "$id"
check "window killed: exit code" "exit 1" "$(ended_within "$END_WAIT")"
check "window killed: the lines" "$lost_line
$(kept_line pho/rescue01.bmp)" "$(cat "$work/err")"
check "window killed: the whole picture" "$picture_bytes" "$(stat -c %s pho/rescue01.bmp 2>/dev/null)"
check "window killed: the stroke is in it" "46" "$(bmp_pixel pho/rescue01.bmp 200 160 2>&1)"

# SIGQUIT (Ctrl+\ in the terminal) and SIGUSR1 as SIGTERM: the picture
# kept, then the death by the signal.
number=2
for signal in QUIT USR1; do
    start_watched default
    stroke
    kill -s "$signal" "$pid"
    check "SIG$signal: ends by the signal" "signal $(kill -l "$signal")" "$(ended_within "$END_WAIT")"
    check "SIG$signal: the line" "$(kept_line pho/rescue0$number.bmp)" "$(cat "$work/err")"
    check "SIG$signal: the whole picture" "$picture_bytes" "$(stat -c %s "pho/rescue0$number.bmp" 2>/dev/null)"
    number=$((number + 1))
done

# Esc with standard error on a closed pipe: the line cannot be written, the
# picture is kept all the same and paint ends as after any Esc.
start_watched closed
stroke
xdotool key Escape
check "closed standard error: exit code" "exit 0" "$(ended_within "$END_WAIT")"
check "closed standard error: the whole picture" "$picture_bytes" "$(stat -c %s pho/rescue04.bmp 2>/dev/null)"

# Nowhere to keep it: no pho below the argument, and a state directory below
# a plain file. The line gives the reason of the mkdir that failed; Esc ends
# with 1.
mkdir bare
printf 'x' >"$work/plain"
XDG_STATE_HOME="$work/plain/state" start_watched default "$build/paint" bare/
stroke
xdotool key Escape
check "nowhere to keep it: exit code" "exit 1" "$(ended_within "$END_WAIT")"
check "nowhere to keep it: the line" \
    "paint: unsaved picture lost: no rescue file could be written in bare/pho/ or $work/plain/state/farbix/ (Not a directory)" \
    "$(cat "$work/err")"
# As a user who may not write the state directory's parent: "Permission denied".
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
    mkdir -p "$work/locked"
    chmod 0555 "$work/locked"
    chmod 0777 "$work/run" bare
    chmod o+x "$work"
    XDG_STATE_HOME="$work/locked/state" start_watched default setpriv --reuid=65534 --regid=65534 --clear-groups \
        "$build/paint" bare/
    stroke
    xdotool key Escape
    check "no permission: exit code" "exit 1" "$(ended_within "$END_WAIT")"
    check "no permission: the line" \
        "paint: unsaved picture lost: no rescue file could be written in bare/pho/ or $work/locked/state/farbix/ (Permission denied)" \
        "$(cat "$work/err")"
else
    echo "skip no permission: needs root and setpriv to run as another user"
fi

# A save over pho/link.bmp, a symbolic link to a file elsewhere: the file it
# leads to holds the picture, the link stays.
mkdir target
printf 'old' >target/t.bmp
ln -s ../target/t.bmp pho/link.bmp
start_watched default
stroke
click_button save
wait_for_colour 100 20 "$page" || echo "FAIL no save box"
xdotool type --delay 100 link
xdotool key Return
wait_for_colour 2 197 "$page" || echo "FAIL no resolution screen"
xdotool key 1
wait_seconds "$SHOW_WAIT" test "$(stat -c %s target/t.bmp)" -eq "$picture_bytes"
xdotool key Escape
check "save through a link: exit code" "exit 0" "$(ended_within "$END_WAIT")"
check "save through a link: the link stays" "../target/t.bmp" "$(readlink pho/link.bmp)"
check "save through a link: the target holds the picture" "$picture_bytes" "$(stat -c %s target/t.bmp)"
check "save through a link: the stroke is in it" "46" "$(bmp_pixel target/t.bmp 200 160 2>&1)"
check "save through a link: nothing else written" "link.bmp rescue01.bmp rescue02.bmp rescue03.bmp rescue04.bmp" \
    "$(ls pho | tr '\n' ' ' | sed 's/ $//')"
check "save through a link: nothing to rescue" "" "$(cat "$work/err")"

# A directory argument with a newline in it: the rescue's line stays one line.
odd=$'odd\ndir/'
mkdir -p "${odd}pho"
start_watched default "$build/paint" "$odd"
stroke
xdotool key Escape
check "newline in the directory: exit code" "exit 0" "$(ended_within "$END_WAIT")"
check "newline in the directory: the line, quoted" "$(kept_line "'odd'\$'\\n''dir/pho/rescue01.bmp'")" "$(cat "$work/err")"
check "newline in the directory: the picture" "$picture_bytes" "$(stat -c %s "${odd}pho/rescue01.bmp" 2>/dev/null)"

# The X server killed: the same as the window killed.
start_watched default
stroke
kill -KILL "$XVFB_PID"
wait "$XVFB_PID" 2>/dev/null
XVFB_PID=""
check "X server killed: exit code" "exit 1" "$(ended_within "$END_WAIT")"
check "X server killed: the lines" "$lost_line
$(kept_line pho/rescue05.bmp)" "$(cat "$work/err")"
check "X server killed: the whole picture" "$picture_bytes" "$(stat -c %s pho/rescue05.bmp 2>/dev/null)"

paint_report
