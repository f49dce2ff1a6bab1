#!/usr/bin/python3
"""Writes the seed inputs of fuzz/editor_fuzz.cpp: short sessions in its
command form (see the head of that file) that reach every panel and dialog,
zoom editing and text entry, from which the fuzzer mutates.
   editor_seeds.py <directory>
The screen buttons are named by their ids in editor/areas.h, whose order is
the index the click command takes."""
import os
import re
import sys

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")

with open(os.path.join(SOURCE, "editor", "areas.h")) as header:
    body = re.search(r"enum ButtonAreaId[^{]*\{(.*?)\};", header.read(), re.S).group(1)
body = re.sub(r"//[^\n]*", "", body)
AREAS = [name.strip() for name in body.split(",") if name.strip()]
AREAS = AREAS[:AREAS.index("ButtonAreaCount")]

# USB HID usages of the keys (the fuzz target's key command takes them).
ENTER, ESC, BACKSPACE, TAB, SPACE = 0x28, 0x29, 0x2A, 0x2B, 0x2C
RIGHT, LEFT, DOWN, UP, F1 = 0x4F, 0x50, 0x51, 0x52, 0x3A
DIGIT = {str(d): 0x1E + d - 1 for d in range(1, 10)} | {"0": 0x27}
LETTER = {chr(ord("a") + i): 4 + i for i in range(26)}
CTRL, SHIFT = 2, 1


def move(x, y, buttons=0):
    """Pointer to (x, y); buttons 0 none, 1 left, 2 right, 3 both."""
    return bytes([((x >> 8) & 1 | buttons << 1) << 3, x & 255, y])


def key(usage, modifiers=0):
    return bytes([1 | modifiers << 3, usage])


def text(characters):
    out = b""
    for at in range(0, len(characters), 32):
        chunk = characters[at:at + 32]
        out += bytes([2 | (len(chunk) - 1) << 3]) + bytes(ord(c) - 32 for c in chunk)
    return out


def hold(steps):
    return bytes([3 | (steps - 1) << 3])


def click(area):
    return bytes([4, AREAS.index(area)])


def stroke(x, y, moves, right=False):
    """Pressed at (x, y), then one move per (dx, dy) in -8..7 steps."""
    out = bytes([5 | ((x >> 8) & 1 | (2 if right else 0) | (len(moves) - 1) << 2) << 3, x & 255, y])
    return out + bytes((dx + 8) | (dy + 8) << 4 for dx, dy in moves)


def keys2(first, second):
    return bytes([6, first, second])


# Past the start picture (Enter) and its splash, the toolbar shown.
START = move(160, 100) + key(ENTER) + hold(3) + key(ENTER) + hold(3)

SEEDS = {
    "start-keys": move(160, 100) + key(DIGIT["2"]) + hold(3) + key(ENTER) + hold(2) + key(ENTER),
    "strokes": START + stroke(120, 80, [(3, 1)] * 8) + stroke(200, 150, [(-2, -3)] * 6, right=True)
               + key(LETTER["z"], CTRL) + hold(2) + key(LETTER["y"], CTRL),
    "pens": START + click("AreaPenPanel") + click("AreaPen5") + stroke(150, 60, [(4, 2)] * 5)
            + click("AreaPenPanel") + click("AreaEraser") + stroke(150, 60, [(4, 2)] * 5)
            + click("AreaPenPanel") + click("AreaFillView"),
    "colours": START + click("AreaColourPanel") + click("AreaColourUp") + click("AreaColourDown")
               + move(76, 90) + move(76, 90, 1) + hold(2) + move(76, 90, 0) + click("AreaPalette") + hold(4)
               + key(ESC) + hold(2),
    "zoom": START + click("AreaZoom") + click("AreaZoom8x") + move(150, 100) + move(150, 100, 1) + hold(2)
            + move(150, 100) + hold(3) + stroke(160, 90, [(1, 1)] * 6) + key(RIGHT) + key(DOWN) + hold(2)
            + key(ENTER) + hold(3) + click("AreaZoom") + click("AreaZoom2x") + move(80, 40, 1) + hold(1)
            + move(80, 40) + key(ESC, 0) + hold(2),
    "text": START + click("AreaText") + move(120, 100) + move(120, 100, 1) + hold(1) + move(120, 100)
            + text("Farbix 1.10, ok?") + key(BACKSPACE) + key(BACKSPACE) + key(ENTER) + hold(3),
    "eyedropper-rectangle": START + click("AreaEyedropper") + move(200, 120, 1) + move(200, 120)
                            + click("AreaRectangle") + click("AreaRectFilled") + move(110, 60, 1) + move(110, 60)
                            + move(180, 140) + move(180, 140, 1) + move(180, 140) + hold(2)
                            + click("AreaRectangle") + click("AreaRectOutline") + move(90, 30, 1) + move(90, 30)
                            + move(240, 170, 1) + move(240, 170),
    "scroll-preview": START + click("AreaScrollRight") + click("AreaScrollDown") + click("AreaScrollUp")
                      + click("AreaScrollLeft") + click("AreaPreview") + hold(4) + key(SPACE) + hold(3),
    "save": START + stroke(130, 90, [(5, 0)] * 6) + click("AreaSave") + hold(2) + text("ab") + key(BACKSPACE)
            + text("c") + key(ENTER) + hold(3) + key(DIGIT["1"]) + hold(6)
            + click("AreaSave") + hold(2) + text("big") + key(ENTER) + hold(3) + key(DIGIT["4"]) + hold(6),
    "save-odd-names": START + click("AreaSave") + hold(2) + text("a.b\\*?") + key(ENTER) + hold(4) + key(ESC)
                      + hold(3) + click("AreaSave") + hold(2) + key(ESC) + hold(3),
    "open": START + click("AreaOpen") + hold(3) + key(DOWN) + key(UP) + key(ENTER) + hold(6) + key(ENTER)
            + hold(3) + click("AreaOpen") + hold(3) + key(DOWN) + key(ENTER) + hold(6)
            + click("AreaOpen") + hold(3) + key(DOWN) + key(DOWN) + key(DOWN) + key(ENTER) + hold(6)
            + key(ENTER) + hold(4) + key(ESC) + hold(3),
    "exit-changed": START + stroke(40, 150, [(6, -2)] * 7) + key(ESC) + hold(4),
}


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: editor_seeds.py <directory>")
    os.makedirs(sys.argv[1], exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(sys.argv[1], name), "wb") as seed:
            seed.write(data)


if __name__ == "__main__":
    main()
