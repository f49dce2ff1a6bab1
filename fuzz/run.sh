#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs them side by side, each for a bounded
# time from seed corpora made of the suite's own files (the editor's: short
# sessions written by fuzz/editor_seeds.py). Each target's output is in
# <build>/<target>.log; its coverage and counts are printed (the end of
# its output when it failed). A crash, a sanitizer report or a leak ends
# the run with a non-zero status; findings are left in <build>/ as
# <target>-crash-..., <target>-leak-... and the like.
# The targets' scratch directories go below <build>/tmp; one left behind
# after a run that did not crash fails it too.
#   fuzz/run.sh [build-dir] [seconds-per-target] [plain-build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath -m "${1:-build-fuzz}")
seconds=${2:-60}
plain=$(realpath -m "${3:-build}")
CC=clang CXX=clang++ cmake -S . -B "$build" -DFARBIX_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Each target with the seed directory it starts from.
runs=(dat_fuzz:dat bmp_open_fuzz:bmp bmp2dat_fuzz:bmp sprite_key_fuzz:key bmpany_fuzz:anybmp png_fuzz:png
      gif_fuzz:gif pcx_fuzz:pcx iff_fuzz:iff editor_fuzz:editor)
targets=("${runs[@]%%:*}")
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}" >"$build/build.log" || { tail -n 40 "$build/build.log"; exit 1; }

# Seeds: the shipped art, and BMP files of the suite's own writer made from it.
seeds="$build/seeds"
rm -rf "$seeds" && mkdir -p "$seeds/dat" "$seeds/bmp" "$seeds/key" "$seeds/pcx" "$seeds/iff"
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
# The interchange readers: pictures of every kind Pillow writes, where it is
# installed, and the suite's BMPs as PNG through picconv.
mkdir -p "$seeds/anybmp" "$seeds/png" "$seeds/gif"
cp "$seeds/bmp/"*.bmp "$seeds/anybmp/" 2>/dev/null || true
if [ -x "$plain/picconv" ] && ls "$seeds/bmp/"*.bmp >/dev/null 2>&1; then
  env -u DISPLAY "$plain/picconv" -t png -o "$seeds/png" "$seeds/bmp/"*.bmp >/dev/null 2>&1 || true
fi
if /usr/bin/python3 -c 'import PIL' 2>/dev/null; then
  /usr/bin/python3 - "$seeds" <<'PY' || true
import sys
from PIL import Image
seeds = sys.argv[1]
rgb = Image.new("RGB", (13, 7))
rgb.putdata([(x * 19 & 255, y * 37 & 255, x * y & 255) for y in range(7) for x in range(13)])
p = rgb.quantize(16)
for label, im in {"rgb": rgb, "rgba": rgb.convert("RGBA"), "grey": rgb.convert("L"), "pal": p}.items():
    for interlace in (0, 1):
        im.save(f"{seeds}/png/{label}{interlace}.png", interlace=interlace)
    im.save(f"{seeds}/gif/{label}.gif")
for bits in (1, 4, 8, 24, 32):
    im = p if bits <= 8 else rgb if bits == 24 else rgb.convert("RGBA")
    if bits == 1:
        im = rgb.convert("1")
    im.save(f"{seeds}/anybmp/b{bits}.bmp")
# RLE8 and RLE4 pictures of 4 x 3 with runs, literals, a jump and the ends.
import struct
for bits, compression, data in ((8, 1, bytes([4, 7, 0, 0, 0, 3, 1, 2, 3, 0, 0, 0, 0, 2, 1, 0, 3, 9, 0, 1])),
                                (4, 2, bytes([4, 0x12, 0, 0, 0, 3, 0x34, 0x50, 0, 0, 3, 0xAB, 0, 1]))):
    palette = bytes(range(64))
    info = struct.pack("<IiiHHIIiiII", 40, 4, 3, 1, bits, compression, len(data), 0, 0, 16, 0)
    offset = 14 + len(info) + len(palette)
    head = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
    open(f"{seeds}/anybmp/rle{bits}.bmp", "wb").write(head + info + palette + data)
