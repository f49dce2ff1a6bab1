// The BMP subset: header bytes, writer output and failures, readers' checks,
// palette against the colour table.
#include "formats/bmp.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "tests/support/fixture.h"
#include "tests/support/test_files.h"

// Exercises the BMP functions directly, on files in a scratch directory. The first tests fix the
// byte layout of header and palette, the padding and order of rows, and the rules by which a
// reader accepts a header and finds its parts. The later ones are about WriteBmpFile as a file
// operation: it returns 0 or an errno value, and a refused or failed write must leave the old
// target whole and no temporary file. Pixel data is expected at byte 1078 of written files, which
// is 54 header bytes plus 256 palette entries of 4 bytes.
class BmpTest : public ProgramTest {};

// Converts characters to unsigned bytes, so that a value such as 200 compares as 200 even where
// char is signed.
static std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

TEST_F(BmpTest, HeaderOf320x200IsTheKnownBytes) {
    uint8_t bytes[54];
    BmpHeaderToBytes(MakeBmpHeader(320, 200), bytes);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 54), std::vector<uint8_t>(KnownHeader320x200, KnownHeader320x200 + 54));
}

TEST_F(BmpTest, TheTestFilesCarryTheKnownHeaderToo) {
    // The fixtures of the readers' tests are built apart from the writer:
    // by default they must be files of the subset all the same.
    const std::string file = BmpFileBytes({.width = 320, .height = 200});
    // A width of 320 is already a multiple of 4, so the rows take 320 x 200 = 64000 bytes with no
    // padding.
    ASSERT_EQ(file.size(), 1078u + 64000u);
    EXPECT_EQ(file.substr(0, 54), std::string(reinterpret_cast<const char*>(KnownHeader320x200), 54));
    EXPECT_EQ(file.substr(54, 1024), TestPalette());
    // The DAT header stores the largest coordinates, low byte first: 0x013F is 319 and 0x00C7 is
    // 199. The explicit length is needed because the last byte is zero and would otherwise end the
    // string.
    EXPECT_EQ(DatFileBytes(320, 200).substr(0, 4), std::string("\x3F\x01\xC7\x00", 4));
}

TEST_F(BmpTest, HeaderBytesRoundTripEveryFieldInItsPlace) {
    // Every byte distinct, so a field read from the wrong offset shows.
    uint8_t in[54], out[54];
    // The largest value is 53 * 3 + 1 = 160, so nothing wraps and the bytes stay distinct.
    // bfOffBits, at offset 10, starts with 31 and reads low byte first as 0x2825221F.
    for (int i = 0; i < 54; i++) in[i] = uint8_t(i * 3 + 1);
    BmpHeader h;
    BmpHeaderFromBytes(in, h);
    EXPECT_EQ(h.bfType, 0x0401);
    EXPECT_EQ(h.bfSize, 0x100D0A07u);
    EXPECT_EQ(h.bfReserved1, 0x1613);
    EXPECT_EQ(h.bfReserved2, 0x1C19);
    EXPECT_EQ(h.bfOffBits, 0x2825221Fu);
    EXPECT_EQ(h.biSize, 0x34312E2Bu);
    EXPECT_EQ(uint32_t(h.biWidth), 0x403D3A37u);
    EXPECT_EQ(uint32_t(h.biHeight), 0x4C494643u);
    EXPECT_EQ(h.biPlanes, 0x524F);
    EXPECT_EQ(h.biBitCount, 0x5855);
    EXPECT_EQ(h.biCompression, 0x64615E5Bu);
    EXPECT_EQ(h.biSizeImage, 0x706D6A67u);
    EXPECT_EQ(uint32_t(h.biXPelsPerMeter), 0x7C797673u);
    // The top bit is set here, so the signed field is negative and is compared as unsigned.
    EXPECT_EQ(uint32_t(h.biYPelsPerMeter), 0x8885827Fu);
    EXPECT_EQ(h.biClrUsed, 0x94918E8Bu);
    EXPECT_EQ(h.biClrImportant, 0xA09D9A97u);
    BmpHeaderToBytes(h, out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 54), std::vector<uint8_t>(in, in + 54));
}

TEST_F(BmpTest, NegativeSizesReadAsSigned) {
    BmpHeader h = MakeBmpHeader(1, 1);
    h.biWidth = -5;
    h.biHeight = -400;
    uint8_t b[54];
    BmpHeaderToBytes(h, b);
    BmpHeader back;
    BmpHeaderFromBytes(b, back);
    EXPECT_EQ(back.biWidth, -5);
    EXPECT_EQ(back.biHeight, -400);
}

