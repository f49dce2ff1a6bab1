#!/usr/bin/python3
"""Drives a real paint window under X the way a person does, and models the
picture a session paints so that saved files can be checked pixel by pixel.

Window: start the program with Paint(program, workdir); then move/click/
drag/key in 320 x 200 screen pixels, shot() for a screenshot and
screen_colour()/preview_colour() to read it. Every input is followed by a
short pause so that the editor, which samples the pointer once per frame at
70 Hz, sees each state in at least one frame.

Model: Picture holds the 640 x 400 indices and draws with the editor's own
rules (square pens, integer lines, lettering, rectangles, fills).
Tables: default_dac() and glyphs() read the colour table and the 8 x 8
shapes from devices/tables.cpp, the same data the programs are built with.
BMP: read_bmp() gives the header fields, palette and rows of a file.
"""
import os
import re
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xwd import read_xwd  # noqa: E402

# Waits are deadlines in seconds, generous for a loaded two-core machine
# (the same limits as tests/lib/xvfb.sh); a passing run does not wait them out.
WINDOW_WAIT = float(os.environ.get("WINDOW_WAIT", 60))   # s: a window appears
SHOW_WAIT = float(os.environ.get("SHOW_WAIT", 20))       # s: the screen or a file shows it
END_WAIT = float(os.environ.get("END_WAIT", 30))         # s: the program ends when told

HOVER = 0.08     # s: pointer still before a press (arms a button's latch)
HELD = 0.10      # s: a press held (seen by several frames)
AFTER = 0.08     # s: after a release or a key
STEP = 0.03      # s: between the moves of a drag


