#!/usr/bin/python3
"""Watches one pixel of the X root window as fast as the server answers
(GetImage over the X protocol, no library needed), for tests under Xvfb
that time what a window shows.

Usage (uses $DISPLAY; X Y are root coordinates):
  xsample.py watch X Y SECONDS     prints "MS R G B" for the first sample and
                                   for every change after it, MS from the start
  xsample.py key KEY X Y SECONDS   waits for the pixel to change once, then
                                   50 ms, presses KEY (xdotool) and prints the
                                   milliseconds until the pixel changes again,
                                   or -1 when it did not within SECONDS
"""
import struct
import subprocess
import sys
import time

from xclose import open_display, reply


class Root:
    def __init__(self):
        self.s, setup = open_display()
        vendor = struct.unpack("<H", setup[16:18])[0]
        formats = setup[21]
        screen = 32 + (vendor + 3) // 4 * 4 + 8 * formats
        self.window = struct.unpack("<I", setup[screen:screen + 4])[0]

    def colour(self, x, y):
        """(r, g, b) of root pixel (x, y) of a 24-bit TrueColor screen."""
        self.s.sendall(struct.pack("<BBHIhhHHI", 73, 2, 5, self.window, x, y, 1, 1, 0xFFFFFFFF))
        blue, green, red = reply(self.s)[32:35]
        return red, green, blue


def watch(root, x, y, seconds):
    start = time.monotonic()
    last = None
    while time.monotonic() - start < seconds:
        colour = root.colour(x, y)
        if colour != last:
            print(f"{(time.monotonic() - start) * 1000:.1f} {colour[0]} {colour[1]} {colour[2]}", flush=True)
            last = colour


def key(root, name, x, y, seconds):
    first = root.colour(x, y)
    start = time.monotonic()
    while root.colour(x, y) == first:
        if time.monotonic() - start > seconds:
            print(-1)
            return
    time.sleep(0.05)
    before = root.colour(x, y)
    subprocess.run(["xdotool", "key", name], check=True)
    pressed = time.monotonic()
    while time.monotonic() - pressed < seconds:
        if root.colour(x, y) != before:
            print(f"{(time.monotonic() - pressed) * 1000:.1f}")
            return
    print(-1)


def main(argv):
    if len(argv) == 5 and argv[1] == "watch":
        watch(Root(), int(argv[2]), int(argv[3]), float(argv[4]))
        return 0
    if len(argv) == 6 and argv[1] == "key":
        key(Root(), argv[2], int(argv[3]), int(argv[4]), float(argv[5]))
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
