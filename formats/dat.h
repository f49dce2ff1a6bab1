// The DAT picture: MaxX and MaxY (highest column and row index, 16-bit
// little-endian), then one palette index per pixel, rows from the top.
//
// This folder knows the bytes of the file and nothing of the screen; a DAT
// picture has no palette, and nothing here touches the colour table.
//
// What the programs share from here:
//   - DatHeaderFromBytes / DatHeaderToBytes: the 4 header bytes to and from
//     the two words; ReadDatHeader: the same from an open file's position,
//     stopping the program through RunError on a failure.
//   - DatPixelBytesHeld: how many pixel bytes a file holds behind its header.
//   - ReadDat / WriteDat: a whole picture, by DOS name, stopping on a
//     failure; ReadDatFrom / WriteDatFile: the same returning what failed
//     (formats/fileio.h), which the stopping forms call; StartDatFile /
//     FinishDatFile: WriteDat in its two steps, for a writer that says
//     something between them.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "devices/files.h"
#include "formats/image.h"

constexpr int DatHeaderBytes = 4;
// The most pixels a reader takes: those of the largest square picture any
// reader takes (formats/image.h), 256 MiB; 65536 x 65536 would be 4 GiB.
constexpr uint64_t DatLargestPixels = uint64_t(ImageLargestSide) * ImageLargestSide;

struct DatPicture {
    uint16_t maxX, maxY;          // highest column and row index
    std::vector<uint8_t> pixels;  // (maxX + 1) * (maxY + 1) bytes, row-major
};

// The header's 4 bytes to and from the words. `bytes` must hold at least
// DatHeaderBytes bytes.
void DatHeaderFromBytes(const uint8_t* bytes, uint16_t& maxX, uint16_t& maxY);
void DatHeaderToBytes(uint16_t maxX, uint16_t maxY, uint8_t* bytes);

// Reads the header at the file's position with ReadOrStop: a file shorter
// than the header stops with run-time error 100.
void ReadDatHeader(FILE* file, uint16_t& maxX, uint16_t& maxY);

// Pixel bytes the file holds behind its header (0 for a file shorter than
// the header), or -1 when the size cannot be told (a pipe).
long long DatPixelBytesHeld(FILE* file);

// True when the name is not empty and names a regular file that opens for
// reading (DosOpenRead): a directory, a FIFO or a device does not exist here.
bool FileExists(const std::string& dosName);

// Reads the header and every pixel from the file's position: 0, or what
// failed (formats/fileio.h): FileCutShort for a file shorter than its
// header says, FileTooLarge for more than DatLargestPixels (before anything
// is allocated, whatever the file's size), ENOMEM when there is no room for the pixels, the errno of a
// failed read. Bytes after the last pixel are not read.
int ReadDatFrom(FILE* file, DatPicture& picture);

// ReadDatFrom on the named file, which stays closed: a file shorter than
// its header says ends the program with run-time error 100, one that cannot
// be opened with the error of its open, no room or a picture too large
// with 203.
void ReadDat(const std::string& dosName, DatPicture& picture);

// Creates (or replaces) the file at the Linux path with header and pixels,
// whole or not at all (devices/files.h WholeFile: unnamed and linked in for
// a new name, through a temporary file ".datsave.XXXXXX" beside one it
// replaces), so a failure leaves an earlier file of the name as it was and
// nothing else. Pixels the picture lacks are written as index 0. 0, or the
// errno of the failing step.
int WriteDatFile(const std::string& linuxPath, const DatPicture& picture);

// WriteDatFile at the DOS name's path; a failure ends the program through
// RunError (CreateErrorCode): a name that cannot be created, a failed write
// (a full disk, the file-size limit: 101).
void WriteDat(const std::string& dosName, const DatPicture& picture);

// WriteDat in two steps. StartDatFile begins the file and writes the
// header, so a refused name stops the program here; FinishDatFile writes
// the pixels and puts the file in place, or stops with no file. Both stop as
// WriteDat does. A run-time error stop between them removes the temporary
// file too.
void StartDatFile(const std::string& dosName, const DatPicture& picture, WholeFile& out);
void FinishDatFile(const std::string& dosName, const DatPicture& picture, WholeFile& out);
