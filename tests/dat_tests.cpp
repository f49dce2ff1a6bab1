// DAT pictures: header layout, pixel order, trailing and missing bytes.
#include "formats/dat.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include "devices/script.h"
#include "formats/fileio.h"
#include "tests/support/fixture.h"
#include "tests/support/test_files.h"

// Writes and reads small pictures as real files and compares them byte by byte. A picture is a
// four-byte header, the largest column and the largest row as little-endian words, followed by
// (maxX + 1) * (maxY + 1) pixel bytes, row after row. ReadDat and WriteDat end the program with a
// run-time error when they fail, so their failures are run inside StopOf, which hands back the
// exit code and the error text. ReadDatFrom and WriteDatFile return a result instead and are
// called directly.
class DatTest : public ProgramTest {};

// Pixel (c, r) of the test pictures: distinct neighbours, never a run.
static constexpr PixelPattern TestPixel{7, 31, 3};

// Drops the four header bytes and keeps the pixels. The sizes are widened before 1 is added, so a
// maxX of 65535 would not wrap to 0.
static std::string TestPixels(uint16_t maxX, uint16_t maxY) {
    return DatFileBytes(uint32_t(maxX) + 1, uint32_t(maxY) + 1, TestPixel).substr(4);
}

// Existing means being an ordinary file that opens: a folder, a FIFO and a device all count as
// absent. A backslash and a slash both separate folders.
TEST_F(DatTest, FileExistsOnlyForFilesThatOpen) {
    HangGuard guard(60);   // a FIFO without a writer would hold the open for ever
    dir.Write("dat/here.dat", DatHeader(0, 0) + "x");
    std::filesystem::create_directories("dat/folder");
    ASSERT_EQ(mkfifo("dat/pipe.dat", 0644), 0);
    // name              exists
    const struct {
        const char* name;
        bool exists;
    } cases[] = {
        {"dat\\here.dat", true}, {"dat/here.dat", true}, {"", false},
        {"dat\\gone.dat", false}, {"dat\\folder", false}, {"nodir\\here.dat", false},
        {"dat\\pipe.dat", false}, {"/dev/zero", false},
    };
    for (const auto& c : cases) EXPECT_EQ(FileExists(c.name), c.exists) << c.name;
}

TEST_F(DatTest, ReadsPicturesOfEverySize) {
    // maxX  maxY  extra bytes after the pixels
    const struct {
        uint16_t maxX, maxY;
        std::string trailer;
    } cases[] = {
        {0, 0, ""}, {0, 0, "\x11\x22\x33"}, {319, 199, ""}, {319, 199, "trailing"},
        {31, 15, ""}, {4, 2, std::string(100, '\x7F')}, {0, 9, ""}, {9, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.maxX << " x " << c.maxY << " +" << c.trailer.size());
        dir.Write("p.dat", DatFileBytes(c.maxX + 1u, c.maxY + 1u, TestPixel) + c.trailer);
        // Starts with a wrong size and three stray pixels, to show that reading replaces all of
        // the old contents.
        DatPicture picture = {99, 99, {1, 2, 3}};
        ReadDat("p.dat", picture);
        EXPECT_EQ(picture.maxX, c.maxX);
        EXPECT_EQ(picture.maxY, c.maxY);
        // The header holds the last index and not the count, so {0, 9} is one column of 10 pixels.
        // Bytes after the last pixel are ignored, whatever their number.
        ASSERT_EQ(picture.pixels.size(), size_t(c.maxX + 1) * (c.maxY + 1));
        for (uint32_t r = 0; r <= c.maxY; r++)
            for (uint32_t k = 0; k <= c.maxX; k++)
                ASSERT_EQ(picture.pixels[r * (c.maxX + 1) + k], TestPixel(k, r)) << k << "," << r;
    }
}

