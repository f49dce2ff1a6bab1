#!/usr/bin/env bash
# paint in a real window (Xvfb) keeps an unsaved picture on every way out:
# Esc, the window closed, SIGTERM, SIGHUP and SIGINT each write the next
# pho/rescueNN.bmp and name it on standard error, and end as before (exit
# code 0, or the death by the signal). The rescued file is listed by the
# open dialog and saves again to the same bytes; nothing is written with
# nothing changed or right after a save; a signal during a wait ends paint
# at once, and one that races a save leaves no temporary file; without pho
# the picture goes to $XDG_STATE_HOME/farbix/.
set -u
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
source "$source_dir/tests/lib/paint_session.sh"

# Runs paint, writes its pid to $work/paint.pid, waits for it and writes
# how it ended ("exit N" or "signal N") to $work/ended. With "default" the
# child gets SIGINT at its default action, which a background job of a
# script otherwise has ignored.
cat >"$work/watch.py" <<'EOF'
import signal, subprocess, sys
work, mode, program = sys.argv[1:4]
def child():
    if mode == "default":
        signal.signal(signal.SIGINT, signal.SIG_DFL)
p = subprocess.Popen([program, *sys.argv[4:]], preexec_fn=child)
open(work + "/paint.pid", "w").write(str(p.pid))
code = p.wait()
open(work + "/ended", "w").write(f"signal {-code}" if code < 0 else f"exit {code}")
EOF

