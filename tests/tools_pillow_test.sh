#!/bin/bash
# The converters against files of a real imaging library: BMPs that dat2bmp
# writes are read by Pillow with the same pixels and the default colours,
# and 8-bit BMPs that Pillow writes convert to DAT with the same pixels.
set -u
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
py=/usr/bin/python3
if ! "$py" -c 'import PIL' 2>/dev/null; then
    echo "Pillow is not installed for $py (Debian package python3-pil)"
    exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
unset DISPLAY WAYLAND_DISPLAY

"$py" - "$build" "$source_dir/devices/tables.cpp" <<'PY'
import re, subprocess, sys
from PIL import Image

build, tables = sys.argv[1], sys.argv[2]
failures = []

# The mode's default colour table, 6 bits a channel, from the source.
text = open(tables).read()
body = text[text.index("DefaultDac"):]
body = body[body.index("{") + 1:]
triples = re.findall(r"\{\s*(\d+)\s*,\s*(\d+)\s*,\s*(\d+)\s*\}", body)[:256]
default = [int(v) * 4 for t in triples for v in t]
assert len(default) == 768, "default colour table not found"

def pixel(x, y):
    return (x * 7 + y * 31 + 1) & 255

def run(program, answers):
    done = subprocess.run([f"{build}/{program}"], input=answers.encode(),
                          capture_output=True, timeout=20)
    if done.returncode != 0:
        failures.append(f"{program} {answers!r}: exit code {done.returncode} {done.stderr!r}")
    return done

# DAT -> BMP, read by Pillow.
for w, h in [(320, 200), (3, 2), (1, 1), (30, 10), (17, 5), (400, 250)]:
    name = f"{w}x{h}"
    # The suite's test file of that size: its pixels are pixel(x, y).
    subprocess.run([f"{build}/testfile", "dat", name + ".dat", str(w), str(h)], check=True)
    run("dat2bmp", f"{name}.dat\n{name}.bmp\n\n")
    try:
        image = Image.open(name + ".bmp")
        image.load()
    except Exception as error:
        failures.append(f"{name}: Pillow cannot read the BMP: {error}")
        continue
    if image.mode != "P" or image.size != (w, h):
        failures.append(f"{name}: Pillow sees {image.mode} {image.size}")
        continue
    got = image.tobytes()
    want = bytes(pixel(x, y) for y in range(h) for x in range(w))
    if got != want:
        first = next(i for i in range(len(want)) if got[i] != want[i])
        failures.append(f"{name}: pixel {first % w}, {first // w} differs")
    palette = image.getpalette()[:768]
    if palette != default:
        failures.append(f"{name}: the palette is not the default colour table")

# BMP written by Pillow -> DAT.
for w, h, colours in [(320, 200, 256), (32, 16, 256), (30, 10, 256), (1, 1, 256), (7, 3, 256),
                      (64, 64, 16)]:
    name = f"pil{w}x{h}"
    image = Image.new("P", (w, h))
    image.putpalette([(i * 37 + c * 91) & 255 for i in range(colours) for c in range(3)])
    image.putdata([pixel(x, y) % colours for y in range(h) for x in range(w)])
    image.save(name + ".bmp")
    run("bmp2dat", f"{name}.bmp\n{name}.dat\n\n")
    try:
        dat = open(name + ".dat", "rb").read()
    except OSError:
        failures.append(f"{name}: no DAT file")
        continue
    want = bytes([(w - 1) & 255, (w - 1) >> 8, (h - 1) & 255, (h - 1) >> 8])
    want += bytes(pixel(x, y) % colours for y in range(h) for x in range(w))
    if dat != want:
        failures.append(f"{name}: the DAT file differs ({len(dat)} bytes, {len(want)} expected)")

for failure in failures:
    print("FAIL:", failure)
if failures:
    sys.exit(1)
print("Pillow reads dat2bmp's files and bmp2dat reads Pillow's")
PY
