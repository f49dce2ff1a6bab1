# Helpers for tests that run a real window under Xvfb. Source this file from
# a bash test script, then:
#   xvfb_start              starts Xvfb (1280x1024x24) on a free display
#                           number and exports DISPLAY; xvfb_stop ends it
#                           (on the script's exit too: xvfb_start sets
#                           trap xvfb_stop EXIT unless the script has an
#                           EXIT trap already, which should call xvfb_stop).
#                           It runs with -noreset: an X server by default
#                           resets when its last client leaves, and drops
#                           a client that connects during the reset, so a
#                           program started just as xdotool or the last
#                           program disconnects would find no display
#   window_find NAME [s]    prints the id of the visible window named NAME,
#                           waiting up to s seconds (default $WINDOW_WAIT);
#                           fails when none shows
#   window_of_class CLASS [s]  the same for the window of that class (a
#                           program's name)
#   window_report PID FILE...  what a test prints when a program's window
#                           does not come or it does not end: the files
#                           (the program's output so far), its process
#                           state (ps) and every window of the display
#   window_geometry ID      sets WIN_X WIN_Y (client area on the root) and
#                           WIN_W WIN_H (client size)
#   screen_to_root X Y      prints "RX RY": the root point at the centre of
#                           pixel (X, Y) of the 320 x 200 screen, as drawn
#                           in the 4:3 area of the window last measured
#   window_to_root X Y      prints the root point of window point (X, Y)
#   pointer_to RX RY        moves the pointer to a root point and waits
#                           until it is there (xdotool mousemove --sync
#                           alone waits 15 s when it is there already)
#   screenshot FILE         writes the whole root window as XWD to FILE;
#                           read it with tests/lib/xwd.py
#   wait_for_line FILE PATTERN [s]   waits until a line of FILE matches
#                           PATTERN (grep -E), up to s seconds (default
#                           $SHOW_WAIT)
#   wait_seconds S COMMAND...  runs COMMAND every 0.1 s until it succeeds,
#                           for at most S seconds of the clock; fails then
# Every wait is a deadline in seconds, not a count of tries, so that a slow
# command on a loaded machine does not shorten it. The limits are generous
# for a loaded two-core CI machine; a passing run does not wait them out:
#   WINDOW_WAIT  a program's window appears (60 s)
#   SHOW_WAIT    the screen or the output shows what was asked for (20 s)
#   END_WAIT     a program ends when told to (30 s)
# Needs Xvfb, xdotool, xwd and xwininfo (Debian xvfb, xdotool, x11-apps,
# x11-utils).

XVFB_PID=""
export WINDOW_WAIT=${WINDOW_WAIT:-60}
export SHOW_WAIT=${SHOW_WAIT:-20}
export END_WAIT=${END_WAIT:-30}

# Milliseconds of the clock.
now_ms() {
    local t=${EPOCHREALTIME/[.,]/}
    echo $((10#$t / 1000))
}

wait_seconds() {
    local seconds=$1
    shift
    local end=$(($(now_ms) + seconds * 1000))
    until "$@"; do
        [ "$(now_ms)" -ge "$end" ] && return 1
        sleep 0.1
    done
}

# Under the sanitizers, the display libraries that SDL loads and unloads at
# run time leave blocks behind whose stacks the leak checker can no longer
# name, so leak checking is off for windowed runs; the suite's own code is
# leak-checked by the unit tests, the headless runs and the fuzzers.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

xvfb_start() {
    local numberFile
    numberFile=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$numberFile" >/dev/null 2>&1 &
    XVFB_PID=$!
    if ! wait_seconds "$WINDOW_WAIT" xvfb_started "$numberFile"; then
        echo "xvfb_start: Xvfb did not start within $WINDOW_WAIT s" >&2
        rm -f "$numberFile"
        return 1
    fi
    kill -0 "$XVFB_PID" 2>/dev/null || { echo "xvfb_start: Xvfb ended" >&2; rm -f "$numberFile"; return 1; }
    export DISPLAY=":$(head -n1 "$numberFile" | tr -d '[:space:]')"
    rm -f "$numberFile"
    unset WAYLAND_DISPLAY
    [ -z "$(trap -p EXIT)" ] && trap xvfb_stop EXIT
    wait_seconds "$WINDOW_WAIT" xdotool getdisplaygeometry >/dev/null 2>&1 ||
        { echo "xvfb_start: display $DISPLAY does not answer within $WINDOW_WAIT s" >&2; return 1; }
}

# Xvfb has written its display number, or has ended (which ends the wait).
xvfb_started() {
    [ -s "$1" ] || ! kill -0 "$XVFB_PID" 2>/dev/null
}

xvfb_stop() {
    if [ -n "$XVFB_PID" ]; then
        kill "$XVFB_PID" 2>/dev/null
        wait "$XVFB_PID" 2>/dev/null
        XVFB_PID=""
    fi
}

# The first visible window that xdotool finds with these search options.
visible_window() {
    local id
    id=$(xdotool search --onlyvisible "$@" 2>/dev/null | head -n1)
    [ -n "$id" ] && echo "$id"
}

window_find() {
    wait_seconds "${2:-$WINDOW_WAIT}" visible_window --name "^$1\$"
}

window_of_class() {
    wait_seconds "${2:-$WINDOW_WAIT}" visible_window --class "^$1\$"
}

window_report() {
    local pid=$1 file id
    shift
    for file in "$@"; do
        echo "--- $file:"
        cat "$file" 2>/dev/null
    done
    echo "--- process $pid:"
    ps -o pid,stat,wchan:20,cmd -p "$pid" || echo "(not running)"
    echo "--- windows of $DISPLAY (xdotool search --name ''):"
    for id in $(xdotool search --name '' 2>/dev/null); do
        echo "$id $(xdotool getwindowname "$id" 2>/dev/null)"
    done
    echo "--- xwininfo -root -tree:"
    xwininfo -root -tree 2>&1
}

window_geometry() {
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$1")"
    WIN_X=$X
    WIN_Y=$Y
    WIN_W=$WIDTH
    WIN_H=$HEIGHT
}

# The 4:3 area of the window that shows the screen: DRAWN_X DRAWN_Y DRAWN_W DRAWN_H.
drawn_area() {
    if [ $((WIN_W * 3)) -gt $((WIN_H * 4)) ]; then
        DRAWN_W=$((WIN_H * 4 / 3))
        DRAWN_H=$WIN_H
    else
        DRAWN_W=$WIN_W
        DRAWN_H=$((WIN_W * 3 / 4))
    fi
    DRAWN_X=$(((WIN_W - DRAWN_W) / 2))
    DRAWN_Y=$(((WIN_H - DRAWN_H) / 2))
}

screen_to_root() {
    drawn_area
    echo "$((WIN_X + DRAWN_X + (2 * $1 + 1) * DRAWN_W / 640)) $((WIN_Y + DRAWN_Y + (2 * $2 + 1) * DRAWN_H / 400))"
}

window_to_root() {
    echo "$((WIN_X + $1)) $((WIN_Y + $2))"
}

pointer_to() {
    local X Y SCREEN WINDOW
    eval "$(xdotool getmouselocation --shell)"
    [ "$X" == "$1" ] && [ "$Y" == "$2" ] && return 0
    xdotool mousemove --sync "$1" "$2"
}

screenshot() {
    xwd -root -silent >"$1"
}

wait_for_line() {
    wait_seconds "${3:-$SHOW_WAIT}" grep -qE "$2" "$1" 2>/dev/null
}
