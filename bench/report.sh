#!/usr/bin/env bash
# The speed report: every speed goal of the suite measured in one run and
# printed side by side in one table with its reference and goal.
#   - the benchmark binaries of <build-dir> (ComposeFrame against a plain
#     three-buffer select, the window host's frame conversion, LoadBmp and
#     SaveBmp against plain buffered reads and writes of the same bytes, the
#     write into a new file renamed over the old, the undo history's memory
#     for 100 steps and the time of one undo);
#   - the converters against ImageMagick and their batch form against a C
#     floor (bench/convert_bench.sh);
#   - paint in a real window under Xvfb: its idle CPU over ten seconds with
#     the pointer still, and the time from a pointer move by xdotool to the
#     frame that shows the cursor there (bench/idle_watch.cpp);
#   - the browser build when there is one (build-web/, or FARBIX_WEB_BUILD):
#     the size of paint's wasm and JavaScript and paint's frames in Debian's
#     Chromium (bench/web_bench.mjs); skipped with a note without it.
# Usage: bench/report.sh <build-dir> [--quick]
#   --quick measures briefly (for a check that the report still runs); its
#   figures are rough.
set -u
build=$(cd "${1:?usage: bench/report.sh <build-dir> [--quick]}" && pwd)
quick=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(dirname "$here")
work=$(mktemp -d)
pid=""
finish() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    declare -F xvfb_stop >/dev/null && xvfb_stop
    rm -rf "$work"
}
trap finish EXIT

if [ "$quick" == "--quick" ]; then
    bench_args=(--benchmark_min_time=0.01)
    convert_runs=3 idle_seconds=2 moves=6
else
    bench_args=(--benchmark_repetitions=5 --benchmark_report_aggregates_only=true)
    convert_runs=30 idle_seconds=10 moves=40
fi

for b in compose frame bmp undo; do
    if [ -x "$build/${b}_bench" ]; then
        echo "running ${b}_bench" >&2
        "$build/${b}_bench" "${bench_args[@]}" --benchmark_out="$work/$b.json" \
            --benchmark_out_format=json >/dev/null 2>"$work/$b.err" || echo "${b}_bench failed" >&2
    else
        echo "no $build/${b}_bench (is Google Benchmark installed?)" >&2
    fi
done

echo "running bench/convert_bench.sh" >&2
bash "$here/convert_bench.sh" "$build" "$convert_runs" >"$work/convert.txt" 2>&1 ||
    echo "convert_bench.sh failed: $(tail -n 3 "$work/convert.txt")" >&2

# paint in a real window.
window_ok=0
if c++ -O2 -std=c++20 "$here/idle_watch.cpp" -lX11 -o "$work/idle_watch" 2>"$work/cc.err"; then
    source "$source_dir/tests/lib/xvfb.sh"
    if xvfb_start; then
        mkdir "$work/run"
        cp -r "$source_dir/dat" "$work/run/dat"
        (cd "$work/run" && exec "$build/paint" >/dev/null 2>&1) &
        pid=$!
        if id=$(window_find paint 15); then
            window_geometry "$id"
            pointer_to $(screen_to_root 160 100)
            sleep 0.3
            xdotool key space   # past the start picture: the editor on its splash
            sleep 1.5
            pointer_to $(screen_to_root 120 160)
            sleep 1
            echo "idle CPU, toolbar hidden (${idle_seconds} s)" >&2
            "$work/idle_watch" cpu "$pid" "$idle_seconds" >"$work/idle_hidden.txt"
            xdotool key Return
            sleep 1
            echo "idle CPU, toolbar shown (${idle_seconds} s)" >&2
            "$work/idle_watch" cpu "$pid" "$idle_seconds" >"$work/idle_toolbar.txt"
            # The watched area: 12 x 12 screen pixels from the pointer's pixel,
            # where the canvas cursor's sprite stands.
            read -r ax ay < <(screen_to_root 120 160)
            read -r bx by < <(screen_to_root 240 160)
            echo "pointer to cursor, $moves moves" >&2
            "$work/idle_watch" latency "$ax" "$ay" "$bx" "$by" $((12 * WIN_W / 320)) \
                $((12 * WIN_H / 200)) "$moves" >"$work/latency.txt"
            xdotool key Escape
            for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
            wait "$pid" 2>/dev/null
            echo "$?" >"$work/paint_exit.txt"
            pid=""
            window_ok=1
        else
            echo "paint showed no window" >&2
        fi
    fi
else
    echo "could not build bench/idle_watch.cpp (Xlib headers?): $(head -n 3 "$work/cc.err")" >&2
fi

