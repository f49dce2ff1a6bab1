// bmpshow: the header tests, the palette and the rows on the screen.
#include <cstring>

#include "tests/support/fixture.h"
#include "tests/support/tool_run.h"
#include "tools/bmpshow/bmpshow.h"

namespace {

using BmpShowTest = ProgramTest;

// Runs bmpshow on small BMP files and checks that it either shows the picture upright in the
// file's palette or refuses the header and leaves text mode alone. The cases vary single header
// fields and picture sizes; dir.Write stores the file, RunTool runs the program, and ScreenShows
// compares the whole screen with FilePattern, expecting colour 0 outside the picture. ResetPc
// comes before each case of a loop so that no screen, palette or mode is carried over from the one
// before.
TEST_F(BmpShowTest, ShowsPicturesTheRightWayUpInTheirOwnColours) {
    struct Case {
        const char* what;
        BmpFile fields;
    };
    // Every case expects one byte per pixel, even where bitCount says 4 or 1. The widths 30, 1, 6
    // and 5 are not multiples of 4, so their rows carry padding that has to be skipped.
    const Case cases[] = {
        {"320 x 200", {.width = 320, .height = 200}},
        {"30 x 10, padded rows", {.width = 30, .height = 10}},
        {"1 x 1", {.width = 1, .height = 1}},
        {"4 bits, read as 8", {.width = 6, .height = 3, .bitCount = 4}},
        {"1 bit, read as 8", {.width = 8, .height = 2, .bitCount = 1}},
        {"rows offset ignored", {.offBits = 2000, .width = 5, .height = 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetPc();
        std::memset(Video.frame, 0x77, sizeof Video.frame);
        // Padding bytes of 0xEE would show as a stripe beside the picture.
        BmpFile fields = c.fields;
        fields.padByte = 0xEE;
        std::string file = BmpFileBytes(fields);
        if (c.fields.offBits) {
            // The rows stand at 1078 all the same: move them there.
            std::string rows = file.substr(*c.fields.offBits);
            // Cuts out the 922 bytes between 1078 and 2000 while the header still says 2000. A
            // reader that went by the header would look beyond the end of this file.
            file = file.substr(0, 1078) + rows;
        }
        dir.Write("test.bmp", file);
        ToolRun run = RunTool(RunBmpShow, "");
        EXPECT_EQ(run.code, 0);
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(ScreenShows(uint32_t(c.fields.width), uint32_t(c.fields.height), FilePattern));
        ExpectDacHolds(TestPalette());
        EXPECT_EQ(Video.mode, ModeText);
    }
}

TEST_F(BmpShowTest, RefusesHeadersOutsideTheSubset) {
    struct Case {
        const char* what;
        BmpFile fields;
        std::string out;
    };
    const std::string TooManyBits = "Za duza liczba kolorow na piksel!!!!\n";
    // A bit count above 8 earns the message only when the other header tests pass: the cases with
    // a wrong signature or with compression also have 24 bits, yet expect no text.
    const Case cases[] = {
        {"24 bits", {.width = 4, .height = 2, .bitCount = 24}, TooManyBits},
        {"9 bits", {.width = 4, .height = 2, .bitCount = 9}, TooManyBits},
        {"no signature", {.type = 0x4142, .width = 4, .height = 2, .bitCount = 24}, ""},
        {"reserved word", {.reserved1 = 3, .width = 4, .height = 2}, ""},
        {"two planes", {.width = 4, .height = 2, .planes = 2}, ""},
        {"compressed", {.width = 4, .height = 2, .bitCount = 24, .compression = 1}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetPc();
        dir.Write("test.bmp", BmpFileBytes(c.fields));
        ToolRun run = RunTool(RunBmpShow, "");
        EXPECT_EQ(run.code, 0);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(Video.mode, ModeText);
        // 768 is 256 colours of three channels.
        EXPECT_EQ(std::memcmp(Video.dac, std::string(768, '\0').data(), 768), 0)
            << "no mode switch loaded a palette";
    }
}

TEST_F(BmpShowTest, ClipsPicturesLargerThanTheScreen) {
    struct Case {
        int32_t width, height;
    };
    // Rows come bottom first, so for 400 x 300 the first 100 rows in the file lie below the screen
    // and must be passed over, and each later row has 80 bytes too many. 321 x 1 is one column too
    // wide.
    const Case cases[] = {{400, 300}, {321, 1}, {2, 250}, {640, 400}};
    for (const Case& c : cases) {
        SCOPED_TRACE(SizeName(c.width, c.height));
        ResetPc();
        dir.Write("test.bmp", BmpFileBytes({.width = c.width, .height = c.height}));
        ToolRun run = RunTool(RunBmpShow, "");
        EXPECT_EQ(run.code, 0);
        EXPECT_TRUE(ScreenShows(uint32_t(c.width), uint32_t(c.height), FilePattern));
    }
}

TEST_F(BmpShowTest, AHeightOfZeroOrBelowShowsOnlyColourZero) {
    for (int32_t height : {0, -1, -200}) {
        SCOPED_TRACE(height);
        ResetPc();
        std::memset(Video.frame, 0x77, sizeof Video.frame);
        // The 64 bytes would make four rows of 16 pixels in colour 11h, so they would show if a
        // height of zero or below were taken for a real one.
        dir.Write("test.bmp", BmpFileBytes({.width = 16, .height = height, .rows = std::string(64, '\x11')}));
        ToolRun run = RunTool(RunBmpShow, "");
        EXPECT_EQ(run.code, 0);
        EXPECT_TRUE(ScreenShows(0, 0, FilePattern));
        // The palette is loaded all the same: such a height passes the header tests and just
        // leaves no rows to draw.
        ExpectDacHolds(TestPalette());
    }
}

TEST_F(BmpShowTest, FindsTheFileWithoutRegardToCase) {
    dir.Write("TEST.BMP", BmpFileBytes({.width = 3, .height = 2}));
    ToolRun run = RunTool(RunBmpShow, "");
    EXPECT_EQ(run.code, 0);
    EXPECT_TRUE(ScreenShows(3, 2, FilePattern));
}

// The whole file has ten rows of 32 bytes, 320 in all. Keeping 300 leaves nine full rows and 12
// bytes of the tenth, so the read fails on the picture's top row. 700 bytes end inside the
// palette, after the mode switch.
TEST_F(BmpShowTest, MissingOrShortFilesStopWithTheRunTimeError) {
    // Bytes kept of a 30 x 10 file.
    const std::vector<ShortFileCase> cases = {
        // what              length       code mode
        {"no file", 0, 2, ModeText},
        {"half a header", 40, 100, ModeText},
        {"half a palette", 700, 100, Mode13h},
        {"short rows", 1078 + 300, 100, Mode13h},
    };
    ExpectShortFilesStop(RunBmpShow, "", "test.bmp", BmpFileBytes({.width = 30, .height = 10}), cases);
}

}  // namespace
