// The BMP subset: a 54-byte header, a 256-entry palette and bottom-up rows
// of one byte per pixel padded to multiples of 4.
//
// File layout (all values little-endian):
//   offset 0     54 bytes    BmpHeader (file header and 40-byte info header)
//   offset 54    1024 bytes  palette: 256 entries of blue, green, red, 0
//   offset 1078  S bytes     H rows of W pixels + P padding, bottom row first
// with P = (4 - W mod 4) mod 4 and S = (W + P) x H.
//
// This folder knows the bytes of the file and nothing of the screen: it
// takes and gives palettes as Palette values (8 bits a channel, as stored)
// and never touches the colour table; a program moves a palette to or from
// the table itself with DacWrite / DacRead.
//
// What the programs share from here:
//   - BmpHeaderFromBytes / BmpHeaderToBytes: the 54 bytes to and from the
//     record, byte by byte (no struct layout is relied on); ReadBmpHeader:
//     the same from an open file, for the programs that stop on a failure,
//     and ReadBmpHeaderFrom, which returns what failed (formats/fileio.h).
//   - BmpPaletteFromBytes / BmpPaletteToBytes: the 1024 palette bytes to and
//     from a Palette, as they stand; ReadBmpPalette / ReadBmpPaletteFrom:
//     from an open file, stopping or returning.
//   - MakeBmpHeader: the header both writers store for W x H.
//   - BmpFirstFailedCheck: the readers' four check groups in their order.
//   - BmpPlacesOf: where a reader takes palette and rows from, after how far
//     that reader believes the header.
//   - BmpSizeFits: whether the header's 32-bit sizes can hold W x H.
//   - WriteBmpFile: the writers' steps, made safe: the file appears under its
//     name only when every byte is written (devices/files.h WholeFile), and
//     failures come back as errno.
#pragma once
#include <cstdint>
#include <cstdio>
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
constexpr uint16_t BmpSignature = 0x4D42;
// The start of the name of a BMP file being written beside the one it replaces.
constexpr const char* BmpTempPrefix = ".bmpsave.";

// The header's 54 little-endian bytes, to and from the record. `bytes` must
// hold at least BmpHeaderBytes bytes.
void BmpHeaderFromBytes(const uint8_t* bytes, BmpHeader& header);
void BmpHeaderToBytes(const BmpHeader& header, uint8_t* bytes);

// Reads the header at the file's position (the start, for a file just
// opened): 0, FileCutShort for a file shorter than the header, or the errno
// of the failed read.
int ReadBmpHeaderFrom(FILE* file, BmpHeader& header);
// The same, stopping the program on a failure (run-time error 100 for a
// file shorter than the header).
void ReadBmpHeader(FILE* file, BmpHeader& header);

// The palette's 1024 bytes (blue, green, red, reserved per entry) to and
// from palette entries, every byte as it stands: no shift, the reserved
// byte included.
void BmpPaletteFromBytes(const uint8_t* bytes, Palette& palette);
void BmpPaletteToBytes(const Palette& palette, uint8_t* bytes);

// Reads the 1024 palette bytes at the file's position: returning what
// failed, or stopping (a short file stops with run-time error 100).
int ReadBmpPaletteFrom(FILE* file, Palette& palette);
void ReadBmpPalette(FILE* file, Palette& palette);

// Row padding P = (4 - W mod 4) mod 4.
inline uint32_t BmpRowPadding(uint32_t width) { return (4 - width % 4) % 4; }

// The header both writers store for a W x H picture: bfSize 1078 + S,
// bfOffBits 1078, biSize 40, biPlanes 1, biBitCount 8, biCompression 0,
// biSizeImage S, 3937 pixels per metre both ways, both colour counts 0.
BmpHeader MakeBmpHeader(uint32_t width, uint32_t height);

// True when bfSize (1078 + S) fits its 32 bits and W and H fit the signed
// 32-bit fields: a DAT picture of 65536 x 65536 (MaxX = MaxY = 65535) does
// not, 65535 x 65535 does.
bool BmpSizeFits(uint64_t width, uint64_t height);

// Results of BmpFirstFailedCheck: 0 for a header that passes, else the
// first group that fails, tested in this order.
enum : int {
    BmpCheckPassed = 0,
    BmpCheckFormat = 1,   // bfType "BM", both reserved 0, biPlanes 1, biCompression 0
    BmpCheckBits = 2,     // biBitCount 8
    BmpCheckWidth = 3,    // biWidth <= maxWidth (signed)
    BmpCheckHeight = 4,   // biHeight <= maxHeight (signed)
};

// The readers' checks: paint uses limits 640 x 400 and shows the message of
// the failing group; bmp2dat uses 320 x 200 and only asks whether the result
// is BmpCheckPassed (all four groups must pass, so the first failure decides).
// Widths and heights of zero or below pass here, as the size tests are only
// upper limits; a reader that cannot use them must refuse them itself.
int BmpFirstFailedCheck(const BmpHeader& header, int32_t maxWidth, int32_t maxHeight);

// Where a reader takes the palette and the rows from. The suite's own files
// have 256 entries at offset 54 and rows at 1078; the readers differ in how
// far they believe the header of other files:
//   paletteAsHeaderSays  the palette stands behind the information header
//                        (14 + biSize, or 54 when biSize is below 40) with
//                        biClrUsed entries (256 when that is 0 or above 256);
//                        otherwise 256 entries at 54;
//   rowsAsHeaderSays     the bottom row at bfOffBits; otherwise at 1078.
// paint believes both; bmp2dat reads the 256 entries at 54 but seeks the
// rows at bfOffBits; bmpshow takes both from the fixed places, and bmpinfo
// reads on from there in file order.
struct BmpPlaces {
    uint64_t palette;          // offset of the first palette entry
    uint32_t paletteEntries;   // entries stored there, 1 to 256
    uint64_t rows;             // offset of the bottom row
};
BmpPlaces BmpPlacesOf(const BmpHeader& header, bool paletteAsHeaderSays, bool rowsAsHeaderSays);

// Writes a whole BMP file of the subset at `linuxPath` (already mapped from
// the DOS name, e.g. with DosPath):
//   - the header of MakeBmpHeader(width, height);
//   - the 256 palette entries as given (written as they stand, so pass the
//     entries read from the colour table with their reserved bytes 0; a null
//     palette writes 1024 zero bytes);
//   - rows bottom-up: `pixels` holds the picture top row first, row y at
//     pixels + y * stride, each of `width` bytes; file row k is picture row
//     height - 1 - k, followed by P padding bytes which are the first P bytes
//     of that same row when padWithRowStart is true (as dat2bmp does) and
//     zeros otherwise.
// The file appears under its name only when every byte is written (devices/
// files.h WholeFile: unnamed and linked in for a new name, through a
// temporary file ".bmpsave.XXXXXX" beside one it replaces, with their
// refusals and the permissions the file gets); on any failure nothing is
// left behind and an existing target is left exactly as it was. A size that
// BmpSizeFits refuses is EFBIG before anything is made.
// With mayReplace false nothing that stands under the name is ever
// replaced, not even a file that appears while the bytes are written: the
// finished file takes the name only if it is still free, else EEXIST.
// Returns 0 on success, else the errno of the failing step (ENOENT for a
// missing directory, EACCES, ENOSPC, EFBIG, EISDIR, EEXIST, ...); map it with
// RunErrorCode (errno, true) for the run-time error stop.
int WriteBmpFile(const std::string& linuxPath, uint32_t width, uint32_t height,
                 const PaletteEntry* palette, const uint8_t* pixels, size_t stride,
                 bool padWithRowStart, bool mayReplace = true);
