// BMP files of every depth and header, read into an Image for the
// interchange converter: 1, 2, 4 and 8 bits a pixel with a palette
// (uncompressed, RLE8, RLE4), 16 and 32 bits with or without bit fields,
// 24 bits; bottom-up or top-down rows; the OS/2 core header (12 bytes) and
// its longer form (16 or 64), the Windows header (40) and its V2 to V5
// forms (52, 56, 108, 124). This is apart from the suite's own BMP subset
// (formats/bmp.h), whose readers keep their own checks.
//
// Indexed files keep every index and palette entry in the file's order;
// 16, 24 and 32-bit files become truecolour, any alpha left out. Pixels
// that an RLE picture skips (end of line, end of picture, a jump) are
// index 0. An RLE run or literal that would cross its row's end is refused,
// as is a jump out of the picture. An RLE picture is taken up to
// BmpRleLargestPixels pixels or BmpRleLargestRatio pixels a byte of the
// file, whichever is more.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/image.h"

constexpr uint64_t BmpRleLargestPixels = uint64_t(16) << 20;
constexpr uint64_t BmpRleLargestRatio = 1024;

// True when the bytes begin as a BMP file does ("BM" and a header size the
// format has).
bool LooksLikeAnyBmp(const uint8_t* data, size_t size);

// The ImageReader for any BMP file.
bool ReadAnyBmp(const uint8_t* data, size_t size, Image& image, std::string& reason);
