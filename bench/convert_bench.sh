#!/bin/bash
# Speed of the converters, as whole processes started directly by
# bench/pair_run.c (the commands of a measure take turns round after round,
# no shell in between; medians), each beside its reference in the same run:
#   - one 320 x 200 picture, the answers piped in: dat2bmp against
#     ImageMagick writing the same indices as an uncompressed 8-bit palette
#     BMP without losing any (checked), and bmp2dat against ImageMagick
#     turning the BMP back into raw indices (checked);
#   - batches of FILES pictures of 320 x 200 in one process: dat2bmp and
#     bmp2dat -j 1 against the floor (bench/floor_convert.c: one read and
#     one write per file, same bytes, checked), into new files and over the
#     files of the run before; -j 2 and -j <all cores> against the floor on
#     as many processes, and their speed-up over -j 1 against linear and
#     the floor's own (and the bound of the directory's entries).
# Prints one line per measure for bench/report.sh,
#   row<TAB>measure<TAB>suite<TAB>reference<TAB>ratio<TAB>goal<TAB>met
# and "note<TAB>text" for anything the reader should know.
# Usage: bench/convert_bench.sh <build-dir> [runs] [files]
set -eu
build=$(cd "${1:?usage: convert_bench.sh <build-dir> [runs] [files]}" && pwd)
runs=${2:-30}
files=${3:-1000}
here=$(cd "$(dirname "$0")" && pwd)
magick=$(command -v convert-im6.q16 || true)
if [ -z "$magick" ]; then
    echo "installing imagemagick for the comparison" >&2
    if [ "$(id -u)" -eq 0 ]; then apt-get install -y imagemagick >/dev/null; else sudo apt-get install -y imagemagick >/dev/null; fi
    magick=$(command -v convert-im6.q16)
