#!/usr/bin/env bash
# The paint program in a real window (Xvfb): a filled rectangle drawn through
# the toolbar with the mouse, looked at in the 640 x 400 preview, saved
# through the save button as a 320 x 200 BMP, and its pixels read back from
# the file.
set -u
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
source "$source_dir/tests/lib/xvfb.sh"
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

xvfb_start || exit 1
xwd="$source_dir/tests/lib/xwd.py"

# Colour "r g b" at screen pixel (x, y) of the 320 x 200 screen in a new
# screenshot; in the 640 x 400 preview that is picture pixel (2x + 1, 2y + 1).
colour_at() {
    screenshot "$work/shot.xwd"
    python3 "$xwd" "$work/shot.xwd" $(screen_to_root "$1" "$2")
}

# A few frames at 70 a second, so that every input is sampled by the loop.
settle() { sleep 0.25; }

pointer_to() {
    xdotool mousemove --sync $(screen_to_root "$1" "$2")
    settle
}

# Hover (arms the button's latch), press, release.
click_at() {
    pointer_to "$1" "$2"
    xdotool mousedown 1
    settle
    xdotool mouseup 1
    settle
}

mkdir -p "$work/pho"
cp -r "$source_dir/dat" "$work/dat"
cd "$work" || exit 1
"$build/paint" >"$work/out" 2>"$work/err" &
pid=$!
id=$(window_find paint) || { echo "FAIL no window"; cat "$work/out" "$work/err"; exit 1; }
window_geometry "$id"
settle

xdotool key space      # past the start picture, plain palette
settle
xdotool key Return     # the toolbar
settle
click_at 33 42         # the rectangle button
click_at 85 47         # filled
click_at 150 20        # first corner
pointer_to 175 35
click_at 200 50        # the commit

rect_colour=$(colour_at 175 35)
background=$(colour_at 87 17)
check "the rectangle shows on the canvas" yes "$([ "$rect_colour" != "$background" ] && echo yes || echo no)"
click_at 13 58         # the preview: the whole picture at 640 x 400
check "the preview shows picture pixel 175, 35 at half the editor's scale" "$rect_colour" "$(colour_at 87 17)"
xdotool key a          # ignored by the preview
settle
check "another key leaves the preview on" "$rect_colour" "$(colour_at 87 17)"
xdotool key Escape     # ends the preview, not the editor
settle
check "the editor is back after Esc" "$rect_colour $background" "$(colour_at 175 35) $(colour_at 87 17)"
check "paint still runs" yes "$(kill -0 "$pid" 2>/dev/null && echo yes || echo no)"

click_at 34 176        # the save button
xdotool type --delay 60 rect
xdotool key Return
settle
xdotool key 2          # 320 x 200
settle
xdotool key Escape     # ends the editor
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
if kill -0 "$pid" 2>/dev/null; then
    echo "FAIL paint still runs after Esc"
    exit 1
fi
wait "$pid"
check "paint ends with exit code 0" 0 $?
pid=""

bmp="$work/pho/rect.bmp"
check "the file is saved" yes "$([ -f "$bmp" ] && echo yes || echo no)"
check "a 320 x 200 file" $((1078 + 320 * 200)) "$(stat -c %s "$bmp" 2>/dev/null)"

# Pixel (x, y) of the 8-bit bottom-up file; the rectangle is colour 46, and
# the splash around it has no pixel of that colour.
python3 - "$bmp" <<'PY' >"$work/pixels"
import sys
data = open(sys.argv[1], "rb").read()
def pixel(x, y):
    return data[1078 + (199 - y) * 320 + x]
inside = sum(pixel(x, y) != 46 for y in range(20, 51) for x in range(150, 201))
count = sum(pixel(x, y) == 46 for y in range(200) for x in range(320))
print("inside-not-46", inside)
print("all-46", count)
print("corner", pixel(150, 20), pixel(200, 50))
print("outside", pixel(149, 20), pixel(201, 50), pixel(150, 19), pixel(200, 51))
PY
check "every pixel of the rectangle is colour 46" "inside-not-46 0" "$(grep inside "$work/pixels")"
check "no pixel outside it is" "all-46 $((51 * 31))" "$(grep all "$work/pixels")"
check "its corners" "corner 46 46" "$(grep corner "$work/pixels")"
check "the splash's background around it" "outside 31 31 31 31" "$(grep outside "$work/pixels")"

[ $failures -eq 0 ] || { echo "$failures failures"; cat "$work/err"; exit 1; }
echo "all passed"