TEST_F(BmpTest, WriterFileLengthsAndSizeFields) {
    struct Case {
        // The image size counts padded rows: 3 x 2 is 2 rows of 4 bytes, 5 x 1 is one row of 8,
        // and 1 x 3 is 3 rows of 4.
        uint32_t w, h, image;
    } cases[] = {{640, 400, 256000}, {320, 200, 64000}, {320, 400, 128000}, {640, 200, 128000}, {3, 2, 8}, {5, 1, 8}, {1, 3, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        std::vector<uint8_t> pixels = PatternPixels(c.w, c.h, FilePattern);
        // Without a palette the file still has its full palette area, since the rows are expected
        // at 1078 all the same.
        ASSERT_EQ(WriteBmpFile("out.bmp", c.w, c.h, nullptr, pixels.data(), c.w, true), 0);
        std::vector<uint8_t> file = Bytes(dir.Read("out.bmp"));
        ASSERT_EQ(file.size(), 1078u + c.image);
        BmpHeader h;
        BmpHeaderFromBytes(file.data(), h);
        EXPECT_EQ(h.bfSize, 1078u + c.image);
        EXPECT_EQ(h.biSizeImage, c.image);
        EXPECT_EQ(h.bfOffBits, 1078u);
        EXPECT_EQ(BmpFirstFailedCheck(h, 640, 400), BmpCheckPassed);
    }
}

TEST_F(BmpTest, RowsGoBottomUpWithPaddingFromTheRowStart) {
    // 3 x 2, P = 1: file rows are row 1 then row 0, each with its first pixel again.
    const uint8_t pixels[6] = {10, 11, 12, 20, 21, 22};
    ASSERT_EQ(WriteBmpFile("pad.bmp", 3, 2, nullptr, pixels, 3, true), 0);
    std::vector<uint8_t> file = Bytes(dir.Read("pad.bmp"));
    ASSERT_EQ(file.size(), 1078u + 8);
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 1078, file.end()),
              (std::vector<uint8_t>{20, 21, 22, 20, 10, 11, 12, 10}));

    // With the last argument false the padding bytes are zero instead of the row's first pixels.
    ASSERT_EQ(WriteBmpFile("zero.bmp", 3, 2, nullptr, pixels, 3, false), 0);
    file = Bytes(dir.Read("zero.bmp"));
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 1078, file.end()),
              (std::vector<uint8_t>{20, 21, 22, 0, 10, 11, 12, 0}));

    // A row narrower than its padding repeats only what it has.
    const uint8_t one[2] = {7, 8};
    // One pixel needs three padding bytes. The first repeats the pixel and the other two are zero,
    // because copying three bytes from the row start would run into the next row or past the
    // buffer.
    ASSERT_EQ(WriteBmpFile("one.bmp", 1, 2, nullptr, one, 1, true), 0);
    file = Bytes(dir.Read("one.bmp"));
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 1078, file.end()),
              (std::vector<uint8_t>{8, 8, 0, 0, 7, 7, 0, 0}));
}

TEST_F(BmpTest, WriterHonoursTheStride) {
    // A 2 x 2 window of a 4-wide buffer.
    const uint8_t buffer[8] = {1, 2, 99, 99, 3, 4, 99, 99};
    // The stride of 4 is the distance between row starts in memory, while the width of 2 is what
    // goes into the file. A writer that stepped by the width would put the 99s into the second
    // row.
    ASSERT_EQ(WriteBmpFile("s.bmp", 2, 2, nullptr, buffer, 4, false), 0);
    std::vector<uint8_t> file = Bytes(dir.Read("s.bmp"));
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 1078, file.end()), (std::vector<uint8_t>{3, 4, 0, 0, 1, 2, 0, 0}));
}

TEST_F(BmpTest, WriterStoresThePaletteInFileOrder) {
    PaletteEntry palette[256] = {};
    // The members are blue, green, red and reserved in that order, the same as the bytes in the
    // file. The three formulas differ, so exchanged channels show.
    for (int i = 0; i < 256; i++) palette[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i ^ 0x55), 0};
    const uint8_t pixel = 9;
    ASSERT_EQ(WriteBmpFile("p.bmp", 1, 1, palette, &pixel, 1, false), 0);
    std::vector<uint8_t> file = Bytes(dir.Read("p.bmp"));
    for (int i : {0, 1, 128, 255}) {
        EXPECT_EQ(file[54 + 4 * i + 0], uint8_t(i));
        EXPECT_EQ(file[54 + 4 * i + 1], uint8_t(255 - i));
        EXPECT_EQ(file[54 + 4 * i + 2], uint8_t(i ^ 0x55));
        EXPECT_EQ(file[54 + 4 * i + 3], 0);
    }
}

