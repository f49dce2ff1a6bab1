#!/usr/bin/env bash
# The window host on a real display (Xvfb): the window's size and shape,
# the colours of a known frame, the pointer's mapping to screen pixels,
# key words typed in the window, resizing with bars, the 640 x 400 mode,
# text mode hiding the window, and closing it ending the program with 0.
set -u
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
python=/usr/bin/python3
[ -x "$python" ] || python=python3
# In a sanitizer build: the display libraries that SDL loads and unloads
# again leave leaks that cannot even be named; leaks are checked elsewhere.
export ASAN_OPTIONS="detect_leaks=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
source "$source_dir/tests/lib/xvfb.sh"
probe="$build/hostprobe"
xwd="$source_dir/tests/lib/xwd.py"
work=$(mktemp -d)
source "$source_dir/tests/lib/checks.sh"

finish() {
    [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null
    xvfb_stop
    rm -rf "$work"
}
trap finish EXIT

xvfb_start || exit 1

# The probe has answered at least N keys.
keys_answered() { [ "$(grep -c '^key' "$work/out")" -ge "$1" ]; }

# Types a key in the window and prints the probe's answer to it. Words
# after the key are xdotool commands given first in the same xdotool call:
# the X server keeps one client's requests in order, but not those of two
# calls one after the other, whose second may come first on a busy machine.
type_key() {
    local keys_seen
    keys_seen=$(($(grep -c '^key' "$work/out") + 1))
    xdotool "${@:2}" key "$1"
    wait_seconds "$SHOW_WAIT" keys_answered $keys_seen || { echo "no answer to key $1 within $SHOW_WAIT s"; return 1; }
    grep '^key' "$work/out" | sed -n "${keys_seen}p"
}

# The probe has ended; no visible window of its name is left.
ended() { ! kill -0 "$1" 2>/dev/null; }
no_probe_window() { [ -z "$(xdotool search --onlyvisible --name '^hostprobe$' 2>/dev/null)" ]; }

# Ends the test when the probe shows no window: what it wrote, its state
# and the display's windows.
probe_window() {
    id=$(window_find hostprobe) && return
    echo "FAIL no window $1 within $WINDOW_WAIT s"
    window_report "$pid" "$work/out" "$work/err"
    exit 1
}

# Moves the pointer to a window point, types b and prints "x y" as read.
pointer_at() {
    pointer_to $(window_to_root "$1" "$2")
    type_key b | awk '{print $4, $5}'
}

# Colour "r g b" of the root at screen pixel (x, y) of the last screenshot.
colour_at() {
    "$python" "$xwd" "$work/shot.xwd" $(screen_to_root "$1" "$2")
}

# The bands: colour index 1..8 as shown (6-bit values scaled to 8 bits),
# at their centres and at their outermost pixels.
check_bands() {
    local expected=("255 0 0" "0 255 0" "0 0 255" "255 255 255"
        "85 170 255" "255 170 85" "170 85 255" "255 255 0")
    local points=() names=() wanted=() band
    for band in 0 1 2 3; do
        points+=($(screen_to_root $((band * 80 + 40)) 50) $(screen_to_root $((band * 80 + 40)) 150)
            $(screen_to_root $((band * 80)) 2) $(screen_to_root $((band * 80 + 79)) 197))
        names+=("upper band $band" "lower band $band" "upper band $band left edge" "lower band $band right edge")
        wanted+=("${expected[$band]}" "${expected[$((band + 4))]}" "${expected[$band]}" "${expected[$((band + 4))]}")
    done
    local i=0 line
    while read -r line; do
        check "$1: ${names[$i]}" "${wanted[$i]}" "$line"
        i=$((i + 1))
    done < <("$python" "$xwd" "$work/shot.xwd" "${points[@]}")
    check "$1: every point read" "${#names[@]}" "$i"
}

"$probe" window >"$work/out" 2>"$work/err" &
pid=$!
wait_for_line "$work/out" '^shown' || { echo "FAIL the probe shows nothing"; window_report "$pid" "$work/out" "$work/err"; exit 1; }
probe_window ""
window_geometry "$id"
check "default client size" "960 720" "$WIN_W $WIN_H"
sleep 0.3
screenshot "$work/shot.xwd"
check_bands "default size"

# The pointer: window point (wx, wy) is screen pixel (wx * 320 / 960, wy * 200 / 720).
while read -r wx wy expected; do
    check "pointer at window $wx,$wy" "$expected" "$(pointer_at "$wx" "$wy")"
done <<'POINTS'
480 360 160 100
0 0 0 0
959 719 319 199
100 200 33 55
3 4 1 1
2 3 0 0
959 0 319 0
POINTS

# Buttons held while a key is typed.
check "left button held" "1" "$(type_key b mousedown 1 | awk '{print $7}')"
check "right button held" "2" "$(type_key b mouseup 1 mousedown 3 | awk '{print $7}')"
check "no button" "0" "$(type_key b mouseup 3 | awk '{print $7}')"

# Key words of keys typed in the window.
while read -r key expected; do
    check "key $key" "$expected" "$(type_key "$key" | awk '{print $2}')"
done <<'KEYS'
a 1E61
shift+a 1E41
1 0231
ctrl+c 2E03
Return 1C0D
KP_Enter E00D
Up 48E0
Down 50E0
Left 4BE0
Right 4DE0
Home 47E0
Delete 53E0
KP_Up 4800
KP_Left 4B00
BackSpace 0E08
Tab 0F09
F1 3B00
F12 8600
KEYS

# A wider window: the picture keeps its 4:3 shape between black bars.
xdotool windowmove --sync "$id" 0 0
xdotool windowsize --sync "$id" 1200 720
sleep 0.3
window_geometry "$id"
check "resized client size" "1200 720" "$WIN_W $WIN_H"
screenshot "$work/shot.xwd"
check_bands "resized"
check "left bar" "0 0 0" "$("$python" "$xwd" "$work/shot.xwd" $(window_to_root 60 360))"
check "right bar" "0 0 0" "$("$python" "$xwd" "$work/shot.xwd" $(window_to_root 1140 360))"
while read -r wx wy expected; do
    check "pointer at resized window $wx,$wy" "$expected" "$(pointer_at "$wx" "$wy")"
done <<'POINTS'
600 360 160 100
120 0 0 0
50 360 0 100
1190 719 319 199
POINTS

# The 640 x 400 mode fills the same 4:3 area: left half colour 1, right half colour 3.
type_key v >/dev/null
sleep 0.3
screenshot "$work/shot.xwd"
check "640 x 400 left half" "255 0 0" "$(colour_at 80 100)"
check "640 x 400 right half" "0 0 255" "$(colour_at 240 100)"
check "640 x 400 last column" "0 0 255" "$(colour_at 319 199)"
check "640 x 400 left bar" "0 0 0" "$("$python" "$xwd" "$work/shot.xwd" $(window_to_root 60 360))"
type_key g >/dev/null
sleep 0.3
screenshot "$work/shot.xwd"
check_bands "back from the 640 x 400 mode"

# F11 is the host's own key: the program never sees it.
before=$(grep -c '^key' "$work/out")
xdotool key F11
sleep 0.3
xdotool key F11
sleep 0.3
check "F11 does not reach the program" "$before" "$(grep -c '^key' "$work/out")"

# Closing the window ends the program at once with exit code 0.
"$python" "$source_dir/tests/lib/xclose.py" "$id"
wait_seconds "$END_WAIT" ended "$pid" || window_report "$pid" "$work/out" "$work/err"
wait "$pid"
status=$?
pid=""
check "closing the window ends with 0" "0" "$status"

# Text mode hides the window.
"$probe" window >"$work/out" 2>"$work/err" &
pid=$!
wait_for_line "$work/out" '^shown' || { echo "FAIL the probe shows nothing"; window_report "$pid" "$work/out" "$work/err"; exit 1; }
probe_window ""
window_geometry "$id"
pointer_to $(window_to_root 480 360)
type_key t >/dev/null
hidden=no
wait_seconds "$SHOW_WAIT" no_probe_window && hidden=yes
check "text mode hides the window" "yes" "$hidden"
kill "$pid"
wait "$pid" 2>/dev/null
pid=""

# A tool waiting for a line or a key with its picture shown: the window's
# keys answer as well as standard input does.
mkfifo "$work/in"
"$probe" console bands line key text line >"$work/out" 2>"$work/err" <"$work/in" &
pid=$!
exec 7>"$work/in"
probe_window "for the tool"
window_geometry "$id"
pointer_to $(window_to_root 480 360)
xdotool type "ok"
xdotool key Return
xdotool key Up
wait_for_line "$work/out" '^key' || echo "no key line"
echo "piped" >&7
exec 7>&-
wait "$pid"
check "tool: exit code" "0" "$?"
pid=""
check "tool: a line and a key from its window, a line from standard input" \
    $'line [ok]\nkey 0\nline [piped]' "$(cat "$work/out")"

# A tool on a terminal whose window is closed: it ends with 0 and the
# terminal is back in line mode.
"$python" "$source_dir/tests/lib/pty_run.py" --wait 5 '' -- "$probe" console bands line >"$work/pty" &
runner=$!
pid=$runner
probe_window "for the tool on a terminal"
pid=""
sleep 0.3
"$python" "$source_dir/tests/lib/xclose.py" "$id"
wait "$runner"
check "closing a tool's window on a terminal" "[pty] exit=0 restored=yes" "$(tail -n1 "$work/pty")"

[ $failures -eq 0 ] && echo "window host: all checks passed" || echo "window host: $failures checks failed"
[ $failures -eq 0 ]
