// The BMP subset: a 54-byte header, a 256-entry palette and bottom-up rows
// of one byte per pixel padded to multiples of 4.
#pragma once
#include <cstdint>
#include <string>

#include "devices/pc.h"

struct BmpHeader {
    uint16_t bfType;            // 4D42h, "BM"
    uint32_t bfSize;            // length of the whole file
    uint16_t bfReserved1;
    uint16_t bfReserved2;
    uint32_t bfOffBits;         // offset of the first pixel row
    uint32_t biSize;            // length of the information header
    int32_t biWidth;
    int32_t biHeight;           // positive: rows stored bottom-up
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;       // length of the pixel rows
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};

constexpr int BmpHeaderBytes = 54;
constexpr int BmpPaletteBytes = 1024;
constexpr int BmpPixelOffset = 1078;

// The header's 54 little-endian bytes, to and from the record.
void BmpHeaderFromBytes(const uint8_t* bytes, BmpHeader& header);
void BmpHeaderToBytes(const BmpHeader& header, uint8_t* bytes);

// Row padding P = (4 - W mod 4) mod 4.
inline uint32_t BmpRowPadding(uint32_t width) { return (4 - width % 4) % 4; }

// The header both writers store for a W x H picture.
BmpHeader MakeBmpHeader(uint32_t width, uint32_t height);
