// The BMP subset: header and palette bytes, the readers' checks and places,
// and the writer that never leaves a half-written file.
#include "formats/bmp.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <type_traits>

#include "devices/files.h"
#include "formats/fileio.h"

// Visits the header's fields in file order with the offset of each; the
// field's type gives its width (2 or 4 bytes), so the offsets follow.
template <class Header, class Visit>
static void EachHeaderField(Header& h, Visit visit) {
    // Offsets accumulate from the field widths: bfType at 0, bfSize at 2, bfOffBits at 10, biSize
    // at 14, biBitCount at 28, ending at 54. Changing a field's type or the order of the calls
    // below moves every later field, for reading and writing alike.
    unsigned at = 0;
    auto field = [&](auto& value) {
        visit(at, value);
        at += sizeof value;
    };
    field(h.bfType);
    field(h.bfSize);
    field(h.bfReserved1);
    field(h.bfReserved2);
    field(h.bfOffBits);
    field(h.biSize);
    field(h.biWidth);
    field(h.biHeight);
    field(h.biPlanes);
    field(h.biBitCount);
    field(h.biCompression);
    field(h.biSizeImage);
    field(h.biXPelsPerMeter);
    field(h.biYPelsPerMeter);
    field(h.biClrUsed);
    field(h.biClrImportant);
}

void BmpHeaderFromBytes(const uint8_t* b, BmpHeader& h) {
    EachHeaderField(h, [b](unsigned at, auto& value) {
        uint32_t v = 0;
        // Lowest byte first, so 36 04 00 00 gives 0x436 = 1078. Each byte is widened to uint32_t
        // before the shift, as a byte of 80h or more shifted by 24 would overflow a signed int.
        for (unsigned i = 0; i < sizeof value; i++) v |= uint32_t(b[at + i]) << (8 * i);
        // decltype of the parameter is a reference, which has to be stripped to name the field's
        // own type. In a signed field FF FF FF FF becomes -1.
        value = std::remove_reference_t<decltype(value)>(v);
    });
}

void BmpHeaderToBytes(const BmpHeader& h, uint8_t* b) {
    EachHeaderField(h, [b](unsigned at, const auto& value) {
        uint32_t v = uint32_t(value);
        for (unsigned i = 0; i < sizeof value; i++) b[at + i] = uint8_t(v >> (8 * i));
    });
}

int ReadBmpHeaderFrom(FILE* file, BmpHeader& header) {
    uint8_t bytes[BmpHeaderBytes];
    // Decoding waits until all 54 bytes are in, so a failed read leaves the caller's header
    // untouched.
    if (int result = ReadFileBytes(file, bytes, sizeof bytes)) return result;
    BmpHeaderFromBytes(bytes, header);
    return 0;
}

void ReadBmpHeader(FILE* file, BmpHeader& header) {
    if (!file) RunError(103);
    StopOnReadFailure(ReadBmpHeaderFrom(file, header));
}

void BmpPaletteFromBytes(const uint8_t* bytes, Palette& palette) {
    for (int i = 0; i < 256; i++) {
        const uint8_t* entry = bytes + 4 * i;
        // The braces fill PaletteEntry by position, so this relies on its fields being declared in
        // the file's order; BmpPaletteToBytes names them instead.
        palette[i] = {entry[0], entry[1], entry[2], entry[3]};
    }
}

void BmpPaletteToBytes(const Palette& palette, uint8_t* bytes) {
    for (int i = 0; i < 256; i++) {
        uint8_t* entry = bytes + 4 * i;
        entry[0] = palette[i].blue;
        entry[1] = palette[i].green;
        entry[2] = palette[i].red;
        entry[3] = palette[i].reserved;
    }
}

int ReadBmpPaletteFrom(FILE* file, Palette& palette) {
    uint8_t bytes[BmpPaletteBytes];
    if (int result = ReadFileBytes(file, bytes, sizeof bytes)) return result;
    BmpPaletteFromBytes(bytes, palette);
    return 0;
}

void ReadBmpPalette(FILE* file, Palette& palette) {
    if (!file) RunError(103);
    StopOnReadFailure(ReadBmpPaletteFrom(file, palette));
}