fi
for program in dat2bmp bmp2dat; do
    [ -x "$build/$program" ] || { echo "no $build/$program: build first" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
unset DISPLAY WAYLAND_DISPLAY
cc -O2 -o pair_run "$here/pair_run.c"
cc -O2 -o floor_convert "$here/floor_convert.c"
cores=$(nproc)
batch_runs=$(((runs + 1) / 2))

# The pictures: the same 320 x 200 indices (every value 0..255 present) as
# a DAT picture, as raw bytes, and as 8-bit BMPs whose palettes tell every
# index apart: 256 different colours for ImageMagick's BMP, the grey ramp
# (grey level = index) for its raw output. The batch: FILES DAT pictures,
# each a little different.
/usr/bin/python3 - "$files" <<'PY'
import os, struct, sys
w, h = 320, 200
pixels = bytes((x * 7 + y * 31 + 1) & 255 for y in range(h) for x in range(w))
open("pic.dat", "wb").write(bytes([63, 1, 199, 0]) + pixels)
open("pic.raw", "wb").write(pixels)
rows = b"".join(pixels[y * w:(y + 1) * w] for y in reversed(range(h)))
header = struct.pack("<HIHHIIiiHHIIiiII", 0x4D42, 1078 + len(rows), 0, 0, 1078, 40, w, h,
                     1, 8, 0, len(rows), 3937, 3937, 0, 0)
colours = b"".join(bytes([(i * 37 + 11) & 255, (255 - i) ^ 0x55, i, 0]) for i in range(256))
open("colour.bmp", "wb").write(header + colours + rows)
open("grey.bmp", "wb").write(header + b"".join(bytes([i, i, i, 0]) for i in range(256)) + rows)
for d in ("in", "bmp", "floor", "ours", "floor2", "ours2"):
    os.makedirs(d)
for n in range(int(sys.argv[1])):
    shifted = pixels[n % 251:] + pixels[:n % 251]
    open(f"in/p{n:05d}.dat", "wb").write(bytes([63, 1, 199, 0]) + shifted)
PY
printf 'pic.dat\npic.bmp\n' >dat2bmp.answers
printf 'pic.bmp\nout.dat\n' >bmp2dat.answers
"$build/dat2bmp" <dat2bmp.answers >/dev/null
"$build/bmp2dat" <bmp2dat.answers >/dev/null
cmp -s pic.dat out.dat || printf 'note\tbmp2dat did not give the DAT picture back\n'

# ImageMagick's outputs must hold every index: an uncompressed 8-bit BMP
# whose colour at every pixel is the colour of that pixel's index in
# colour.bmp, and raw bytes equal to the indices.
im_bmp=(-compress None BMP3:im.bmp)
"$magick" colour.bmp "${im_bmp[@]}"
"$magick" grey.bmp -depth 8 gray:im.raw
lossless=$(/usr/bin/python3 - <<'PY'
import struct
raw, bmp, src = open("pic.raw", "rb").read(), open("im.bmp", "rb").read(), open("colour.bmp", "rb").read()
off, info = struct.unpack_from("<II", bmp, 10)
w, h = struct.unpack_from("<ii", bmp, 18)
bits, compression = struct.unpack_from("<HI", bmp, 28)
used = struct.unpack_from("<I", bmp, 46)[0] or 256
palette = [bmp[14 + info + 4 * i:14 + info + 4 * i + 3] for i in range(used)]
wanted = [src[54 + 4 * i:54 + 4 * i + 3] for i in range(256)]
stride = (w + 3) // 4 * 4
ok = bits == 8 and compression == 0 and (w, h) == (320, 200) and all(
    palette[bmp[off + (h - 1 - y) * stride + x]] == wanted[raw[y * w + x]] for y in range(h) for x in range(w))
print("yes" if ok and open("im.raw", "rb").read() == raw else "no")
PY
)
[ "$lossless" = yes ] || printf 'note\tImageMagick lost indices: its rows below are no fair reference\n'

# pair <name> <runs> -- commands...: the medians in ms, one per command.
pair() {
    local name=$1 count=$2
    shift 2
    ./pair_run "$count" "$@" >"$name.times" || { printf 'note\t%s could not be measured\n' "$name"; : >"$name.times"; }
}
median() { sed -n "${2}p" "$1.times" | awk '{print $2}'; }

# row <measure> <suite ms> <reference ms> <reference text> <goal ratio>: the
# suite's time against the reference's, met when the ratio is at most the goal.
row() {
    awk -v m="$1" -v a="$2" -v b="$3" -v ref="$4" -v goal="$5" 'BEGIN {
        if (a == "" || b == "" || b <= 0) { printf "row\t%s\tnot measured\t\t\t<= %s x\t-\n", m, goal; exit }
        r = a / b
        printf "row\t%s\t%.2f ms\t%.2f ms %s\t%.2f x\t<= %s x\t%s\n", m, a, b, ref, r, goal, (r <= goal ? "yes" : "NO")
    }'
}

# One picture, whole processes with the answers piped in.
pair single "$runs" -- "<dat2bmp.answers" "$build/dat2bmp" -- "$magick" colour.bmp "${im_bmp[@]}" \
    -- "<bmp2dat.answers" "$build/bmp2dat" -- "$magick" grey.bmp -depth 8 gray:im.raw
row "dat2bmp, one 320 x 200 picture (whole process)" "$(median single 1)" "$(median single 2)" \
    "ImageMagick, to a lossless 8-bit BMP" 1
row "bmp2dat, one 320 x 200 picture (whole process)" "$(median single 3)" "$(median single 4)" \
    "ImageMagick, 8-bit BMP to raw indices" 1

