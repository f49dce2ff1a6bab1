#!/usr/bin/env bash
# paint killed at random moments, again and again, in a real window under
# Xvfb: each round starts paint (which gives back what the last killed run
# kept), paints strokes of random length at random places, and sends
# SIGKILL at a random moment. After every start the checks are: each
# rescue file in pho/ is a whole 640 x 400 picture, at most one keep file
# (the live run's) stands, no temporary file is left, and every round that
# ran a second or more after its first stroke gave its picture back at the
# next start. Not a timed test: a soak of the keeping, run by hand.
# Usage: bench/keep_kill_loop.sh <build-dir> [rounds] [seed]
set -u
build=$(cd "${1:?usage: bench/keep_kill_loop.sh <build-dir> [rounds] [seed]}" && pwd)
rounds=${2:-30}
seed=${3:-$$}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
source "$source_dir/tests/lib/paint_session.sh"
ulimit -c 0
RANDOM=$seed
echo "keep kill loop: $rounds rounds, seed $seed (replay: bench/keep_kill_loop.sh $1 $rounds $seed)"

keep_dir="$XDG_STATE_HOME/farbix"
picture_bytes=$((1078 + 640 * 400))
count_keep() { find "$keep_dir" -maxdepth 1 -name "keep-*$1" 2>/dev/null | wc -l; }
rescues() { find pho "$keep_dir" -maxdepth 1 -name 'rescue*.bmp' 2>/dev/null | wc -l; }
# The pointer to a screen pixel, at once when it is there already.
move_to() { pointer_to $(screen_to_root "$1" "$2"); }
no_paint_window() { [ -z "$(visible_window --name '^paint$')" ]; }

paint_session_begin
mkdir pho
owed=0       # rounds whose picture the next start must give back
for round in $(seq 1 "$rounds"); do
    before=$(rescues)
    paint_start
    paint_past_start_picture
    given=$(($(rescues) - before))
    if [ "$owed" -eq 1 ] && [ "$given" -ne 1 ]; then
        fail "round $round: the last run's picture was not given back"
    fi
    for file in pho/rescue*.bmp "$keep_dir"/rescue*.bmp; do
        [ -e "$file" ] || continue
        [ "$(stat -c %s "$file")" -eq "$picture_bytes" ] || fail "round $round: $file is not a whole picture"
    done
    [ "$(count_keep .bmp)" -le 1 ] || fail "round $round: more than one keep file at a start"
    ls -A pho "$keep_dir" | grep -q -e bmpsave -e keepback && fail "round $round: a temporary file is left"
    paint_show_toolbar
    # Strokes of random length; the kill comes at a random moment of them,
    # or a little after the last.
    started=$(now_ms)
    kill_at=$((started + 300 + RANDOM % 3000))
    first_stroke=0
    while [ "$(now_ms)" -lt "$kill_at" ]; do
        y=$((40 + RANDOM % 140))
        x0=$((60 + RANDOM % 100))
        move_to "$x0" "$y"
        xdotool mousedown 1
        [ "$first_stroke" -gt 0 ] || first_stroke=$(now_ms)
        for x in $(seq "$x0" 15 $((x0 + RANDOM % 150))); do
            move_to "$x" "$y"
            [ "$(now_ms)" -lt "$kill_at" ] || break
        done
        xdotool mouseup 1
    done
    killed=$(now_ms)
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null
    pid=""
    wait_seconds "$END_WAIT" no_paint_window || fail "round $round: the killed window stays"
    # A stroke begun a second or more before the kill has been kept.
    owed=0
    [ "$first_stroke" -gt 0 ] && [ $((killed - first_stroke)) -ge 1100 ] && owed=1
    echo "round $round: killed $((killed - started)) ms after the strokes began; kept picture owed: $owed"
done
paint_start
paint_past_start_picture
paint_end "the last start ends"
check "nothing of the keeping left" "0" "$(count_keep '')"
echo "rescue files given back: $(rescues)"
paint_report
