#!/usr/bin/python3
"""Asks an X window to close, as a window manager's close button does: sends
it the WM_DELETE_WINDOW client message over the X protocol (no library
needed). For tests under Xvfb, which has no window manager.

Usage: python3 xclose.py WINDOW_ID   (decimal, as xdotool prints it; uses $DISPLAY)
"""
import os
import socket
import struct
import sys


def connect():
    return open_display()[0]


def open_display():
    """The connection and the server's set-up data (after its 8-byte head)."""
    display = os.environ.get("DISPLAY", "")
    if not display.startswith(":"):
        raise SystemExit(f"xclose: only local displays are handled, not {display!r}")
    number = display[1:].split(".")[0]
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.connect(f"/tmp/.X11-unix/X{number}")
    s.sendall(struct.pack("<BxHHHHxx", 0x6C, 11, 0, 0, 0))
    head = receive(s, 8)
    if head[0] != 1:
        raise SystemExit("xclose: the X server refused the connection")
    setup = receive(s, struct.unpack("<H", head[6:8])[0] * 4)
    return s, setup


def receive(s, count):
    data = b""
    while len(data) < count:
        part = s.recv(count - len(data))
        if not part:
            raise SystemExit("xclose: the X server closed the connection")
        data += part
    return data


def reply(s):
    while True:
        packet = receive(s, 32)
        if packet[0] == 0:
            raise SystemExit(f"xclose: X error {packet[1]}")
        if packet[0] == 1:  # the 32-byte head and the reply's data after it
            return packet + receive(s, struct.unpack("<I", packet[4:8])[0] * 4)


def intern_atom(s, name):
    encoded = name.encode()
    padding = (4 - len(encoded) % 4) % 4
    s.sendall(struct.pack("<BBHHxx", 16, 0, 2 + (len(encoded) + padding) // 4, len(encoded))
              + encoded + b"\0" * padding)
    return struct.unpack("<I", reply(s)[8:12])[0]


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    window = int(argv[1])
    s = connect()
    protocols = intern_atom(s, "WM_PROTOCOLS")
    delete = intern_atom(s, "WM_DELETE_WINDOW")
    event = struct.pack("<BBHII5I", 33, 32, 0, window, protocols, delete, 0, 0, 0, 0)
    s.sendall(struct.pack("<BBHII", 25, 0, 11, window, 0) + event)
    s.sendall(struct.pack("<BxH", 43, 1))  # GetInputFocus: its reply means the event went out
    reply(s)
    s.close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
