#!/usr/bin/python3
"""One working session of paint in a real window, as a person has it: a
palette variant at the start picture, the toolbar, three pens and two
colours from the colour panel, a text line, an outline and a filled
rectangle, one magnified pixel, the eyedropper, a save at each of the four
sizes, a refused file, the saved file opened again, the preview, Esc.

Usage: e2e_session.py <build-dir> <source-dir> <work-dir>   (DISPLAY set)

The picture the session paints is computed beside it with the editor's
drawing rules; every saved file is checked against it pixel by pixel, and
screenshots against its colours.
"""
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_drive import (Paint, Picture, bmp_bytes, default_dac, glyphs, read_bmp, shown,  # noqa: E402
                       variant, wait_until)

build, source, work = sys.argv[1:4]
failures = []


def check(name, expected, got):
    if expected == got:
        print(f"ok   {name}")
    else:
        print(f"FAIL {name}: expected {expected}, got {got}")
        failures.append(name)


# Screen buttons (a point well inside each).
PEN_PANEL, COLOUR_PANEL = (13, 12), (33, 12)
ZOOM, TEXT = (13, 27), (36, 27)
EYEDROPPER, RECTANGLE = (13, 42), (33, 42)
PREVIEW = (13, 58)
OPEN, SAVE = (11, 177), (34, 176)
PENS = {0: (66, 13), 1: (86, 13), 2: (66, 23), 3: (86, 23), 4: (76, 33)}
FILL_VIEW = (75, 192)
ZOOM_8X = (76, 111)
OUTLINE, FILLED = (65, 47), (85, 47)
INDICATOR = (11, 194)


def swatch(k):
    """The pick point of colour-panel swatch k (the panel scrolled to 0)."""
    return (76, 21 + 20 * k)


run = os.path.join(work, "run")
os.makedirs(os.path.join(run, "pho"))
shutil.copytree(os.path.join(source, "dat"), os.path.join(run, "dat"))
pho = os.path.join(run, "pho")
shot_path = os.path.join(work, "shot.xwd")

dac = variant(default_dac(source), 1)   # the session starts with key 1
font = glyphs(source)
picture = Picture()
picture.load_dat(os.path.join(run, "dat", "new.dat"))
canvas_left = 50


def colour_of(index):
    return shown(dac[index])


def screen_at(x, y):
    return p.screen_colour(p.shot(shot_path), x, y)


def wait_screen(x, y, index, timeout=5):
    return wait_until(lambda: screen_at(x, y) == colour_of(index), timeout)


def compare_screen(model, name, x0=51, x1=294, y0=12, y1=178):
    """The canvas part of the screen against the model's view (origin 0, 0)."""
    image = p.shot(shot_path)
    wrong = []
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            if p.screen_colour(image, x, y) != colour_of(model.get(x, y)):
                wrong.append((x, y))
    check(f"{name}: screen shows the picture ({(x1 - x0 + 1) * (y1 - y0 + 1)} pixels)", [],
          wrong[:5])


def check_saved(name, width, height, model):
    path = os.path.join(pho, name + ".bmp")
    if not wait_until(lambda: os.path.exists(path), 10):
        check(f"{name}.bmp written", True, False)
        return
    header, palette, data = read_bmp(path)
    size = width * height
    expected = {"bfType": 0x4D42, "bfSize": 1078 + size, "bfReserved1": 0, "bfReserved2": 0,
                "bfOffBits": 1078, "biSize": 40, "biWidth": width, "biHeight": height,
                "biPlanes": 1, "biBitCount": 8, "biCompression": 0, "biSizeImage": size,
                "biXPelsPerMeter": 3937, "biYPelsPerMeter": 3937, "biClrUsed": 0,
                "biClrImportant": 0}
    check(f"{name}.bmp header", expected, header)
    check(f"{name}.bmp length", 1078 + size, len(data))
    colours = [(b * 4, g * 4, r * 4, 0) for (r, g, b) in dac]
    check(f"{name}.bmp palette is the colour table", colours, palette)
    rows = model.region(width, height)
    wrong = None
    for k in range(height):
        row = data[1078 + k * width:1078 + (k + 1) * width]
        y = height - 1 - k
        if row != rows[y]:
            x = next((i for i in range(width) if i >= len(row) or row[i] != rows[y][i]), 0)
            wrong = (x, y, row[x] if x < len(row) else None, rows[y][x])
            break
    check(f"{name}.bmp pixels ({width} x {height})", None, wrong)