def xdotool(*args):
    subprocess.run(["xdotool", *[str(a) for a in args]], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


class Paint:
    def __init__(self, program, workdir, args=(), title="paint", timeout=WINDOW_WAIT):
        self.out = open(os.path.join(workdir, "..", "paint.out"), "wb")
        self.err_path = os.path.join(workdir, "..", "paint.err")
        self.err = open(self.err_path, "wb")
        self.process = subprocess.Popen([program, *args], cwd=workdir, stdout=self.out,
                                        stderr=self.err)
        self.window = self.find_window(title, timeout)
        self.measure()

    def find_window(self, title, timeout):
        deadline = time.time() + timeout
        while time.time() < deadline:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                                   capture_output=True, text=True).stdout.split()
            if found:
                return found[0]
            if self.process.poll() is not None:
                raise RuntimeError(f"the program ended with code {self.process.returncode} "
                                   f"before its window showed; it wrote: {self.said()!r}")
            time.sleep(0.1)
        raise RuntimeError(f"no window showed within {timeout:g} s\n{self.report()}")

    def said(self):
        """Everything the program wrote so far, standard output then error."""
        self.out.flush()
        self.err.flush()
        return b"".join(open(f, "rb").read() for f in (self.out.name, self.err_path))

    def report(self):
        """What the program wrote, its process state and the display's windows."""
        def run(*command):
            done = subprocess.run(command, capture_output=True, text=True)
            return done.stdout + done.stderr
        windows = "".join(f"{w} {run('xdotool', 'getwindowname', w).strip()}\n"
                          for w in run("xdotool", "search", "--name", "").split())
        return (f"--- the program wrote: {self.said()!r}\n"
                f"--- process:\n{run('ps', '-o', 'pid,stat,wchan:20,cmd', '-p', str(self.process.pid))}"
                f"--- windows (xdotool search --name ''):\n{windows}"
                f"--- xwininfo -root -tree:\n{run('xwininfo', '-root', '-tree')}")

    def measure(self):
        shell = subprocess.run(["xdotool", "getwindowgeometry", "--shell", self.window],
                               capture_output=True, text=True, check=True).stdout
        values = dict(line.split("=", 1) for line in shell.split())
        self.x, self.y = int(values["X"]), int(values["Y"])
        self.w, self.h = int(values["WIDTH"]), int(values["HEIGHT"])
        # The 4:3 area that shows the screen (bars only in a reshaped window).
        if self.w * 3 > self.h * 4:
            self.dw, self.dh = self.h * 4 // 3, self.h
        else:
            self.dw, self.dh = self.w, self.w * 3 // 4
        self.dx, self.dy = (self.w - self.dw) // 2, (self.h - self.dh) // 2

    # Root point at the centre of a pixel of the 320 x 200 screen, or of the
    # 640 x 400 preview.
    def root(self, x, y):
        return (self.x + self.dx + (2 * x + 1) * self.dw // 640,
                self.y + self.dy + (2 * y + 1) * self.dh // 400)

    def preview_root(self, x, y):
        return (self.x + self.dx + (2 * x + 1) * self.dw // 1280,
                self.y + self.dy + (2 * y + 1) * self.dh // 800)

    def move(self, x, y, pause=HOVER):
        xdotool("mousemove", *self.root(x, y))
        time.sleep(pause)

    def down(self, button=1, pause=HELD):
        xdotool("mousedown", button)
        time.sleep(pause)

    def up(self, button=1, pause=AFTER):
        xdotool("mouseup", button)
        time.sleep(pause)

    def click(self, x, y, button=1):
        self.move(x, y)
        self.down(button)
        self.up(button)

    def hold_still(self, x, y, seconds=0.15):
        self.move(x, y)
        self.down(1, seconds)
        self.up(1)

    # A straight drag: pressed at the start, moved in steps, released at the end.
    def drag(self, x0, y0, x1, y1, steps=8):
        self.move(x0, y0)
        self.down(1)
        for i in range(1, steps + 1):
            xdotool("mousemove", *self.root(x0 + (x1 - x0) * i // steps, y0 + (y1 - y0) * i // steps))
            time.sleep(STEP)
        time.sleep(HELD)
        self.up(1)

    def key(self, *names, pause=AFTER):
        for name in names:
            xdotool("key", name)
            time.sleep(pause)

    def type_text(self, text):
        names = {" ": "space", ".": "period", "-": "minus", "_": "underscore"}
        self.key(*[names.get(c, c) for c in text])

    def shot(self, path):
        with open(path, "wb") as out:
            subprocess.run(["xwd", "-root", "-silent"], stdout=out, check=True)
        return read_xwd(path)

    def screen_colour(self, image, x, y):
        return image.pixel(*self.root(x, y))

    def preview_colour(self, image, x, y):
        return image.pixel(*self.preview_root(x, y))

    def wait_exit(self, timeout=END_WAIT):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            print(f"the program did not end within {timeout:g} s\n{self.report()}")
            return None

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.out.close()
        self.err.close()

    def errors(self):
        with open(self.err_path, "rb") as f:
            return f.read().decode("latin-1")


def wait_until(predicate, timeout=SHOW_WAIT, pause=0.1):
    deadline = time.time() + timeout
    while True:
        if predicate():
            return True
        if time.time() > deadline:
            return False
        time.sleep(pause)


# ---------------------------------------------------------------------------
# The data the programs are built with.

def _table(source_dir, name):
    text = open(os.path.join(source_dir, "devices", "tables.cpp")).read()
    start = text.index(name)
    body = text[text.index("{", start):text.index("};", start)]
    body = re.sub(r"//[^\n]*", "", body)
    return [int(v, 0) for v in re.findall(r"0x[0-9A-Fa-f]+|\d+", body)]


def default_dac(source_dir):
    values = _table(source_dir, "DefaultDac[256][3]")
    return [tuple(values[3 * i:3 * i + 3]) for i in range(256)]


def glyphs(source_dir):
    return _table(source_dir, "GlyphTable[128 * 8]")


def variant(dac, which):
    """The colour table after a palette variant of the start palette."""
    if which == 1:
        return [(b, g, r) for (r, g, b) in dac]
    if which == 2:
        return [(g, b, r) for (r, g, b) in dac]
    return list(dac)


def shown(dac_entry):
    """The window's colour of a 6-bit colour-table entry."""
    return tuple((v * 255 + 31) // 63 for v in dac_entry)


# ---------------------------------------------------------------------------
# The picture a session paints, with the editor's drawing rules.

class Picture:
    W, H = 640, 400

    def __init__(self):
        self.pixels = bytearray(self.W * self.H)

    def get(self, x, y):
        return self.pixels[y * self.W + x]

    def put(self, x, y, colour):
        if 0 <= x < self.W and 0 <= y < self.H:
            self.pixels[y * self.W + x] = colour

    def load_dat(self, path):
        data = open(path, "rb").read()
        max_x, max_y = struct.unpack("<HH", data[:4])
        for y in range(min(max_y + 1, self.H)):
            for x in range(min(max_x + 1, self.W)):
                self.put(x, y, data[4 + y * (max_x + 1) + x])

    def fill_view(self, colour, ox=0, oy=0):
        for y in range(oy, oy + 200):
            self.pixels[y * self.W + ox:y * self.W + ox + 320] = bytes([colour]) * 320

    # A pen footprint (pens 0..4 and the eraser) clipped to the canvas.
    # Screen coordinates; the view origin (ox, oy) says which picture pixel
    # lies under them.
    def stamp(self, x, y, size, colour, canvas_left, ox=0, oy=0):
        for py in range(y, y + size):
            for px in range(x, x + size):
                if canvas_left < px <= 319 and 0 <= py <= 199:
                    self.put(px + ox, py + oy, colour)

    def line(self, x0, y0, x1, y1, size, colour, canvas_left):
        dx, dy = x1 - x0, y1 - y0
        sx, sy = (dx > 0) - (dx < 0), (dy > 0) - (dy < 0)
        dx, dy = abs(dx), abs(dy)
        self.stamp(x0, y0, size, colour, canvas_left)
        if dx > dy:
            err = -(dx // 2)
            while x0 != x1:
                err += dy
                x0 += sx
                if err > 0:
                    y0 += sy
                    err -= dx
                self.stamp(x0, y0, size, colour, canvas_left)
        else:
            err = -(dy // 2)
            while y0 != y1:
                err += dx
                y0 += sy
                if err > 0:
                    x0 += sx
                    err -= dy
                self.stamp(x0, y0, size, colour, canvas_left)

    def letter(self, x, y, colour, text, glyph_table):
        for i, ch in enumerate(text):
            code = ord(ch)
            for r in range(8):
                row = glyph_table[8 * code + r] if code < 128 else 0
                for b in range(7, -1, -1):
                    if row >> b & 1:
                        self.put(x + 8 * i + (8 - b), y + r, colour)

    def rect_outline(self, ax, ay, ex, ey, colour):
        ex, ey = min(ex, 319), min(ey, 199)
        if ax != ex:
            for x in range(min(ax, ex), max(ax, ex) + 1):
                self.put(x, ay, colour)
                self.put(x, ey, colour)
        if ay != ey:
            for y in range(min(ay, ey), max(ay, ey) + 1):
                self.put(ax, y, colour)
                self.put(ex, y, colour)

    def rect_filled(self, ax, ay, ex, ey, colour):
        ex, ey = min(ex, 319), min(ey, 199)
        for y in range(min(ay, ey), max(ay, ey) + 1):
            for x in range(min(ax, ex), max(ax, ex) + 1):
                self.put(x, y, colour)

    def region(self, width, height):
        """The top-left width x height, row by row from the top."""
        return [bytes(self.pixels[y * self.W:y * self.W + width]) for y in range(height)]


# ---------------------------------------------------------------------------
# BMP files.

HEADER_FIELDS = ("bfType", "bfSize", "bfReserved1", "bfReserved2", "bfOffBits", "biSize",
                 "biWidth", "biHeight", "biPlanes", "biBitCount", "biCompression",
                 "biSizeImage", "biXPelsPerMeter", "biYPelsPerMeter", "biClrUsed",
                 "biClrImportant")


def read_bmp(path):
    data = open(path, "rb").read()
    header = dict(zip(HEADER_FIELDS, struct.unpack("<HIHHIIiiHHIIiiII", data[:54])))
    palette = [tuple(data[54 + 4 * i:58 + 4 * i]) for i in range(256)]
    return header, palette, data


def write_test_file(build, kind, path, width, height, *options):
    """A BMP or DAT file (kind "bmp" or "dat") for tests to open, from the
    suite's test files (tests/testfile: options such as "bits=4")."""
    subprocess.run([os.path.join(build, "testfile"), kind, path, str(width), str(height), *options],
                   check=True)


# ---------------------------------------------------------------------------
# A session's checks.

# Screen buttons of the editor: the middle of each rectangle of the editor's
# own table in editor/areas.cpp, well inside it.
def button_areas(source_dir):
    """Name to (x1, x2, y1, y2) of every row of the editor's button table."""
    text = open(os.path.join(source_dir, "editor", "areas.cpp")).read()
    body = text[text.index("ButtonAreas[ButtonAreaCount] = {"):]
    body = body[:body.index("};")]
    rows = re.findall(r'\{Area\w+,\s*"([\w-]+)",\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+),', body)
    return {name: tuple(int(v) for v in values) for name, *values in rows}


_AREAS = button_areas(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))


def button(name):
    x1, x2, y1, y2 = _AREAS[name]
    return (x1 + x2) // 2, (y1 + y2) // 2


PEN_PANEL, COLOUR_PANEL = button("pen-panel"), button("colour-panel")
ZOOM, TEXT = button("zoom"), button("text")
EYEDROPPER, RECTANGLE = button("eyedropper"), button("rectangle")
PREVIEW, PALETTE = button("preview"), button("palette")
OPEN, SAVE = button("open"), button("save")
PENS = {k: button("pen-%d" % k) for k in range(5)}
PENS[8] = button("eraser")
FILL_VIEW = button("fill-view")
ZOOM_8X = button("zoom-8x")
OUTLINE, FILLED = button("rect-outline"), button("rect-filled")
SCROLL_DOWN_ARROW = button("scroll-down")
INDICATOR = (11, 194)
SCROLL_DOWN_ARROW = (314, 186)


def swatch(k):
    """The pick point of colour-panel swatch k (the panel scrolled to 0)."""
    return (76, 21 + 20 * k)


class Session:
    """Checks of one session: ok/FAIL lines, screenshots against a model."""

    def __init__(self, paint, work, dac):
        self.p = paint
        self.shot_path = os.path.join(work, "shot.xwd")
        self.dac = dac
        self.failures = []

    def check(self, name, expected, got):
        if expected == got:
            print(f"ok   {name}")
        else:
            print(f"FAIL {name}: expected {expected}, got {got}")
            self.failures.append(name)

    def colour_of(self, index):
        return shown(self.dac[index])

    def shot(self):
        return self.p.shot(self.shot_path)

    def screen_at(self, x, y):
        return self.p.screen_colour(self.shot(), x, y)

    def wait_screen(self, x, y, index, timeout=SHOW_WAIT):
        return wait_until(lambda: self.screen_at(x, y) == self.colour_of(index), timeout)

    def compare_screen(self, model, name, x0=51, x1=294, y0=12, y1=178, ox=0, oy=0):
        """The canvas part of the screen against the model's view at (ox, oy)."""
        image = self.shot()
        wrong = []
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                if self.p.screen_colour(image, x, y) != self.colour_of(model.get(x + ox, y + oy)):
                    wrong.append((x, y))
        self.check(f"{name}: screen shows the picture ({(x1 - x0 + 1) * (y1 - y0 + 1)} pixels)", [],
                   wrong[:5])

    def save(self, name, size_key):
        self.p.click(*SAVE)
        time.sleep(0.15)
        self.p.type_text(name)
        self.p.key("Return")
        time.sleep(0.15)
        self.p.key(size_key)

    def check_saved(self, path, width, height, model, dac=None):
        """A saved file: the writer's header, the colour table as palette,
        the model's top-left width x height bottom-up."""
        name = os.path.basename(path)
        if not wait_until(lambda: os.path.exists(path)):
            self.check(f"{name} written", True, False)
            return
        time.sleep(0.1)
        header, palette, data = read_bmp(path)
        size = width * height
        expected = {"bfType": 0x4D42, "bfSize": 1078 + size, "bfReserved1": 0, "bfReserved2": 0,
                    "bfOffBits": 1078, "biSize": 40, "biWidth": width, "biHeight": height,
                    "biPlanes": 1, "biBitCount": 8, "biCompression": 0, "biSizeImage": size,
                    "biXPelsPerMeter": 3937, "biYPelsPerMeter": 3937, "biClrUsed": 0,
                    "biClrImportant": 0}
        self.check(f"{name} header", expected, header)
        self.check(f"{name} length", 1078 + size, len(data))
        colours = [(b * 4, g * 4, r * 4, 0) for (r, g, b) in (dac or self.dac)]
        self.check(f"{name} palette is the colour table", colours, palette)
        rows = model.region(width, height)
        wrong = None
        for k in range(height):
            row = data[1078 + k * width:1078 + (k + 1) * width]
            y = height - 1 - k
            if row != rows[y]:
                x = next((i for i in range(width) if i >= len(row) or row[i] != rows[y][i]), 0)
                wrong = (x, y, row[x] if x < len(row) else None, rows[y][x])
                break
        self.check(f"{name} pixels ({width} x {height})", None, wrong)

    def finish(self):
        if self.failures:
            print(f"{len(self.failures)} checks failed")
            sys.exit(1)
        print("all checks passed")
