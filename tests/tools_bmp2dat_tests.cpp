// bmp2dat: the dialogue, the DAT it writes, its refusals and the round trip
// through dat2bmp.
#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "formats/fileio.h"
#include "tests/support/fixture.h"
#include "tests/support/tool_run.h"
#include "tools/bmp2dat/bmp2dat.h"
#include "tools/dat2bmp/dat2bmp.h"

namespace {

using Bmp2DatTest = ProgramTest;

// Runs the converter in-process with its answers as standard input, then checks the exit code, the
// exact output, the files and the screen left behind. The output shows how far a run got: a bad
// BMP stops it after the first question, a refused DAT name after the second, and a failed write
// only after the size line. The strings here must therefore match the program's text to the byte.
// The last test skips the dialogue and calls the reading function on an open file.
const std::string Title = "                       Konwerter plikow BMP do Plikow DAT \n\n";
const std::string AskBmp = "Podaj nazwe pliku :";
const std::string AskDat = "Podaj nawa nazwe pliku :";
const std::string Refusal = "Error: Niewlasciwy plik BMP !!!\n";

// Takes the highest coordinates, not the size: a 320 x 200 picture prints 319 and 199.
std::string SizeLine(int maxX, int maxY) {
    return "x " + std::to_string(maxX) + " y " + std::to_string(maxY) + " size 4\n";
}

void ExpectDatHolds(const std::string& dat, uint32_t width, uint32_t height) {
    // The size comes first because the pixel loop relies on it. A failed ASSERT leaves only this
    // helper; the calling test goes on.
    ASSERT_EQ(dat.size(), 4 + size_t(width) * height);
    EXPECT_EQ(Le16At(dat, 0), width - 1);
    EXPECT_EQ(Le16At(dat, 2), height - 1);
    for (uint32_t y = 0; y < height; y++)
        for (uint32_t x = 0; x < width; x++)
            ASSERT_EQ(ByteAt(dat, 4 + size_t(y) * width + x), FilePattern(x, y))
                << "pixel " << x << ", " << y;
}

TEST_F(Bmp2DatTest, ConvertsAFullScreenPictureAndShowsItInTheDefaultColours) {
    dir.Write("pic.bmp", BmpFileBytes({.width = 320, .height = 200}));
    ToolRun run = RunTool(RunBmp2Dat, "pic.bmp\nout.dat\n\n");
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, Title + AskBmp + AskDat + SizeLine(319, 199));
    std::string dat = dir.Read("out.dat");
    ASSERT_EQ(dat.size(), 64004u);
    // 319 is 0x013F and 199 is 0x00C7, low byte first. The explicit length 4 keeps the final zero
    // byte, which would otherwise end the string.
    EXPECT_EQ(dat.substr(0, 4), std::string("\x3F\x01\xC7\x00", 4));
    ExpectDatHolds(dat, 320, 200);
    EXPECT_TRUE(ScreenShows(320, 200, FilePattern));
    EXPECT_EQ(std::memcmp(Video.dac, DefaultDac, sizeof Video.dac), 0);
    // The mode is text again while the frame and colour table still hold the picture, so the
    // return to text must not clear them.
    EXPECT_EQ(Video.mode, ModeText);
}

TEST_F(Bmp2DatTest, DropsRowPaddingAndFindsRowsThroughTheirOffset) {
    struct Case {
        int32_t width, height;
        uint32_t offBits;
        // Worked out by hand as 4 + width * height: 30 x 10 gives 304, although each BMP row takes
        // 32 bytes.
        size_t datBytes;
    };
    // Width 32 needs no padding; widths 30, 1, 3 and 5 need 2, 3, 1 and 3 bytes. Padding taken for
    // pixels would shift the rows after it.
    const Case cases[] = {
        // width height offBits datBytes
        {32, 16, 1078, 516},
        {30, 10, 1078, 304},
        {1, 1, 1078, 5},
        {3, 7, 1078, 25},
        {5, 3, 1200, 19},   // rows after a gap
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SizeName(c.width, c.height));
        // Clears the last case's screen, since ScreenShows expects colour 0 outside the smaller
        // pictures.
        ResetPc();
        dir.Write("pic.bmp", BmpFileBytes({.offBits = c.offBits, .width = c.width, .height = c.height}));
        ToolRun run = RunTool(RunBmp2Dat, "pic.bmp\nout.dat\n\n");
        EXPECT_EQ(run.code, 0);
        EXPECT_EQ(run.out, Title + AskBmp + AskDat + SizeLine(c.width - 1, c.height - 1));
        std::string dat = dir.Read("out.dat");
        EXPECT_EQ(dat.size(), c.datBytes);
        ExpectDatHolds(dat, uint32_t(c.width), uint32_t(c.height));
        EXPECT_TRUE(ScreenShows(uint32_t(c.width), uint32_t(c.height), FilePattern));
    }
}

