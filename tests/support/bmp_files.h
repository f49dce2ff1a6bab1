// Test helpers for BMP files and the dialogs' screens.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The pieces of a BMP file to build; the defaults give a file of the
// suite's own kind (40-byte header, 256 palette entries at offset 54).
struct BmpSpec {
    int32_t width = 4, height = 3;
    uint16_t bitCount = 8;
    uint32_t infoSize = 40;       // biSize; the palette follows it
    uint32_t colourCount = 0;     // biClrUsed; 0 writes 256 entries
    std::vector<uint8_t> palette; // blue, green, red, 0 per entry; padded with zeros
    std::vector<uint8_t> pixels;  // top row first, width bytes per row; default Pattern
};

// Pixel (x, y) of the test pattern: distinct along rows and columns.
uint8_t PatternPixel(uint32_t x, uint32_t y);
// A palette whose entry i is (blue i, green 255 - i, red i * 5 mod 256).
std::vector<uint8_t> DistinctPalette();

// The bytes of the file: header (bfOffBits behind the palette), palette,
// bottom-up rows padded to multiples of 4.
std::string BmpFileBytes(const BmpSpec& spec);

// True when the OverlayLayer shows the text lettered at (x, y) in colour,
// with background colour in the cells' 0 bits (background 0: not checked).
bool OverlayShowsText(int x, int y, uint8_t colour, uint8_t background, const std::string& text);
// The same for the CursorLayer, glyph bits only.
bool CursorShowsText(int x, int y, uint8_t colour, const std::string& text);

// Fills the whole 640 x 400 Picture with the pattern, plus an offset.
void FillPictureWithPattern(uint8_t offset);
// True when every picture pixel still holds the pattern with that offset.
bool PictureHoldsPattern(uint8_t offset);