TEST_F(DatTest, FullScreenPictureLayout) {
    DatPicture picture = {319, 199, std::vector<uint8_t>(64000, 0)};
    // Column 5 of row 2. In the file it is at 4 + 2 * 320 + 5 = 649, and the bytes on either side
    // must still be 0.
    picture.pixels[2 * 320 + 5] = 0xAB;
    WriteDat("full.dat", picture);
    std::string bytes = dir.Read("full.dat");
    ASSERT_EQ(bytes.size(), 4u + 64000u);
    // 319 is 0x013F and 199 is 0x00C7, low byte first. The length is given because the text
    // contains a zero byte, which would otherwise end it.
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x3F\x01\xC7\x00", 4));
    EXPECT_EQ(uint8_t(bytes[649]), 0xAB);
    EXPECT_EQ(uint8_t(bytes[648]), 0);
    EXPECT_EQ(uint8_t(bytes[650]), 0);
}

TEST_F(DatTest, WriteThenReadGivesTheSamePicture) {
    // maxX  maxY
    const struct {
        uint16_t maxX, maxY;
    } cases[] = {{0, 0}, {31, 15}, {319, 199}, {2, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.maxX << " x " << c.maxY);
        std::string pixels = TestPixels(c.maxX, c.maxY);
        DatPicture out = {c.maxX, c.maxY, std::vector<uint8_t>(pixels.begin(), pixels.end())};
        std::filesystem::create_directories("dat");
        WriteDat("dat\\w.dat", out);
        // The file is compared with bytes built separately before it is read back, so a mistake
        // made the same way in writing and reading cannot cancel out.
        EXPECT_EQ(dir.Read("dat/w.dat"), DatHeader(c.maxX, c.maxY) + pixels);
        DatPicture in;
        ReadDat("dat\\w.dat", in);
        EXPECT_EQ(in.maxX, c.maxX);
        EXPECT_EQ(in.maxY, c.maxY);
        EXPECT_EQ(in.pixels, out.pixels);
    }
}

// The smallest picture: both header words are 0, which still means one pixel.
TEST_F(DatTest, OneByOneIsFiveBytes) {
    WriteDat("one.dat", {0, 0, {0x42}});
    EXPECT_EQ(dir.Read("one.dat"), std::string("\0\0\0\0\x42", 5));
}

// The new file is 4 + 2 = 6 bytes, and nothing of the old 500 may remain behind it.
TEST_F(DatTest, WritingOverwritesAnExistingFile) {
    dir.Write("old.dat", std::string(500, 'z'));
    WriteDat("old.dat", {1, 0, {5, 6}});
    EXPECT_EQ(dir.Read("old.dat"), DatHeader(1, 0) + "\x05\x06");
}

// The header promises 3 x 2 = 6 pixels and the caller gives 2, so four zeros fill the file up to
// the size a reader expects.
TEST_F(DatTest, PixelsTheCallerLeftOutAreWrittenAsZero) {
    WriteDat("short.dat", {2, 1, {9, 8}});
    EXPECT_EQ(dir.Read("short.dat"), DatHeader(2, 1) + std::string("\x09\x08\0\0\0\0", 6));
}