# The browser build.
web_build=${FARBIX_WEB_BUILD:-$source_dir/build-web}
if [ -f "$web_build/paint.js" ] && command -v node >/dev/null; then
    echo "running bench/web_bench.mjs" >&2
    FARBIX_WEB_BUILD=$web_build node "$here/web_bench.mjs" $quick >"$work/web.json" 2>"$work/web.err" ||
        echo "web_bench.mjs failed: $(tail -n 3 "$work/web.err")" >&2
else
    echo "{\"skipped\": \"no browser build in $web_build (make web)\"}" >"$work/web.json"
fi

python3 - "$work" "$window_ok" "$quick" <<'PY'
import json, os, re, statistics, sys

work, window_ok, quick = sys.argv[1], sys.argv[2] == "1", sys.argv[3] == "--quick"
FRAME_MS = 1000.0 / 70
rows = []   # measure, suite, reference, ratio, goal, met


def results(file):
    """Each benchmark's result (the median of the repetitions) by name."""
    path = os.path.join(work, file)
    if not os.path.exists(path):
        return {}
    found = {}
    for b in json.load(open(path)).get("benchmarks", []):
        name = b["name"]
        if b.get("run_type") == "aggregate":
            if b.get("aggregate_name") != "median":
                continue
            name = name[: -len("_median")]
        found[name] = b
    return found


def bench(file):
    """Each benchmark's wall time in microseconds by name."""
    found = {}
    for name, b in results(file).items():
        factor = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[b.get("time_unit", "ns")]
        found[name] = b["real_time"] * factor
    return found


def us(v):
    return f"{v / 1000:.2f} ms" if v >= 1000 else f"{v:.1f} us"


def met(ok):
    return "yes" if ok else "NO"


compose = bench("compose.json")
plain = compose.get("BM_PlainThreeBufferSelect")
views = {k: v for k, v in compose.items() if k.startswith("BM_ComposeFrame")}
if plain and views:
    first = views.get("BM_ComposeFrame/0/0", next(iter(views.values())))
    rows.append(("ComposeFrame, view at (0, 0)", us(first), us(plain) + " plain select",
                 f"{first / plain:.2f} x", "<= 2 x", met(first <= 2 * plain)))
    worst = max(views, key=views.get)
    label = worst.replace("BM_ComposeFrame", "").strip("/_") or "-"
    rows.append((f"ComposeFrame, slowest case ({label})", us(views[worst]), us(plain) + " plain select",
                 f"{views[worst] / plain:.2f} x", "<= 2 x", met(views[worst] <= 2 * plain)))
else:
    rows.append(("ComposeFrame", "not measured", "", "", "<= 2 x", "-"))

frame = bench("frame.json")
for name, label, goal in (("BM_ConvertFrame320x200", "frame conversion 320 x 200", 200.0),
                          ("BM_ConvertFrame640x400", "frame conversion 640 x 400 (preview)", None)):
    if name in frame:
        rows.append((label, us(frame[name]), "", "", "< 0.2 ms" if goal else "(none)",
                     met(frame[name] < goal) if goal else "-"))
    elif goal:
        rows.append((label, "not measured", "", "", "< 0.2 ms", "-"))

bmp = bench("bmp.json")
for ours, theirs, label, what in (("BM_LoadBmp", "BM_PlainRead", "LoadBmp 640 x 400", "plain read"),
                                  ("BM_SaveBmp", "BM_PlainWrite", "SaveBmp 640 x 400", "plain write")):
    if ours in bmp and theirs in bmp:
        ratio = bmp[ours] / bmp[theirs]
        rows.append((label, us(bmp[ours]), f"{us(bmp[theirs])} {what}", f"{ratio:.2f} x", "<= 3 x",
                     met(ratio <= 3)))
    else:
        rows.append((label, "not measured", "", "", "<= 3 x", "-"))

# The undo history: the bytes the allocator handed out for 100 steps, and
# the time of one undo and of the end of one step of a whole-picture change.
undo_counts = results("undo.json")
for name, label in (("BM_HundredPenStrokes", "undo history, 100 full-view pen strokes"),
                    ("BM_HundredStrokesEveryPixelNew", "undo history, 100 full-view strokes, every pixel new"),
                    ("BM_HundredWholePictureSteps", "undo history, 100 whole-picture steps (its most)")):
    if name in undo_counts and "heap_bytes" in undo_counts[name]:
        mb = undo_counts[name]["heap_bytes"] / 1e6
        rows.append((label, f"{mb:.1f} MB", "", "", "<= 32 MB", met(mb <= 32)))
    else:
        rows.append((label, "not measured", "", "", "<= 32 MB", "-"))
