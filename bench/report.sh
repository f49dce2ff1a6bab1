#!/usr/bin/env bash
# The speed report: every speed goal of the suite measured in one run and
# printed side by side in one table with its reference and goal.
#   - the benchmark binaries of <build-dir> (ComposeFrame against a plain
#     three-buffer select, the window host's frame conversion, LoadBmp and
#     SaveBmp against plain buffered reads and writes of the same bytes, the
#     write into a new file renamed over the old, the undo history's memory
#     for 100 steps and the time of one undo; the keep file's poll and
#     write, and the pass that ends a whole-picture step and writes the
#     keep file);
#   - the converters against ImageMagick and their batch form against a C
#     floor (bench/convert_bench.sh);
#   - picconv on 1000 painted 640 x 400 palette pictures, BMP to PNG and
#     PNG to BMP, beside ImageMagick and Pillow each in one process, and the
#     PNG set's size beside ImageMagick's PNG8 (bench/picconv_bench.sh);
#   - dat2bmp's whole run without a display against one read and one write
#     of the same file (bench/headless_bench.sh, bench/floor_copy.c);
#   - paint in a real window under Xvfb beside a minimal SDL program
#     (bench/window_bench.sh, bench/floor_sdl.c): start to first frame, CPU
#     and peak memory while the pointer moves, the start picture left alone,
#     the idle editor, and the time from a pointer move to the frame that
#     shows the cursor there (bench/idle_watch.cpp);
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
trap 'rm -rf "$work"' EXIT

if [ "$quick" == "--quick" ]; then
    bench_args=(--benchmark_min_time=0.01)
    convert_runs=3 window_runs=1 window_seconds=2 moves=6 headless_runs=50 picconv_runs=1 picconv_files=100
else
    bench_args=(--benchmark_repetitions=5 --benchmark_report_aggregates_only=true)
    convert_runs=30 window_runs=5 window_seconds=5 moves=40 headless_runs=300 picconv_runs=3 picconv_files=1000
fi

for b in compose frame bmp undo keep; do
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

echo "running bench/picconv_bench.sh" >&2
bash "$here/picconv_bench.sh" "$build" "$picconv_runs" "$picconv_files" >>"$work/convert.txt" 2>"$work/picconv.err" ||
    echo "picconv_bench.sh failed: $(tail -n 3 "$work/picconv.err")" >&2

echo "running bench/headless_bench.sh" >&2
bash "$here/headless_bench.sh" "$build" "$headless_runs" >"$work/headless.txt" 2>"$work/headless.err" ||
    echo "headless_bench.sh failed: $(tail -n 3 "$work/headless.err")" >&2

# paint in a real window beside its floor.
window_ok=0
echo "running bench/window_bench.sh" >&2
mkdir "$work/window"
if bash "$here/window_bench.sh" "$build" "$work/window" "$window_runs" "$window_seconds" "$moves"; then
    window_ok=1
else
    echo "window_bench.sh failed" >&2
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
                          ("BM_ConvertFrame640x400", "frame conversion 640 x 400 (preview)", None),
                          ("BM_ScaleFrame960x720", "frame enlarged to 960 x 720, whole", None)):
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

# The keep file: its poll at every present and wait, its write, and the
# worst pass it can fall in (a whole-picture step's end and the write).
keep = bench("keep.json")
for name, label, goal, limit in (
        ("BM_KeepPollUnchanged", "keep poll, nothing changed", "<= 1/100 frame (0.14 ms)", FRAME_MS * 10),
        ("BM_KeepPollDuringStroke", "keep poll during a stroke", "<= 1/100 frame (0.14 ms)", FRAME_MS * 10),
        ("BM_KeepWrite", "the keep write (whole picture)", "<= 1/4 frame (3.6 ms)", quarter),
        ("BM_EndOfStepAndKeepWrite", "end of a whole-picture step + the keep write", f"<= 1 frame ({FRAME_MS:.1f} ms)",
         FRAME_MS * 1000)):
    if name in keep:
        rows.append((label, us(keep[name]), f"{FRAME_MS:.1f} ms frame", f"{keep[name] / (FRAME_MS * 1000):.3f} frames",
                     goal, met(keep[name] <= limit)))
    else:
        rows.append((label, "not measured", "", "", goal, "-"))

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