BmpHeader MakeBmpHeader(uint32_t width, uint32_t height) {
    // This is 32-bit arithmetic that wraps for large sizes, so the caller checks BmpSizeFits
    // first. For 5 x 3 the padding is 3, image is 8 * 3 = 24 and bfSize becomes 1102.
    uint32_t image = (width + BmpRowPadding(width)) * height;
    BmpHeader h = {};
    h.bfType = BmpSignature;
    h.bfSize = BmpPixelOffset + image;
    h.bfOffBits = BmpPixelOffset;
    h.biSize = 40;
    h.biWidth = int32_t(width);
    h.biHeight = int32_t(height);
    h.biPlanes = 1;
    h.biBitCount = 8;
    h.biCompression = 0;
    h.biSizeImage = image;
    h.biXPelsPerMeter = 3937;
    h.biYPelsPerMeter = 3937;
    return h;
}

int BmpFirstFailedCheck(const BmpHeader& h, int32_t maxWidth, int32_t maxHeight) {
    if (h.bfType != BmpSignature || h.bfReserved1 != 0 || h.bfReserved2 != 0 || h.biPlanes != 1 ||
        h.biCompression != 0)
        return BmpCheckFormat;
    // An earlier group hides the later ones: a 24-bit picture that is also too wide reports
    // BmpCheckBits.
    if (h.biBitCount != 8) return BmpCheckBits;
    if (h.biWidth > maxWidth) return BmpCheckWidth;
    if (h.biHeight > maxHeight) return BmpCheckHeight;
    return BmpCheckPassed;
}

BmpPlaces BmpPlacesOf(const BmpHeader& h, bool paletteAsHeaderSays, bool rowsAsHeaderSays) {
    BmpPlaces places = {BmpHeaderBytes, 256, BmpPixelOffset};
    if (paletteAsHeaderSays) {
        // The sum is taken in 64 bits so that a huge biSize cannot wrap to a small offset. A
        // biSize of 40 gives 54, and 108 gives 122.
        places.palette = h.biSize >= 40 ? 14 + uint64_t(h.biSize) : BmpHeaderBytes;
        if (h.biClrUsed >= 1 && h.biClrUsed <= 256) places.paletteEntries = h.biClrUsed;
    }
    if (rowsAsHeaderSays) places.rows = h.bfOffBits;
    return places;
}

bool BmpSizeFits(uint64_t width, uint64_t height) {
    // Bounding both sides first makes the cast to uint32_t below lossless and keeps the product
    // within 64 bits.
    if (width > uint64_t(INT32_MAX) || height > uint64_t(INT32_MAX)) return false;
    uint64_t image = (width + BmpRowPadding(uint32_t(width))) * height;
    return BmpPixelOffset + image <= uint64_t(UINT32_MAX);
}

int WriteBmpFile(const std::string& linuxPath, uint32_t width, uint32_t height,
                 const PaletteEntry* palette, const uint8_t* pixels, size_t stride,
                 bool padWithRowStart, bool mayReplace) {
    // A size the header cannot hold is refused before anything is made.
    if (!BmpSizeFits(width, height)) return EFBIG;
    WholeFile out;
    uint32_t padding = BmpRowPadding(width);
    // The full length is passed ahead of the first byte, with the row length widened before the
    // multiplication.
    int error = BeginWholeFile(out, linuxPath, BmpTempPrefix, mayReplace,
                               BmpPixelOffset + uint64_t(width + padding) * height);
    if (error != 0) return error;

    uint8_t header[BmpHeaderBytes];
    BmpHeaderToBytes(MakeBmpHeader(width, height), header);
    PutWholeFile(out, header, sizeof header);

    Palette entries = {};
    if (palette) std::copy(palette, palette + 256, entries);
    uint8_t paletteBytes[BmpPaletteBytes];
    BmpPaletteToBytes(entries, paletteBytes);
    PutWholeFile(out, paletteBytes, sizeof paletteBytes);

    const uint8_t zeros[4] = {};
    // Put failures collect in out.error instead of being tested one by one; one from the header or
    // palette keeps this loop from starting.
    for (uint32_t k = 0; k < height && out.error == 0; k++) {
        // With height 3, k = 0 takes picture row 2 and k = 2 takes row 0. The stride may exceed
        // width, since just width bytes of each row are written.
        const uint8_t* row = pixels + size_t(height - 1 - k) * stride;
        PutWholeFile(out, row, width);
        // The first P bytes of a row shorter than P are what the row has,
        // then zeros: nothing is read past the row.
        uint32_t fromRow = padWithRowStart ? (padding < width ? padding : width) : 0;
        PutWholeFile(out, row, fromRow);
        // With padWithRowStart, width 5 needs 3 bytes and takes all from the row; width 1 also
        // needs 3 but takes 1, leaving 2 zeros.
        PutWholeFile(out, zeros, padding - fromRow);
    }
    // Reached after a failed put too, so the file is finished or given up here and the caller gets
    // the result.
    return EndWholeFile(out);
}