def save(name, size_key):
    p.click(*SAVE)
    time.sleep(0.15)
    p.type_text(name)
    p.key("Return")
    time.sleep(0.15)
    p.key(size_key)


p = Paint(os.path.join(build, "paint"), run)
try:
    # The start picture: key 1 chooses red and blue swapped; then the splash.
    p.move(160, 100)
    p.key("1")
    check("splash after the start picture", True, wait_screen(250, 20, 31))

    p.key("Return")
    check("Enter shows the toolbar", True, wait_screen(*INDICATOR, 46))

    # The view filled with the start colour 46 from the pen panel.
    p.click(*PEN_PANEL)
    p.click(*FILL_VIEW)
    picture.fill_view(46)
    p.click(*PENS[0])
    p.click(*PEN_PANEL)

    # Colour 4 from the colour panel; pen 0 dragged, pen 1 held still.
    p.click(*COLOUR_PANEL)
    p.click(*swatch(4))
    p.click(*COLOUR_PANEL)
    check("colour 4 picked in the colour panel", True, wait_screen(*INDICATOR, 4))
    p.drag(120, 30, 200, 30)
    picture.line(120, 30, 200, 30, 1, 4, canvas_left)
    p.click(*PEN_PANEL)
    p.click(*PENS[1])
    p.click(*PEN_PANEL)
    p.hold_still(150, 60)
    picture.stamp(150, 60, 2, 4, canvas_left)

    # Colour 2; pen 4 dragged.
    p.click(*COLOUR_PANEL)
    p.click(*swatch(2))
    p.click(*COLOUR_PANEL)
    p.click(*PEN_PANEL)
    p.click(*PENS[4])
    p.click(*PEN_PANEL)
    p.drag(200, 80, 260, 80)
    picture.line(200, 80, 260, 80, 5, 2, canvas_left)
    p.move(*OPEN)
    compare_screen(picture, "after three pens")

    # A text line placed by a click, typed, lettered by Enter.
    p.click(*TEXT)
    p.click(164, 140)
    p.type_text("e2e ok")
    p.key("Return")
    picture.letter(160, 140, 2, "e2e ok", font)

    # An outline rectangle, then a filled one in colour 4.
    p.click(*RECTANGLE)
    p.click(*OUTLINE)
    p.click(120, 150)
    p.click(180, 190)
    picture.rect_outline(120, 150, 180, 190, 2)
    p.click(*COLOUR_PANEL)
    p.click(*swatch(4))
    p.click(*COLOUR_PANEL)
    p.click(*RECTANGLE)
    p.click(*FILLED)
    p.click(220, 110)
    p.click(250, 130)
    picture.rect_filled(220, 110, 250, 130, 4)
    p.move(*OPEN)
    compare_screen(picture, "after text and rectangles")

    # Zoom 8 times at (200, 100); one magnified pixel painted; zoom left.
    p.click(*ZOOM)
    p.click(*ZOOM_8X)
    p.click(200, 100)
    p.hold_still(100, 44)
    p.move(13, 100)   # the cursor off the canvas
    image = p.shot(shot_path)
    check("zoomed: the painted block", colour_of(4), p.screen_colour(image, 96, 47))
    check("zoomed: the block beside it", colour_of(46), p.screen_colour(image, 104, 44))
    check("zoomed: the filled rectangle magnified", colour_of(4), p.screen_colour(image, 170, 90))
    check("zoomed: left of it", colour_of(46), p.screen_colour(image, 150, 90))
    p.click(*ZOOM)
    picture.put(212, 105, 4)

    # The eyedropper takes colour 2 from the pen-4 stroke; a right click
    # ends it; pen 4 held still paints with the colour it took.
    p.click(*EYEDROPPER)
    p.click(230, 82)
    p.click(230, 60, button=3)
    check("eyedropper took colour 2", True, wait_screen(*INDICATOR, 2))
    p.hold_still(260, 150)
    picture.stamp(260, 150, 5, 2, canvas_left)
    p.move(*OPEN)
    compare_screen(picture, "after zoom and eyedropper")

    # A save at each of the four sizes.
    for name, key, width, height in (("full", "1", 640, 400), ("quad", "2", 320, 200),
                                     ("left", "3", 320, 400), ("top", "4", 640, 200)):
        save(name, key)
        check_saved(name, width, height, picture)
    time.sleep(0.2)

    # A 4-bit file is refused with its message; the picture stays.
    with open(os.path.join(pho, "bad.bmp"), "wb") as f:
        f.write(bmp_bytes(16, 16, bits=4))
    p.click(*OPEN)
    time.sleep(0.3)
    p.key("Return")   # bad.bmp sorts first
    time.sleep(0.3)
    image = p.shot(shot_path)
    wrong = []
    for text, x, y in (("Error: Farbix obsluguje tylko", 20, 100), ("8bit-owa palete kolorow !!!", 20, 108)):
        lines = Picture()
        lines.letter(x, y, 1, text, font)
        for py in range(y, y + 8):
            for px in range(x + 1, x + 8 * len(text) + 1):
                want = colour_of(32) if lines.get(px, py) else colour_of(54)
                if p.screen_colour(image, px, py) != want:
                    wrong.append((px, py))
    check("the 4-bit file's message", [], wrong[:5])
    check("the message page's ground", colour_of(54), p.screen_colour(image, 300, 150))
    p.key("space")
    time.sleep(0.3)
    p.move(*OPEN)
    compare_screen(picture, "after the refusal")

    # The view filled with colour 2, then quad.bmp opened: the top-left
    # comes back, the rest of the picture is 0.
    p.click(*PEN_PANEL)
    p.click(*FILL_VIEW)
    p.click(*PEN_PANEL)
    check("view filled before opening", True, wait_screen(200, 100, 2))
    reopened = Picture()
    for y in range(200):
        reopened.pixels[y * 640:y * 640 + 320] = picture.pixels[y * 640:y * 640 + 320]
    p.click(*OPEN)
    time.sleep(0.3)
    p.key("Down", "Down", "Down")   # bad, full, left, quad
    p.key("Return")
    time.sleep(0.4)
    compare_screen(reopened, "quad.bmp opened")
    save("back", "1")
    check_saved("back", 640, 400, reopened)

    # The preview shows the whole picture; Esc comes back to the editor.
    p.click(*PREVIEW)
    time.sleep(0.5)
    image = p.shot(shot_path)
    wrong = []
    for y in range(2, 398, 6):
        for x in range(2, 638, 6):
            near = {reopened.get(x + dx, y + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1)}
            if len(near) == 1 and p.preview_colour(image, x, y) != colour_of(reopened.get(x, y)):
                wrong.append((x, y))
    check("the preview shows the whole picture", [], wrong[:5])
    p.key("Escape")
    time.sleep(0.4)
    compare_screen(reopened, "back from the preview")

    p.key("Escape")
    code = p.wait_exit()
    check("Esc ends paint with exit code 0", 0, code)
    check("nothing on standard error", "", p.errors())
finally:
    p.stop()

if failures:
    print(f"{len(failures)} checks failed")
    sys.exit(1)
print("all checks passed")
