#!/usr/bin/python3
# Composes the toolbar, its panels and the start picture as the editor draws
# them, from the DAT files in dat/, into one PNG for looking at the art.
# Usage: art/preview.py <repo-dir> <out.png>
import re
import sys

from PIL import Image

repo, out = sys.argv[1], sys.argv[2]
table = open(repo + "/devices/tables.cpp").read()
start = table.index("DefaultDac")
dac = [tuple(int(v) for v in m) for m in re.findall(r"\{\s*(\d+),\s*(\d+),\s*(\d+)\}", table[start:])][:256]
rgb = [tuple(v * 255 // 63 for v in entry) for entry in dac]


def load(name):
    data = open(repo + "/dat/" + name + ".dat", "rb").read()
    w = data[0] + 256 * data[1] + 1
    h = data[2] + 256 * data[3] + 1
    return w, h, data[4:4 + w * h]


def blank(colour=0):
    return [colour] * 64000


def draw(layer, name, x, y):
    w, h, px = load(name)
    for r in range(h):
        for c in range(w):
            p = px[r * w + c]
            sx, sy = x + c, y + r
            if p and 0 <= sx < 320 and 0 <= sy < 200:
                layer[sy * 320 + sx] = p


def fill(layer, x1, y1, x2, y2, colour):
    for y in range(y1, y2 + 1):
        for x in range(x1, x2 + 1):
            layer[y * 320 + x] = colour


def letter(layer, text, x, y, colour):
    glyphs = table[table.index("GlyphTable"):]
    values = [int(v, 16) for v in re.findall(r"0x([0-9A-Fa-f]{2})", glyphs)]
    for i, ch in enumerate(text):
        for r in range(8):
            bits = values[ord(ch) * 8 + r]
            for c in range(8):
                if bits & (0x80 >> c):
                    layer[(y + r) * 320 + x + i * 8 + c] = colour


def toolbar(layer, canvas_left):
    draw(layer, "menu", 0, 0)
    for name, x, y in [("pedz", 3, 5), ("far", 27, 5), ("button2", 3, 20), ("butext", 27, 20),
                       ("pobut", 3, 35), ("buttge", 27, 35), ("eye", 3, 50), ("butpal", 27, 50),
                       ("loadb", 3, 170), ("saveb", 27, 170)]:
        draw(layer, name, x, y)
    arrows(layer, canvas_left)
    fill(layer, 2, 191, 21, 197, 55)
    fill(layer, 3, 192, 20, 196, 46)


def arrows(layer, canvas_left):
    draw(layer, "left", 298, 190)
    draw(layer, "right", canvas_left + 3, 190)
    draw(layer, "bup", 309, 0)
    draw(layer, "bdow", 309, 181)


def frame(picture, layer, cursor=None, swap=False):
    pal = [(b, g, r) for (r, g, b) in rgb] if swap else rgb
    img = Image.new("RGB", (320, 200))
    pixels = list(picture)
    for i, p in enumerate(layer):
        if p:
            pixels[i] = p
    if cursor:
        name, cx, cy = cursor
        w, h, px = load(name)
        for r in range(h):
            for c in range(w):
                if px[r * w + c] and cx + c < 320 and cy + r < 200:
                    pixels[(cy + r) * 320 + cx + c] = px[r * w + c]
    img.putdata([pal[p] for p in pixels])
    return img.resize((960, 600), Image.NEAREST)


w, h, start_px = load("new")
start_picture = blank()
for r in range(min(h, 200)):
    for c in range(min(w, 320)):
        start_picture[r * 320 + c] = start_px[r * w + c]
splash = blank(31)
letter(splash, "Farbix v 1.10 ", 100, 100, 0)

frames = []
layer = blank()
toolbar(layer, 50)
frames.append(frame(start_picture, layer, ("kursor1", 20, 28)))
layer = blank()
toolbar(layer, 100)
draw(layer, "menu", 50, 0)
for name, x, y in [("l0", 59, 10), ("l1", 79, 10), ("l2", 59, 20), ("l3", 79, 20), ("l4", 69, 30),
                   ("p1", 58, 50), ("p2", 78, 50), ("p3", 69, 65), ("gom", 58, 85), ("clr", 68, 187)]:
    draw(layer, name, x, y)
frames.append(frame(splash, layer, ("kursor", 160, 60)))
layer = blank()
toolbar(layer, 100)
draw(layer, "menu", 50, 0)
draw(layer, "down", 71, 180)
draw(layer, "up", 71, 2)
fill(layer, 61, 14, 92, 178, 125)
for k in range(8):
    fill(layer, 63, 16 + 20 * k, 90, 36 + 20 * k, 40 + k)
frames.append(frame(start_picture, layer, ("kursor1", 80, 100)))
layer = blank()
toolbar(layer, 100)
draw(layer, "menu", 50, 0)
fill(layer, 62, 60, 90, 122, 124)
for (y1, y2, label, ly) in [(62, 80, "2x", 66), (82, 100, "4x", 88), (102, 120, "8x", 108)]:
    fill(layer, 64, y1, 88, y2, 125)
    letter(layer, label, 68, ly, 31)
frames.append(frame(splash, layer))
layer = blank()
toolbar(layer, 100)
draw(layer, "menu", 50, 0)
draw(layer, "buttok", 55, 40)
draw(layer, "butkf", 78, 40)
frames.append(frame(splash, layer, ("kursor1", 70, 100)))
frames.append(frame(start_picture, blank()))
frames.append(frame(start_picture, blank(), swap=True))

sheet = Image.new("RGB", (960 * 2 + 10, 600 * 4 + 30), (60, 60, 60))
for i, img in enumerate(frames):
    sheet.paste(img, ((i % 2) * 970, (i // 2) * 610))
sheet.save(out)