PY
fi
# PCX and IFF seeds built byte by byte: a few small pictures of each kind.
python3 - "$seeds" <<'PY'
import struct, sys
seeds = sys.argv[1]
def pcx(name, bits, planes, w, h, line, body, tail=b''):
    colours = bytes(range(48))
    head = struct.pack('<BBBBHHHHHH48sBBHH58x', 10, 5, 1, bits, 0, 0, w - 1, h - 1, 72, 72, colours, 0, planes, line, 1)
    open(seeds + '/pcx/' + name, 'wb').write(head + body + tail)
pcx('p8', 8, 1, 3, 2, 4, bytes([1, 0xC2, 7, 0, 0xC4, 0xC9]), b'\x0c' + bytes(range(256)) * 3)
pcx('ega', 1, 4, 5, 2, 2, bytes([0x80, 0, 0x40, 0, 0x28, 0, 0x18, 0]) * 2)
pcx('mono', 1, 1, 9, 2, 2, bytes([0xB2, 0x80, 0xC2, 0x55]))
pcx('rgb', 8, 3, 2, 1, 2, bytes([1, 2, 0xC2, 3, 4, 5]))
def chunk(name, data):
    return name + struct.pack('>I', len(data)) + data + b'\0' * (len(data) % 2)
def iff(name, kind, chunks):
    inner = kind + b''.join(chunks)
    open(seeds + '/iff/' + name, 'wb').write(b'FORM' + struct.pack('>I', len(inner)) + inner)
def bmhd(w, h, planes, masking, compression):
    return chunk(b'BMHD', struct.pack('>HHhhBBBBHBBhh', w, h, 0, 0, planes, masking, compression, 0, 0, 10, 11, w, h))
iff('ilbm', b'ILBM', [bmhd(3, 2, 2, 0, 1), chunk(b'CMAP', bytes(range(12))), chunk(b'BODY', bytes([0xFF, 0x40, 0xFF, 0x20, 0x80, 0xFF, 0x60, 1, 0, 0xA0]))])
iff('plain', b'ILBM', [bmhd(3, 1, 2, 1, 0), chunk(b'ANNO', b'odd'), chunk(b'CMAP', bytes(range(6))), chunk(b'BODY', bytes([0x40, 0, 0x20, 0, 0xFF, 0xFF]))])
iff('pbm', b'PBM ', [bmhd(3, 2, 8, 0, 1), chunk(b'CMAP', bytes(range(30))), chunk(b'BODY', bytes([2, 1, 2, 3, 0, 0, 0xFD, 9, 0x80]))])
iff('ehb', b'ILBM', [bmhd(2, 1, 6, 0, 0), chunk(b'CAMG', struct.pack('>I', 0x80)), chunk(b'CMAP', bytes(96)), chunk(b'BODY', bytes([0xC0, 0]) * 6)])
PY
printf '0' >"$seeds/key/a"; printf ' +5' >"$seeds/key/b"; printf '$1F' >"$seeds/key/c"; printf -- '-300' >"$seeds/key/d"

export TMPDIR="$build/tmp"
rm -rf "$TMPDIR" && mkdir -p "$TMPDIR"

# run TARGET SEEDS starts the target in the background; wait_runs waits for
# every one started, prints the end of each one's output and fails when
# any of them failed.
pids=() names=()
run() {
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
wait_runs() {
  local i code failed=0
  for i in "${!pids[@]}"; do
    code=0
    wait "${pids[$i]}" || code=$?
    echo "-- ${names[$i]} for ${seconds}s: exit $code"
    if [ "$code" -eq 0 ]; then
      grep -E '^#[0-9]+[[:space:]]+DONE|^stat::' "$build/${names[$i]}.log" || true
    else
      tail -n 60 "$build/${names[$i]}.log"
      failed=1
    fi
  done
  return $failed
}
# The editor's target copies the interface art from here.
export FARBIX_SOURCE=$PWD
status=0
for pair in "${runs[@]}"; do run "${pair%%:*}" "${pair#*:}"; done
wait_runs || status=1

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
