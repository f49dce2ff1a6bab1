#!/bin/bash
# picconv as a person runs it, against Pillow as an independent reader and
# writer and ImageMagick as a second reader: palette PNG, GIF, BMP and PCX files
# that Pillow writes (256-entry palettes, odd sizes, every index used) go
# through picconv to BMP, DAT and PNG and come back with the same indices
# and palette; IFF ILBM and PBM files built byte by byte likewise; PNGs of
# every colour type, depth and interlace are read;
# truecolour pictures become indexed or are refused; the command line's
# names from a list, its refusals and exit codes.
set -u
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
py=/usr/bin/python3
if ! "$py" -c 'import PIL' 2>/dev/null; then
    echo "Pillow is not installed for $py (Debian package python3-pil)"
    exit 1
fi
magick=$(command -v convert-im6.q16 || command -v convert || true)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
unset DISPLAY WAYLAND_DISPLAY

"$py" - "$build" "$source_dir/devices/tables.cpp" "$magick" <<'PY'
import os, re, subprocess, sys
from PIL import Image

build, tables, magick = sys.argv[1], sys.argv[2], sys.argv[3]
picconv = f"{build}/picconv"
failures = []

def fail(text):
    failures.append(text)

text = open(tables).read()
body = text[text.index("DefaultDac"):]
body = body[body.index("{") + 1:]
triples = re.findall(r"\{\s*(\d+)\s*,\s*(\d+)\s*,\s*(\d+)\s*\}", body)[:256]
default = [int(v) * 4 for t in triples for v in t]
assert len(default) == 768, "default colour table not found"

def run(*args, stdin=b""):
    done = subprocess.run([picconv, *args], input=stdin, capture_output=True, timeout=60)
    if done.stdout:
        fail(f"picconv {args}: wrote on standard output: {done.stdout!r}")
    return done.returncode, done.stderr.decode()

def expect_run(*args, code=0, err=None, stdin=b""):
    got, stderr = run(*args, stdin=stdin)
    if got != code:
        fail(f"picconv {args}: exit code {got}, not {code}: {stderr!r}")
    if err is not None and stderr != err:
        fail(f"picconv {args}: standard error {stderr!r}, not {err!r}")
    return stderr

def palette_of(seed):
    return [(i * 37 + seed * 11 + c * 91) & 255 for i in range(256) for c in range(3)]

