#!/usr/bin/env bash
# paint in a real window (Xvfb) keeps its picture within a second of a
# change, so that no way of ending loses it: killed with SIGKILL, SIGSEGV or
# SIGABRT a second and a half after a stroke, or in the middle of a long
# stroke, the next start turns the keep file into pho/rescue01.bmp, says so
# in one line on standard error, and leaves no keep file of the ended run.
# Two programs in one directory never take each other's files: a second
# start leaves a live run's keep file alone and takes it once that run is
# dead. The open dialog lists a given-back picture like any other.
set -u
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
source "$source_dir/tests/lib/paint_session.sh"

# The crash signals would otherwise leave core files.
ulimit -c 0

keep_dir="$XDG_STATE_HOME/farbix"
given_back_line() { echo "paint: unsaved picture of an earlier run kept in $1"; }
# How many files of the state directory end in $1 (.bmp: keep files,
# .lock: runs' lock files).
count_keep() { find "$keep_dir" -maxdepth 1 -name "keep-*$1" 2>/dev/null | wc -l; }
two_locks() { [ "$(count_keep .lock)" -eq 2 ]; }
no_paint_window() { [ -z "$(visible_window --name '^paint$')" ]; }

# Kills paint with the signal and waits until it and its window are gone.
kill_paint() {
    kill "-$1" "$pid"
    wait "$pid" 2>/dev/null
    pid=""
    wait_seconds "$END_WAIT" no_paint_window || fail "the killed paint's window stays"
}

start_editing() {
    paint_start
    paint_past_start_picture
    paint_show_toolbar
}

# A new start after a run that died: the ended run's picture given back;
# with "open", the open dialog lists it and opens it (the only file).
check_given_back() {
    local name=$1 open=${2:-}
    paint_start
    wait_for_line "$work/err" "earlier run" || true
    check "$name: the line on standard error" "$(given_back_line pho/rescue01.bmp)" "$(cat "$work/err")"
    check "$name: the whole picture" "$((1078 + 640 * 400))" "$(stat -c %s pho/rescue01.bmp 2>/dev/null)"
    check "$name: no keep file left" "0" "$(count_keep .bmp)"
    check "$name: only the new run's lock" "1" "$(count_keep .lock)"
    paint_past_start_picture
    if [ "$open" == open ]; then
        paint_show_toolbar
        click_button open
        wait_for_colour 2 197 "$page" || fail "$name: no open dialog"
        xdotool key Return
        wait_for_colour 200 160 "$green" || fail "$name: the given-back picture does not open"
    fi
    paint_end "$name: the next run ends"
    check "$name: its orderly end leaves nothing" "0" "$(count_keep '')"
}

fresh_directory() {
    rm -rf pho "$XDG_STATE_HOME"
    mkdir pho
}

paint_session_begin

# A stroke, a second and a half, then the signal.
for signal in KILL SEGV ABRT; do
    fresh_directory
    start_editing
    drag_along_row 160 120 280
    point_at 200 60
    sleep 1.5
    check "$signal: a keep file while paint runs" "1" "$(count_keep .bmp)"
    kill_paint "$signal"
    check "$signal: no rescue file from the dying program" "" "$(ls -A pho)"
    check_given_back "$signal" "$([ "$signal" == KILL ] && echo open)"
    check "$signal: the stroke is in it" "46" "$(bmp_pixel pho/rescue01.bmp 200 160 2>&1)"
    check "$signal: the ground around it" "31" "$(bmp_pixel pho/rescue01.bmp 200 150 2>&1)"
done

# A long stroke: its first part drawn, the button held for a second and a
# half, then more of it and the kill while the button is still down.
fresh_directory
start_editing
point_at 60 160
sleep 0.2
xdotool mousedown 1
sleep 0.2
for x in $(seq 70 10 150); do
    point_at "$x" 160
    sleep 0.05
done
sleep 1.5
for x in $(seq 160 10 290); do point_at "$x" 160; done
kill_paint KILL
xdotool mouseup 1
check_given_back "long stroke"
check "long stroke: the part drawn before the second is in it" "46" "$(bmp_pixel pho/rescue01.bmp 100 160 2>&1)"
check "long stroke: the ground below it" "31" "$(bmp_pixel pho/rescue01.bmp 100 175 2>&1)"

# Two programs in one directory: the second start leaves the first run's
# keep file alone while that run lives, and its own end takes nothing.
fresh_directory
start_editing
first=$pid
drag_along_row 160 120 280
point_at 200 60
sleep 1.5
kept_before=$(md5sum "$keep_dir"/keep-*.bmp 2>/dev/null)
"$build/paint" >"$work/out2" 2>"$work/err2" &
second=$!
wait_seconds "$WINDOW_WAIT" two_locks || fail "two runs: the second run took no lock"
check "two runs: the second says nothing" "" "$(cat "$work/err2")"
check "two runs: the first run's keep file is untouched" "$kept_before" "$(md5sum "$keep_dir"/keep-*.bmp 2>/dev/null)"
check "two runs: nothing given back" "" "$(ls -A pho)"
kill -TERM "$second"
wait "$second" 2>/dev/null
check "two runs: the second's end leaves the first's files" "1 1" "$(count_keep .bmp) $(count_keep .lock)"
pid=$first
kill_paint KILL
check_given_back "two runs"
check "two runs: the first run's stroke" "46" "$(bmp_pixel pho/rescue01.bmp 200 160 2>&1)"

paint_report
