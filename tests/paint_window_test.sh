#!/usr/bin/env bash
# paint in a real window (Xvfb) over the shipped art: a key past the start
# picture, Enter for the toolbar, a drag across the canvas in the default
# pen and colour 46, then Esc and exit code 0.
set -u
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
source "$source_dir/tests/lib/paint_session.sh"

paint_session_begin
paint_start

# Any key but 1 and 2 leaves the plain colours; the splash follows.
paint_past_start_picture
check "splash ground" "$white" "$(colour_at 250 20)"
check "toolbar hidden at the start" "$white" "$(colour_at 25 100)"

paint_show_toolbar
check "colour indicator inside" "$green" "$(colour_at 11 194)"
check "colour indicator frame" "$frame" "$(colour_at 2 194)"
# The toolbar art covers its strip: most of it differs from the splash.
points=$(for y in $(seq 2 6 188); do for x in 5 15 25 35 45; do screen_to_root "$x" "$y"; done; done)
strip=$(python3 "$xwd" "$work/shot.xwd" $points | grep -vc "^$white\$")
if [ "$strip" -ge 80 ]; then
    ok "toolbar drawn ($strip of 160 points)"
else
    fail "toolbar drawn: only $strip of 160 points differ from the splash"
fi

# A drag from (120, 160) to (280, 160), the pointer moving in steps.
drag_along_row 160 120 280
point_at 200 60
shot
for x in 121 160 200 240 279; do
    check "stroke at $x,160" "$green" "$(colour_at "$x" 160)"
done
check "above the stroke" "$white" "$(colour_at 200 156)"
check "below the stroke" "$white" "$(colour_at 200 165)"
check "left of the stroke" "$white" "$(colour_at 115 160)"

paint_end "Esc ends paint with exit code 0"
paint_report
