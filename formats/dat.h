// The DAT picture: MaxX and MaxY (highest column and row index, 16-bit
// little-endian), then one palette index per pixel, rows from the top.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct DatPicture {
    uint16_t maxX, maxY;          // highest column and row index
    std::vector<uint8_t> pixels;  // (maxX + 1) * (maxY + 1) bytes, row-major
};

// True when the name is not empty and names a file that opens for reading.
bool FileExists(const std::string& dosName);

// Reads the header and every pixel. A file shorter than its header says ends
// the program with run-time error 100; a file that cannot be opened with the
// error of its open. Bytes after the last pixel are not read.
void ReadDat(const std::string& dosName, DatPicture& picture);

// Creates (or overwrites) the file and writes header and pixels; a failure
// ends the program through RunError.
void WriteDat(const std::string& dosName, const DatPicture& picture);
