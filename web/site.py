#!/usr/bin/env python3
"""Finishes the browser build's site in place, after the programs and the page
files are built: the app icons (drawn from the suite's own art in dat/ with the
default colour table), the web app manifest, the service worker with the
build's version and the list of its files, and a pre-compressed .gz (and .br
where Debian's brotli is there) copy of every file a browser loads.

Usage: site.py <site-dir> <source-dir>

Run again on a site whose files changed, it gives it a new version, so the
service worker of the browsers that visited it fetches the whole new set.
Files whose contents are unchanged are not rewritten."""
import gzip
import hashlib
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import zlib

# The files of the site a browser loads, in the order the worker keeps them;
# those missing in the site (a build of paint alone) are left out.
SiteFiles = ["index.html", "page.css", "page.js", "png.js", "paint.js", "paint.wasm", "paint.data",
             "plot.js", "plot.wasm", "farbix.webmanifest", "icon-192.png", "icon-512.png"]
# Those the worker keeps at their first use rather than at the first visit,
# so a first visit of paint does not fetch plot as well.
KeptAtUse = {"plot.js", "plot.wasm"}
# The worker is compressed too but not kept by itself (browsers fetch it anew).
Worker = "sw.js"
Compressed = (".html", ".css", ".js", ".wasm", ".data", ".webmanifest", ".svg", ".json")
IconArt = "butpal.dat"      # the painter's palette of the toolbar


def write_if_changed(path, data):
    if os.path.exists(path):
        with open(path, "rb") as old:
            if old.read() == data:
                return
    temporary = path + ".new"
    with open(temporary, "wb") as out:
        out.write(data)
    os.replace(temporary, path)


# --- the icons ----------------------------------------------------------------

def default_colours(source):
    """The default colour table as 8-bit [r, g, b] rows (the page's rounding)."""
    with open(os.path.join(source, "devices", "tables.cpp"), encoding="utf-8") as text:
        table = text.read()
    body = table[table.index("{", table.index("DefaultDac[256][3]")):]
    body = re.sub(r"//[^\n]*", "", body[:body.index("};")])
    values = [int(v, 0) for v in re.findall(r"0x[0-9A-Fa-f]+|\d+", body)][:768]
    return [[(v * 255 + 31) // 63 for v in values[i:i + 3]] for i in range(0, 768, 3)]


def read_dat(path):
    with open(path, "rb") as file:
        data = file.read()
    width, height = struct.unpack_from("<HH", data)
    width, height = width + 1, height + 1
    if len(data) < 4 + width * height:
        raise ValueError(path + ": shorter than its size")
    return width, height, data[4:4 + width * height]


def png(width, height, rows, palette):
    """An 8-bit indexed PNG of rows (bytes of colour indices, top row first)."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b"".join(b"\0" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0)) +
            chunk(b"PLTE", bytes(v for colour in palette for v in colour)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def icon(size, art, colours):
    """The art scaled up by a whole factor, in the middle of a square of the
    background colour with a margin around it (room for a round mask)."""
    width, height, pixels = art
    background = pixels[2 * width + 2]  # the button's face, around it as well
    scale = max(1, int(size * 0.66) // max(width, height))
    left, top = (size - width * scale) // 2, (size - height * scale) // 2
    used = sorted(set(pixels))
    index = {colour: i for i, colour in enumerate(used)}
    rows = []
    for y in range(size):
        row = bytearray([index[background]]) * size
        ay = (y - top) // scale
        if 0 <= y - top < height * scale:
            for ax in range(width):
                row[left + ax * scale:left + (ax + 1) * scale] = bytes([index[pixels[ay * width + ax]]]) * scale
        rows.append(bytes(row))
    return png(size, size, rows, [colours[c] for c in used])


def write_icons(site, source):
    colours = default_colours(source)
    art = read_dat(os.path.join(source, "dat", IconArt))
    for size in (192, 512):
        write_if_changed(os.path.join(site, "icon-%d.png" % size), icon(size, art, colours))
    return colours[art[2][2 * art[0] + 2]]


def write_manifest(site, background):
    colour = "#%02x%02x%02x" % tuple(background)
    manifest = {
        "name": "Farbix paint",
        "short_name": "Farbix",
        "description": "A 256-colour bitmap painting program, with its plot demo.",
        "start_url": "./",
        "scope": "./",
        "display": "standalone",
        "orientation": "any",
        "background_color": "#18181c",
        "theme_color": colour,
        "icons": [
            {"src": "icon-192.png", "sizes": "192x192", "type": "image/png", "purpose": "any"},
            {"src": "icon-512.png", "sizes": "512x512", "type": "image/png", "purpose": "any maskable"},
        ],
    }
    write_if_changed(os.path.join(site, "farbix.webmanifest"),
                     (json.dumps(manifest, indent=1) + "\n").encode())


# --- the service worker -----------------------------------------------------------

def write_worker(site, source):
    """sw.js from web/sw.js: the build's version (a digest of every kept file)
    and each file's own digest, which the worker checks what it fetched
    against, so one version's files are never kept with another's."""
    files = []
    whole = hashlib.sha256()
    for name in SiteFiles:
        path = os.path.join(site, name)
        if not os.path.isfile(path):
            continue
        with open(path, "rb") as file:
            digest = hashlib.sha256(file.read()).hexdigest()
        files.append({"url": name, "sha256": digest, "kept": "at use" if name in KeptAtUse else "at install"})
        whole.update(name.encode() + b"\0" + digest.encode() + b"\0")
    with open(os.path.join(source, "web", "sw.js"), encoding="utf-8") as template:
        text = template.read()
    text = text.replace('"@VERSION@"', json.dumps(whole.hexdigest()[:16]))
    text = text.replace("[] /* @FILES@ */", json.dumps(files, indent=1))
    write_if_changed(os.path.join(site, Worker), text.encode())
    return whole.hexdigest()[:16]


# --- the compressed copies ----------------------------------------------------------

def brotli_compress(data):
    tool = shutil.which("brotli")
    if not tool:
        return None
    run = subprocess.run([tool, "-c", "-q", "11", "-"], input=data, capture_output=True, check=True)
    return run.stdout


def write_compressed(site):
    names = [n for n in SiteFiles + [Worker] if os.path.isfile(os.path.join(site, n)) and n.endswith(Compressed)]
    for name in names:
        path = os.path.join(site, name)
        data = None
        # A copy is only redone when the file changed since it was made, and
        # the file only read for one.
        for suffix, compress in ((".gz", lambda d: gzip.compress(d, 9, mtime=0)), (".br", brotli_compress)):
            copy = path + suffix
            if os.path.exists(copy) and os.path.getmtime(copy) >= os.path.getmtime(path):
                continue
            if data is None:
                with open(path, "rb") as file:
                    data = file.read()
            packed = compress(data)
            if packed is None:
                if os.path.exists(copy):
                    os.remove(copy)
                continue
            write_if_changed(copy, packed)
            os.utime(copy)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip())
    site, source = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    write_manifest(site, write_icons(site, source))
    version = write_worker(site, source)
    write_compressed(site)
    print("site %s: version %s" % (site, version))


if __name__ == "__main__":
    main()