TEST_F(DatTest, HeaderWordsAreLittleEndianBothWays) {
    // maxX    maxY    bytes
    const struct {
        uint16_t maxX, maxY;
        uint8_t bytes[4];
    } cases[] = {
        {0, 0, {0, 0, 0, 0}},
        {319, 199, {0x3F, 0x01, 0xC7, 0x00}},
        {0x1234, 0xABCD, {0x34, 0x12, 0xCD, 0xAB}},
        {65535, 1, {0xFF, 0xFF, 0x01, 0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.maxX << " x " << c.maxY);
        // Both outputs begin with values other than the expected ones, so even the all-zero case
        // shows that every byte and word was set.
        uint8_t out[4] = {9, 9, 9, 9};
        DatHeaderToBytes(c.maxX, c.maxY, out);
        EXPECT_EQ(std::string(out, out + 4), std::string(c.bytes, c.bytes + 4));
        uint16_t maxX = 7, maxY = 7;
        DatHeaderFromBytes(c.bytes, maxX, maxY);
        EXPECT_EQ(maxX, c.maxX);
        EXPECT_EQ(maxY, c.maxY);
    }
}

// The count is the file length less 4 and never below 0, so a file cut inside its header holds 0
// pixel bytes.
TEST_F(DatTest, PixelBytesHeldAreWhatFollowsTheHeader) {
    // file length  pixel bytes held
    const struct {
        size_t length;
        long long held;
    } cases[] = {{0, 0}, {3, 0}, {4, 0}, {5, 1}, {4 + 64000, 64000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        dir.Write("held.dat", std::string(c.length, '\x01'));
        FILE* file = std::fopen("held.dat", "rb");
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(DatPixelBytesHeld(file), c.held);
        std::fclose(file);
    }
    // A pipe has no length to measure, and the answer is -1, which differs from the 0 of an empty
    // file.
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    FILE* pipeEnd = fdopen(ends[0], "rb");
    ASSERT_NE(pipeEnd, nullptr);
    EXPECT_EQ(DatPixelBytesHeld(pipeEnd), -1);
    // Closing the stream also closes ends[0], so only the writing end is left to close by hand.
    std::fclose(pipeEnd);
    close(ends[1]);
}

// A file cut in its header and one cut in its pixels give the same error. The 65536 x 65536 header
// promises 2^32 pixels, a product that is 0 in 32 bits; it must still be seen as more than the
// three bytes present.
TEST_F(DatTest, ShortFilesStopWithError100) {
    // what                       bytes
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty file", ""},
        {"half a header", std::string("\x01\x00", 2)},
        {"one pixel missing", DatHeader(319, 199) + std::string(63999, '\x01')},
        {"header only", DatHeader(3, 3)},
        {"header of 65536 x 65536", DatHeader(65535, 65535) + "abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dir.Write("cut.dat", c.bytes);
        auto [code, error] = StopOf([] {
            DatPicture picture;
            ReadDat("cut.dat", picture);
        });
        EXPECT_EQ(code, 100);
        // rfind with position 0 matches only at the start of the text, so whatever follows the
        // number is free.
        EXPECT_EQ(error.rfind("Runtime error 100", 0), 0u) << error;
    }
}

// A file that is not there gives the error of the open, 2, and not the 100 of a file that is too
// short.
TEST_F(DatTest, AMissingFileStopsWithItsOpenError) {
    auto [code, error] = StopOf([] {
        DatPicture picture;
        ReadDat("missing.dat", picture);
    });
    EXPECT_EQ(code, 2) << error;
}

// Leaves the exact code open; the test that follows expects 3 for the same name.
TEST_F(DatTest, WritingIntoAMissingFolderStops) {
    int code = StopOf([] { WriteDat("nofolder\\x.dat", {0, 0, {1}}); }).first;
    EXPECT_NE(code, -1);
    EXPECT_NE(code, 0);
}

// The picture takes 64004 bytes, so both size limits strike during the write, one after many bytes
// and one after few. Whatever the cause, the earlier files must keep their contents and the
// folders must hold no extra entry. The read-only file has to be refused although its folder can
// be written to.
TEST_F(DatTest, AFailedWriteLeavesTheEarlierFileAndNoPartialFile) {
    const std::string old = DatFileBytes(2, 2, TestPixel);
    std::filesystem::create_directory("folder");
    // what                     name           bytes allowed  run-time error
    const struct {
        const char* what;
        const char* name;
        rlim_t limit;
        int code;
    } cases[] = {
        {"file-size limit", "old.dat", 40960, 101},
        {"a hundred bytes", "old.dat", 100, 101},
        {"read-only file", "ro.dat", RLIM_INFINITY, 5},
        {"a directory", "folder", RLIM_INFINITY, 5},
        {"missing folder", "nofolder\\x.dat", RLIM_INFINITY, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dir.Write("old.dat", old);
        dir.Write("ro.dat", old);
        chmod("ro.dat", 0444);
        std::pair<int, std::string> stop;
        {
            // The limit ends with this block, so it covers only the write being tested and not the
            // set-up of the next case.
            FileSizeLimit limit(c.limit);
            stop = StopOf([&] { WriteDat(c.name, {319, 199, std::vector<uint8_t>(64000, 7)}); });
        }
        EXPECT_EQ(stop.first, c.code) << stop.second;
        EXPECT_EQ(stop.second.rfind("Runtime error " + std::to_string(c.code), 0), 0u) << stop.second;
        EXPECT_EQ(dir.Read("old.dat"), old);
        EXPECT_EQ(dir.Read("ro.dat"), old);
        EXPECT_EQ(EntriesOf("."), (std::vector<std::string>{"folder", "old.dat", "ro.dat"}));
        EXPECT_EQ(EntriesOf("folder"), std::vector<std::string>{});
    }
}

// The returning forms, which the converters' batch form uses: what failed
// comes back and the program goes on; a pipe (no size to tell) too.
TEST_F(DatTest, TheReturningFormsGiveWhatFailedAndGoOn) {
    // Ten bytes in all: the header and 3 x 2 pixels.
    const std::string whole = DatHeader(2, 1) + TestPixels(2, 1);
    // A pipe cannot tell a header's promise from the file's size, so a
    // header larger than any picture taken is refused as that there.
    // what                      bytes                               result        piped
    const struct {
        const char* what;
        std::string bytes;
        int result, pipedResult;
    } cases[] = {
        {"empty file", "", FileCutShort, FileCutShort},
        {"half a header", std::string("\x01\x00", 2), FileCutShort, FileCutShort},
        {"one pixel missing", whole.substr(0, whole.size() - 1), FileCutShort, FileCutShort},
        {"header of 65536 x 65536", DatHeader(65535, 65535) + "abc", FileCutShort, FileTooLarge},
        {"whole picture", whole, 0, 0},
        {"bytes after the pixels", whole + "tail", 0, 0},
    };
    for (const auto& c : cases) {
        for (bool piped : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (piped ? ", piped" : ""));
            dir.Write("in.dat", c.bytes);
            FILE* file = piped ? popen("cat in.dat", "r") : std::fopen("in.dat", "rb");
            ASSERT_NE(file, nullptr);
            DatPicture picture;
            EXPECT_EQ(ReadDatFrom(file, picture), piped ? c.pipedResult : c.result);
            // The picture is looked at only after a successful read; what a failed one leaves in
            // it is not tested.
            if (c.result == 0) {
                EXPECT_EQ(picture.maxX, 2);
                EXPECT_EQ(picture.maxY, 1);
                EXPECT_EQ(std::string(picture.pixels.begin(), picture.pixels.end()), TestPixels(2, 1));
            }
            // A stream from popen must be closed with pclose, which also waits for the command to
            // end.
            piped ? pclose(file) : std::fclose(file);
        }
    }

    // A folder takes the name, so opening it for writing fails with EISDIR. The writer returns
    // such system error numbers as they are, and the good write after the two failures shows that
    // the program can go on.
    std::filesystem::create_directory("taken.dat");
    EXPECT_EQ(WriteDatFile("nofolder/x.dat", {0, 0, {1}}), ENOENT);
    EXPECT_EQ(WriteDatFile("taken.dat", {0, 0, {1}}), EISDIR);
    ASSERT_EQ(WriteDatFile("fine.dat", {2, 1, {1, 2, 3, 4, 5, 6}}), 0);
    EXPECT_EQ(dir.Read("fine.dat"), DatHeader(2, 1) + "\x01\x02\x03\x04\x05\x06");
}