undo = bench("undo.json")
quarter = FRAME_MS * 1000 / 4
for name, label in (("BM_UndoWholePictureChange", "one undo of a whole-picture change"),
                    ("BM_EndWholePictureStep", "the end of a whole-picture step")):
    if name in undo:
        rows.append((label, us(undo[name]), f"{FRAME_MS:.1f} ms frame", f"{undo[name] / (FRAME_MS * 1000):.3f} frames",
                     "<= 1/4 frame (3.6 ms)", met(undo[name] <= quarter)))
    else:
        rows.append((label, "not measured", "", "", "<= 1/4 frame (3.6 ms)", "-"))

# The converters: bench/convert_bench.sh prints its rows whole, tab-separated
# after "row", and what the reader should know after "note".
convert_path = os.path.join(work, "convert.txt")
notes = []
convert_rows = 0
for line in (open(convert_path).read().splitlines() if os.path.exists(convert_path) else []):
    fields = line.split("\t")
    if fields[0] == "row" and len(fields) == 7:
        rows.append(tuple(fields[1:]))
        convert_rows += 1
    elif fields[0] == "note" and len(fields) > 1:
        notes.append(fields[1])
if not convert_rows:
    rows.append(("converters", "not measured", "", "", "", "-"))


def idle(file, label):
    path = os.path.join(work, file)
    if not window_ok or not os.path.exists(path) or not open(path).read().strip():
        rows.append((label, "not measured", "", "", "< 3 %", "-"))
        return
    fields = open(path).read().split()
    value = float(fields[fields.index("cpu_percent") + 1])
    rows.append((label, f"{value:.2f} %", "of one core", "", "< 3 %", met(value < 3)))


idle("idle_hidden.txt", "paint idle CPU, toolbar hidden")
idle("idle_toolbar.txt", "paint idle CPU, toolbar shown")

latency_path = os.path.join(work, "latency.txt")
seen, spawn = [], []
if window_ok and os.path.exists(latency_path):
    for line in open(latency_path):
        f = line.split()
        if f and f[0] == "move":
            spawn.append(float(f[f.index("xdotool_ms") + 1]))
            seen.append(float(f[f.index("seen_ms") + 1]))
missed = sum(1 for v in seen if v < 0)
seen_ok = sorted(v for v in seen if v >= 0)
if seen_ok:
    median = statistics.median(seen_ok)
    p90 = seen_ok[min(len(seen_ok) - 1, int(round(0.9 * (len(seen_ok) - 1))))]
    worst = seen_ok[-1]
    for label, value in (("pointer move to cursor shown, median", median),
                         ("pointer move to cursor shown, 90th percentile", p90),
                         ("pointer move to cursor shown, slowest", worst)):
        rows.append((label, f"{value:.1f} ms", f"{value / FRAME_MS:.2f} frames", "",
                     "<= 2 frames (28.6 ms)", met(value <= 2 * FRAME_MS)))
    if missed:
        rows.append(("pointer moves never shown within 1 s", str(missed), "", "", "0", "NO"))
else:
    rows.append(("pointer move to cursor shown", "not measured", "", "", "<= 2 frames (28.6 ms)", "-"))

# The browser build: sizes before compression, and paint's frames in Chromium.
web_path = os.path.join(work, "web.json")
try:
    web = json.load(open(web_path))
except (OSError, ValueError):
    web = {"skipped": "bench/web_bench.mjs gave no figures"}
web_note = web.get("skipped")
if web_note:
    rows.append(("web build: paint.wasm + paint.js", "not measured", "", "", "< 300 KB", "-"))
else:
    total = web["paint_wasm"] + web["paint_js"]
    rows.append(("web build: paint.wasm + paint.js", f"{total / 1000:.0f} KB",
                 f"{web['paint_wasm'] / 1000:.0f} KB wasm + {web['paint_js'] / 1000:.0f} KB JS", "",
                 "< 300 KB", met(total < 300_000)))
    for key, label in (("idle", "web frame time, pointer still"), ("drawing", "web frame time, drawing")):
        busy = web[key]["busy_ms_per_frame"]
        rows.append((label, f"{busy:.2f} ms", f"{FRAME_MS:.1f} ms frame period", f"{busy / FRAME_MS:.2f} x",
                     "<= 0.25 x", met(busy <= 0.25 * FRAME_MS)))
    fps = web["drawing"]["frames_per_second"]
    rows.append(("web frames per second, drawing", f"{fps:.1f}", "70 Hz of mode 13h", f"{fps / 70:.2f} x",
                 ">= 0.95 x", met(fps >= 0.95 * 70)))

