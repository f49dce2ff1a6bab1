#!/usr/bin/env bash
# paint in a real window (Xvfb): paint a stroke, scroll away, save through
# the save button, a typed name and key 2 (the top-left 320 x 200), check the
# file; then a second run opens it through the open button and shows it.
set -u
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
source "$source_dir/tests/lib/paint_session.sh"

# Starts paint in the run directory and waits for its splash with the toolbar.
start_paint() {
    paint_start
    paint_past_start_picture
    paint_show_toolbar
}

paint_session_begin
mkdir pho

start_paint

# A stroke along row 160 from x 120 to 280 in colour 46.
drag_along_row 160 120 280
point_at 200 60
sleep 0.2

# Scroll the view away from the top-left (grey arrows right and down), so
# that key 2 must still save the top-left quadrant.
xdotool key Right
sleep 0.2
xdotool key Down
wait_for_colour 200 144 "$green" || true
check "view scrolled: the stroke moved up" "$green" "$(colour_at 200 144)"
check "view scrolled: nothing at the painted row" "$white" "$(colour_at 200 160)"

click_button save
wait_for_colour 100 20 "$page" || echo "FAIL no save box"
check "save box ground" "$page" "$(colour_at 100 20)"
xdotool type --delay 150 "win"
sleep 0.3
xdotool key Return
wait_for_colour 2 197 "$page" || echo "FAIL no resolution screen"
check "resolution screen covers the screen" "$page" "$(colour_at 2 197)"
xdotool key x
sleep 0.3
shot
check "x leaves the resolution screen up" "$page" "$(colour_at 2 197)"
xdotool key 2
wait_seconds "$SHOW_WAIT" test -f pho/win.bmp
check "the file is written with its extension" "yes" "$([ -f pho/win.bmp ] && echo yes || echo no)"
check "320 x 200 file length" "$((1078 + 64000))" "$(stat -c %s pho/win.bmp 2>/dev/null)"
for x in 121 200 279; do
    check "saved stroke at $x,160" "46" "$(bmp_pixel pho/win.bmp "$x" 160 2>&1)"
done
check "saved ground above the stroke" "31" "$(bmp_pixel pho/win.bmp 200 150 2>&1)"
check "saved ground left of the stroke" "31" "$(bmp_pixel pho/win.bmp 110 160 2>&1)"
check "nothing else in pho" "win.bmp" "$(ls -A pho | tr '\n' ' ' | sed 's/ $//')"

# Back in the editor, the view is at the top-left again: the stroke shows
# where it was painted.
wait_for_colour 200 160 "$green" || true
check "view back at the top-left" "$green" "$(colour_at 200 160)"
paint_end "first run: Esc ends paint with exit code 0"

# Second run: the splash has no stroke until the file is opened.
start_paint
shot
check "no stroke before opening" "$white" "$(colour_at 200 160)"
click_button open
wait_for_colour 2 197 "$page" || echo "FAIL no open dialog"
xdotool key Return
wait_for_colour 200 160 "$green" || echo "FAIL the opened picture does not show"
check "opened stroke shows" "$green" "$(colour_at 200 160)"
paint_end "second run: Esc ends paint with exit code 0"

paint_report
