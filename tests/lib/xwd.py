#!/usr/bin/python3
"""Reads XWD screenshots (as `xwd -root` writes them) into pixels.

As a module:  image = read_xwd(path); image.pixel(x, y) -> (r, g, b);
              image.width, image.height.
From a shell: python3 xwd.py FILE X Y [X Y ...] prints "r g b" for each
              point, one line each.
Handles the ZPixmap format of TrueColor screens at 24 or 32 bits per pixel
(Xvfb -screen 0 WxHx24), in either byte order.
"""
import struct
import sys


class XwdImage:
    def __init__(self, width, height, data, bytes_per_line, bytes_per_pixel, msb_first, masks):
        self.width = width
        self.height = height
        self._data = data
        self._line = bytes_per_line
        self._bpp = bytes_per_pixel
        self._msb = msb_first
        self._masks = masks

    def value(self, x, y):
        if not (0 <= x < self.width and 0 <= y < self.height):
            raise IndexError(f"point {x},{y} outside {self.width}x{self.height}")
        at = y * self._line + x * self._bpp
        raw = self._data[at:at + self._bpp]
        return int.from_bytes(raw, "big" if self._msb else "little")

    def pixel(self, x, y):
        value = self.value(x, y)
        channels = []
        for mask in self._masks:
            shift = (mask & -mask).bit_length() - 1
            top = mask >> shift
            channels.append(((value & mask) >> shift) * 255 // top)
        return tuple(channels)


def read_xwd(path):
    with open(path, "rb") as f:
        blob = f.read()
    fields = struct.unpack(">25I", blob[:100])
    (header_size, version, pixmap_format, depth, width, height, _xoffset, byte_order,
     _bitmap_unit, _bit_order, _bitmap_pad, bits_per_pixel, bytes_per_line, _visual_class,
     red_mask, green_mask, blue_mask, _bits_per_rgb, _colormap_entries, ncolors) = fields[:20]
    if version != 7 or pixmap_format != 2:
        raise ValueError(f"{path}: not an XWD ZPixmap (version {version}, format {pixmap_format})")
    if bits_per_pixel not in (24, 32):
        raise ValueError(f"{path}: {bits_per_pixel} bits per pixel not handled (depth {depth})")
    start = header_size + ncolors * 12
    data = blob[start:start + bytes_per_line * height]
    if len(data) < bytes_per_line * height:
        raise ValueError(f"{path}: pixel data cut short")
    return XwdImage(width, height, data, bytes_per_line, bits_per_pixel // 8, byte_order == 1,
                    (red_mask, green_mask, blue_mask))


def main(argv):
    if len(argv) < 4 or len(argv) % 2:
        print("usage: xwd.py FILE X Y [X Y ...]", file=sys.stderr)
        return 2
    image = read_xwd(argv[1])
    for i in range(2, len(argv), 2):
        r, g, b = image.pixel(int(argv[i]), int(argv[i + 1]))
        print(r, g, b)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
