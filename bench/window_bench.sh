#!/usr/bin/env bash
# paint in a real window beside its floor, bench/floor_sdl.c (a minimal SDL
# program showing a 320 x 200 frame in a 960 x 720 window at 70 Hz), under
# one Xvfb in one run, the two taking turns so that a busy machine weighs
# on both alike:
#   - start to first frame on the screen, a few times per run each;
#   - CPU and peak memory while xdotool moves the pointer continuously over
#     the window (paint in its editor, toolbar hidden);
#   - paint's start picture left alone: CPU and wake-ups a second;
#   - in the last run: paint idle in the editor, toolbar hidden and shown,
#     and the time from a pointer move to the frame that shows the cursor
#     there, for paint and for the floor.
# Usage: bench/window_bench.sh <build-dir> <out-dir> <runs> <seconds> <moves>
# Writes into <out-dir> the lines of bench/idle_watch.cpp:
#   start_floor.txt start_paint.txt     first_frame_ms, one line per start
#   moving_floor.txt moving_paint.txt   cpu lines (with peak_kb), one per run
#   startpic.txt                        cpu lines (with wakeups_per_s), one per run
#   idle_hidden.txt idle_toolbar.txt    cpu lines, last run
#   latency_paint.txt latency_floor.txt move lines, last run
#   paint_exit.txt                      paint's exit codes after Esc
set -u
build=$(cd "${1:?usage: window_bench.sh <build-dir> <out-dir> <runs> <seconds> <moves>}" && pwd)
out=$(cd "$2" && pwd)
runs=$3 seconds=$4 moves=$5
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(dirname "$here")
scratch=$(mktemp -d)
pid=""
mover=""
finish() {
    [ -n "$mover" ] && kill "$mover" 2>/dev/null
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    declare -F xvfb_stop >/dev/null && xvfb_stop
    rm -rf "$scratch"
}
trap finish EXIT

for program in paint floor_sdl; do
    [ -x "$build/$program" ] || { echo "no $build/$program: build first" >&2; exit 1; }
done
if ! c++ -O2 -std=c++20 "$here/idle_watch.cpp" -lX11 -o "$scratch/idle_watch" 2>"$scratch/cc.err"; then
    echo "could not build bench/idle_watch.cpp (Xlib headers?): $(head -n 3 "$scratch/cc.err")" >&2
    exit 1
fi
watch="$scratch/idle_watch"
source "$source_dir/tests/lib/xvfb.sh"
xvfb_start || exit 1
mkdir "$scratch/run"
cp -r "$source_dir/dat" "$scratch/run/dat"
cd "$scratch/run" || exit 1
# paint's keep file and any rescue stay in the scratch directory, never in
# the real state directory.
export XDG_STATE_HOME="$scratch/state"
: >"$out/start_floor.txt"
: >"$out/start_paint.txt"
: >"$out/moving_floor.txt"
: >"$out/moving_paint.txt"
: >"$out/startpic.txt"
: >"$out/paint_exit.txt"

# xdotool's commands for a continuous move over the middle of the screen of
# the window last measured, 100 pointer moves a second for $1 seconds (the
# frames come at 70 Hz), back and forth over screen pixels x 100..280 and
# y 40..160.
motion_commands() {
    local count=$(($1 * 100)) i x y
    drawn_area
    for ((i = 0; i < count; i++)); do
        x=$((i * 3 % 360)) y=$((i * 2 % 240))
        [ $x -ge 180 ] && x=$((360 - x))
        [ $y -ge 120 ] && y=$((240 - y))
        echo mousemove $((WIN_X + DRAWN_X + (2 * (100 + x) + 1) * DRAWN_W / 640)) \
            $((WIN_Y + DRAWN_Y + (2 * (40 + y) + 1) * DRAWN_H / 400)) sleep 0.01
    done
}

# CPU and peak memory of process $1 while the pointer moves, into file $2.
measure_moving() {
    # shellcheck disable=SC2046
    xdotool $(motion_commands $((seconds + 1))) &
    mover=$!
    sleep 0.3
    "$watch" cpu "$1" "$seconds" >>"$2"
    wait "$mover"
    mover=""
}

# The window's pointer-to-cursor latency: moves between two canvas points.
measure_latency() {
    local ax ay bx by
    read -r ax ay < <(screen_to_root 120 160)
    read -r bx by < <(screen_to_root 240 160)
    "$watch" latency "$ax" "$ay" "$bx" "$by" $((12 * WIN_W / 320)) $((12 * WIN_H / 200)) "$moves" >"$1"
}

# Starts the program (pid) and waits for its window named $1; the pointer
# goes to the middle of its screen and a second passes.
start_window() {
    local name=$1 id
    shift
    "$@" >/dev/null 2>&1 &
    pid=$!
    id=$(window_find "$name" 15) || { echo "$name showed no window" >&2; exit 1; }
    window_geometry "$id"
    pointer_to $(screen_to_root 160 100)
    sleep 1
}

floor_session() {
    local last=$1
    start_window floor_sdl "$build/floor_sdl"
    echo "  floor_sdl, pointer moving (${seconds} s)" >&2
    measure_moving "$pid" "$out/moving_floor.txt"
    if [ "$last" == 1 ]; then
        echo "  floor_sdl, pointer to square, $moves moves" >&2
        measure_latency "$out/latency_floor.txt"
    fi
    kill "$pid"
    wait "$pid" 2>/dev/null
    pid=""
}

paint_session() {
    local last=$1
    start_window paint "$build/paint"
    echo "  paint, start picture left alone (${seconds} s)" >&2
    "$watch" cpu "$pid" "$seconds" >>"$out/startpic.txt"
    xdotool key space   # past the start picture: the editor on its splash
    sleep 1
    pointer_to $(screen_to_root 120 160)
    sleep 0.5
    echo "  paint, pointer moving (${seconds} s)" >&2
    measure_moving "$pid" "$out/moving_paint.txt"
    if [ "$last" == 1 ]; then
        pointer_to $(screen_to_root 120 160)
        sleep 1
        echo "  paint idle, toolbar hidden (${seconds} s)" >&2
        "$watch" cpu "$pid" "$seconds" >"$out/idle_hidden.txt"
        xdotool key Return
        sleep 1
        echo "  paint idle, toolbar shown (${seconds} s)" >&2
        "$watch" cpu "$pid" "$seconds" >"$out/idle_toolbar.txt"
        echo "  paint, pointer to cursor, $moves moves" >&2
        measure_latency "$out/latency_paint.txt"
    fi
    xdotool key Escape
    for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    wait "$pid" 2>/dev/null
    echo "$?" >>"$out/paint_exit.txt"
    pid=""
}

for run in $(seq 1 "$runs"); do
    echo "window run $run of $runs" >&2
    for _ in 1 2 3; do
        "$watch" start "$build/floor_sdl" >>"$out/start_floor.txt"
        "$watch" start "$build/paint" >>"$out/start_paint.txt"
    done
    last=$([ "$run" == "$runs" ] && echo 1 || echo 0)
    floor_session "$last"
    paint_session "$last"
done