TEST_F(Bmp2DatTest, RefusesWhatItCannotConvertAndMakesNoDatFile) {
    struct Case {
        const char* what;
        BmpFile fields;
    };
    // 321 x 1 and 320 x 201 are one past each limit, with the other side allowed. Most other rows
    // spoil a single field of a 4 x 2 picture, so a refusal can be put down to that field.
    const Case cases[] = {
        {"640 x 400", {.width = 640, .height = 400}},
        {"321 x 1", {.width = 321, .height = 1}},
        {"320 x 201", {.width = 320, .height = 201}},
        {"24 bits", {.width = 4, .height = 2, .bitCount = 24}},
        {"4 bits", {.width = 4, .height = 2, .bitCount = 4}},
        {"no signature", {.type = 0x4D43, .width = 4, .height = 2}},
        {"reserved word", {.reserved2 = 1, .width = 4, .height = 2}},
        {"two planes", {.width = 4, .height = 2, .planes = 2}},
        {"compressed", {.width = 4, .height = 2, .compression = 1}},
        {"no width", {.width = 0, .height = 2}},
        {"no height", {.width = 4, .height = 0}},
        {"negative width", {.width = -4, .height = 2}},
        {"top-down rows", {.width = 4, .height = -2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetPc();
        dir.Write("bad.bmp", BmpFileBytes(c.fields));
        ToolRun run = RunTool(RunBmp2Dat, "bad.bmp\nout.dat\n\n");
        EXPECT_EQ(run.code, 1);
        // The output ends at the refusal, without the DAT question, so the header is judged before
        // a second name is asked for.
        EXPECT_EQ(run.out, Title + AskBmp + Refusal);
        EXPECT_FALSE(std::filesystem::exists("out.dat"));
        EXPECT_EQ(Video.mode, ModeText);
        // The next answer was not taken as a name.
        EXPECT_EQ(ConsoleReadLine(), "out.dat");
    }
}

TEST_F(Bmp2DatTest, KeepsTheFirst15CharactersOfTheBmpNameAnd255OfTheDatName) {
    // The file exists only under the 15-letter name, so the run succeeds only if the longer answer
    // is cut to exactly that.
    dir.Write("abcdefghijklmno", BmpFileBytes({.width = 2, .height = 2}));
    std::string longName(300, 'd');
    ToolRun run = RunTool(RunBmp2Dat, "abcdefghijklmnopqrs.bmp\n" + longName + "\n\n");
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, Title + AskBmp + AskDat + SizeLine(1, 1));
    // Four header bytes and 2 * 2 pixels make 8.
    EXPECT_EQ(dir.Read(std::string(255, 'd')).size(), 8u);
}

// Code 2 stands for a file that is not there, 100 for one that ends too early. The full file is
// 1078 + 10 * 32 = 1398 bytes, so the last case lacks a single byte, and that one is padding: the
// rows must be there to their padded end.
TEST_F(Bmp2DatTest, MissingOrShortFilesStopWithTheRunTimeError) {
    // Bytes kept of a 30 x 10 file.
    const std::vector<ShortFileCase> cases = {
        // what            length        code
        {"no file", 0, 2},
        {"half a header", 20, 100},
        {"half a palette", 500, 100},
        {"short rows", 1078 + 319, 100},
    };
    ExpectShortFilesStop(RunBmp2Dat, "pic.bmp\nout.dat\n\n", "pic.bmp", BmpFileBytes({.width = 30, .height = 10}),
                         cases, [](const ToolRun& run) {
                             // No DAT question appears, so the whole BMP is read before the
                             // program asks for the second name.
                             EXPECT_EQ(run.out, Title + AskBmp);
                             EXPECT_FALSE(std::filesystem::exists("out.dat"));
                         });
}

TEST_F(Bmp2DatTest, ARefusedDatNameStopsBeforeTheSizeLineAndMakesNothing) {
    dir.Write("pic.bmp", BmpFileBytes({.width = 30, .height = 10}));
    std::filesystem::create_directory("folder");
    const std::string old = DatFileBytes(2, 2);
    dir.Write("ro.dat", old);
    chmod("ro.dat", 0444);
    // DAT name         run-time error
    const struct {
        // A directory and a read-only file give 5. A path through a missing directory, or through
        // an ordinary file used as one, gives 3.
        const char* name;
        int code;
    } cases[] = {{"folder", 5}, {"nodir\\x.dat", 3}, {"ro.dat", 5}, {"plain.bmp\\x.dat", 3}};
    dir.Write("plain.bmp", "x");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetPc();
        ToolRun run = RunTool(RunBmp2Dat, std::string("pic.bmp\n") + c.name + "\n\n");
        EXPECT_EQ(run.code, c.code);
        // The size line is missing, so the DAT name must be tried before that line is printed.
        EXPECT_EQ(run.out, Title + AskBmp + AskDat);
        EXPECT_EQ(dir.Read("ro.dat"), old);
        // The full listing also catches a temporary file left behind, which a check of the DAT
        // name alone would miss.
        EXPECT_EQ(EntriesOf("."), (std::vector<std::string>{"folder", "pic.bmp", "plain.bmp", "ro.dat"}));
        EXPECT_EQ(EntriesOf("folder"), std::vector<std::string>{});
    }
}

