#!/usr/bin/env bash
# A converter's whole run without a display beside its floor: dat2bmp on a
# 320 x 200 DAT picture (its answers from a file on standard input) and
# bench/floor_copy.c reading the same file and writing it again, the two
# run in turn by bench/idle_watch.cpp (pair), medians of the wall times.
# The picture is build/testfile's pattern (tests/support/test_files.h).
# Usage: bench/headless_bench.sh <build-dir> <runs>
# Prints idle_watch's line: first_ms (dat2bmp) second_ms (floor) ratio runs.
set -eu
build=$(cd "${1:?usage: headless_bench.sh <build-dir> <runs>}" && pwd)
runs=${2:-200}
here=$(cd "$(dirname "$0")" && pwd)
for program in dat2bmp floor_copy testfile; do
    [ -x "$build/$program" ] || { echo "no $build/$program: build first" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
c++ -O2 -std=c++20 "$here/idle_watch.cpp" -lX11 -o "$work/idle_watch"
cd "$work"
unset DISPLAY WAYLAND_DISPLAY
"$build/testfile" dat pic.dat 320 200
printf 'pic.dat\nout.bmp\n\n' >answers.txt
"$work/idle_watch" pair "$runs" answers.txt "$build/dat2bmp" -- /dev/null "$build/floor_copy" pic.dat copy.dat
cmp -s pic.dat copy.dat || { echo "floor_copy did not copy the picture" >&2; exit 1; }
[ -s out.bmp ] || { echo "dat2bmp wrote no BMP" >&2; exit 1; }
