// dat2bmp: the dialogue, the BMP it writes and the picture it shows.
#include <cstring>
#include <filesystem>

#include "tests/support/fixture.h"
#include "tests/support/tool_run.h"
#include "tools/dat2bmp/dat2bmp.h"

namespace {

using Dat2BmpTest = ProgramTest;

// Drives dat2bmp through its dialogue and checks the text, the BMP file written and the picture
// shown. The answers go in as one string: the DAT name, the BMP name, then the line that ends the
// wait after showing. SizeLine, Title and the two questions rebuild the expected text, while
// ExpectDefaultPalette and ExpectRows read the BMP byte by byte. The failing cases show the
// program's order: read the DAT file, ask for the second name, write the BMP, and switch to
// graphics only after that.
const std::string Title = "                       Konwerter plikow DAT do Plikow BMP \n\n";
const std::string AskDat = "Podaj nazwe pliku DAT do odczytu :";
// The questions end without a line break and typed answers are not part of the captured output, so
// the size line follows straight after the first question.
const std::string AskBmp = "Podaj nazwe pliku BMP do zapisu :";

// Takes the highest coordinates, not the counts: a 320 x 200 picture gives X 319 Y 199.
std::string SizeLine(int maxX, int maxY) {
    return "Wymiary pliku DAT : X " + std::to_string(maxX) + " Y " + std::to_string(maxY) + "\n";
}

// Every palette entry is the default colour table times 4, reserved 0.
void ExpectDefaultPalette(const std::string& bmp) {
    for (int i = 0; i < 256; i++) {
        // Entries start after the 54-byte header; entry 255 sits at 1074 and ends at 1078, where
        // the rows begin. The file holds blue, green, red, the table red, green, blue, hence the
        // reversed indexes.
        size_t at = 54 + 4 * size_t(i);
        EXPECT_EQ(ByteAt(bmp, at + 0), DefaultDac[i][2] * 4) << "blue of " << i;
        EXPECT_EQ(ByteAt(bmp, at + 1), DefaultDac[i][1] * 4) << "green of " << i;
        EXPECT_EQ(ByteAt(bmp, at + 2), DefaultDac[i][0] * 4) << "red of " << i;
        EXPECT_EQ(ByteAt(bmp, at + 3), 0) << "reserved of " << i;
    }
}

// Rows bottom first, W pixels and P padding bytes from the row's start.
void ExpectRows(const std::string& bmp, uint32_t width, uint32_t height) {
    // The outer % 4 turns 4 into 0 for widths that need no padding; width 5 gives 3.
    uint32_t padding = (4 - width % 4) % 4;
    // Has to hold before the loops, which read at offsets worked out from the size. A failed
    // ASSERT leaves only this helper, and the calling test goes on.
    ASSERT_EQ(bmp.size(), 1078 + size_t(width + padding) * height);
    for (uint32_t k = 0; k < height; k++) {
        uint32_t y = height - 1 - k;
        size_t at = 1078 + size_t(k) * (width + padding);
        for (uint32_t x = 0; x < width; x++)
            ASSERT_EQ(ByteAt(bmp, at + x), FilePattern(x, y)) << "pixel " << x << ", " << y;
        // A row of 1 pixel has 3 padding bytes but only one pixel to repeat, so the check stops at
        // the width.
        for (uint32_t p = 0; p < padding && p < width; p++)
            EXPECT_EQ(ByteAt(bmp, at + width + p), FilePattern(p, y)) << "padding of row " << y;
    }
}

TEST_F(Dat2BmpTest, ConvertsAFullScreenPictureAndShowsIt) {
    dir.Write("pic.dat", DatFileBytes(320, 200));
    ToolRun run = RunTool(RunDat2Bmp, "pic.dat\nout.bmp\n\n");
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, Title + AskDat + SizeLine(319, 199) + AskBmp);
    std::string bmp = dir.Read("out.bmp");
    ASSERT_EQ(bmp.size(), 1078u + 64000u);
    EXPECT_EQ(std::memcmp(bmp.data(), KnownHeader320x200, 54), 0);
    ExpectDefaultPalette(bmp);
    ExpectRows(bmp, 320, 200);
    EXPECT_TRUE(ScreenShows(320, 200, FilePattern));
    // The file holds the colours times 4, yet the screen palette must equal the table itself.
    EXPECT_EQ(std::memcmp(Video.dac, DefaultDac, sizeof Video.dac), 0);
    EXPECT_EQ(Video.mode, ModeText);
}

TEST_F(Dat2BmpTest, PadsRowsWithTheirFirstPixels) {
    struct Case {
        uint32_t width, height, fileBytes;
    };
    // Each row is rounded up to 4 bytes: 3 x 2 takes 2 * 4 = 8 after the palette, 5 x 2 takes 2 *
    // 8 = 16.
    const Case cases[] = {
        // width height fileBytes
        {3, 2, 1078 + 8},
        {1, 1, 1078 + 4},
        {2, 3, 1078 + 12},
        {5, 2, 1078 + 16},
        {4, 1, 1078 + 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SizeName(c.width, c.height));
        ResetPc();
        dir.Write("small.dat", DatFileBytes(c.width, c.height));
        ToolRun run = RunTool(RunDat2Bmp, "small.dat\nsmall.bmp\n\n");
        EXPECT_EQ(run.code, 0);
        EXPECT_EQ(run.out, Title + AskDat + SizeLine(c.width - 1, c.height - 1) + AskBmp);
        std::string bmp = dir.Read("small.bmp");
        ASSERT_EQ(bmp.size(), c.fileBytes);
        // Offset 2 holds the file length, 18 the width, 22 the height and 34 the length of the
        // rows with their padding.
        EXPECT_EQ(Le32At(bmp, 2), c.fileBytes);
        EXPECT_EQ(Le32At(bmp, 18), c.width);
        EXPECT_EQ(Le32At(bmp, 22), c.height);
        EXPECT_EQ(Le32At(bmp, 34), c.fileBytes - 1078);
        ExpectDefaultPalette(bmp);
        ExpectRows(bmp, c.width, c.height);
        EXPECT_TRUE(ScreenShows(c.width, c.height, FilePattern));
    }
}

