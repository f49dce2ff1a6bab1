#!/usr/bin/env bash
# paint in a real window (Xvfb) over the shipped art: a key past the start
# picture, Enter for the toolbar, a drag across the canvas in the default
# pen and colour 46, then Esc and exit code 0.
set -u
build=$1
source_dir=$2
source "$source_dir/tests/lib/xvfb.sh"
xwd="$source_dir/tests/lib/xwd.py"
work=$(mktemp -d)
failures=0

check() {
    if [ "$2" == "$3" ]; then
        echo "ok   $1"
    else
        echo "FAIL $1: expected [$2], got [$3]"
        failures=$((failures + 1))
    fi
}

finish() {
    [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null
    xvfb_stop
    rm -rf "$work"
}
trap finish EXIT

# Colours as the window shows them under the default colour table.
white="255 255 255"    # 31, the splash ground
green="125 255 0"      # 46, the start colour
frame="0 65 255"       # 55, the colour indicator's frame

# Colour "r g b" of screen pixel (x, y) in the last screenshot.
colour_at() {
    python3 "$xwd" "$work/shot.xwd" $(screen_to_root "$1" "$2")
}

shot() {
    sleep 0.3
    screenshot "$work/shot.xwd"
}

# Waits until screen pixel (x, y) shows the colour "r g b".
wait_for_colour() {
    local tries=0
    until shot && [ "$(colour_at "$1" "$2")" == "$3" ]; do
        tries=$((tries + 1))
        [ $tries -gt 30 ] && return 1
    done
}

# Moves the pointer to screen pixel (x, y).
point_at() {
    xdotool mousemove --sync $(screen_to_root "$1" "$2")
}

xvfb_start || exit 1
mkdir "$work/run"
cp -r "$source_dir/dat" "$work/run/dat"
cd "$work/run" || exit 1

"$build/paint" >"$work/out" 2>"$work/err" &
pid=$!
id=$(window_find paint 15) || { echo "FAIL no window"; cat "$work/out" "$work/err"; exit 1; }
window_geometry "$id"
point_at 160 100

# Any key but 1 and 2 leaves the plain colours; the splash follows.
xdotool key space
wait_for_colour 250 20 "$white" || echo "FAIL no splash"
check "splash ground" "$white" "$(colour_at 250 20)"
check "toolbar hidden at the start" "$white" "$(colour_at 25 100)"

xdotool key Return
wait_for_colour 11 194 "$green" || echo "FAIL no toolbar"
check "colour indicator inside" "$green" "$(colour_at 11 194)"
check "colour indicator frame" "$frame" "$(colour_at 2 194)"
# The toolbar art covers its strip: most of it differs from the splash.
points=$(for y in $(seq 2 6 188); do for x in 5 15 25 35 45; do screen_to_root "$x" "$y"; done; done)
strip=$(python3 "$xwd" "$work/shot.xwd" $points | grep -vc "^$white\$")
if [ "$strip" -ge 80 ]; then
    echo "ok   toolbar drawn ($strip of 160 points)"
else
    echo "FAIL toolbar drawn: only $strip of 160 points differ from the splash"
    failures=$((failures + 1))
fi

# A drag from (120, 160) to (280, 160), the pointer moving in steps.
point_at 120 160
sleep 0.2
xdotool mousedown 1
sleep 0.2
for x in $(seq 130 10 280); do
    point_at "$x" 160
    sleep 0.05
done
sleep 0.2
xdotool mouseup 1
point_at 200 60
shot
for x in 121 160 200 240 279; do
    check "stroke at $x,160" "$green" "$(colour_at "$x" 160)"
done
check "above the stroke" "$white" "$(colour_at 200 156)"
check "below the stroke" "$white" "$(colour_at 200 165)"
check "left of the stroke" "$white" "$(colour_at 115 160)"

xdotool key Escape
code=""
for _ in $(seq 1 100); do
    if ! kill -0 "$pid" 2>/dev/null; then
        wait "$pid"
        code=$?
        break
    fi
    sleep 0.1
done
pid=""
check "Esc ends paint with exit code 0" "0" "$code"

[ $failures -eq 0 ] || { echo "$failures failures"; cat "$work/err"; exit 1; }
echo "all checks passed"