TEST_F(BmpTest, PaletteFromColourTableIsTimesFourAndBackIsShiftedRight) {
    PaletteEntry dac[256] = {};
    dac[1] = {1, 128, 255, 0};  // blue, green, red
    dac[2] = {3, 3, 3, 0};
    // The colour table takes the top six bits of each channel and keeps red first: 255 >> 2 is 63,
    // 128 >> 2 is 32 and 1 >> 2 is 0.
    DacWrite(dac);
    EXPECT_EQ(Video.dac[1][0], 63);
    EXPECT_EQ(Video.dac[1][1], 32);
    EXPECT_EQ(Video.dac[1][2], 0);

    uint8_t bytes[1024];
    // The filler shows any byte left unwritten: 0xEE is 238, which is neither 0 nor a multiple of
    // 4, so the loop below would catch it.
    std::memset(bytes, 0xEE, sizeof bytes);
    PaletteEntry table[256] = {};
    DacRead(table);
    BmpPaletteToBytes(table, bytes);
    EXPECT_EQ(bytes[4 + 2], 252);  // 255 -> 63 -> 252
    EXPECT_EQ(bytes[4 + 1], 128);
    EXPECT_EQ(bytes[4 + 0], 0);
    EXPECT_EQ(bytes[8 + 0], 0);    // 3 -> 0
    for (int i = 0; i < 256; i++) {
        EXPECT_EQ(bytes[4 * i + 3], 0);
        for (int c = 0; c < 3; c++) EXPECT_EQ(bytes[4 * i + c] % 4, 0);
    }

    uint8_t in[1024] = {};
    // The same colour as before, this time coming from file bytes, so the path from a file's
    // palette to the colour table is covered too.
    in[4 * 5 + 2] = 255;
    in[4 * 5 + 1] = 128;
    in[4 * 5 + 0] = 1;
    PaletteEntry fromFile[256];
    BmpPaletteFromBytes(in, fromFile);
    DacWrite(fromFile);
    EXPECT_EQ(Video.dac[5][0], 63);
    EXPECT_EQ(Video.dac[5][1], 32);
    EXPECT_EQ(Video.dac[5][2], 0);
}

TEST_F(BmpTest, PaletteBytesAndEntriesCarryEveryByteAsItStands) {
    // Every byte distinct, reserved bytes included, so a swapped or shifted
    // channel shows.
    uint8_t in[1024], out[1024];
    // As 7 is odd, the values recur only after 256 bytes, and the four bytes of one entry always
    // differ. Entry 0 holds 3, 10, 17 and 24.
    for (int i = 0; i < 1024; i++) in[i] = uint8_t(i * 7 + 3);
    std::memset(out, 0xEE, sizeof out);
    PaletteEntry palette[256];
    BmpPaletteFromBytes(in, palette);
    for (int i : {0, 1, 63, 200, 255}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(palette[i].blue, in[4 * i + 0]);
        EXPECT_EQ(palette[i].green, in[4 * i + 1]);
        EXPECT_EQ(palette[i].red, in[4 * i + 2]);
        EXPECT_EQ(palette[i].reserved, in[4 * i + 3]);
    }
    BmpPaletteToBytes(palette, out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 1024), std::vector<uint8_t>(in, in + 1024));
}

