// The interchange readers and the palette PNG writer: BMP files of every
// depth and header built byte by byte, PNG and GIF files damaged on
// purpose, the table that tells the formats apart, and exact indexing.
#include <gtest/gtest.h>

#include <libdeflate.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "formats/bmpany.h"
#include "formats/gif.h"
#include "formats/interchange.h"
#include "formats/png.h"

namespace {

using Bytes = std::vector<uint8_t>;

// BMP fields are little-endian, so the low byte goes first. Only the low 16 bits of the value are
// stored, and Put32 relies on that order when it writes its low half before its high half.
void Put16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
// This overwrites four bytes already in the buffer and does not grow it, so at + 3 must lie
// inside. MakeBmp uses it for the two fields whose values are known only once the palette and rows
// are in place.
void Put32At(Bytes& b, size_t at, uint32_t v) {
    for (int k = 0; k < 4; k++) b[at + k] = uint8_t(v >> (8 * k));
}

// A BMP of the given header size (12: OS/2 core), bits, compression and
// palette entries, with `rows` as the file stores them.
Bytes MakeBmp(uint32_t headerSize, int32_t width, int32_t height, uint16_t bits, uint32_t compression,
              uint32_t entries, const Bytes& rows, const Bytes& masks = {}) {
    // The file header takes 14 bytes: the two letters, the file size at 2, a reserved field at 6
    // and the offset of the rows at 10. The info header therefore starts at byte 14.
    Bytes b = {'B', 'M'};
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, 0);   // offset, set below
    Put32(b, headerSize);
    // The core header is its size field plus four 16-bit fields, 12 bytes in all. It has no place
    // for compression, an entry count or masks, so those arguments leave no trace in its header
    // and a reader has to work out the palette's length from the depth.
    if (headerSize == 12) {
        Put16(b, uint32_t(width));
        Put16(b, uint32_t(height));
        Put16(b, 1);
        Put16(b, bits);
    } else {
        Put32(b, uint32_t(width));
        Put32(b, uint32_t(height));
        Put16(b, 1);
        Put16(b, bits);
        Put32(b, compression);
        Put32(b, uint32_t(rows.size()));
        Put32(b, 2835);
        Put32(b, 2835);
        Put32(b, entries);
        Put32(b, 0);
        // The fields written so far, from the header's own size on, fill 40 bytes. The subtraction
        // is unsigned, so a header size other than 12 has to be at least 40, or the loop below
        // would run almost without end.
        size_t rest = headerSize - 40;
        // A longer header has its masks inside it, straight after the first 40 bytes. For V5 that
        // means 84 more bytes: 12 of masks when three are given, then 72 zeros.
        for (size_t k = 0; k < rest; k++) b.push_back(k < masks.size() ? masks[k] : 0);
        // With the 40-byte header the masks are no part of it: they stand between the header and
        // the palette, and so they push the rows' offset on by their own 12 bytes.
        if (headerSize == 40) b.insert(b.end(), masks.begin(), masks.end());
    }
    // The three channels follow different formulas, so a reader that swaps two of them or slips by
    // an entry is noticed. The values wrap at 256: entry 86 has blue 258 - 256 = 2.
    // ExpectBmpPalette repeats these formulas and must change with them.
    for (uint32_t i = 0; i < entries; i++) {
        b.push_back(uint8_t(i * 3));       // blue
        b.push_back(uint8_t(i * 5 + 1));   // green
        b.push_back(uint8_t(255 - i));     // red
        // Core palettes have three bytes an entry, the later headers four with the last one
        // unused. 256 entries thus take 768 or 1024 bytes.
        if (headerSize != 12) b.push_back(0);
    }
    // The buffer ends where the rows will begin, so its length now is the offset. With a 40-byte
    // header and 256 entries that is 14 + 40 + 1024 = 1078. It has to be taken before the rows are
    // added, and the file size after them.
    Put32At(b, 10, uint32_t(b.size()));
    b.insert(b.end(), rows.begin(), rows.end());
    Put32At(b, 2, uint32_t(b.size()));
    return b;
}

// Red, green, blue is the order in which a BMP stores its bit-field masks, both inside a long
// header and behind a short one.
Bytes Masks(uint32_t red, uint32_t green, uint32_t blue) {
    Bytes m;
    Put32(m, red);
    Put32(m, green);
    Put32(m, blue);
    return m;
}

