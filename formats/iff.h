// The IFF picture: a FORM of type ILBM (bit planes) or PBM (a byte a pixel)
// made of chunks, each a 4-letter name, a big-endian 32-bit length, the
// bytes, and a pad byte after an odd length.
//
// Chunks read here (any other is skipped):
//   BMHD  width, height (words), x, y, planes, masking (1: a mask plane
//         follows each row's planes, skipped here), compression (0: none,
//         1: ByteRun1), ...
//   CMAP  red, green, blue a colour; may hold fewer colours than the planes
//         could index, and is kept as it stands (no CMAP: grey levels)
//   CAMG  the display mode: hold-and-modify pictures are refused (their
//         pixels are not indices); extra-half-brite ones get their upper 32
//         colours as the lower 32 at half brightness
//   BODY  the rows from the top. ILBM: each row is one line of every plane
//         in turn, plane 0 first, each line padded to an even byte count;
//         PBM: each row one byte a pixel, padded to an even count.
// ByteRun1 codes every line (of every plane) by itself: a byte n of 0..127
// copies the next n + 1 bytes, -1..-127 repeats the next byte 1 - n times,
// -128 does nothing. A run that goes on past its line's end breaks the
// format and is refused.
// ILBM of 1 to 8 planes gives indices, of 24 planes truecolour (planes 0-7
// red, 8-15 green, 16-23 blue, lowest bit first).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/image.h"

// Whether the bytes start as a FORM of ILBM or PBM does.
bool LooksLikeIff(const uint8_t* data, size_t size);
// The ImageReader of IFF ILBM and PBM (formats/image.h).
bool ReadIff(const uint8_t* data, size_t size, Image& image, std::string& reason);
