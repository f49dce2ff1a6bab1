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
from e2e_drive import (COLOUR_PANEL, EYEDROPPER, FILL_VIEW, FILLED, INDICATOR, OPEN,  # noqa: E402
                       OUTLINE, PEN_PANEL, PENS, PREVIEW, RECTANGLE, TEXT, ZOOM, ZOOM_8X, Paint,
                       Picture, Session, default_dac, glyphs, swatch, variant, write_test_file)

build, source, work = sys.argv[1:4]

run = os.path.join(work, "run")
os.makedirs(os.path.join(run, "pho"))
shutil.copytree(os.path.join(source, "dat"), os.path.join(run, "dat"))
pho = os.path.join(run, "pho")

dac = variant(default_dac(source), 1)   # the session starts with key 1
font = glyphs(source)
picture = Picture()
picture.load_dat(os.path.join(run, "dat", "new.dat"))
canvas_left = 50

p = Paint(os.path.join(build, "paint"), run)
session = Session(p, work, dac)
check, colour_of, wait_screen, compare_screen = (session.check, session.colour_of, session.wait_screen,
                                                 session.compare_screen)
shot_path = session.shot_path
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
        session.save(name, key)
        session.check_saved(os.path.join(pho, name + ".bmp"), width, height, picture)
    time.sleep(0.2)

    # A 4-bit file is refused with its message; the picture stays.
    write_test_file(build, "bmp", os.path.join(pho, "bad.bmp"), 16, 16, "bits=4", "colour=0")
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
    session.save("back", "1")
    session.check_saved(os.path.join(pho, "back.bmp"), 640, 400, reopened)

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

session.finish()