def indices(w, h, seed):
    # Every index appears where the picture has room for 256 pixels.
    return bytes((x * 7 + y * 31 + seed + (x * y) // 5) & 255 for y in range(h) for x in range(w))

def ramp(w, h):
    return bytes((y * w + x) & 255 for y in range(h) for x in range(w))

sizes = [(1, 1), (37, 23), (641, 3), (255, 257), (16, 16)]
os.makedirs("src", exist_ok=True)
os.makedirs("out", exist_ok=True)
sources = []
for w, h in sizes:
    for kind in ("png", "gif", "bmp", "pcx"):
        seed = len(sources)
        pixels = ramp(w, h) if w * h >= 256 and seed % 2 else indices(w, h, seed)
        im = Image.new("P", (w, h))
        im.putpalette(palette_of(seed))
        im.putdata(list(pixels))
        # Named by another extension than the format: picconv reads content.
        name = f"src/p{w}x{h}{kind}.pic"
        if kind == "gif":
            im.save(name, format="GIF", optimize=False)
        else:
            im.save(name, format=kind.upper())
        sources.append((name, w, h, pixels, palette_of(seed)))

for target in ("bmp", "dat", "png"):
    expect_run("-t", target, "-o", "out", *[s[0] for s in sources], err="" if target != "dat" else None)
    for name, w, h, pixels, palette in sources:
        out = "out/" + os.path.basename(name)[:-4] + "." + target
        if not os.path.exists(out):
            fail(f"{name} -> {target}: no {out}")
            continue
        if target == "dat":
            data = open(out, "rb").read()
            if data[:4] != bytes([(w - 1) & 255, (w - 1) >> 8, (h - 1) & 255, (h - 1) >> 8]) or data[4:] != pixels:
                fail(f"{name} -> DAT: header or indices differ")
            continue
        back = Image.open(out)
        back.load()
        if back.mode != "P" or back.size != (w, h):
            fail(f"{name} -> {target}: Pillow sees {back.mode} {back.size}")
            continue
        if back.tobytes() != pixels:
            fail(f"{name} -> {target}: indices differ")
        got = back.getpalette()
        if got[:768] != palette[:len(got)] or len(got) < 3 * (max(pixels) + 1):
            fail(f"{name} -> {target}: palette differs ({len(got) // 3} entries)")

# IFF ILBM of 5 planes and an odd width, plain and ByteRun1 (literal runs),
# and PBM, built byte by byte: the same indices and CMAP in picconv's PNG.
import struct
def iff_chunk(name, data):
    return name + struct.pack(">I", len(data)) + data + b"\0" * (len(data) % 2)
def byterun_literal(line):
    out = b""
    for k in range(0, len(line), 128):
        part = line[k:k + 128]
        out += bytes([len(part) - 1]) + part
    return out
def make_iff(kind, w, h, planes, compression, pixels, cmap):
    body = b""
    for y in range(h):
        row = pixels[y * w:(y + 1) * w]
        if kind == b"PBM ":
            lines = [row + b"\0" * (w % 2)]
        else:
            stride = (w + 15) // 16 * 2
            lines = []
            for plane in range(planes):
                line = bytearray(stride)
                for x, v in enumerate(row):
                    if v >> plane & 1:
                        line[x // 8] |= 0x80 >> (x % 8)
                lines.append(bytes(line))
        body += b"".join(byterun_literal(l) if compression else l for l in lines)
    bmhd = struct.pack(">HHhhBBBBHBBhh", w, h, 0, 0, planes, 0, compression, 0, 0, 10, 11, w, h)
    inner = kind + iff_chunk(b"BMHD", bmhd) + iff_chunk(b"CMAP", cmap) + iff_chunk(b"BODY", body)
    return b"FORM" + struct.pack(">I", len(inner)) + inner
os.makedirs("iff", exist_ok=True)
iffs = []
for kind, planes, compression in ((b"ILBM", 5, 0), (b"ILBM", 5, 1), (b"PBM ", 8, 1)):
    w, h = 21, 7
    pixels = bytes((x * 3 + y * 5) % (1 << planes) for y in range(h) for x in range(w))
    cmap = bytes(palette_of(planes)[:3 << planes])
    name = f"iff/{kind.decode().strip()}{compression}.lbm"
    open(name, "wb").write(make_iff(kind, w, h, planes, compression, pixels, cmap))
    iffs.append((name, pixels, list(cmap)))
expect_run("-t", "png", *[n for n, _, _ in iffs], err="")
for name, pixels, cmap in iffs:
    back = Image.open(name[:-4] + ".png")
    if back.tobytes() != pixels or back.getpalette()[:len(cmap)] != cmap:
        fail(f"{name}: indices or CMAP differ in picconv's PNG")

# DAT written from a palette other than the default says so, per file.
_, stderr = run("-t", "dat", "-o", "out", sources[0][0])
want = f"picconv: {sources[0][0]}: its colours are not the default ones, which the DAT picture shows (DAT holds no palette)\n"
if stderr != want:
    fail(f"DAT note: {stderr!r}")

# The DAT pictures back to PNG and BMP: the same indices, the default colours.
dats = ["out/" + os.path.basename(s[0])[:-4] + ".dat" for s in sources[:3]]
os.makedirs("fromdat", exist_ok=True)
for target in ("png", "bmp"):
    expect_run("-t", target, "-o", "fromdat", *dats, err="")
    for (name, w, h, pixels, _), dat in zip(sources, dats):
        back = Image.open("fromdat/" + os.path.basename(dat)[:-4] + "." + target)
        if back.tobytes() != pixels:
            fail(f"{dat} -> {target}: indices differ")
        if back.getpalette()[:768] != default[:len(back.getpalette())]:
            fail(f"{dat} -> {target}: not the default colours")
# A DAT of the default colours goes back to DAT without a note.
expect_run("-t", "dat", "-o", "out", "fromdat/" + os.path.basename(dats[0])[:-4] + ".png", err="")

# picconv's PNGs read the same in ImageMagick: every pixel's colour.
if magick:
    for name, w, h, pixels, palette in sources[:9]:
        out = "out/" + os.path.basename(name)[:-4] + ".png"
        rgb = subprocess.run([magick, out, "-depth", "8", "rgb:-"], capture_output=True, timeout=60).stdout
        want = b"".join(bytes(palette[i * 3:i * 3 + 3]) for i in pixels)
        if rgb != want:
            fail(f"{out}: ImageMagick reads other colours")
else:
    fail("ImageMagick (convert-im6.q16) is not installed")

# PNGs of every colour type, depth and interlace that Pillow writes.
os.makedirs("types", exist_ok=True)
base = Image.new("RGB", (19, 11))
base.putdata([((x * 40) & 255, (y * 23) & 255, (x * y * 3) & 255) for y in range(11) for x in range(19)])
cases = {
    "rgb": base, "rgba": base.convert("RGBA"), "grey": base.convert("L"),
    "greyalpha": base.convert("LA"), "grey16": base.convert("I"), "mono": base.convert("1"),
}
for label, im in cases.items():
    for interlace in (0, 1):
        im.save(f"types/{label}{interlace}.png", interlace=interlace)
for bits in (1, 2, 4):
    p = Image.new("P", (13, 5))
    p.putpalette(palette_of(bits)[:3 * (1 << bits)])
    p.putdata([(x + y) % (1 << bits) for y in range(5) for x in range(13)])
    for interlace in (0, 1):
        p.save(f"types/pal{bits}_{interlace}.png", bits=bits, interlace=interlace)
names = sorted(os.listdir("types"))
expect_run("-t", "png", "-o", "out", *["types/" + n for n in names], err="")
for n in names:
    src = Image.open("types/" + n)
    back = Image.open("out/" + n)
    if back.mode != "P":
        fail(f"{n}: picconv's PNG is {back.mode}")
    if src.mode == "P":
        if back.tobytes() != src.tobytes() or back.getpalette()[:len(src.getpalette())] != src.getpalette():
            fail(f"{n}: indices or palette differ")
        continue
    # Truecolour and grey: the colours in order of first appearance.
    want = src.convert("RGB") if src.mode != "I" else src.point(lambda v: v / 256).convert("L").convert("RGB")
    if back.convert("RGB").tobytes() != want.tobytes():
        fail(f"{n}: colours differ")
    first = []
    for c in want.getdata():
        if c not in first:
            first.append(c)
    pal = back.getpalette()
    if [tuple(pal[i * 3:i * 3 + 3]) for i in range(len(first))] != first:
        fail(f"{n}: palette not in the order the colours first appear")

# More than 256 colours: refused with the count and the hint, unless quantized.
many = Image.new("RGB", (40, 30))
many.putdata([(x * 6, y * 8, (x + y) * 3) for y in range(30) for x in range(40)])
count = len(set(many.getdata()))
many.save("many.png")
expect_run("-t", "png", "-o", "out", "many.png", code=1,
           err=f"picconv: many.png: {count} colours, more than 256 (--quantize maps them to 256)\n")
for extra in ([], ["--dither"]):
    expect_run("-t", "bmp", "--quantize", *extra, "-o", "out", "many.png", err="")
    back = Image.open("out/many.bmp")
    if back.mode != "P" or back.size != (40, 30):
        fail(f"quantized {extra}: {back.mode} {back.size}")

# Names from a list: one a line, NUL-separated with -0, from standard input.
os.makedirs("list", exist_ok=True)
odd = "list/a name\nwith a line break.gif"
Image.open(sources[1][0]).save(odd, format="GIF", optimize=False)
open("names.txt", "w").write(sources[0][0] + "\n\n" + sources[2][0] + "\n")
expect_run("-t", "png", "-o", "list", "--files-from", "names.txt", err="")
for s in (sources[0], sources[2]):
    if not os.path.exists("list/" + os.path.basename(s[0])[:-4] + ".png"):
        fail(f"--files-from: {s[0]} not converted")
expect_run("-t", "bmp", "--files-from", "-", "-0", stdin=(odd + "\0" + sources[3][0] + "\0").encode(), err="")
if Image.open(odd[:-4] + ".bmp").tobytes() != sources[1][3]:
    fail("--files-from - -0: the name with a line break")
listed = subprocess.run(f"find src -name 'p37x23*.pic' -print0 | {picconv} -t dat -o list --files-from - -0",
                        shell=True, capture_output=True, timeout=60)
if listed.returncode != 0 or len([n for n in os.listdir("list") if n.endswith(".dat")]) != 4:
    fail(f"find -print0 | picconv: {listed.returncode} {listed.stderr!r}")
expect_run("-t", "png", "--files-from", "missing.txt", code=1,
           err="picconv: --files-from missing.txt: No such file or directory\n")

# Files that cannot be read are named with the reason; the others go on.
open("text.png", "w").write("not a picture at all\n")
open("cut.png", "wb").write(open("out/" + os.path.basename(sources[4][0])[:-4] + ".png", "rb").read()[:60])
expect_run("-t", "bmp", "-o", "out", "text.png", "cut.png", "nothing.png", sources[0][0], code=1)
_, stderr = run("-t", "bmp", "-o", "out", "text.png", "cut.png", "nothing.png")
lines = sorted(stderr.splitlines())
want = sorted(["picconv: text.png: not a picture of a known format (PNG, BMP, GIF, PCX, IFF, DAT)",
               "picconv: nothing.png: No such file or directory"])
if [l for l in lines if not l.startswith("picconv: cut.png: ")] != want or len(lines) != 3:
    fail(f"error lines: {lines!r}")

# Command lines that cannot be used: exit code 2 and the usage line.
for args in (["x.png"], ["-t", "gif", "x.png"], ["-t"], ["-t", "png"], ["-t", "png", "--dither", "x.png"],
             ["-t", "png", "--files-from"], ["-t", "png", "-q", "x.png"]):
    got, stderr = run(*args)
    if got != 2 or "Usage: picconv -t bmp|dat|png" not in stderr:
        fail(f"picconv {args}: {got} {stderr!r}")
expect_run("-t", "png", "-o", "names.txt", sources[0][0], code=1, err="picconv: -o names.txt: Not a directory\n")
# The other converters keep their command line: no names from a list.
for program in ("dat2bmp", "bmp2dat"):
    done = subprocess.run([f"{build}/{program}", "--files-from", "names.txt"], capture_output=True, timeout=20)
    if done.returncode != 2 or b"unknown option --files-from" not in done.stderr:
        fail(f"{program} --files-from: {done.returncode} {done.stderr!r}")
for option in ("--help", "--version"):
    done = subprocess.run([picconv, option], capture_output=True, timeout=20)
    if done.returncode != 0 or b"picconv" not in done.stdout:
        fail(f"picconv {option}: {done.returncode}")

for f in failures:
    print("FAIL", f)
print(f"{len(failures)} failures")
sys.exit(1 if failures else 0)
PY