// A wrong outcome is recorded with the reader's reason, but the image is returned all the same,
// since EXPECT does not stop the test. Callers therefore check the form and size before they look
// at single elements.
Image Read(const Bytes& file, bool expectOk = true) {
    Image image;
    std::string reason;
    bool ok = ReadAnyImage(file.data(), file.size(), image, reason);
    EXPECT_EQ(ok, expectOk) << reason;
    return image;
}

// Success is turned into the word "read", so one string comparison tells an accepted file from one
// refused for another reason. Tests that accept whatever reason is given compare against "read"
// alone.
std::string Refusal(const Bytes& file) {
    Image image;
    std::string reason;
    if (ReadAnyImage(file.data(), file.size(), image, reason)) return "read";
    return reason;
}

void ExpectBmpPalette(const Image& image, uint32_t entries) {
    // The size comes first because the loop indexes the palette by it. A failing ASSERT leaves
    // only this helper, and the calling test goes on.
    ASSERT_EQ(image.palette.size(), entries * 3);
    for (uint32_t i = 0; i < entries; i++) {
        // The image's palette is in red, green, blue order while MakeBmp writes blue first, so the
        // channel formulas appear here in reverse.
        EXPECT_EQ(image.palette[i * 3], uint8_t(255 - i));
        EXPECT_EQ(image.palette[i * 3 + 1], uint8_t(i * 5 + 1));
        EXPECT_EQ(image.palette[i * 3 + 2], uint8_t(i * 3));
    }
}

