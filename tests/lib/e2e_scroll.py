#!/usr/bin/python3
"""A second session of paint in a real window: pictures in the directory
given on the command line, the channels rotated at the start picture,
stamps in a scrolled view (grey arrow keys, and the scroll-down arrow held
with the right button until the view's bound), the eraser, the plain
palette by key 3 and the start palette again by the palette button, each
saved and checked pixel by pixel.

Usage: e2e_scroll.py <build-dir> <source-dir> <work-dir>   (DISPLAY set)
"""
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_drive import (COLOUR_PANEL, FILL_VIEW, INDICATOR, OPEN, PALETTE, PEN_PANEL, PENS,  # noqa: E402
                       SCROLL_DOWN_ARROW, Paint, Picture, Session, default_dac, variant, swatch)

build, source, work = sys.argv[1:4]

# paint runs where its art is; its pictures go below the argument's directory.
run = os.path.join(work, "run")
os.makedirs(run)
shutil.copytree(os.path.join(source, "dat"), os.path.join(run, "dat"))
pictures = os.path.join(work, "pictures")
os.makedirs(os.path.join(pictures, "pho"))
pho = os.path.join(pictures, "pho")

plain = default_dac(source)
rotated = variant(plain, 2)   # key 2 at the start picture
picture = Picture()
picture.load_dat(os.path.join(run, "dat", "new.dat"))
canvas_left = 50

p = Paint(os.path.join(build, "paint"), run, args=[pictures + "/"])
session = Session(p, work, rotated)
check = session.check
try:
    p.move(160, 100)
    p.key("2")
    check("splash after the start picture", True, session.wait_screen(250, 20, 31))
    p.key("Return")
    check("Enter shows the toolbar", True, session.wait_screen(*INDICATOR, 46))

    # The view filled with 46, which also becomes the eraser's colour.
    p.click(*PEN_PANEL)
    p.click(*FILL_VIEW)
    picture.fill_view(46)
    p.click(*PENS[3])
    p.click(*PEN_PANEL)
    p.click(*COLOUR_PANEL)
    p.click(*swatch(4))
    p.click(*COLOUR_PANEL)

    # Pen 3 (4 x 4) held still at the same screen point in three views.
    p.hold_still(100, 100)
    picture.stamp(100, 100, 4, 4, canvas_left)
    p.key("Right")
    p.hold_still(100, 100)
    picture.stamp(100, 100, 4, 4, canvas_left, ox=16)
    # The scroll-down arrow held with the right button scrolls once a pass
    # until the view stands at its lowest place.
    p.move(*SCROLL_DOWN_ARROW)
    p.down(3, 1.0)
    p.up(3)
    p.key("Up")
    p.hold_still(100, 100)
    picture.stamp(100, 100, 4, 4, canvas_left, ox=16, oy=184)
    p.move(*OPEN)
    session.compare_screen(picture, "view at (16, 184)", ox=16, oy=184)

    # The eraser paints the colour the view was filled with.
    p.click(*PEN_PANEL)
    p.click(*PENS[8])
    p.click(*PEN_PANEL)
    p.hold_still(102, 102)
    picture.stamp(102, 102, 9, 46, canvas_left, ox=16, oy=184)
    p.key("Left", "Down")
    p.move(*OPEN)
    session.compare_screen(picture, "view at (0, 200)", oy=200)

    # Key 3 shows the plain colours; a save takes them, and always the
    # picture's top-left whatever the view shows.
    p.key("3")
    session.dac = plain
    check("key 3 shows the plain colours", True, session.wait_screen(*INDICATOR, 4))
    session.save("plain", "1")
    session.check_saved(os.path.join(pho, "plain.bmp"), 640, 400, picture)
    time.sleep(0.2)
    p.move(*OPEN)
    session.compare_screen(picture, "after the save the view is at (0, 0)")

    # The palette button brings back the colours the editor started with.
    p.click(*PALETTE)
    session.dac = rotated
    check("the palette button brings back the start colours", True, session.wait_screen(*INDICATOR, 4))
    session.save("rotated", "3")
    session.check_saved(os.path.join(pho, "rotated.bmp"), 320, 400, picture)
    check("no pho made in the working directory", False, os.path.exists(os.path.join(run, "pho")))

    p.key("Escape")
    check("Esc ends paint with exit code 0", 0, p.wait_exit())
    check("nothing on standard error", "", p.errors())
finally:
    p.stop()

session.finish()