# Batches: new files each run (@dir: emptied before each run, not timed).
inputs=(in/*.dat)
floor=(./floor_convert -j)
ours=("$build/dat2bmp" -j)
pair batch "$batch_runs" -- @floor "${floor[@]}" 1 dat2bmp pic.bmp floor "${inputs[@]}" \
    -- @ours "${ours[@]}" 1 -o ours "${inputs[@]}" \
    -- @floor "${floor[@]}" 2 dat2bmp pic.bmp floor "${inputs[@]}" \
    -- @ours "${ours[@]}" 2 -o ours "${inputs[@]}" \
    -- @floor "${floor[@]}" "$cores" dat2bmp pic.bmp floor "${inputs[@]}" \
    -- @ours "${ours[@]}" "$cores" -o ours "${inputs[@]}"
diff -rq floor ours >/dev/null || printf 'note\tdat2bmp and the floor wrote different BMP files\n'
row "dat2bmp, $files new pictures, -j 1" "$(median batch 2)" "$(median batch 1)" "C floor, 1 process" 1.5
row "dat2bmp, $files new pictures, -j 2" "$(median batch 4)" "$(median batch 3)" "C floor, 2 processes" 1.5
if [ "$cores" -gt 2 ]; then
    row "dat2bmp, $files new pictures, -j $cores (all cores)" "$(median batch 6)" "$(median batch 5)" \
        "C floor, $cores processes" 1.5
fi

# Speed-up over -j 1. Linear is what the cores allow; the machine sets a
# lower ceiling: it gives out the entries of one directory one at a time,
# so creating the batch's empty files there (the floor's touch, on as many
# processes) takes a time that no number of processes shortens, and the
# pages of many new files come from one allocator. The C floor's own
# speed-up on as many processes shows what a converter of no overhead gets
# from them. The goal: 0.75 of linear, or the floor's own speed-up where
# that is lower. The directory's bound (-j 1's time over the empty files'
# time) is printed beside it.
pair entries "$batch_runs" -- @floor "${floor[@]}" 1 touch floor "${inputs[@]}" \
    -- @floor "${floor[@]}" 2 touch floor "${inputs[@]}" \
    -- @floor "${floor[@]}" "$cores" touch floor "${inputs[@]}"
speedup() {
    awk -v m="$1" -v n="$2" -v one="$3" -v many="$4" -v fone="$5" -v fmany="$6" -v entries="$7" -v files="$files" 'BEGIN {
        if (one == "" || many == "" || many <= 0 || fmany <= 0 || entries <= 0) { printf "row\t%s\tnot measured\t\t\t>= 0.75 of linear or the floor'"'"'s\t-\n", m; exit }
        s = one / many
        floor = fone / fmany
        goal = 0.75 * n < floor ? 0.75 * n : floor
        printf "row\t%s\t%.2f x faster\tlinear %d x; the floor %.2f x; the directory'"'"'s %d entries alone %.1f ms, so at most %.2f x\t%.2f of linear\t>= %.2f x (%s)\t%s\n", m, s, n, floor, files, entries, one / entries, s / n, goal, (0.75 * n < floor ? "0.75 of linear" : "the floor'"'"'s"), (s >= goal ? "yes" : "NO")
    }'
}
speedup "dat2bmp speed-up, -j 2 over -j 1" 2 "$(median batch 2)" "$(median batch 4)" "$(median batch 1)" "$(median batch 3)" \
    "$(median entries 2)"
if [ "$cores" -gt 2 ]; then
    speedup "dat2bmp speed-up, -j $cores over -j 1" "$cores" "$(median batch 2)" "$(median batch 6)" \
        "$(median batch 1)" "$(median batch 5)" "$(median entries 3)"
fi
printf 'note\t%s empty files created in one directory: %s ms on 1 process, %s ms on 2, %s ms on %s\n' \
    "$files" "$(median entries 1)" "$(median entries 2)" "$(median entries 3)" "$cores"

# Over the files of the run before, and the other way round.
"$build/dat2bmp" -j "$cores" -o bmp "${inputs[@]}"
bmps=(bmp/*.bmp)
pair replace "$batch_runs" -- "${floor[@]}" 1 dat2bmp pic.bmp floor2 "${inputs[@]}" \
    -- "${ours[@]}" 1 -o ours2 "${inputs[@]}" \
    -- @floor "${floor[@]}" 1 bmp2dat floor "${bmps[@]}" \
    -- @ours "$build/bmp2dat" -j 1 -o ours "${bmps[@]}"
diff -rq floor ours >/dev/null || printf 'note\tbmp2dat and the floor wrote different DAT files\n'
row "dat2bmp, $files pictures replaced, -j 1" "$(median replace 2)" "$(median replace 1)" \
    "C floor, writing over them" 1.5
row "bmp2dat, $files new pictures, -j 1" "$(median replace 4)" "$(median replace 3)" "C floor, 1 process" 1.5
