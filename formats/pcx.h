// The PCX picture: a 128-byte header, then the rows, each row one line of
// bytes per plane, run-length coded (a byte C0h + n repeats the next byte n
// times, n at most 63; any other byte stands for itself).
//
// Header (little-endian words):
//   0  0Ah           1  version        2  encoding (1: runs, 0: none)
//   3  bits a pixel of one plane       4  xmin, ymin, xmax, ymax (words)
//   16 16-colour palette (48 bytes)    65 planes
//   66 bytes a line of one plane (even, at least the pixels' bits)
// A picture of 8 bits in one plane carries its 256 colours behind the rows:
// 0Ch and 768 bytes of red, green, blue at the very end of the file.
//
// Taken: 1 bit in 1 plane (black and white), 1 bit in 2 to 4 planes (EGA,
// the header's colours), 2 or 4 bits in 1 plane (the header's colours),
// 8 bits in 1 plane (the colours at the end, else grey levels) and 8 bits in
// 3 or 4 planes (truecolour; a fourth plane, alpha, is dropped).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/image.h"

// Whether the bytes start as a PCX header does.
bool LooksLikePcx(const uint8_t* data, size_t size);
// The ImageReader of PCX (formats/image.h).
bool ReadPcx(const uint8_t* data, size_t size, Image& image, std::string& reason);