# A row without a reference is set against its goal's limit (the last
# figure of the goal in the same unit as the measure): ratio = measure / limit.
def against_goal(row):
    measure, suite, reference, ratio, goal, met = row
    if ratio:
        return row
    units = {"us": ("time", 1e-3), "ms": ("time", 1.0), "%": ("share", 1.0), "KB": ("size", 1e3),
             "MB": ("size", 1e6)}
    value = re.match(r"([\d.]+) (us|ms|%|KB|MB)$", suite)
    limits = re.findall(r"([\d.]+) (us|ms|%|KB|MB)", goal)
    ratio = "-"
    if value and limits and units[value.group(2)][0] == units[limits[-1][1]][0]:
        limit = float(limits[-1][0]) * units[limits[-1][1]][1]
        if limit > 0:
            ratio = f"{float(value.group(1)) * units[value.group(2)][1] / limit:.2f} of goal"
    return (measure, suite, reference, ratio, goal, met)


rows = [against_goal(r) for r in rows]
head = ("measure", "suite", "reference", "ratio", "goal", "met")
widths = [max(len(str(r[i])) for r in rows + [head]) for i in range(len(head))]
line = "  ".join("-" * w for w in widths)
print("Speed report")
print(line)
print("  ".join(str(h).ljust(w) for h, w in zip(head, widths)))
print(line)
for r in rows:
    print("  ".join(str(c).ljust(w) for c, w in zip(r, widths)))
print(line)
misses = [r[0] for r in rows if r[5] == "NO"]
print(f"{len(rows) - len(misses)} of {len(rows)} measures meet their goal" +
      (": missed " + "; ".join(misses) if misses else ""))
print()
print("How it was measured:")
if quick:
    print("- Quick run: every measure taken briefly; the figures are rough.")
print("- Benchmarks: Google Benchmark binaries of the build, wall time per iteration" +
      ("" if quick else " (median of 5 repetitions)") + ",")
print("  each beside its reference loop in the same binary and run.")
print("- Undo history: bench/undo_bench.cpp builds 100 steps over a picture of noise and counts the")
print("  bytes the allocator handed out for them (MB of 10^6 bytes, the kept copy of the picture")
print("  included); the undo and the step's end are timed on a step that changed every pixel and")
print("  every colour, as opening a picture does.")
print("- Converters: bench/convert_bench.sh, whole processes started directly by bench/pair_run.c")
print("  (the commands of a measure take turns round after round, no shell in between), median wall")
print("  times: one 320 x 200 picture with piped answers beside ImageMagick (convert-im6.q16) doing")
print("  the same without losing an index (checked); batches of pictures in one process beside the")
print("  C floor bench/floor_convert.c (one read and one write per file, the same bytes, checked) on")
print("  as many processes, into new files (the outputs removed before each run, not timed) and over")
print("  the files of the run before.")
print("- A row without a reference is set against its goal: its ratio is the measure over the goal's limit.")
for note in notes:
    print(f"- note: {note}")
if spawn:
    print(f"- Idle CPU: utime + stime of paint from /proc/<pid>/stat over the wall time, pointer still")
    print("  over the canvas, paint under Xvfb (Xvfb's own CPU not counted).")
    print(f"- Cursor latency: {len(seen)} pointer moves by xdotool between two canvas points; after")
    print("  xdotool has returned (the move is done in the X server), the root window's pixels at the")
    print("  target are read with XGetImage as fast as the server answers until they change; the time")
    print("  to that first changed read is the latency (frames at 70 Hz). xdotool itself took a median")
    print(f"  of {statistics.median(spawn):.1f} ms to start and move the pointer, not counted above.")
if web_note:
    print(f"- Browser build: skipped ({web_note}).")
else:
    print("- Browser build: byte sizes of build-web/paint.wasm and paint.js before compression (the")
    print(f"  interface art, paint.data, is {web['paint_data'] / 1000:.0f} KB more). Frame time: paint in Debian's Chromium")
    print("  (headless) through playwright-core, the program's own time between two sleeps per frame")
    print("  (editor pass, compositor, frame conversion and putImageData), from the page's counters,")
    print(f"  over {web['idle']['frames']} frames with the pointer still and {web['drawing']['frames']} frames of a stroke moved")
    print(f"  once a frame; the page opened to the start picture in {web['start_picture_ms']} ms.")
exit_file = os.path.join(work, "paint_exit.txt")
if window_ok and os.path.exists(exit_file) and open(exit_file).read().strip() != "0":
    print(f"note: paint ended with exit code {open(exit_file).read().strip()} after the measurements")
PY