# launch_watched MODE [COMMAND...]: paint (or the command that runs it,
# default $build/paint) started, its window found; pid is paint's own.
# start_watched MODE [COMMAND...]: the same, then past the start picture
# with the toolbar.
launch_watched() {
    local mode=$1
    shift
    [ $# -gt 0 ] || set -- "$build/paint"
    rm -f "$work/paint.pid" "$work/ended"
    python3 "$work/watch.py" "$work" "$mode" "$@" >"$work/out" 2>"$work/err" &
    watcher=$!
    wait_seconds "$WINDOW_WAIT" test -s "$work/paint.pid"
    pid=$(cat "$work/paint.pid")
    if [ "$(basename "$1")" != paint ]; then
        wait_seconds "$WINDOW_WAIT" pgrep -P "$pid" -x paint >/dev/null
        pid=$(pgrep -P "$pid" -x paint)
    fi
    id=$(window_find paint) || {
        echo "FAIL paint shows no window within $WINDOW_WAIT s ($(ended_within 1))"
        window_report "$pid" "$work/out" "$work/err"
        exit 1
    }
    window_geometry "$id"
}

start_watched() {
    launch_watched "$@"
    paint_past_start_picture
    paint_show_toolbar
}

# How paint ended, waiting up to the given seconds; "running" when it has not.
ended_within() {
    if wait_seconds "$1" test -s "$work/ended"; then
        wait "$watcher"
        pid=""
        cat "$work/ended"
        return
    fi
    echo "running"
}

sky_shows() {
    local sky
    sky=$(colour_now 160 5)
    [ "$sky" == "0 65 255" ] || [ "$sky" == "255 65 0" ]
}

temporary_in_pho() { ls -A pho | grep -q bmpsave; }

stroke() {
    drag_along_row 160 120 280
    point_at 200 60
    settle
}

# Types the name and Enter into the save box: the resolution screen shows.
to_resolution_screen() {
    click_button save
    wait_for_colour 100 20 "$page" || echo "FAIL no save box"
    xdotool type --delay 100 "$1"
    xdotool key Return
    wait_for_colour 2 197 "$page" || echo "FAIL no resolution screen"
}

picture_bytes=$((1078 + 640 * 400))
kept_line() { echo "paint: unsaved picture kept in $1"; }

paint_session_begin
mkdir pho

# Esc after a stroke.
start_watched default
stroke
xdotool key Escape
check "Esc: exit code" "exit 0" "$(ended_within "$END_WAIT")"
check "Esc: the line on standard error" "$(kept_line pho/rescue01.bmp)" "$(cat "$work/err")"
check "Esc: the whole picture" "$picture_bytes" "$(stat -c %s pho/rescue01.bmp 2>/dev/null)"
check "Esc: the stroke is in it" "46" "$(bmp_pixel pho/rescue01.bmp 200 160 2>&1)"
check "Esc: the ground around it" "31" "$(bmp_pixel pho/rescue01.bmp 200 150 2>&1)"

# The open dialog lists it (the only file); saved at size 1 it gives the
# same bytes, and right after that save nothing is rescued.
start_watched default
click_button open
wait_for_colour 2 197 "$page" || echo "FAIL no open dialog"
xdotool key Return
wait_for_colour 200 160 "$green" || echo "FAIL the rescued picture does not show"
check "the rescued stroke opens" "$green" "$(colour_at 200 160)"
to_resolution_screen back
xdotool key 1
wait_seconds "$SHOW_WAIT" test -f pho/back.bmp
sleep 0.3
xdotool key Escape
check "after open and save: exit code" "exit 0" "$(ended_within "$END_WAIT")"
check "after open and save: nothing on standard error" "" "$(cat "$work/err")"
if cmp -s pho/back.bmp pho/rescue01.bmp; then
    ok "the rescued picture saved at size 1 is the same bytes"
else
    fail "the rescued picture saved at size 1 differs from the rescued file"
fi
check "after open and save: pho" "back.bmp rescue01.bmp" "$(ls pho | tr '\n' ' ' | sed 's/ $//')"

# The window closed after a stroke: the next name.
start_watched default
stroke
python3 "$source_dir/tests/lib/xclose.py" "$id"
check "window closed: exit code" "exit 0" "$(ended_within "$END_WAIT")"
check "window closed: the line" "$(kept_line pho/rescue02.bmp)" "$(cat "$work/err")"
check "window closed: the whole picture" "$picture_bytes" "$(stat -c %s pho/rescue02.bmp 2>/dev/null)"

# Each signal after a stroke: the death by that signal, with no more input.
number=3
for signal in TERM HUP INT; do
    start_watched default
    stroke
    kill -s "$signal" "$pid"
    check "SIG$signal: ends by the signal" "signal $(kill -l "$signal")" "$(ended_within "$END_WAIT")"
    check "SIG$signal: the line" "$(kept_line pho/rescue0$number.bmp)" "$(cat "$work/err")"
    check "SIG$signal: the whole picture" "$picture_bytes" "$(stat -c %s "pho/rescue0$number.bmp" 2>/dev/null)"
    check "SIG$signal: the stroke is in it" "46" "$(bmp_pixel "pho/rescue0$number.bmp" 200 160 2>&1)"
    number=$((number + 1))
done

# Nothing changed: no file and no line.
before=$(ls pho | tr '\n' ' ')
start_watched default
kill -TERM "$pid"
check "SIGTERM, nothing changed: ends by the signal" "signal 15" "$(ended_within "$END_WAIT")"
check "SIGTERM, nothing changed: nothing on standard error" "" "$(cat "$work/err")"
check "SIGTERM, nothing changed: no file" "$before" "$(ls pho | tr '\n' ' ')"

# A signal while the start picture blinks and waits for a key (the sky
# blue in the plain colours, red swapped): paint ends by it at once.
launch_watched default
wait_seconds "$SHOW_WAIT" sky_shows || echo "FAIL no start picture"
kill -TERM "$pid"
check "SIGTERM on the start picture: ends by the signal" "signal 15" "$(ended_within 5)"
check "SIGTERM on the start picture: nothing on standard error" "" "$(cat "$work/err")"
[ -n "$pid" ] && kill -KILL "$pid" && ended_within "$END_WAIT" >/dev/null

# SIGINT that a script's background job has ignored from its start stays
# ignored, as before; Esc then ends paint.
start_watched inherit
stroke
kill -INT "$pid"
check "ignored SIGINT: paint goes on" "running" "$(ended_within 1)"
xdotool key Escape
check "ignored SIGINT: Esc still ends it" "exit 0" "$(ended_within "$END_WAIT")"
check "ignored SIGINT: rescued at Esc" "$(kept_line pho/rescue06.bmp)" "$(cat "$work/err")"

# A signal while the resolution screen waits for its key.
start_watched default
stroke
to_resolution_screen wait
kill -TERM "$pid"
check "SIGTERM on the resolution screen: ends at once" "signal 15" "$(ended_within "$END_WAIT")"
check "SIGTERM on the resolution screen: the line" "$(kept_line pho/rescue07.bmp)" "$(cat "$work/err")"
check "SIGTERM on the resolution screen: no save" "no" "$([ -e pho/wait.bmp ] && echo yes || echo no)"

# A signal racing the size key: the save is made whole or not at all, the
# picture is in the save or in a rescue file, and no temporary file stays.
for delay in 0 0.01 0.03 0.1; do
    start_watched default
    stroke
    to_resolution_screen race
    files_before=$(ls pho | wc -l)
    xdotool key 1
    sleep "$delay"
    kill -TERM "$pid"
    check "racing a save ($delay s): ends by the signal" "signal 15" "$(ended_within "$END_WAIT")"
    check "racing a save ($delay s): no temporary file" "" "$(ls -A pho | grep bmpsave)"
    if [ -e pho/race.bmp ]; then
        check "racing a save ($delay s): the save is whole" "$((1078 + 640 * 400))" "$(stat -c %s pho/race.bmp)"
        check "racing a save ($delay s): nothing else written" "$((files_before + 1))" "$(ls pho | wc -l)"
        check "racing a save ($delay s): nothing to rescue" "" "$(cat "$work/err")"
        mv pho/race.bmp "$work/race-$delay.bmp"
    else
        check "racing a save ($delay s): a rescue instead" "$((files_before + 1))" "$(ls pho | wc -l)"
        line=$(cat "$work/err")
        check "racing a save ($delay s): the line names a rescue file" "yes" \
            "$([[ $line =~ ^paint:\ unsaved\ picture\ kept\ in\ pho/rescue[0-9][0-9]\.bmp$ ]] && echo yes || echo no)"
    fi
done

# A signal while the save's file is being written (strace holds up the
# writer's fchmod, between the last pixel row and the close): the save is
# finished and put in place before paint dies by the signal, so nothing
# is left half-written and nothing needs rescuing. The save replaces a
# file, so that it is written under a temporary name (a new file is
# written unnamed and linked in, and never shows half-way).
if strace -f -qq -o /dev/null true 2>/dev/null; then
    printf 'old' > pho/held.bmp
    start_watched default strace -f -qq -o /dev/null -e trace=fchmod -e inject=fchmod:delay_enter=1500000 \
        "$build/paint"
    stroke
    # The keep file's write a second after the stroke is held up as well;
    # once it is through, the save box's click is not lost in it.
    sleep 3
    to_resolution_screen held
    xdotool key 1
    wait_seconds 3 temporary_in_pho
    check "signal during the write: the temporary file is there" "1" "$(ls -A pho | grep -c bmpsave)"
    kill -TERM "$pid"
    check "signal during the write: ends by the signal" "signal 15" "$(ended_within "$END_WAIT")"
    check "signal during the write: the save is whole" "$picture_bytes" "$(stat -c %s pho/held.bmp 2>/dev/null)"
    check "signal during the write: no temporary file" "" "$(ls -A pho | grep bmpsave)"
    check "signal during the write: nothing to rescue" "" "$(cat "$work/err")"
else
    echo "skip signal during the write: strace cannot trace here"
fi

# Without pho below the directory argument: the state directory.
mkdir elsewhere
start_watched default "$build/paint" elsewhere/
stroke
xdotool key Escape
check "no pho: exit code" "exit 0" "$(ended_within "$END_WAIT")"
check "no pho: the line" "$(kept_line "$XDG_STATE_HOME/farbix/rescue01.bmp")" "$(cat "$work/err")"
check "no pho: the whole picture" "$picture_bytes" "$(stat -c %s "$XDG_STATE_HOME/farbix/rescue01.bmp" 2>/dev/null)"
check "no pho: none made" "no" "$([ -e elsewhere/pho ] && echo yes || echo no)"

paint_report