// The two flags say separately whether palette and rows are taken from the header. A believed
// palette starts at 14 + biSize, so 124 gives 138, but a biSize of 12 still gives 54. A biClrUsed
// of 0, or one above 256, means 256 entries. Without belief the places are 54, 256 entries and
// 1078. The huge case needs 64 bits: 14 + 0xFFFFFFF4 is 0x100000002.
TEST_F(BmpTest, PlacesFollowTheHeaderOnlyWhereTheReaderBelievesIt) {
    struct Case {
        const char* what;
        uint32_t biSize, biClrUsed, bfOffBits;
        bool paletteAsHeaderSays, rowsAsHeaderSays;
        uint64_t palette;
        uint32_t entries;
        uint64_t rows;
    } cases[] = {
        // what                        biSize used  offBits  believe    palette entries rows
        {"own file, believed", 40, 0, 1078, true, true, 54, 256, 1078},
        {"own file, fixed", 40, 0, 1078, false, false, 54, 256, 1078},
        {"124-byte header", 124, 0, 1162, true, true, 138, 256, 1162},
        {"124-byte header, fixed", 124, 0, 1162, false, false, 54, 256, 1078},
        {"16 colours used", 40, 16, 118, true, true, 54, 16, 118},
        {"16 colours, rows only", 40, 16, 118, false, true, 54, 256, 118},
        {"16 colours, palette only", 40, 16, 118, true, false, 54, 16, 1078},
        {"256 colours used", 40, 256, 1078, true, true, 54, 256, 1078},
        {"257 colours read as 256", 40, 257, 1078, true, true, 54, 256, 1078},
        {"short info header", 12, 2, 60, true, true, 54, 2, 60},
        {"huge info header", 0xFFFFFFF4u, 1, 0xFFFFFFFFu, true, true, 0x100000002ull, 1, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BmpHeader h = MakeBmpHeader(4, 4);
        h.biSize = c.biSize;
        h.biClrUsed = c.biClrUsed;
        h.bfOffBits = c.bfOffBits;
        BmpPlaces places = BmpPlacesOf(h, c.paletteAsHeaderSays, c.rowsAsHeaderSays);
        EXPECT_EQ(places.palette, c.palette);
        EXPECT_EQ(places.paletteEntries, c.entries);
        EXPECT_EQ(places.rows, c.rows);
    }
}

// Both readers go on from the file's current position, so the header must be read before the
// palette. After the two calls the position is 54 + 1024 = 1078, where the rows of such a file
// begin.
TEST_F(BmpTest, HeaderAndPaletteAreReadInTurnFromAnOpenFile) {
    std::string bytes(54 + 1024 + 4, '\0');
    BmpHeaderToBytes(MakeBmpHeader(1, 1), reinterpret_cast<uint8_t*>(bytes.data()));
    for (int i = 0; i < 1024; i++) bytes[54 + i] = char(i * 5 + 1);
    dir.Write("turn.bmp", bytes);
    FILE* file = std::fopen("turn.bmp", "rb");
    ASSERT_NE(file, nullptr);
    BmpHeader h;
    ReadBmpHeader(file, h);
    PaletteEntry palette[256];
    ReadBmpPalette(file, palette);
    EXPECT_EQ(std::ftell(file), 1078);
    std::fclose(file);
    EXPECT_EQ(h.biWidth, 1);
    EXPECT_EQ(h.bfOffBits, 1078u);
    EXPECT_EQ(palette[0].blue, 1);
    EXPECT_EQ(palette[0].reserved, 16);
    // Entry 255 has its red byte at 4 * 255 + 2 = 1022 of the palette. The value 5111 wraps to
    // 247.
    EXPECT_EQ(palette[255].red, uint8_t(1022 * 5 + 1));
}

// The order is format, bits, width, height, and cases with two faults pin it down: planes 0 with
// 24 bits reports the format, and 641 x 401 reports the width. Sizes are compared as signed and
// only against the upper limits, so zero and negative ones pass, and a caller must deal with them
// itself.
TEST_F(BmpTest, ChecksComeInOrderAndStopAtTheFirst) {
    struct Case {
        const char* what;
        void (*spoil)(BmpHeader&);
        int expected;
    } cases[] = {
        {"good", [](BmpHeader&) {}, BmpCheckPassed},
        {"signature", [](BmpHeader& h) { h.bfType = 0x4D43; }, BmpCheckFormat},
        {"reserved1", [](BmpHeader& h) { h.bfReserved1 = 1; }, BmpCheckFormat},
        {"reserved2", [](BmpHeader& h) { h.bfReserved2 = 1; }, BmpCheckFormat},
        {"planes", [](BmpHeader& h) { h.biPlanes = 2; }, BmpCheckFormat},
        {"compression", [](BmpHeader& h) { h.biCompression = 1; }, BmpCheckFormat},
        {"format before bits", [](BmpHeader& h) { h.biPlanes = 0; h.biBitCount = 24; }, BmpCheckFormat},
        {"4 bits", [](BmpHeader& h) { h.biBitCount = 4; }, BmpCheckBits},
        {"24-bit 800x600", [](BmpHeader& h) { h.biBitCount = 24; h.biWidth = 800; h.biHeight = 600; }, BmpCheckBits},
        {"641 wide", [](BmpHeader& h) { h.biWidth = 641; }, BmpCheckWidth},
        {"width before height", [](BmpHeader& h) { h.biWidth = 641; h.biHeight = 401; }, BmpCheckWidth},
        {"401 high", [](BmpHeader& h) { h.biHeight = 401; }, BmpCheckHeight},
        {"zero and negative pass", [](BmpHeader& h) { h.biWidth = 0; h.biHeight = -3; }, BmpCheckPassed},
        {"huge unsigned width is negative", [](BmpHeader& h) { h.biWidth = int32_t(0x80000000u); }, BmpCheckPassed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BmpHeader h = MakeBmpHeader(640, 400);
        // Each case starts from a fresh valid header of the largest size allowed, so only the
        // spoiled fields can cause the result.
        c.spoil(h);
        EXPECT_EQ(BmpFirstFailedCheck(h, 640, 400), c.expected);
    }
}

TEST_F(BmpTest, SmallerLimitsOfTheConverter) {
    EXPECT_EQ(BmpFirstFailedCheck(MakeBmpHeader(320, 200), 320, 200), BmpCheckPassed);
    // The limits come from the caller, and the same 320 x 201 header passes or fails by them. A
    // size equal to the limit is accepted.
    EXPECT_EQ(BmpFirstFailedCheck(MakeBmpHeader(320, 201), 320, 200), BmpCheckHeight);
    EXPECT_EQ(BmpFirstFailedCheck(MakeBmpHeader(320, 201), 640, 400), BmpCheckPassed);
    EXPECT_EQ(BmpFirstFailedCheck(MakeBmpHeader(321, 10), 320, 200), BmpCheckWidth);
}

// Writes a small distinct file as the existing target.
static std::string ExistingFile(ScratchDir& dir, const std::string& name) {
    std::string old = "old contents that must survive";
    dir.Write(name, old);
    return old;
}

TEST_F(BmpTest, FailedWritesLeaveTheTargetAndNoTemporaryFile) {
    // Expected results are the errno values themselves, so a caller can tell the reasons for a
    // failure apart.
    const uint8_t pixels[4] = {1, 2, 3, 4};
    // Missing directory.
    EXPECT_EQ(WriteBmpFile("nodir/x.bmp", 2, 2, nullptr, pixels, 2, false), ENOENT);
    EXPECT_FALSE(std::filesystem::exists("nodir"));

    // A read-only existing file stays as it was (also for root, who could write it).
    std::filesystem::create_directory("pho");
    std::string old = ExistingFile(dir, "pho/ro.bmp");
    // Replacing a name by a rename needs write permission on the directory only, so the file's own
    // mode has to be respected separately for this to give EACCES.
    chmod("pho/ro.bmp", 0444);
    EXPECT_EQ(WriteBmpFile("pho/ro.bmp", 2, 2, nullptr, pixels, 2, false), EACCES);
    EXPECT_EQ(dir.Read("pho/ro.bmp"), old);

    // A directory of the target's name.
    std::filesystem::create_directory("pho/sub.bmp");
    EXPECT_EQ(WriteBmpFile("pho/sub.bmp", 2, 2, nullptr, pixels, 2, false), EISDIR);

    // A path through a plain file.
    dir.Write("plain", "x");
    EXPECT_EQ(WriteBmpFile("plain/x.bmp", 2, 2, nullptr, pixels, 2, false), ENOTDIR);

    // A full disk, as a file-size limit: the write fails part way and the
    // old file of that name is untouched.
    std::string kept = ExistingFile(dir, "pho/full.bmp");
    std::vector<uint8_t> big = PatternPixels(640, 400, FilePattern);
    int full;
    {
        // The whole file would take 1078 + 256000 = 257078 bytes, so the limit strikes after the
        // write has begun. The limit lasts for this block only, and the result is checked once it
        // is gone.
        FileSizeLimit limit(5000);
        full = WriteBmpFile("pho/full.bmp", 640, 400, nullptr, big.data(), 640, false);
    }
    EXPECT_EQ(full, EFBIG);
    EXPECT_EQ(dir.Read("pho/full.bmp"), kept);

    // ro.bmp, sub.bmp and full.bmp, no temporary left over
    EXPECT_EQ(EntriesOf("pho"), (std::vector<std::string>{"full.bmp", "ro.bmp", "sub.bmp"}));
}

TEST_F(BmpTest, ReadOnlyDirectoryRefusesAndKeepsTheOldFile) {
    std::filesystem::create_directory("pho");
    std::string old = ExistingFile(dir, "pho/keep.bmp");
    chmod("pho", 0555);
    // Mode bits do not stop a privileged user such as root, for whom the write would succeed. The
    // directory is made writable again before the skip, as its entries could not be removed
    // otherwise.
    if (access("pho", W_OK) == 0) {
        chmod("pho", 0755);
        GTEST_SKIP() << "this user may write into read-only directories";
    }
    const uint8_t pixels[1] = {5};
    // This is an EXPECT so that a failure still reaches the chmod that restores the directory.
    EXPECT_EQ(WriteBmpFile("pho/keep.bmp", 1, 1, nullptr, pixels, 1, false), EACCES);
    chmod("pho", 0755);
    EXPECT_EQ(dir.Read("pho/keep.bmp"), old);
}

TEST_F(BmpTest, OverwritingReplacesTheWholeFileAndKeepsItsPermissions) {
    std::filesystem::create_directory("pho");
    // The old file is far longer than the new one of 1082 bytes, so an overwrite in place without
    // truncation would leave a tail and fail the size check.
    dir.Write("pho/a.bmp", std::string(300000, 'z'));
    // A mode of 0640 differs from the 0644 that a new file gets under the common umask of 022, so
    // permissions that were not carried over show.
    chmod("pho/a.bmp", 0640);
    const uint8_t pixels[4] = {1, 2, 3, 4};
    ASSERT_EQ(WriteBmpFile("pho/a.bmp", 4, 1, nullptr, pixels, 4, false), 0);
    EXPECT_EQ(dir.Read("pho/a.bmp").size(), 1078u + 4);
    struct stat st;
    ASSERT_EQ(stat("pho/a.bmp", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(BmpTest, SizesMustFitTheHeadersThirtyTwoBits) {
    // width   height  fits: 1078 + (W + P) x H below 2^32, W and H below 2^31
    const struct {
        // The sizes are 64-bit so that the cases can go beyond what the header's fields hold.
        // 65536 x 65535 is 4294901760 bytes of rows, and with 1078 added it stays below 2^32. A
        // width of 2^31 with one row would fit the total, but fails because the width field is
        // signed.
        uint64_t width, height;
        bool fits;
    } cases[] = {
        {640, 400, true},          {0, 0, true},
        {65535, 65535, true},      // the largest DAT square whose rows need padding: 65536 x 65535
        {65536, 65535, true},      {65532, 65536, true},
        {65536, 65536, false},     // a DAT header of MaxX = MaxY = 65535
        {65535, 65536, false},     // padded to 65536 a row: exactly 2^32 bytes of rows
        {65533, 65536, false},     {1, uint64_t(1) << 31, false},
        {uint64_t(INT32_MAX), 1, true}, {uint64_t(1) << 31, 1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BmpSizeFits(c.width, c.height), c.fits) << c.width << " x " << c.height;
}

TEST_F(BmpTest, APictureTooLargeForTheHeaderIsRefusedBeforeAnyByte) {
    std::filesystem::create_directory("pho");
    std::string old = ExistingFile(dir, "pho/huge.bmp");
    // No pixels are given: the refusal comes before anything is read or made.
    for (auto [width, height] : {std::pair<uint32_t, uint32_t>{65536, 65536}, {65535, 65536}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        EXPECT_EQ(WriteBmpFile("pho/huge.bmp", width, height, nullptr, nullptr, width, true), EFBIG);
        // A free name is tried as well, since the refusal must not leave an empty new file behind
        // either.
        EXPECT_EQ(WriteBmpFile("pho/new.bmp", width, height, nullptr, nullptr, width, true), EFBIG);
        EXPECT_EQ(dir.Read("pho/huge.bmp"), old);
        EXPECT_EQ(EntriesOf("pho"), std::vector<std::string>{"huge.bmp"});
    }
}

TEST_F(BmpTest, AWriteThatMayNotReplaceTakesOnlyAFreeName) {
    std::filesystem::create_directory("pho");
    const uint8_t pixels[4] = {1, 2, 3, 4};
    ASSERT_EQ(WriteBmpFile("pho/same.bmp", 4, 1, nullptr, pixels, 4, false), 0);
    // The last argument says whether an existing target may be replaced. It is left out in the
    // other calls that overwrite, so replacing is the default.
    ASSERT_EQ(WriteBmpFile("pho/new.bmp", 4, 1, nullptr, pixels, 4, false, false), 0);
    EXPECT_EQ(dir.Read("pho/new.bmp"), dir.Read("pho/same.bmp")) << "the same bytes as a write that may replace";

    // Whatever stands under the name stays: a file (even a writable one), a
    // directory, a link that leads nowhere (which is not followed).
    std::string old = ExistingFile(dir, "pho/file.bmp");
    std::filesystem::create_directory("pho/dir.bmp");
    // A check that followed the link would find nothing and take the name for free. The link
    // itself has to count as an entry, and EEXIST is expected although its target is missing.
    ASSERT_EQ(symlink("nowhere.bmp", "pho/link.bmp"), 0);
    for (const char* name : {"pho/file.bmp", "pho/dir.bmp", "pho/link.bmp", "pho/new.bmp"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(WriteBmpFile(name, 4, 1, nullptr, pixels, 4, false, false), EEXIST);
    }
    EXPECT_EQ(dir.Read("pho/file.bmp"), old);
    EXPECT_TRUE(std::filesystem::is_empty("pho/dir.bmp"));
    // Had the write gone through the link, its target would have been created here.
    EXPECT_FALSE(std::filesystem::exists("pho/nowhere.bmp"));

    int entries = 0;
    for (auto& e : std::filesystem::directory_iterator("pho")) {
        (void)e;
        entries++;
    }
    EXPECT_EQ(entries, 5);  // same, new, file, dir and link, no temporary left over
}

TEST_F(BmpTest, OfWritersRacingForOneFreeNameExactlyOneWins) {
    std::filesystem::create_directory("pho");
    // The umask belongs to the whole process, not to a thread. It is set once before the threads
    // start and put back after all of them have been joined.
    const mode_t mask = umask(022);  // the writers' umask calls race as well
    constexpr int Writers = 8, Rounds = 20;
    for (int round = 0; round < Rounds; round++) {
        const std::string name = "pho/race" + std::to_string(round) + ".bmp";
        std::atomic<int> ready{0};
        int results[Writers];
        std::vector<std::thread> writers;
        for (int w = 0; w < Writers; w++)
            writers.emplace_back([&, w] {
                // Each writer fills its picture with its own value, 1 to 8, so the file shows
                // whose bytes it holds.
                std::vector<uint8_t> pixels(64 * 64, uint8_t(w + 1));
                ready++;
                // The writers wait here until all eight have their pixels ready, so that the calls
                // overlap as much as possible.
                while (ready.load() < Writers) {
                }
                results[w] = WriteBmpFile(name, 64, 64, nullptr, pixels.data(), 64, false, false);
            });
        // Joining all writers first makes the results array complete and readable without a lock,
        // as each thread wrote only its own element.
        for (std::thread& writer : writers) writer.join();
        int winner = -1, winners = 0;
        for (int w = 0; w < Writers; w++) {
            if (results[w] == 0) winner = w, winners++;
            else EXPECT_EQ(results[w], EEXIST) << name << " writer " << w;
        }
        ASSERT_EQ(winners, 1) << name;
        const std::string bytes = dir.Read(name);
        ASSERT_EQ(bytes.size(), 1078u + 64 * 64);
        // The search starts behind header and palette. A row of 64 pixels needs no padding, so all
        // 4096 remaining bytes must be the winner's value, and a mixture of two writers is found.
        EXPECT_EQ(bytes.find_first_not_of(char(winner + 1), 1078), std::string::npos)
            << name << " holds another writer's pixels than the winner's";
    }
    umask(mask);
    int entries = 0;
    for (auto& e : std::filesystem::directory_iterator("pho")) {
        (void)e;
        entries++;
    }
    // Each round uses a new name and must leave one file, whoever won.
    EXPECT_EQ(entries, Rounds);  // no temporary left over
}

TEST_F(BmpTest, ANewFileTakesTheUmasksPermissionsAndLeavesNothingElse) {
    std::filesystem::create_directory("pho");
    const uint8_t pixels[4] = {1, 2, 3, 4};
    // umask   permissions of the new file
    const struct {
        // The expected mode is 0666 without the bits of the umask: 0666 with 027 removed is 0640,
        // and with 077 removed 0600.
        mode_t mask, mode;
    } cases[] = {{022, 0644}, {027, 0640}, {0, 0666}, {077, 0600}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        // The file of the previous case has to go, since an overwrite would keep its old
        // permissions and the umask would have no effect.
        std::remove("pho/new.bmp");
        mode_t previous = umask(c.mask);
        int error = WriteBmpFile("pho/new.bmp", 4, 1, nullptr, pixels, 4, false);
        // The umask is restored before any assertion can leave the test, or a failure would change
        // the permissions of files made later in the process.
        umask(previous);
        ASSERT_EQ(error, 0);
        struct stat st;
        ASSERT_EQ(stat("pho/new.bmp", &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.mode);
        EXPECT_EQ(dir.Read("pho/new.bmp").size(), 1078u + 4);
    }
    int entries = 0;
    // Any other name adds 100, so the sum is 1 only when new.bmp is the sole entry.
    for (auto& e : std::filesystem::directory_iterator("pho")) entries += e.path().filename() == "new.bmp" ? 1 : 100;
    EXPECT_EQ(entries, 1);   // no temporary file beside it
}

// A save over a symbolic link writes the file it leads to, whole, by a
// temporary file in that file's directory, and the link stays; a link that
// leads nowhere or to a directory is refused and stays as it was. A file
// with a second hard link is split from it: the name gets the new picture.
TEST_F(BmpTest, ASaveThroughALinkWritesWhatItLeadsTo) {
    const uint8_t pixels[2] = {7, 8};
    // Two pixels are padded to a row of 4 bytes.
    const size_t whole = 1078u + 4;
    std::filesystem::create_directories("art/deep");
    const struct {
        const char* what;
        std::function<void()> make;  // makes "link.bmp"
        int result;
        const char* written;         // the file that holds the picture after it, or nullptr
        const char* kept;            // a file that keeps "old" after it, or nullptr
    } cases[] = {
        {"a link to a file in another directory",
         [&] {
             dir.Write("art/deep/target.bmp", "old");
             symlink("art/deep/target.bmp", "link.bmp");
         },
         0, "art/deep/target.bmp", nullptr},
        {"a link to a link to a file",
         [&] {
             dir.Write("art/deep/target.bmp", "old");
             // Two links have to be followed here. Stopping after the first would replace
             // middle.bmp, and the target would keep its old contents.
             symlink("art/deep/target.bmp", "middle.bmp");
             symlink("middle.bmp", "link.bmp");
         },
         0, "art/deep/target.bmp", nullptr},
        {"a link that leads nowhere", [] { symlink("nowhere/at/all", "link.bmp"); }, ENOENT, nullptr, nullptr},
        {"a link in a loop", [] { symlink("link.bmp", "link.bmp"); }, ELOOP, nullptr, nullptr},
        {"a link to a directory", [] { symlink("art", "link.bmp"); }, EISDIR, nullptr, nullptr},
        {"a second hard link",
         [&] {
             dir.Write("art/deep/target.bmp", "old");
             // Both names share one file, and no link is there to follow. Putting a new file under
             // link.bmp changes that name alone, so the other name still reads "old".
             link("art/deep/target.bmp", "link.bmp");
         },
         0, "link.bmp", "art/deep/target.bmp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the previous case made. unlink removes a link itself and never its target,
        // and a name that does not exist only makes the call fail, which does not matter here.
        for (const char* name : {"link.bmp", "middle.bmp", "art/deep/target.bmp"}) unlink(name);
        c.make();
        struct stat before;
        // lstat looks at the link and does not follow it, so it also works for the links that lead
        // nowhere or in a loop.
        ASSERT_EQ(lstat("link.bmp", &before), 0);
        EXPECT_EQ(WriteBmpFile("link.bmp", 2, 1, nullptr, pixels, 2, false), c.result);
        struct stat after;
        ASSERT_EQ(lstat("link.bmp", &after), 0);
        // For the hard link both sides are 0, as it is a plain file before and after.
        EXPECT_EQ(S_ISLNK(after.st_mode), S_ISLNK(before.st_mode)) << "a link stays a link";
        if (c.written) {
            EXPECT_EQ(dir.Read(c.written).size(), whole);
        }
        if (c.kept) {
            EXPECT_EQ(dir.Read(c.kept), "old");
        }
        int others = 0;
        for (const char* folder : {".", "art", "art/deep"})
            for (auto& e : std::filesystem::directory_iterator(folder))
                others += e.path().filename().string().find("save") != std::string::npos;
        EXPECT_EQ(others, 0) << "no temporary file";
    }
}