TEST(AnyBmp, IndexedDepthsAndHeadersKeepIndicesAndPalette) {
    // 3 x 2, rows bottom-up unless the height is negative. Picture rows:
    // top 1 0 1, bottom 0 1 1 (1 bit); top 3 9 15, bottom 0 7 1 (4 bits).
    struct Case {
        const char* name;
        uint32_t header;
        int32_t height;
        uint16_t bits;
        uint32_t entries;
        // Rows are padded to four bytes and packed from the high bits down. At 2 bits, 0xE4 is 11
        // 10 01 00, which gives 3 2 1 and one spare pixel; 0x1C is 00 01 11 00, which gives 0 1 3.
        // The first group of four bytes is the bottom row unless the height is negative.
        Bytes rows;
        Bytes want;
    } cases[] = {
        {"1 bit", 40, 2, 1, 2, {0x60, 0, 0, 0, 0xA0, 0, 0, 0}, {1, 0, 1, 0, 1, 1}},
        {"1 bit top-down", 40, -2, 1, 2, {0xA0, 0, 0, 0, 0x60, 0, 0, 0}, {1, 0, 1, 0, 1, 1}},
        {"2 bits", 40, 2, 2, 4, {0x1C, 0, 0, 0, 0xE4, 0, 0, 0}, {3, 2, 1, 0, 1, 3}},
        {"4 bits", 40, 2, 4, 16, {0x07, 0x10, 0, 0, 0x39, 0xF0, 0, 0}, {3, 9, 15, 0, 7, 1}},
        {"8 bits", 40, 2, 8, 256, {4, 5, 6, 0, 1, 2, 3, 0}, {1, 2, 3, 4, 5, 6}},
        {"8 bits, 10 entries", 40, 2, 8, 10, {4, 5, 6, 0, 1, 2, 3, 0}, {1, 2, 3, 4, 5, 6}},
        {"OS/2 core 8 bits", 12, 2, 8, 256, {4, 5, 6, 0, 1, 2, 3, 0}, {1, 2, 3, 4, 5, 6}},
        {"OS/2 2.x 8 bits", 64, 2, 8, 256, {4, 5, 6, 0, 1, 2, 3, 0}, {1, 2, 3, 4, 5, 6}},
        {"V4 8 bits", 108, 2, 8, 256, {4, 5, 6, 0, 1, 2, 3, 0}, {1, 2, 3, 4, 5, 6}},
        {"V5 8 bits top-down", 124, -2, 8, 256, {1, 2, 3, 0, 4, 5, 6, 0}, {1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The core header holds 2^bits entries, the others biClrUsed.
        uint32_t stored = c.header == 12 ? 1u << c.bits : c.entries;
        // A count below 2^bits has to survive as it is: the case of 10 entries expects a palette
        // of exactly 10, not one filled up to 256.
        Image image = Read(MakeBmp(c.header, 3, c.height, c.bits, 0, stored, c.rows));
        ASSERT_TRUE(image.indexed);
        ASSERT_EQ(image.width, 3u);
        ASSERT_EQ(image.height, 2u);
        EXPECT_EQ(image.pixels, c.want);
        ExpectBmpPalette(image, stored);
    }
}

TEST(AnyBmp, TruecolourDepthsAndBitFields) {
    // One row of two pixels: pure red-ish (200, 10, 30) and (0, 255, 128)
    // where the depth can say so.
    struct Case {
        const char* name;
        uint32_t header;
        // At 16 bits without masks the layout is 5-5-5: 0x7C1F has red and blue at 31 and green at
        // 0, and 31 has to widen to 255, not to 248. With the 565 masks 0xF800 is pure red and
        // 0x07E0 pure green, whose six bits also reach 255.
        uint16_t bits;
        uint32_t compression;
        Bytes masks;
        // Stored without masks, the bytes run blue, green, red, while the wanted pixels run red,
        // green, blue. Two 24-bit pixels take 6 bytes and are padded to 8. The 99s in the 32-bit
        // row are a fourth byte that must not reach the result.
        Bytes row;
        Bytes want;
    } cases[] = {
        {"24 bits", 40, 24, 0, {}, {30, 10, 200, 128, 255, 0, 0, 0}, {200, 10, 30, 0, 255, 128}},
        {"32 bits", 40, 32, 0, {}, {30, 10, 200, 99, 128, 255, 0, 99}, {200, 10, 30, 0, 255, 128}},
        {"16 bits 555", 40, 16, 0, {}, {0x1F, 0x7C, 0xE0, 0x03}, {255, 0, 255, 0, 255, 0}},
        {"16 bits 565 fields", 40, 16, 3, Masks(0xF800, 0x07E0, 0x001F), {0x00, 0xF8, 0xE0, 0x07},
         {255, 0, 0, 0, 255, 0}},
        {"32 bits fields in V5", 124, 32, 3, Masks(0xFF, 0xFF00, 0xFF0000), {200, 10, 30, 0, 0, 255, 128, 0},
         {200, 10, 30, 0, 255, 128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No palette entries are stored, so the rows follow the header or its masks directly, and
        // the picture must come out as truecolour, three bytes a pixel.
        Image image = Read(MakeBmp(c.header, 2, 1, c.bits, c.compression, 0, c.row, c.masks));
        ASSERT_FALSE(image.indexed);
        EXPECT_EQ(image.pixels, c.want);
    }
}

TEST(AnyBmp, RunLengthPictures) {
    struct Case {
        const char* name;
        uint16_t bits;
        uint32_t compression;
        // A pair with a count above 0 is a run. After a 0 comes 0 for the end of a line, 1 for the
        // end of the picture, 2 for a jump, or a literal's length, with the literal padded to an
        // even number of bytes. In RLE4 a run alternates two nibbles: 3, 0xAB gives 10 11 10, and
        // the literal 3, 0x34, 0x50 gives 3 4 5.
        Bytes data;
        Bytes want;   // 4 x 3, top row first
    } cases[] = {
        // Bottom row: run of 4 sevens; middle: literal 1 2 3 then a jump
        // past the top row's start; top: pixels 1.. after the jump, 0 before.
        {"RLE8", 8, 1, {4, 7, 0, 0, 0, 3, 1, 2, 3, 0, 0, 0, 0, 2, 1, 0, 3, 9, 0, 1},
         {0, 9, 9, 9, 1, 2, 3, 0, 7, 7, 7, 7}},
        {"RLE8 without a last end of line", 8, 1, {4, 7, 0, 0, 4, 5, 0, 0, 2, 6, 0, 1},
         {6, 6, 0, 0, 5, 5, 5, 5, 7, 7, 7, 7}},
        {"RLE4", 4, 2, {4, 0x12, 0, 0, 0, 3, 0x34, 0x50, 0, 0, 3, 0xAB, 0, 1},
         {10, 11, 10, 0, 3, 4, 5, 0, 1, 2, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Pixels that the data skips, by a jump, an early end of line or the end of the picture,
        // are expected as index 0. The stored palette has 16 entries, and every index used in the
        // cases lies below that.
        Image image = Read(MakeBmp(40, 4, 3, c.bits, c.compression, 16, c.data));
        ASSERT_TRUE(image.indexed);
        EXPECT_EQ(image.pixels, c.want);
    }
}

TEST(AnyBmp, HostileFilesAreRefusedWithTheirReason) {
    // This file is whole and takes 1078 + 8 = 1086 bytes. The damaged copies below each differ
    // from it in one respect, so a refusal can be put down to that change.
    Bytes good = MakeBmp(40, 3, 2, 8, 0, 256, {4, 5, 6, 0, 1, 2, 3, 0});
    Bytes cut(good.begin(), good.end() - 3);
    // 30 bytes end inside the info header, which would run to byte 54.
    Bytes headerCut(good.begin(), good.begin() + 30);
    Bytes huge = MakeBmp(40, 100000, 2, 8, 0, 256, {});
    // Both sides are at the limit and so pass the size check. What refuses the file is its length:
    // 1078 bytes and a 2-byte end mark are too few for a picture that would need 268435456 pixels.
    Bytes hugeRle = MakeBmp(40, 16384, 16384, 8, 1, 256, {0, 1});
    Bytes negative = MakeBmp(40, -3, 2, 8, 0, 256, {4, 5, 6, 0, 1, 2, 3, 0});
    Bytes noPalette = good;
    // 54 is 14 + 40, the first byte after the headers, which leaves no room for a palette before
    // the rows.
    Put32At(noPalette, 10, 54);   // rows where the palette would be
    // The run of 5 does not fit a row of 4. The literal below has the same length, and a zero
    // after it to make it even, so that both ways of writing pixels are tried.
    Bytes runAcross = MakeBmp(40, 4, 2, 8, 1, 16, {5, 1, 0, 1});
    Bytes literalAcross = MakeBmp(40, 4, 2, 8, 1, 16, {0, 5, 1, 2, 3, 4, 5, 0, 0, 1});
    // The picture has one row. The first run fills it, the end of line moves past it, and the
    // second run has no row left to go to.
    Bytes pastEnd = MakeBmp(40, 4, 1, 8, 1, 16, {4, 1, 0, 0, 4, 2, 0, 1});
    // The jump goes 0 to the right and 5 up in a picture of two rows.
    Bytes jumpOut = MakeBmp(40, 4, 2, 8, 1, 16, {0, 2, 0, 5, 0, 1});
    // The literal announces 4 pixels and the file ends after the first. In the next file the data
    // stops cleanly after a run, but without the end mark 0, 1.
    Bytes rleCut = MakeBmp(40, 4, 2, 8, 1, 16, {4, 1, 0, 0, 0, 4, 1});
    Bytes rleNoEnd = MakeBmp(40, 4, 2, 8, 1, 16, {4, 1});
    Bytes jpeg = MakeBmp(40, 3, 2, 24, 4, 0, {1, 2, 3});
    Bytes depth = MakeBmp(40, 3, 2, 7, 0, 0, {1, 2, 3});
    Bytes topDownRle = MakeBmp(40, 4, -2, 8, 1, 16, {0, 1});
    struct Case {
        const char* name;
        // The table holds references, so the files have to be named variables that outlive the
        // loop. A temporary built in a case's row would not do for Bytes kept elsewhere.
        const Bytes& file;
        const char* reason;
    } cases[] = {
        {"rows cut short", cut, "not a BMP picture (cut short)"},
        {"header cut short", headerCut, "not a BMP picture (cut short)"},
        {"huge width", huge, "BMP picture of 100000 x 2 is larger than 16384 x 16384"},
        {"huge RLE picture in a few bytes", hugeRle, "RLE BMP of 16384 x 16384 in 1080 bytes"},
        {"negative width", negative, "BMP picture of no size"},
        {"palette too short", noPalette, "BMP without a palette"},
        {"run across a row's end", runAcross, "RLE run crosses its row's end"},
        {"literal across a row's end", literalAcross, "RLE run crosses its row's end"},
        {"run past the last row", pastEnd, "RLE data past the picture's end"},
        {"jump out of the picture", jumpOut, "RLE jump out of the picture"},
        {"RLE literal cut short", rleCut, "cut short"},
        {"RLE without its end", rleNoEnd, "cut short"},
        {"JPEG inside", jpeg, "BMP compression 4 with 24 bits a pixel is not read"},
        {"7 bits a pixel", depth, "BMP of 7 bits a pixel"},
        {"top-down RLE", topDownRle, "top-down RLE BMP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reason is compared word for word, so a change to a message in the reader has to be
        // made here as well.
        EXPECT_EQ(Refusal(c.file), c.reason);
    }
}

// An indexed picture of distinct indices through the PNG writer and reader.
TEST(Png, WrittenPaletteAndIndicesReadBackExactly) {
    struct Case {
        uint32_t width, height;
        size_t entries;   // palette entries the picture has
    } cases[] = {{1, 1, 1}, {37, 23, 256}, {5, 3, 2}, {640, 400, 256}, {3, 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        Image image;
        image.width = c.width;
        image.height = c.height;
        // The remainder keeps indices at 250 or below, so a palette of 256 entries covers them.
        // The small palettes are left too short on purpose: 1 x 1 already uses index 1 with a
        // single entry.
        for (uint32_t y = 0; y < c.height; y++)
            for (uint32_t x = 0; x < c.width; x++) image.pixels.push_back(uint8_t((x * 7 + y * 31 + 1) % 251));
        for (size_t i = 0; i < c.entries * 3; i++) image.palette.push_back(uint8_t(i * 13 + 5));
        Bytes file;
        ASSERT_TRUE(EncodePng(image, file));
        Image back;
        std::string reason;
        ASSERT_TRUE(ReadPng(file.data(), file.size(), back, reason)) << reason;
        EXPECT_TRUE(back.indexed);
        EXPECT_EQ(back.pixels, image.pixels);
        uint8_t highest = *std::max_element(image.pixels.begin(), image.pixels.end());
        // The written palette must reach the highest index in use, and the entries added for that
        // are black. For 5 x 3 the last pixel is 4 * 7 + 2 * 31 + 1 = 91, so 2 entries become 92
        // and the bytes from 6 to 275 are 0.
        size_t want = std::max(c.entries, size_t(highest) + 1);
        ASSERT_EQ(back.palette.size(), want * 3);
        for (size_t i = 0; i < want * 3; i++)
            EXPECT_EQ(back.palette[i], i < image.palette.size() ? image.palette[i] : 0) << "palette byte " << i;
    }
}

// Offsets in the file EncodePng writes for a 4 x 3 picture of 16 entries.
constexpr size_t IhdrData = 16, PlteLength = 33, IdatLength = PlteLength + 12 + 48;

Bytes SmallPng() {
    Image image;
    image.width = 4;
    image.height = 3;
    image.pixels = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    // The highest index is 11, below 16, so the writer adds no entries and the PLTE data is
    // exactly 48 bytes. The offsets above count on that.
    image.palette.resize(16 * 3, 7);
    Bytes file;
    EncodePng(image, file);
    return file;
}

TEST(Png, HostileFilesAreRefused) {
    Bytes good = SmallPng();
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC. IHDR has 13 bytes of
    // data, so PLTE starts at 8 + 12 + 13 = 33 and IDAT at 33 + 12 + 48 = 93. If the writer put
    // another chunk in between, the damage below would land on the wrong bytes, and these two
    // lines would say so.
    ASSERT_EQ(good[PlteLength + 4], 'P');
    ASSERT_EQ(good[IdatLength + 4], 'I');
    Image image;
    std::string reason;
    // The undamaged file has to be accepted first, or the refusals below would prove nothing.
    ASSERT_TRUE(ReadPng(good.data(), good.size(), image, reason)) << reason;

    Bytes cut(good.begin(), good.end() - 20);
    Bytes badCrc = good;
    badCrc[IhdrData + 3] ^= 1;   // the width's low byte, under the IHDR's CRC
    Bytes badIdatCrc = good;
    // The data starts 8 bytes after the chunk's length field, so this flips a bit in the second
    // byte of the compressed data.
    badIdatCrc[IdatLength + 9] ^= 0x40;
    Bytes badLength = good;
    // Chunk lengths are big-endian, so the length goes from 0x0030 to 0x7F30, 32560 bytes, which
    // is far past the end of this small file.
    badLength[PlteLength + 2] = 0x7F;   // a PLTE of millions of bytes
    Bytes huge = good;
    // Width and height are neighbouring big-endian fields. Each becomes 0x4001 = 16385, one more
    // than the largest side.
    for (uint32_t v : {IhdrData, IhdrData + 4}) {
        huge[v] = 0;
        huge[v + 1] = 0;
        huge[v + 2] = 0x40;   // 16384
        huge[v + 3] = 0x01;
    }
    Bytes plteShort = good;
    plteShort[PlteLength + 3] = 4;   // a PLTE of 4 bytes, no whole entries
    struct Case {
        const char* name;
        const Bytes& file;
    } cases[] = {{"cut short", cut},           {"bad IHDR CRC", badCrc},     {"bad IDAT CRC", badIdatCrc},
                 {"bad chunk length", badLength}, {"huge size", huge},          {"PLTE not whole entries", plteShort}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image out;
        std::string why;
        EXPECT_FALSE(ReadPng(c.file.data(), c.file.size(), out, why));
        // The wording is left open, but there must be some reason, and a refused file must not
        // leave pixels in the image.
        EXPECT_FALSE(why.empty());
        EXPECT_TRUE(out.pixels.empty());
    }
}

// A palette PNG of 6 x 5 whose rows use each of the five filters (and the
// first row Paeth, which sees no row above), split over two IDAT chunks,
// with an ancillary chunk between: the indices come back.
TEST(Png, EveryFilterAndSplitDataReadBack) {
    const uint32_t w = 6, h = 5;
    Bytes pixels;
    // Indices stay below 200 to match the 200 palette entries made further down.
    for (uint32_t i = 0; i < w * h; i++) pixels.push_back(uint8_t((i * 37 + 11) % 200));
    // Neighbours outside the picture count as 0, as the PNG filters require for the first row and
    // the first column.
    auto at = [&](int x, int y) -> int { return x < 0 || y < 0 ? 0 : pixels[size_t(y) * w + x]; };
    const uint8_t filters[h] = {4, 1, 2, 3, 0};
    Bytes raw;
    for (uint32_t y = 0; y < h; y++) {
        raw.push_back(filters[y]);
        for (uint32_t x = 0; x < w; x++) {
            // The names follow PNG's own: a is left, b above, c above left. With 8 bits a pixel
            // the neighbour is one byte away.
            int a = at(int(x) - 1, int(y)), b = at(int(x), int(y) - 1), c = at(int(x) - 1, int(y) - 1);
            int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
            // Paeth takes the neighbour nearest to a + b - c, and on a tie a goes before b and b
            // before c; another order would give other bytes than the reader expects. Average
            // rounds down: at the start of row 3 the pixel is 77, left 0, above 55, so 27 is
            // predicted and 50 stored.
            int predicted[5] = {0, a, b, (a + b) / 2, pa <= pb && pa <= pc ? a : pb <= pc ? b : c};
            // The difference is stored modulo 256, so a negative one wraps and the reader's
            // addition wraps it back.
            raw.push_back(uint8_t(at(int(x), int(y)) - predicted[filters[y]]));
        }
    }
    // The raw data is 5 rows of 7 bytes, and the extra 64 leave room for data that grows when
    // compressed. libdeflate returns 0 when the output does not fit, and the size check below then
    // stops the test.
    Bytes zlib(raw.size() + 64);
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(6);
    zlib.resize(libdeflate_zlib_compress(compressor, raw.data(), raw.size(), zlib.data(), zlib.size()));
    libdeflate_free_compressor(compressor);
    ASSERT_GT(zlib.size(), 4u);

    Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto chunk = [&](const char* type, const Bytes& body) {
        Bytes c;
        for (int k = 3; k >= 0; k--) c.push_back(uint8_t(body.size() >> (8 * k)));
        c.insert(c.end(), type, type + 4);
        c.insert(c.end(), body.begin(), body.end());
        // The CRC covers the type and the data but not the length, hence the start at byte 4 and
        // the 4 bytes added to the size.
        uint32_t crc = uint32_t(libdeflate_crc32(0, c.data() + 4, body.size() + 4));
        for (int k = 3; k >= 0; k--) c.push_back(uint8_t(crc >> (8 * k)));
        file.insert(file.end(), c.begin(), c.end());
    };
    // The last five bytes are 8 bits a sample, colour type 3 for a palette, then compression,
    // filter method and interlacing, all 0.
    chunk("IHDR", {0, 0, 0, uint8_t(w), 0, 0, 0, uint8_t(h), 8, 3, 0, 0, 0});
    Bytes palette(200 * 3);
    for (size_t i = 0; i < palette.size(); i++) palette[i] = uint8_t(i);
    chunk("PLTE", palette);
    // The cut falls wherever the middle happens to be, so neither half can be decompressed alone:
    // the reader has to join the data of both IDAT chunks and pass over the tEXt chunk.
    size_t half = zlib.size() / 2;
    chunk("IDAT", Bytes(zlib.begin(), zlib.begin() + half));
    chunk("tEXt", {'a', 0, 'b'});
    chunk("IDAT", Bytes(zlib.begin() + half, zlib.end()));
    chunk("IEND", {});
    Image image;
    std::string reason;
    ASSERT_TRUE(ReadPng(file.data(), file.size(), image, reason)) << reason;
    EXPECT_EQ(image.pixels, pixels);
    EXPECT_EQ(image.palette, palette);
}

TEST(Png, WriterRefusesWhatItCannotWrite) {
    Image image;
    Bytes file;
    EXPECT_FALSE(EncodePng(image, file));   // no pixels
    image.width = 2;
    image.height = 1;
    // Six bytes are right for two truecolour pixels, so it is the missing index form that is
    // refused. Setting indexed again below leaves the width to be the obstacle.
    image.indexed = false;
    image.pixels = {1, 2, 3, 4, 5, 6};
    EXPECT_FALSE(EncodePng(image, file));
    image.indexed = true;
    image.width = ImageLargestSide + 1;
    EXPECT_FALSE(EncodePng(image, file));
}

// A GIF89a of 3 x 2 with a 4-entry table, made of literal LZW codes (code
// size 2: clear 4, end 5, 3-bit codes after a clear).
Bytes SmallGif(bool interlaced = false) {
    // The flags 0x81 mean that a global table is present and has 2^(1 + 1) = 4 entries. With these
    // 13 bytes and the table's 12, the image record starts at byte 25.
    Bytes b = {'G', 'I', 'F', '8', '9', 'a', 3, 0, 2, 0, 0x81, 2, 0};
    for (int i = 0; i < 4; i++) b.insert(b.end(), {uint8_t(i * 60), uint8_t(i * 20), uint8_t(200 - i)});
    b.insert(b.end(), {0x2C, 0, 0, 0, 0, 3, 0, 2, 0, uint8_t(interlaced ? 0x40 : 0)});
    b.push_back(2);   // LZW minimum code size
    // Codes 1 2 3 0 1 3, each behind a clear, which keeps them three bits
    // wide; then the end.
    std::vector<int> codes = {4, 1, 4, 2, 4, 3, 4, 0, 4, 1, 4, 3, 5};
    Bytes data;
    uint32_t bits = 0, count = 0;
    for (int code : codes) {
        // GIF packs codes from the low bit up. The first three, 4, 1 and 4, make 4 + 8 + 256 =
        // 268: byte 0x0C goes out and a 1 is carried over. The 13 codes take 39 bits and so 5
        // bytes, the last one written after the loop.
        bits |= uint32_t(code) << count;
        count += 3;
        while (count >= 8) {
            data.push_back(uint8_t(bits));
            bits >>= 8;
            count -= 8;
        }
    }
    if (count) data.push_back(uint8_t(bits));
    b.push_back(uint8_t(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    // The 0 is the empty block that ends the image's data, and 0x3B is the trailer that ends the
    // file.
    b.insert(b.end(), {0, 0x3B});
    return b;
}

TEST(Gif, FirstImageWithItsTable) {
    Image image = Read(SmallGif());
    ASSERT_TRUE(image.indexed);
    ASSERT_EQ(image.width, 3u);
    ASSERT_EQ(image.height, 2u);
    EXPECT_EQ(image.pixels, (Bytes{1, 2, 3, 0, 1, 3}));
    ASSERT_EQ(image.palette.size(), 12u);
    // The last entry, 3, is 3 * 60 = 180, 60 and 200 - 3 = 197, which shows that the whole table
    // was read and in the right order.
    EXPECT_EQ(image.palette[9], 180);
    EXPECT_EQ(image.palette[11], 197);
}

TEST(Gif, HostileFilesAreRefused) {
    Bytes good = SmallGif();
    // The last five bytes are the trailer, the empty block and three of the five bytes of LZW
    // data, so the pixels themselves are incomplete.
    Bytes cut(good.begin(), good.end() - 5);
    Bytes headerOnly(good.begin(), good.begin() + 8);
    Bytes huge = good;
    // The screen's sides become 65535 each while the image record still says 3 x 2.
    huge[6] = 0xFF, huge[7] = 0xFF, huge[8] = 0xFF, huge[9] = 0xFF;
    Bytes noTable = good;
    noTable[10] = 0;   // no global table: its 12 bytes read as the image record
    Bytes noImage = {'G', 'I', 'F', '8', '9', 'a', 3, 0, 2, 0, 0, 0, 0, 0x3B};
    struct Case {
        const char* name;
        const Bytes& file;
    } cases[] = {{"cut short", cut}, {"header only", headerOnly}, {"huge screen", huge},
                 {"no colour table", noTable}, {"no image", noImage}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(Refusal(c.file), "read");
    }
}

TEST(Interchange, FormatsAreToldByContentAndUnknownOnesNamed) {
    // A DAT header holds width - 1 and height - 1 as 16-bit little-endian values: 2 and 1 mean 3 x
    // 2, followed by six pixels. The format has no palette, so the image's stays empty.
    Bytes dat = {2, 0, 1, 0, 1, 2, 3, 4, 5, 6};
    Image image = Read(dat);
    EXPECT_EQ(image.width, 3u);
    EXPECT_EQ(image.height, 2u);
    EXPECT_TRUE(image.palette.empty());
    EXPECT_EQ(Refusal({'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}),
              "not a picture of a known format (PNG, BMP, GIF, PCX, IFF, DAT)");
    EXPECT_EQ(Refusal({}), "not a picture of a known format (PNG, BMP, GIF, PCX, IFF, DAT)");
    // A DAT picture of 11 x 258 begins as a PCX header would.
    Bytes pcxLike = {10, 0, 1, 1};
    // 10 + 1 = 11 and 0x0101 + 1 = 258, so the length has to be 4 + 2838 = 2842 bytes for the
    // header and the pixels to agree.
    pcxLike.resize(4 + 11 * 258, 3);
    image = Read(pcxLike);
    EXPECT_EQ(image.width, 11u);
    EXPECT_EQ(image.height, 258u);
    // A PNG signature decides, whatever follows it.
    Bytes png = SmallPng();
    // Twelve bytes are the signature and the length field of the first chunk.
    png.resize(12);
    EXPECT_EQ(Refusal(png), "not a PNG picture (cut short)");
}

TEST(Interchange, TruecolourBecomesIndexedInOrderOfFirstAppearance) {
    Image image;
    image.width = 4;
    image.height = 1;
    image.indexed = false;
    image.pixels = {9, 9, 9, 1, 2, 3, 9, 9, 9, 0, 0, 0};
    size_t colours;
    ASSERT_TRUE(IndexExactly(image, colours));
    EXPECT_EQ(colours, 3u);
    EXPECT_TRUE(image.indexed);
    // The colour 9 9 9 comes first and gets 0, 1 2 3 gets 1, the repeated 9 9 9 gets 0 again and
    // black gets 2. The palette holds the colours in that same order.
    EXPECT_EQ(image.pixels, (Bytes{0, 1, 0, 2}));
    EXPECT_EQ(image.palette, (Bytes{9, 9, 9, 1, 2, 3, 0, 0, 0}));

    // 256 colours fit, 257 do not and are counted.
    for (uint32_t n : {256u, 257u, 1000u}) {
        SCOPED_TRACE(n);
        Image many;
        many.width = n;
        many.height = 2;
        many.indexed = false;
        // The index is split over red and green, so all n colours differ: 256 becomes 0, 1, 7. The
        // second row repeats the first, so counting pixels in place of colours would give 2n.
        for (uint32_t row = 0; row < 2; row++)
            for (uint32_t i = 0; i < n; i++) many.pixels.insert(many.pixels.end(), {uint8_t(i), uint8_t(i >> 8), 7});
        Bytes before = many.pixels;
        bool fits = IndexExactly(many, colours);
        EXPECT_EQ(fits, n <= 256);
        EXPECT_EQ(colours, n);
        if (fits) {
            // The second row must get the indices that the first one was given.
            for (uint32_t i = 0; i < n; i++) EXPECT_EQ(many.pixels[n + i], uint8_t(i));
        } else {
            // A refusal leaves the picture as it was, yet the count goes on past 256 to the full
            // number, 1000 in the last case.
            EXPECT_FALSE(many.indexed);
            EXPECT_EQ(many.pixels, before);
        }
    }
}

}  // namespace
