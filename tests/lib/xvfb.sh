# Helpers for tests that run a real window under Xvfb. Source this file from
# a bash test script, then:
#   xvfb_start              starts Xvfb (1280x1024x24) on a free display
#                           number and exports DISPLAY; xvfb_stop ends it
#                           (on the script's exit too: xvfb_start sets
#                           trap xvfb_stop EXIT unless the script has an
#                           EXIT trap already, which should call xvfb_stop)
#   window_find NAME [s]    prints the id of the visible window named NAME,
#                           waiting up to s seconds (default 10); fails when
#                           none shows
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
#                           PATTERN (grep -E), up to s seconds (default 10)
# Needs Xvfb, xdotool and xwd (Debian xvfb, xdotool, x11-apps).

XVFB_PID=""

# Under the sanitizers, the display libraries that SDL loads and unloads at
# run time leave blocks behind whose stacks the leak checker can no longer
# name, so leak checking is off for windowed runs; the suite's own code is
# leak-checked by the unit tests, the headless runs and the fuzzers.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

xvfb_start() {
    local numberFile
    numberFile=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$numberFile" >/dev/null 2>&1 &
    XVFB_PID=$!
    local tries=0
    while [ ! -s "$numberFile" ]; do
        tries=$((tries + 1))
        if [ $tries -gt 100 ] || ! kill -0 "$XVFB_PID" 2>/dev/null; then
            echo "xvfb_start: Xvfb did not start" >&2
            rm -f "$numberFile"
            return 1
        fi
        sleep 0.1
    done
    export DISPLAY=":$(head -n1 "$numberFile" | tr -d '[:space:]')"
    rm -f "$numberFile"
    unset WAYLAND_DISPLAY
    [ -z "$(trap -p EXIT)" ] && trap xvfb_stop EXIT
    tries=0
    until xdotool getdisplaygeometry >/dev/null 2>&1; do
        tries=$((tries + 1))
        [ $tries -gt 100 ] && { echo "xvfb_start: display $DISPLAY does not answer" >&2; return 1; }
        sleep 0.1
    done
}

xvfb_stop() {
    if [ -n "$XVFB_PID" ]; then
        kill "$XVFB_PID" 2>/dev/null
        wait "$XVFB_PID" 2>/dev/null
        XVFB_PID=""
    fi
}

window_find() {
    local name=$1 seconds=${2:-10} id="" tries=0
    while [ -z "$id" ]; do
        id=$(xdotool search --onlyvisible --name "^$name\$" 2>/dev/null | head -n1)
        [ -n "$id" ] && break
        tries=$((tries + 1))
        [ $tries -gt $((seconds * 10)) ] && return 1
        sleep 0.1
    done
    echo "$id"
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
    local file=$1 pattern=$2 seconds=${3:-10} tries=0
    until grep -qE "$pattern" "$file" 2>/dev/null; do
        tries=$((tries + 1))
        [ $tries -gt $((seconds * 20)) ] && return 1
        sleep 0.05
    done
}
