#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs them side by side, each for a bounded
# time from seed corpora made of the suite's own files (the editor's: short
# sessions written by fuzz/editor_seeds.py). Each target's output is in
# <build>/<target>.log; the last lines of each are printed. A crash, a sanitizer report or a
# leak ends the run with a non-zero status; findings are left in <build>/.
# The targets' scratch directories go below <build>/tmp; one left behind
# after a run that did not crash fails it too.
#   fuzz/run.sh [build-dir] [seconds-per-target] [plain-build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath -m "${1:-build-fuzz}")
seconds=${2:-60}
plain=$(realpath -m "${3:-build}")
CC=clang CXX=clang++ cmake -S . -B "$build" -DFARBIX_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=(dat_fuzz bmp_open_fuzz bmp2dat_fuzz sprite_key_fuzz editor_fuzz)
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}" >"$build/build.log" || { tail -n 40 "$build/build.log"; exit 1; }

# Seeds: the shipped art, and BMP files of the suite's own writer made from it.
seeds="$build/seeds"
rm -rf "$seeds" && mkdir -p "$seeds/dat" "$seeds/bmp" "$seeds/key"
python3 fuzz/editor_seeds.py "$seeds/editor"
cp dat/*.dat "$seeds/dat/" 2>/dev/null || true
if [ -x "$plain/dat2bmp" ]; then
  for d in dat/menu.dat dat/kursor.dat dat/new.dat dat/l0.dat; do
    [ -f "$d" ] || continue
    n=$(basename "$d" .dat)
    # The converter keeps 15 characters of a name: work with short ones.
    cp "$d" "$seeds/bmp/$n.dat"
    (cd "$seeds/bmp" && printf '%s.dat\n%s.bmp\n\n' "$n" "$n" | env -u DISPLAY -u WAYLAND_DISPLAY "$plain/dat2bmp" >/dev/null 2>&1) || true
    rm -f "$seeds/bmp/$n.dat"
  done
fi
printf '0' >"$seeds/key/a"; printf ' +5' >"$seeds/key/b"; printf '$1F' >"$seeds/key/c"; printf -- '-300' >"$seeds/key/d"

export TMPDIR="$build/tmp"
rm -rf "$TMPDIR" && mkdir -p "$TMPDIR"

start() {
  local target=$1 seed=$2
  local corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  # The targets' own run-time error lines would flood the output: their
  # descriptors are closed, libFuzzer and the sanitizers still report. The
  # files a stop leaves open are closed after each input, so leaks are
  # checked after every input that may have one.
  (cd "$build" && exec "./$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
      -close_fd_mask=3 -artifact_prefix="$build/$target-" -print_final_stats=1 "$corpus" "$seeds/$seed" \
      >"$build/$target.log" 2>&1) &
  pids+=($!)
  names+=("$target")
}
status=0
pids=() names=()
export FARBIX_SOURCE=$PWD
start dat_fuzz dat
start bmp_open_fuzz bmp
start bmp2dat_fuzz bmp
start sprite_key_fuzz key
start editor_fuzz editor
for i in "${!pids[@]}"; do
  code=0
  wait "${pids[$i]}" || code=$?
  echo "-- ${names[$i]} for ${seconds}s: exit $code"
  tail -n 12 "$build/${names[$i]}.log"
  [ "$code" -eq 0 ] || status=1
done

# Corpus paths relative to where the fuzzer starts keep working although a
# target works in its scratch directory: the seeds are read and the inputs
# that add coverage land in the first corpus directory.
rm -rf "$build/relative" && mkdir -p "$build/relative/corpus" && cp -r "$seeds/dat" "$build/relative/seeds"
(cd "$build/relative" && ../dat_fuzz -runs=3000 -seed=1 -close_fd_mask=3 corpus seeds >log.txt 2>&1) || status=1
if [ -z "$(ls -A "$build/relative/corpus")" ]; then
  echo "FAIL relative corpus paths: nothing was saved in the corpus"; tail -n 5 "$build/relative/log.txt"; status=1
fi
ls "$build/relative"/crash-* >/dev/null 2>&1 && { echo "FAIL relative corpus paths: a crash"; status=1; }

left=$(ls -A "$TMPDIR")
if [ -n "$left" ] && [ $status -eq 0 ]; then
  echo "FAIL scratch directories left behind in $TMPDIR: $left"; status=1
fi
exit $status