TEST_F(Dat2BmpTest, ConvertsPicturesLargerThanTheScreenWhole) {
    // Wider than the screen, taller than 200 rows, and a header word of
    // 32768 or more: all converted whole, the screen shows the top-left part.
    const PictureSize cases[] = {{400, 250}, {33000, 2}, {7, 300}};
    // For 33000 the DAT header holds 32999, which a signed 16-bit read would turn into -32537.
    for (const PictureSize& c : cases) {
        SCOPED_TRACE(SizeName(c.width, c.height));
        ResetPc();
        dir.Write("big.dat", DatFileBytes(c.width, c.height));
        ToolRun run = RunTool(RunDat2Bmp, "big.dat\nbig.bmp\n\n");
        EXPECT_EQ(run.code, 0);
        std::string bmp = dir.Read("big.bmp");
        ExpectRows(bmp, c.width, c.height);
        EXPECT_TRUE(ScreenShows(c.width, c.height, FilePattern));
    }
}

TEST_F(Dat2BmpTest, EndsAtOnceWithoutADatFile) {
    dir.Write("pic.dat", DatFileBytes(2, 2));
    // An empty name, a name without a file and an input that ends at once all stop at the first
    // question; the BMP name is never asked for.
    const char* answers[] = {"\nout.bmp\n", "missing.dat\nout.bmp\n", ""};
    for (const char* answer : answers) {
        SCOPED_TRACE(answer);
        ToolRun run = RunTool(RunDat2Bmp, answer);
        EXPECT_EQ(run.code, 0);
        EXPECT_EQ(run.out, Title + AskDat);
        EXPECT_FALSE(std::filesystem::exists("out.bmp"));
        EXPECT_EQ(Video.mode, ModeText);
    }
}

TEST_F(Dat2BmpTest, KeepsTheFirst15CharactersOfEachName) {
    dir.Write("abcdefghijklmno", DatFileBytes(3, 2));
    // Letters beyond the 15th are dropped with their line. If "pqrst" stayed in the input, it
    // would become the BMP name. The second name loses its extension in the same way.
    ToolRun run = RunTool(RunDat2Bmp, "abcdefghijklmnopqrst\nPQRSTUVWXYZabcdefgh.bmp\n\n");
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, Title + AskDat + SizeLine(2, 1) + AskBmp);
    EXPECT_EQ(dir.Read("PQRSTUVWXYZabcd").size(), 1078u + 8u);
    EXPECT_FALSE(std::filesystem::exists("PQRSTUVWXYZabcdefgh.bmp"));
}

TEST_F(Dat2BmpTest, AShortDatFileStopsBeforeTheSecondQuestion) {
    // 4 header bytes and 46 of the 100 pixels: enough for the size line, not for the picture.
    dir.Write("short.dat", DatFileBytes(10, 10).substr(0, 50));
    ToolRun run = RunTool(RunDat2Bmp, "short.dat\nout.bmp\n");
    EXPECT_EQ(run.code, 100);
    EXPECT_EQ(run.out, Title + AskDat + SizeLine(9, 9));
    EXPECT_FALSE(std::filesystem::exists("out.bmp"));
}

TEST_F(Dat2BmpTest, ABmpNameThatCannotBeCreatedStops) {
    dir.Write("pic.dat", DatFileBytes(2, 2));
    ToolRun run = RunTool(RunDat2Bmp, "pic.dat\nno/such/x.bmp\n");
    // A missing directory is a path not found, as DOS told it.
    EXPECT_EQ(run.code, 3);
    EXPECT_EQ(run.out, Title + AskDat + SizeLine(1, 1) + AskBmp);
    // Text mode shows that nothing is displayed when the file cannot be created.
    EXPECT_EQ(Video.mode, ModeText);
}

TEST_F(Dat2BmpTest, AWriteErrorStopsWith101AndKeepsTheEarlierFile) {
    dir.Write("pic.dat", DatFileBytes(320, 200));
    const std::string old = BmpFileBytes({.width = 3, .height = 3});
    dir.Write("out.bmp", old);
    ToolRun run;
    {
        // The limit lies below the 65078 bytes of the new file. It must end with this block, so
        // that it does not hold for the checks and later tests.
        FileSizeLimit limit(40960);   // as a full disk: the write fails part way
        run = RunTool(RunDat2Bmp, "pic.dat\nout.bmp\n\n");
    }
    EXPECT_EQ(run.code, 101);
    EXPECT_EQ(run.out, Title + AskDat + SizeLine(319, 199) + AskBmp);
    EXPECT_EQ(dir.Read("out.bmp"), old);
    // No partly written file may stay behind under another name either.
    EXPECT_EQ(EntriesOf("."), (std::vector<std::string>{"out.bmp", "pic.dat"}));
}

TEST_F(Dat2BmpTest, WaitsForOneLineAfterShowing) {
    dir.Write("pic.dat", DatFileBytes(2, 2));
    // The line after the two names is the Enter that ends the wait; nothing
    // more is read.
    ToolRun run = RunTool(RunDat2Bmp, "pic.dat\nout.bmp\nrest\nmore\n");
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(ConsoleReadLine(), "more");
}

}  // namespace
