#!/bin/bash
# Speed of the converters on a 320 x 200 picture, as whole processes with
# their answers piped in, beside ImageMagick's convert doing the nearest
# equivalent (an 8-bit BMP to raw indexed bytes and back) in the same run.
# Usage: bench/convert_bench.sh <build-dir> [runs]
set -eu
build=$(cd "${1:?usage: convert_bench.sh <build-dir> [runs]}" && pwd)
runs=${2:-50}
convert=/usr/bin/convert
if [ ! -x "$convert" ]; then
    echo "installing imagemagick for the comparison"
    if [ "$(id -u)" -eq 0 ]; then apt-get install -y imagemagick >/dev/null; else sudo apt-get install -y imagemagick >/dev/null; fi
fi
for program in dat2bmp bmp2dat; do
    [ -x "$build/$program" ] || { echo "no $build/$program: build first"; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
unset DISPLAY WAYLAND_DISPLAY

# The same 320 x 200 indices as a DAT picture and, for convert, as an 8-bit
# BMP whose palette is the grey ramp, so that its grey levels are the indices.
/usr/bin/python3 - <<'PY'
import struct
w, h = 320, 200
pixels = bytes((x * 7 + y * 31 + 1) & 255 for y in range(h) for x in range(w))
open("pic.dat", "wb").write(bytes([63, 1, 199, 0]) + pixels)
rows = b"".join(pixels[y * w:(y + 1) * w] for y in reversed(range(h)))
header = struct.pack("<HIHHIIiiHHIIiiII", 0x4D42, 1078 + len(rows), 0, 0, 1078, 40, w, h,
                     1, 8, 0, len(rows), 3937, 3937, 0, 0)
palette = b"".join(bytes([i, i, i, 0]) for i in range(256))
open("grey.bmp", "wb").write(header + palette + rows)
open("pic.raw", "wb").write(pixels)
PY
printf 'pic.dat\npic.bmp\n' | "$build/dat2bmp" >/dev/null
"$convert" grey.bmp -depth 8 gray:check.raw
cmp -s check.raw pic.raw || echo "note: convert's raw bytes differ from the indices"

names=("dat2bmp: DAT -> BMP" "convert: raw -> 8-bit BMP"
       "bmp2dat: BMP -> DAT" "convert: 8-bit BMP -> raw")
commands=("printf 'pic.dat\\nout.bmp\\n' | '$build/dat2bmp' >/dev/null"
          "'$convert' -size 320x200 -depth 8 gray:pic.raw -type Palette BMP3:im.bmp"
          "printf 'pic.bmp\\nout.dat\\n' | '$build/bmp2dat' >/dev/null"
          "'$convert' grey.bmp -depth 8 gray:im.raw")

if command -v hyperfine >/dev/null; then
    hyperfine --warmup 3 --runs "$runs" --shell bash \
        -n "${names[0]}" "${commands[0]}" -n "${names[1]}" "${commands[1]}" \
        -n "${names[2]}" "${commands[2]}" -n "${names[3]}" "${commands[3]}"
    exit 0
fi

# Mean wall time of one run in microseconds, after a warm-up run.
mean_us() {
    bash -c "$1"
    local start end
    start=$(date +%s%N)
    for ((i = 0; i < runs; i++)); do bash -c "$1"; done
    end=$(date +%s%N)
    echo $(((end - start) / runs / 1000))
}

declare -a means
for i in 0 1 2 3; do means[$i]=$(mean_us "${commands[$i]}"); done
echo "320 x 200 picture, mean of $runs runs each (whole processes, one shell each):"
for i in 0 1 2 3; do printf '  %-28s %8.2f ms\n' "${names[$i]}" "$(echo "${means[$i]} / 1000" | bc -l)"; done
for pair in "0 1" "2 3"; do
    set -- $pair
    verdict=faster
    [ "${means[$1]}" -lt "${means[$2]}" ] || verdict="NOT faster"
    printf '  %s is %s than %s (%.1f x)\n' "${names[$1]%%:*}" "$verdict" "convert" \
        "$(echo "${means[$2]} / ${means[$1]}" | bc -l)"
done