TEST_F(Bmp2DatTest, AWriteErrorAfterTheSizeLineKeepsTheEarlierDatFile) {
    dir.Write("pic.bmp", BmpFileBytes({.width = 320, .height = 200}));
    const std::string old = DatFileBytes(2, 2);
    dir.Write("out.dat", old);
    ToolRun run;
    {
        // The DAT needs 64004 bytes, so the limit is met after the name was accepted and part of
        // the data written. The block keeps the limit to this run.
        FileSizeLimit limit(40960);   // as a full disk: the write fails part way
        run = RunTool(RunBmp2Dat, "pic.bmp\nout.dat\n\n");
    }
    EXPECT_EQ(run.code, 101);
    EXPECT_EQ(run.out, Title + AskBmp + AskDat + SizeLine(319, 199));
    // Writing straight over out.dat would fail here: the old bytes must stay until the new file is
    // complete.
    EXPECT_EQ(dir.Read("out.dat"), old);
    EXPECT_EQ(EntriesOf("."), (std::vector<std::string>{"out.dat", "pic.bmp"}));
}

TEST_F(Bmp2DatTest, ADatPictureComesBackByteForByteThroughBothConverters) {
    // All widths but 320 need row padding in the BMP between the two runs, and the way back has to
    // drop it again.
    const PictureSize cases[] = {{320, 200}, {3, 2}, {1, 1}, {30, 10}, {17, 5}, {2, 199}};
    for (const PictureSize& c : cases) {
        SCOPED_TRACE(SizeName(c.width, c.height));
        std::string original = DatFileBytes(c.width, c.height);
        dir.Write("a.dat", original);
        EXPECT_EQ(RunTool(RunDat2Bmp, "a.dat\nb.bmp\n\n").code, 0);
        EXPECT_EQ(RunTool(RunBmp2Dat, "b.bmp\nc.dat\n\n").code, 0);
        // Comparing inside EXPECT_TRUE keeps a failure from printing up to 64004 bytes of binary
        // data.
        EXPECT_TRUE(dir.Read("c.dat") == original);
    }
}

// The returning form, which the batch form uses: a refused header with the
// reason it names, a file cut short, or the picture; the program goes on.
TEST_F(Bmp2DatTest, TheReturningFormTellsWhatItRefusesAndWhy) {
    struct Case {
        const char* what;
        std::string bytes;
        int result;
        const char* reason;   // for a refused header
    };
    // Rows of 5 pixels take 8 bytes, so the file is 1200 + 3 * 8 = 1224 bytes long. The cuts below
    // fall in the header, in the palette and one byte before the end.
    const std::string fine = BmpFileBytes({.offBits = 1200, .width = 5, .height = 3});
    const Case cases[] = {
        {"640 x 400", BmpFileBytes({.width = 640, .height = 400}), Bmp2DatRefused, "wider than 320 pixels"},
        {"320 x 201", BmpFileBytes({.width = 320, .height = 201}), Bmp2DatRefused, "taller than 200 pixels"},
        {"24 bits", BmpFileBytes({.width = 4, .height = 2, .bitCount = 24}), Bmp2DatRefused, "not 8 bits per pixel"},
        {"compressed", BmpFileBytes({.width = 4, .height = 2, .compression = 1}), Bmp2DatRefused,
         "not an uncompressed BMP picture"},
        {"no signature", BmpFileBytes({.type = 0x4D43, .width = 4, .height = 2}), Bmp2DatRefused,
         "not an uncompressed BMP picture"},
        {"top-down rows", BmpFileBytes({.width = 4, .height = -2}), Bmp2DatRefused,
         "no pixels (a width or height below 1)"},
        {"half a header", fine.substr(0, 20), FileCutShort, ""},
        {"half a palette", fine.substr(0, 500), FileCutShort, ""},
        {"short rows", fine.substr(0, fine.size() - 1), FileCutShort, ""},
        {"rows after a gap", fine, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.Write("in.bmp", c.bytes);
        FILE* file = std::fopen("in.bmp", "rb");
        ASSERT_NE(file, nullptr);
        BmpHeader header;
        DatPicture picture;
        EXPECT_EQ(ReadBmp2DatFrom(file, header, picture), c.result);
        // The caller opened the file and closes it, whatever the result was.
        std::fclose(file);
        if (c.result == Bmp2DatRefused) {
            // The reason is worked out from the header just read, so the header must be filled in
            // even when the picture is refused.
            EXPECT_STREQ(Bmp2DatRefusal(header), c.reason);
        }
        if (c.result == 0) {
            // The DAT keeps the highest coordinates: 5 x 3 pixels give 4 and 2.
            EXPECT_EQ(picture.maxX, 4);
            EXPECT_EQ(picture.maxY, 2);
            EXPECT_EQ(picture.pixels, PatternPixels(5, 3, FilePattern));
        }
    }
}

}  // namespace
