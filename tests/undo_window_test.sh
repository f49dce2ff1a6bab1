#!/usr/bin/env bash
# Undo and redo in a real window (Xvfb): a stroke drawn with the mouse,
# Ctrl+Z and Ctrl+Y typed as a person types them, a palette variant undone,
# then the picture saved through the save button and read back from the file.
set -u
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
source "$source_dir/tests/lib/paint_session.sh"

paint_session_begin
mkdir pho
paint_start
paint_past_start_picture   # plain palette
paint_show_toolbar

drag_along_row 150 150 250   # pen 1 in colour 46, on the splash's white ground
settle
check "the stroke shows" "$green" "$(colour_now 200 150)"
xdotool key ctrl+z
settle
check "Ctrl+Z takes the stroke away" "$white" "$(colour_now 200 150)"
xdotool key ctrl+y
settle
check "Ctrl+Y brings it back" "$green" "$(colour_now 200 150)"

xdotool key 2                # the channels rotated
settle
rotated=$(colour_now 200 150)
check "key 2 changes the stroke's colour" yes "$([ "$rotated" != "$green" ] && echo yes || echo no)"
xdotool key ctrl+z
settle
check "Ctrl+Z gives back the plain colours" "$green" "$(colour_now 200 150)"
xdotool key ctrl+z
settle
check "a second Ctrl+Z takes the stroke away" "$white" "$(colour_now 200 150)"

click_button save
xdotool type --delay 60 undone
xdotool key Return
settle
xdotool key 2                # 320 x 200
settle
paint_end "paint ends with exit code 0"

bmp="$work/run/pho/undone.bmp"
check "the file is saved" yes "$([ -f "$bmp" ] && echo yes || echo no)"
check "the stroke is not in the file" 31 "$(bmp_pixel "$bmp" 200 150)"
# Entry 46 of the default colour table, in the file's blue, green, red order.
entry=$(python3 -c 'import sys; d = open(sys.argv[1], "rb").read(); print(*d[54 + 4 * 46:54 + 4 * 46 + 3])' "$bmp")
check "the plain colours are in the file" "0 252 124" "$entry"

paint_report