# dat2bmp without a display beside one read and one write of the file.
headless_path = os.path.join(work, "headless.txt")
headless = open(headless_path).read().split() if os.path.exists(headless_path) else []
if "ratio" in headless:
    mine, floor = (float(headless[headless.index(k) + 1]) for k in ("first_ms", "second_ms"))
    rows.append(("dat2bmp 320 x 200 without a display (whole process)", f"{mine:.2f} ms",
                 f"{floor:.2f} ms floor_copy", f"{mine / floor:.2f} x", "<= 2 x", met(mine <= 2 * floor)))
else:
    rows.append(("dat2bmp 320 x 200 without a display (whole process)", "not measured", "", "", "<= 2 x", "-"))

# paint in a real window: bench/window_bench.sh's files, idle_watch's lines.
window = os.path.join(work, "window")


def lines_of(file):
    path = os.path.join(window, file)
    if not window_ok or not os.path.exists(path):
        return []
    return [line.split() for line in open(path) if line.strip()]


def field(fields, name):
    return float(fields[fields.index(name) + 1])


def medians(file, name):
    values = [field(f, name) for f in lines_of(file) if name in f]
    return statistics.median(values) if values else None


def beside(label, file, name, unit, scale, goal, limit):
    mine, floor = medians(file + "_paint.txt", name), medians(file + "_floor.txt", name)
    if mine is None or floor is None or floor <= 0:
        rows.append((label, "not measured", "", "", f"<= {limit} x", "-"))
        return
    rows.append((label, f"{mine * scale:.{goal}f} {unit}", f"{floor * scale:.{goal}f} {unit} floor_sdl",
                 f"{mine / floor:.2f} x", f"<= {limit} x", met(mine <= limit * floor)))


beside("paint start to first frame", "start", "first_frame_ms", "ms", 1, 1, 1.2)
beside("paint CPU, pointer moving", "moving", "cpu_percent", "%", 1, 2, 1.5)
beside("paint peak memory", "moving", "peak_kb", "MB", 1 / 1024, 1, 1.5)

for name, label, unit, limit, goal in (("cpu_percent", "start picture left alone, CPU", "%", 1, "< 1 %"),
                                       ("wakeups_per_s", "start picture left alone, wake-ups", "/s", 75,
                                        "<= 75 /s")):
    value = medians("startpic.txt", name)
    if value is None:
        rows.append((label, "not measured", "", "", goal, "-"))
    else:
        ok = value < limit if unit == "%" else value <= limit
        rows.append((label, f"{value:.2f} {unit}", "of one core" if unit == "%" else "", "", goal, met(ok)))

for file, label in (("idle_hidden.txt", "paint idle CPU, toolbar hidden"),
                    ("idle_toolbar.txt", "paint idle CPU, toolbar shown")):
    value = medians(file, "cpu_percent")
    if value is None:
        rows.append((label, "not measured", "", "", "< 3 %", "-"))
    else:
        rows.append((label, f"{value:.2f} %", "of one core", "", "< 3 %", met(value < 3)))


def latencies(file):
    seen = [field(f, "seen_ms") for f in lines_of(file) if f and f[0] == "move"]
    return seen, sorted(v for v in seen if v >= 0)


seen, seen_ok = latencies("latency_paint.txt")
_, floor_seen = latencies("latency_floor.txt")
missed = sum(1 for v in seen if v < 0)


def percentile(values, share):
    return values[min(len(values) - 1, int(round(share * (len(values) - 1))))]


if seen_ok:
    for label, pick, frames in (("pointer move to cursor shown, median", lambda v: statistics.median(v), 1),
                                ("pointer move to cursor shown, 90th percentile", lambda v: percentile(v, 0.9), 2),
                                ("pointer move to cursor shown, slowest", lambda v: v[-1], 2)):
        value = pick(seen_ok)
        reference = f"{pick(floor_seen):.1f} ms floor_sdl" if floor_seen else ""
        rows.append((label, f"{value:.1f} ms", reference, f"{value / FRAME_MS:.2f} frames",
                     f"<= {frames} frame{'s' if frames > 1 else ''} ({frames * FRAME_MS:.1f} ms)",
                     met(value <= frames * FRAME_MS)))
    if missed:
        rows.append(("pointer moves never shown within 1 s", str(missed), "", "", "0", "NO"))
