// The BMP and DAT files the tests and the soak give the programs, built
// here byte by byte from the fields a test names, independently of the
// readers and writers under formats/, so that a fault in their header
// handling cannot hide behind a fixture built the same wrong way.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/patterns.h"

using PixelFunction = std::function<uint8_t(uint32_t x, uint32_t y)>;

// Little-endian fields: appended to a byte string, and read from one.
void PutLe16(std::string& bytes, uint32_t value);
void PutLe32(std::string& bytes, uint32_t value);
uint32_t Le16At(const std::string& bytes, size_t at);
uint32_t Le32At(const std::string& bytes, size_t at);
inline uint8_t ByteAt(const std::string& bytes, size_t at) { return uint8_t(bytes.at(at)); }

// The 54 header bytes of a 320 x 200 picture of the suite's own kind, as
// every writer must store them (written out once by hand).
extern const uint8_t KnownHeader320x200[54];

// A BMP file, field by field in file order. The defaults give a 4 x 3
// picture of the suite's own kind: a 40-byte information header, the 256
// entries of TestPalette at offset 54, the rows at 1078.
struct BmpFile {
    uint16_t type = 0x4D42;                    // "BM"
    std::optional<uint32_t> fileSize = {};     // bfSize; default: the file's length
    uint16_t reserved1 = 0, reserved2 = 0;
    std::optional<uint32_t> offBits = {};      // default: right behind the palette
    uint32_t infoSize = 40;                    // biSize; above 40, zeros up to the palette
    int32_t width = 4, height = 3;
    uint16_t planes = 1, bitCount = 8;
    uint32_t compression = 0;
    std::optional<uint32_t> sizeImage = {};    // default: the rows' length
    int32_t xPels = 3937, yPels = 3937;
    uint32_t clrUsed = 0, clrImportant = 0;
    std::string palette = TestPalette();       // written as it stands, any length
    PixelFunction pixel = FilePattern;         // pixel (x, y), row 0 at the top
    std::vector<uint8_t> pixels = {};          // top row first; where given, before `pixel`
    uint8_t padByte = 0xEE;                    // row padding, and the gap up to offBits
    std::optional<std::string> rows = {};      // the bytes after the gap instead of built rows
};

// The bytes of the file: header, palette, padByte up to offBits, then the
// rows of |width| x |height| pixels, each padded to a multiple of 4 bytes:
// bottom row first, or top row first for a negative height (a top-down file).
// One byte per pixel whatever bitCount says.
std::string BmpFileBytes(const BmpFile& file);

// The picture of a BMP file as the pixels top row first (width x height).
std::vector<uint8_t> PatternPixels(uint32_t width, uint32_t height, const PixelFunction& pixel);

// A DAT header: MaxX and MaxY, 16-bit little-endian (their low 16 bits).
std::string DatHeader(uint32_t maxX, uint32_t maxY);
// A DAT picture of width x height pixels, rows from the top.
std::string DatFileBytes(uint32_t width, uint32_t height, const PixelFunction& pixel = FilePattern);
std::string DatFileBytes(uint32_t width, uint32_t height, uint8_t colour);

// Writes the bytes to a file, creating the directories above it; a DOS name
// (dat\new.dat) is taken with its backslashes as slashes. False on failure.
bool WriteTestFile(const std::string& name, const std::string& bytes);
// The whole file; empty when it cannot be read.
std::string ReadTestFile(const std::string& name);
