#!/bin/bash
# picconv's speed and PNG size on FILES painted 640 x 400 palette pictures
# (bands, shapes, a dithered strip and noise; 256 entries each), beside
# ImageMagick and Pillow each converting the whole set in one process:
#   - BMP to PNG at -j 1 and on all cores: ImageMagick writes PNG8
#     (mogrify -define png:format=png8, one process for all files), Pillow
#     saves each picture as PNG; the goal at -j 1 is at most half the time of
#     the faster of the two;
#   - PNG to BMP the same way, from picconv's PNGs;
#   - the PNG set's size against ImageMagick's PNG8 (goal: no larger) and
#     Pillow's.
# Whole processes timed by bench/pair_run.c, taking turns round after round
# (medians). Prints rows for bench/report.sh,
#   row<TAB>measure<TAB>suite<TAB>reference<TAB>ratio<TAB>goal<TAB>met
# and "note<TAB>text".
# Usage: bench/picconv_bench.sh <build-dir> [runs] [files]
set -eu
build=$(cd "${1:?usage: picconv_bench.sh <build-dir> [runs] [files]}" && pwd)
runs=${2:-3}
files=${3:-1000}
here=$(cd "$(dirname "$0")" && pwd)
mogrify=$(command -v mogrify-im6.q16 || command -v mogrify || true)
py=/usr/bin/python3
[ -x "$build/picconv" ] || { echo "no $build/picconv: build first" >&2; exit 1; }
[ -n "$mogrify" ] || { echo "ImageMagick is not installed (scripts/deps.sh bench)" >&2; exit 1; }
"$py" -c 'import PIL' 2>/dev/null || { echo "Pillow is not installed (python3-pil)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
unset DISPLAY WAYLAND_DISPLAY
cc -O2 -o pair_run "$here/pair_run.c"
cores=$(nproc)
mkdir in png pngall impng pilpng bmp bmpall imbmp pilbmp

"$py" - "$files" <<'PY'
import random, sys
from PIL import Image, ImageDraw
for k in range(int(sys.argv[1])):
    r = random.Random(k)
    im = Image.new("P", (640, 400), 0)
    im.putpalette([r.randrange(256) for _ in range(768)])
    d = ImageDraw.Draw(im)
    for y in range(0, 160, 8):
        d.rectangle([0, y, 639, y + 7], fill=16 + y // 8)
    for _ in range(40):
        x, y, s, c = r.randrange(640), r.randrange(400), r.randrange(10, 120), r.randrange(256)
        if r.random() < 0.5:
            d.ellipse([x, y, x + s, y + s // 2], fill=c, outline=(c + 1) & 255)
        else:
            d.rectangle([x, y, x + s, y + s // 3], fill=c)
    px = im.load()
    for y in range(300, 360):
        for x in range(640):
            px[x, y] = 64 + ((x // 20) + ((x ^ y) & 1)) % 32
    for y in range(360, 380):
        for x in range(r.randrange(300), 640, 3):
            px[x, y] = r.randrange(256)
    im.save(f"in/p{k:05d}.bmp")
PY
cat >pillow.py <<'PY'
import os, sys
from PIL import Image
kind, out = sys.argv[1], sys.argv[2]
for name in sys.argv[3:]:
    Image.open(name).save(os.path.join(out, os.path.basename(name).rsplit(".", 1)[0] + "." + kind))
PY
bmps=(in/*.bmp)
"$build/picconv" -t png -j "$cores" -o png "${bmps[@]}"
pngs=(png/*.png)

pair() {
    local name=$1
    shift
    ./pair_run "$runs" "$@" >"$name.times" || { printf 'note\t%s could not be measured\n' "$name"; : >"$name.times"; }
}
median() { sed -n "${2}p" "$1.times" | awk '{print $2}'; }
# row <measure> <suite ms> <reference ms> <reference text> <goal ratio>
row() {
    awk -v m="$1" -v a="$2" -v b="$3" -v ref="$4" -v goal="$5" 'BEGIN {
        if (a == "" || b == "" || b <= 0) { printf "row\t%s\tnot measured\t\t\t<= %s x\t-\n", m, goal; exit }
        r = a / b
        printf "row\t%s\t%.0f ms\t%.0f ms %s\t%.2f x\t<= %s x\t%s\n", m, a, b, ref, r, goal, (r <= goal ? "yes" : "NO")
    }'
}
faster() {   # faster <ms> <ms>: the smaller and who
    awk -v a="$1" -v b="$2" 'BEGIN { if (a != "" && (b == "" || a <= b)) print a, "ImageMagick"; else print b, "Pillow" }'
}

pair topng -- @png "$build/picconv" -t png -j 1 -o png "${bmps[@]}" \
    -- @pngall "$build/picconv" -t png -j "$cores" -o pngall "${bmps[@]}" \
    -- @impng "$mogrify" -path impng -format png -define png:format=png8 "${bmps[@]}" \
    -- @pilpng "$py" pillow.py png pilpng "${bmps[@]}"
"$build/picconv" -t png -j "$cores" -o png "${bmps[@]}"
pair tobmp -- @bmp "$build/picconv" -t bmp -j 1 -o bmp "${pngs[@]}" \
    -- @bmpall "$build/picconv" -t bmp -j "$cores" -o bmpall "${pngs[@]}" \
    -- @imbmp "$mogrify" -path imbmp -format bmp "${pngs[@]}" \
    -- @pilbmp "$py" pillow.py bmp pilbmp "${pngs[@]}"
# The outputs of the last runs, for the sizes and the check.
"$mogrify" -path impng -format png -define png:format=png8 "${bmps[@]}"
"$py" pillow.py png pilpng "${bmps[@]}"
"$build/picconv" -t bmp -j "$cores" -o bmp "${pngs[@]}"

for direction in topng tobmp; do
    read -r best who < <(faster "$(median $direction 3)" "$(median $direction 4)")
    label=$([ $direction = topng ] && echo "BMP to PNG" || echo "PNG to BMP")
    row "picconv $label, $files pictures of 640 x 400, -j 1" "$(median $direction 1)" "$best" \
        "$who (ImageMagick $(median $direction 3) ms, Pillow $(median $direction 4) ms)" 0.5
    row "picconv $label, $files pictures of 640 x 400, -j $cores (all cores)" "$(median $direction 2)" "$best" \
        "$who, one process" 0.5
done
ours=$(cat png/*.png | wc -c)
im=$(cat impng/*.png | wc -c)
pil=$(cat pilpng/*.png | wc -c)
awk -v a="$ours" -v b="$im" -v c="$pil" -v n="$files" 'BEGIN {
    printf "row\tpicconv PNG set size, %d pictures\t%.0f kB\t%.0f kB ImageMagick PNG8 (Pillow %.0f kB)\t%.3f x\t<= 1 x\t%s\n",
        n, a / 1000, b / 1000, c / 1000, a / b, (a <= b ? "yes" : "NO")
}'
# The round trip gives every BMP back with its indices and palette.
"$py" - <<'PY' || printf 'note\tpicconv did not give the pictures back exactly through PNG\n'
import glob, os, sys
from PIL import Image
for name in sorted(glob.glob("in/*.bmp")):
    a, b = Image.open(name), Image.open("bmp/" + os.path.basename(name))
    if a.tobytes() != b.tobytes() or a.getpalette() != b.getpalette():
        sys.exit(1)
PY