else:
    rows.append(("pointer move to cursor shown", "not measured", "", "", "<= 1 frame median", "-"))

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
    if "first_visit_br" in web:
        first = web["first_visit_br"]
        rows.append(("web build: first visit of paint, compressed", f"{first / 1000:.0f} KB",
                     "the .br copies of the files it loads", "", "<= 120 KB", met(first <= 120 * 1024)))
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
print("- Keep file: bench/keep_bench.cpp in a scratch state directory; the write is timed after one")
print("  pixel changed (the compare, the copy and the whole write replacing the last keep file), and")
print("  the worst pass after a change of every pixel and colour: the step's end, then the write.")
print("- Converters: bench/convert_bench.sh, whole processes started directly by bench/pair_run.c")
print("  (the commands of a measure take turns round after round, no shell in between), median wall")
print("  times: one 320 x 200 picture with piped answers beside ImageMagick (convert-im6.q16) doing")
print("  the same without losing an index (checked); batches of pictures in one process beside the")
print("  C floor bench/floor_convert.c (one read and one write per file, the same bytes, checked) on")
print("  as many processes, into new files (the outputs removed before each run, not timed) and over")
print("  the files of the run before. The speed-up with -j is set against 0.75 of linear, or the C floor's")
print("  own speed-up on as many processes where that is lower: the machine gives out one directory's")
print("  entries one at a time and the pages of new files from one allocator, so even the floor falls short")
print("  of linear; the row also shows the most that the directory's entries alone allow (-j 1's time over")
print("  the time the floor takes only to create the batch's empty files on as many processes).")
print("- picconv: bench/picconv_bench.sh, painted 640 x 400 palette pictures of 256 entries (bands, shapes,")
print("  a dithered strip, noise), whole processes by bench/pair_run.c, medians; ImageMagick is mogrify-im6.q16")
print("  writing PNG8 (-define png:format=png8) or BMP, Pillow is one python3 process opening and saving each")
print("  picture; both convert the whole set in one process. The goal is half the faster one's time at -j 1.")
print("  The PNG set's size is picconv's against ImageMagick's PNG8 of the same pictures (Pillow's beside it).")
print("- A row without a reference is set against its goal: its ratio is the measure over the goal's limit.")
for note in notes:
    print(f"- note: {note}")
print("- dat2bmp without a display: bench/headless_bench.sh, whole processes started by bench/idle_watch.cpp")
print("  in turn with bench/floor_copy.c (one read of the DAT file, one write), medians of the wall times.")
if window_ok:
    starts = len(lines_of("start_paint.txt"))
    print("- Windows: bench/window_bench.sh, paint and bench/floor_sdl.c (a minimal SDL program showing a")
    print("  320 x 200 frame in a 960 x 720 window at 70 Hz) in turn under one Xvfb, medians over the runs.")
    print(f"  Start to first frame ({starts} starts each): from fork until a poll of the root window shows")
    print("  the window's area no longer black. CPU: utime + stime from /proc/<pid>/stat over the wall time")
    print("  (Xvfb's own CPU not counted), while xdotool moves the pointer 100 times a second over the window")
    print("  (paint in its editor, toolbar hidden); idle CPU the same with the pointer still over the canvas.")
    print("  Peak memory: VmHWM at the end of the pointer's moves. Wake-ups: the voluntary context switches")
    print("  of all the process's threads, a second.")
    print(f"- Cursor latency: {len(seen)} pointer moves (XWarpPointer and XSync: the move is done in the")
    print("  server) between two canvas points, 200 ms and a varying share of a frame apart; then the root")
    print("  window's pixels at the target are read with XGetImage as fast as the server answers until they")
    print("  change; the time to that first changed read is the latency (frames at 70 Hz).")
if web_note:
    print(f"- Browser build: skipped ({web_note}).")
else:
    print("- Browser build: byte sizes of build-web/paint.wasm and paint.js before compression (the")
    print(f"  interface art, paint.data, is {web['paint_data'] / 1000:.0f} KB more). Frame time: paint in Debian's Chromium")
    print("  (headless) through playwright-core, the program's own time between two sleeps per frame")
    print("  (editor pass, compositor, frame conversion and putImageData), from the page's counters,")
    print(f"  over {web['idle']['frames']} frames with the pointer still and {web['drawing']['frames']} frames of a stroke moved")
    print(f"  once a frame; the page opened to the start picture in {web['start_picture_ms']} ms.")
exits = [f[0] for f in lines_of("paint_exit.txt")]
if any(code != "0" for code in exits):
    print(f"note: paint ended with exit codes {' '.join(exits)} after the measurements")
PY
