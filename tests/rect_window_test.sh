#!/usr/bin/env bash
# The paint program in a real window (Xvfb): a filled rectangle drawn through
# the toolbar with the mouse, looked at in the 640 x 400 preview, saved
# through the save button as a 320 x 200 BMP, and its pixels read back from
# the file.
set -u
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
source "$source_dir/tests/lib/paint_session.sh"

paint_session_begin
mkdir pho
paint_start
paint_past_start_picture   # plain palette
paint_show_toolbar
click_button rectangle
click_button rect-filled
click_at 150 20        # first corner
point_at 175 35
settle
click_at 200 50        # the commit

rect_colour=$(colour_now 175 35)
background=$(colour_now 87 17)
check "the rectangle shows on the canvas" yes "$([ "$rect_colour" != "$background" ] && echo yes || echo no)"
# The preview shows the whole picture at 640 x 400: screen pixel (x, y) of
# the 320 x 200 screen is picture pixel (2x + 1, 2y + 1).
click_button preview
check "the preview shows picture pixel 175, 35 at half the editor's scale" "$rect_colour" "$(colour_now 87 17)"
xdotool key a          # ignored by the preview
settle
check "another key leaves the preview on" "$rect_colour" "$(colour_now 87 17)"
xdotool key Escape     # ends the preview, not the editor
settle
check "the editor is back after Esc" "$rect_colour $background" "$(colour_now 175 35) $(colour_now 87 17)"
check "paint still runs" yes "$(kill -0 "$pid" 2>/dev/null && echo yes || echo no)"

click_button save
xdotool type --delay 60 rect
xdotool key Return
settle
xdotool key 2          # 320 x 200
settle
paint_end "paint ends with exit code 0"    # Esc ends the editor

bmp="$work/run/pho/rect.bmp"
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

paint_report
