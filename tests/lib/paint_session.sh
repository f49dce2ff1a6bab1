# Helpers for tests that run paint in a real window under Xvfb. Set build
# and source_dir (the test's two arguments), source this file, then call
# xvfb_start. It sources tests/lib/xvfb.sh and tests/lib/checks.sh, makes
# the scratch directory $work (paint's output goes to $work/out and
# $work/err, screenshots to $work/shot.xwd, a rescued picture's fall-back
# directory XDG_STATE_HOME is $work/state) and, on the script's exit, kills
# paint if it still runs ($pid), stops Xvfb and removes $work.
#   paint_run_dir           makes $work/run with a copy of the shipped dat/
#                           and makes it the working directory
#   paint_session_begin     xvfb_start (the test ends when it fails), then
#                           paint_run_dir
#   paint_start [PROGRAM]   starts paint (default $build/paint) and waits up
#                           to $WINDOW_WAIT s for its window; sets pid, id
#                           and the window geometry; ends the test when none
#                           shows, with paint's output, process state and
#                           the display's windows
#   paint_past_start_picture  points at (160, 100), presses space (the
#                           plain colours) and waits for the splash
#   paint_show_toolbar      presses Enter and waits for the toolbar
#   paint_end NAME          presses Esc, waits up to $END_WAIT s for paint to
#                           end and checks (as NAME) that its exit code is
#                           0; one still running is reported, and killed on
#                           exit
#   paint_report            the failures (with paint's standard error) and
#                           exit 1, or "all checks passed"
#   shot                    a screenshot after a short pause
#   colour_at X Y           "r g b" of screen pixel (X, Y) in the last shot
#   colour_now X Y          the same in a screenshot taken now
#   wait_for_colour X Y RGB shots until pixel (X, Y) shows RGB, for up to
#                           $SHOW_WAIT s
#   point_at X Y            the pointer to screen pixel (X, Y)
#   settle                  a pause of a few frames, so the loop samples
#                           every input
#   click_at X Y            hovers over (X, Y) (which arms a button's latch),
#                           presses the left button and lets it go
#   drag_along_row Y X0 X1  a left drag from (X0, Y) to (X1, Y), the pointer
#                           moving in steps of 10 pixels
#   bmp_pixel FILE X Y      the index of pixel (X, Y) of a saved 8-bit BMP,
#                           read without any library
# Colours as the window shows them under the default colour table: $white
# (31, the splash ground), $green (46, the start colour), $frame (55, the
# colour indicator's frame), $page (54, the dialogs' ground).

paint_session_lib=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$paint_session_lib/xvfb.sh"
source "$paint_session_lib/checks.sh"
xwd="$paint_session_lib/xwd.py"
work=$(mktemp -d)
# A picture that paint rescues at its end never reaches the real state directory.
export XDG_STATE_HOME="$work/state"
pid=""

white="255 255 255"
green="125 255 0"
frame="0 65 255"
page="0 125 255"

paint_session_finish() {
    [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null
    xvfb_stop
    rm -rf "$work"
}
trap paint_session_finish EXIT

shot() {
    sleep 0.3
    screenshot "$work/shot.xwd"
}

colour_at() {
    python3 "$xwd" "$work/shot.xwd" $(screen_to_root "$1" "$2")
}

colour_now() {
    screenshot "$work/shot.xwd"
    colour_at "$1" "$2"
}

# A screenshot taken now shows RGB at screen pixel (X, Y). The wait below
# polls it: the first shot that shows the colour ends the wait, with no
# pause before each (shot's pause is for a look right after an input).
shot_shows() {
    screenshot "$work/shot.xwd" && [ "$(colour_at "$1" "$2")" == "$3" ]
}

wait_for_colour() {
    wait_seconds "$SHOW_WAIT" shot_shows "$1" "$2" "$3"
}

# pointer_to, as xdotool's own --sync waits 15 s where the pointer is
# already (where the last session on this display left it).
point_at() {
    pointer_to $(screen_to_root "$1" "$2")
}

settle() { sleep 0.25; }

# A point well inside the editor's screen button of that name, from the
# editor's own table (editor/areas.cpp, read by tests/lib/e2e_drive.py).
button_point() {
    python3 -c 'import sys; sys.path.insert(0, sys.argv[1]); import e2e_drive; print(*e2e_drive.button(sys.argv[2]))' \
        "$(dirname "${BASH_SOURCE[0]}")" "$1"
}

# Clicks the editor's screen button of that name.
click_button() {
    # shellcheck disable=SC2046
    click_at $(button_point "$1")
}

click_at() {
    point_at "$1" "$2"
    settle
    xdotool mousedown 1
    settle
    xdotool mouseup 1
    settle
}

drag_along_row() {
    local x
    point_at "$2" "$1"
    sleep 0.2
    xdotool mousedown 1
    sleep 0.2
    for x in $(seq $(($2 + 10)) 10 "$3"); do
        point_at "$x" "$1"
        sleep 0.05
    done
    sleep 0.2
    xdotool mouseup 1
}

paint_run_dir() {
    mkdir -p "$work/run"
    cp -r "$source_dir/dat" "$work/run/dat"
    cd "$work/run" || exit 1
}

paint_session_begin() {
    xvfb_start || exit 1
    paint_run_dir
}

bmp_pixel() {
    /usr/bin/python3 - "$1" "$2" "$3" <<'EOF'
import struct, sys
data = open(sys.argv[1], 'rb').read()
w, h = struct.unpack('<ii', data[18:26])
off = struct.unpack('<I', data[10:14])[0]
x, y = int(sys.argv[2]), int(sys.argv[3])
print(data[off + (h - 1 - y) * ((w + 3) // 4 * 4) + x])
EOF
}

paint_start() {
    local program=${1:-$build/paint}
    "$program" >"$work/out" 2>"$work/err" &
    pid=$!
    id=$(window_find paint) || {
        echo "FAIL $program shows no window within $WINDOW_WAIT s"
        window_report "$pid" "$work/out" "$work/err"
        exit 1
    }
    window_geometry "$id"
}

paint_past_start_picture() {
    point_at 160 100
    xdotool key space
    wait_for_colour 250 20 "$white" || echo "FAIL no splash"
}

paint_show_toolbar() {
    xdotool key Return
    wait_for_colour 11 194 "$green" || echo "FAIL no toolbar"
}

# The process has ended.
ended() { ! kill -0 "$1" 2>/dev/null; }

paint_end() {
    local code=""
    xdotool key Escape
    if wait_seconds "$END_WAIT" ended "$pid"; then
        wait "$pid"
        code=$?
        pid=""
    else
        echo "paint did not end within $END_WAIT s of Esc"
        window_report "$pid" "$work/out" "$work/err"
    fi
    check "$1" "0" "$code"
}

paint_report() {
    [ $failures -eq 0 ] || { echo "$failures failures"; cat "$work/err"; exit 1; }
    echo "all checks passed"
}
