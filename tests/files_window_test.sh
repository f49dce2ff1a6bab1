#!/usr/bin/env bash
# paint in a real window (Xvfb) under a file-size limit and with a FIFO
# among its pictures: a save that the limit cuts short shows the error page
# instead of ending paint (SIGXFSZ), leaves the earlier file and no
# temporary file; opening the FIFO shows the read-error page at once
# instead of waiting for a writer; closing the window then ends paint with 0.
set -u
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
source "$source_dir/tests/lib/paint_session.sh"

# The resolution screen's first choice has ground 55 (at its leading
# space); every message page is colour 54 all over but for its lines.
choice="$frame"

paint_session_begin
mkdir pho
printf 'an earlier file' >pho/big.bmp
mkfifo pho/a.bmp   # first in the list: the row the open dialog highlights

# paint under a limit of 100 KiB for the files it writes: the 640 x 400
# picture (257,078 bytes) does not fit.
cat >"$work/limited" <<EOF
#!/usr/bin/env bash
ulimit -f 100
exec "$build/paint" "\$@"
EOF
chmod +x "$work/limited"
paint_start "$work/limited"
paint_past_start_picture
paint_show_toolbar

click_button save
wait_for_colour 100 20 "$page" || echo "FAIL no save box"
xdotool type --delay 150 "big"
sleep 0.3
xdotool key Return
wait_for_colour 66 65 "$choice" || echo "FAIL no resolution screen"
check "the resolution screen" "$choice" "$(colour_at 66 65)"
xdotool key 1
wait_for_colour 66 65 "$page"
check "a save over the file-size limit shows the error page" "$page" "$(colour_at 66 65)"
check "paint still runs after the failed save" "yes" "$(kill -0 "$pid" 2>/dev/null && echo yes || echo no)"
check "the earlier file is kept" "an earlier file" "$(cat pho/big.bmp)"
check "no temporary file is left in pho" "a.bmp big.bmp" "$(ls -A pho | tr '\n' ' ' | sed 's/ $//')"
xdotool key Escape
wait_for_colour 11 194 "$green" || echo "FAIL the editor does not come back after the error page"

# The FIFO: the read-error page, at once (the list box's ground turns to
# the page colour), and the editor after it.
click_button open
wait_for_colour 2 197 "$page" || echo "FAIL no open dialog"
check "the open dialog lists the FIFO first" "no" "$([ "$(colour_at 60 150)" == "$page" ] && echo yes || echo no)"
xdotool key Return
wait_for_colour 60 150 "$page"
check "opening a FIFO shows the read-error page" "$page" "$(colour_at 60 150)"
check "paint still runs after opening the FIFO" "yes" "$(kill -0 "$pid" 2>/dev/null && echo yes || echo no)"
xdotool key Escape
wait_for_colour 11 194 "$green" || echo "FAIL the editor does not come back after the read-error page"

# Closing the window ends paint with exit code 0.
python3 "$source_dir/tests/lib/xclose.py" "$id"
code=""
if wait_seconds "$END_WAIT" ended "$pid"; then
    wait "$pid"
    code=$?
    pid=""
else
    window_report "$pid" "$work/out" "$work/err"
fi
check "closing the window ends paint with 0" "0" "$code"
check "pho holds what it held" "a.bmp big.bmp" "$(ls -A pho | tr '\n' ' ' | sed 's/ $//')"

paint_report
