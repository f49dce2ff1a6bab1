// The start picture, its palette blink and variant keys, and the splash.
#include "editor/startpic.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "canvas/picture.h"
#include "devices/pc.h"
#include "devices/script.h"
#include "editor/colourtools.h"
#include "editor/lettering.h"
#include "editor/state.h"
#include "tests/support/fixture.h"
#include "tests/support/pictures.h"
#include "tests/support/test_files.h"

// The value of file pixel (x, y): distinct and never 0.
static constexpr PixelPattern FilePixel{.xStep = 7, .yStep = 13, .span = 251, .lowest = 1};

// A DAT file of the pattern, less its last `missing` bytes.
static std::string DatBytes(uint32_t width, uint32_t height, size_t missing = 0) {
    std::string bytes = DatFileBytes(width, height, FilePixel);
    // missing must not exceed the file's length, as the subtraction is unsigned. A value larger
    // than the pixel count cuts into the header.
    bytes.resize(bytes.size() - missing);
    return bytes;
}

// Gives the tests a freshly started program with a computed colour table, so that a changed table
// can be recognised by formula instead of by a saved copy.
class StartPictureTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        Prepare();
    }
    // Kept apart from SetUp because a test with several cases calls it again, to undo the colours
    // the previous case left.
    void Prepare() {
        ResetProgramState();
        StartUp(40);
        // A colour table with distinct channels, as the mode switch left it.
        for (int i = 0; i < 256; i++) {
            // The table is filled after StartUp so that nothing done there replaces it. Values
            // stay below 64, the range of a 6-bit VGA colour channel.
            Video.dac[i][0] = uint8_t(i % 64);
            Video.dac[i][1] = uint8_t((i * 5 + 3) % 64);
            Video.dac[i][2] = uint8_t((i * 11 + 7) % 64);
        }
    }
    void TearDown() override {
        // The palette is cleared here so that no later test finds this one's colours in it.
        std::memset(StartPalette, 0, sizeof StartPalette);
        ProgramTest::TearDown();
    }
    // The colour table that the variant gives from the table set up above.
    static bool TableShowsVariant(int variant) {
        // Variant 0 is the table itself, 1 swaps red and blue, and 2 moves green, blue, red into
        // the three channels. Entry 1 is (1, 8, 18), so the variants give (18, 8, 1) and (8, 18,
        // 1). The variant must be 0, 1 or 2, as it indexes want.
        for (int i = 0; i < 256; i++) {
            const uint8_t r = uint8_t(i % 64), g = uint8_t((i * 5 + 3) % 64),
                          b = uint8_t((i * 11 + 7) % 64);
            const uint8_t want[3][3] = {{r, g, b}, {b, g, r}, {g, b, r}};
            for (int c = 0; c < 3; c++)
                if (Video.dac[i][c] != want[variant][c]) return false;
        }
        return true;
    }
    // Runs the start picture with a key pressed after the given ticks.
    int RunWithKey(uint16_t key, int ticks = 5) {
        // The steps before the last are empty and let time pass; the key arrives in the last. Five
        // ticks are far fewer than a blink takes, so a changed table comes from the key alone.
        std::vector<ScriptStep> steps(size_t(ticks + 1));
        steps.back().keys = {key};
        ScriptLoad(steps);
        return RunScripted([] { ShowStartPicture(); });
    }
};

// The low byte of a key is its character and the high byte its scan code. Characters 1 and 2
// choose their variants, and the other keys tried, Esc included, leave variant 0. Each run must
// return -1, the sign that the program was not ended.
TEST_F(StartPictureTest, TheKeyChoosesTheVariantAndEscDoesNotEndTheProgram) {
    struct Case {
        uint16_t key;
        int variant;
    };
    const Case cases[] = {
        {0x0231, 1}, {0x0332, 2}, {0x0433, 0}, {0x1C0D, 0}, {0x011B, 0}, {0x1E61, 0},
        {0x48E0, 0},  // a key without a character
        {0x4F31, 1},  // keypad 1 with Num Lock: the character counts
    };
    for (const Case& c : cases) {
        dir.Write("dat/new.dat", DatBytes(4, 3));
        Prepare();
        EXPECT_EQ(RunWithKey(c.key), -1) << "key " << std::hex << c.key << " ends the program";
        EXPECT_TRUE(TableShowsVariant(c.variant)) << "key " << std::hex << c.key;
        for (int i = 0; i < 256; i++) {
            // StartPalette holds the colours from before the key's variant, whatever the key was,
            // with channels scaled by 4: 63 becomes 252.
            ASSERT_EQ(StartPalette[i].red, (i % 64) * 4);
            ASSERT_EQ(StartPalette[i].blue, ((i * 11 + 7) % 64) * 4);
        }
    }
}

// Such a key can leave its scan code waiting for the next read. The typed letter must then arrive
// alone, with nothing in front of it.
TEST_F(StartPictureTest, AKeyWithoutACharacterLeavesNothingForLaterReads) {
    dir.Write("dat/new.dat", DatBytes(4, 3));
    RunWithKey(0x50E0);  // grey arrow down
    EXPECT_EQ(Keyboard.hasHeldScan, 0);
    PushKey(0x1E61);
    TextEntryKey();
    EXPECT_EQ(TextBuffer, "a");
}

// The first change falls in tick 900 and shows at step 901. The second falls in tick 1801 and
// shows at step 1802, so step 1801 still sees variant 1.
TEST_F(StartPictureTest, TheColoursBlinkEvery900Ticks) {
    dir.Write("dat/new.dat", DatBytes(4, 3));
    // Step 0 is the composed frame; step t is the wait that begins tick t,
    // so its check sees the table as ticks 1..t-1 left it.
    std::vector<ScriptStep> steps(1805);
    std::vector<std::pair<size_t, int>> checks = {
        {2, 0}, {900, 0}, {901, 1}, {1801, 1}, {1802, 0}, {1804, 0}};
    for (auto [step, variant] : checks)
        steps[step].before = [variant = variant, step = step] {
            EXPECT_TRUE(TableShowsVariant(variant)) << "at step " << step;
        };
    steps.back().keys = {0x0332};
    ScriptLoad(steps);
    EXPECT_EQ(RunScripted([] { ShowStartPicture(); }), -1);
    EXPECT_TRUE(TableShowsVariant(2));
    EXPECT_EQ(ScriptFrames(), 1u) << "the blink loop composes no frames";
}

TEST_F(StartPictureTest, WithoutAKeyTheLoopRunsOn) {
    dir.Write("dat/new.dat", DatBytes(4, 3));
    // 4000 steps without a key cover several blinks. Running out of script is the expected end,
    // since the loop has no time limit of its own.
    ScriptLoad(std::vector<ScriptStep>(4000));
    EXPECT_THROW(RunScripted([] { ShowStartPicture(); }), ScriptExhausted);
}

TEST_F(StartPictureTest, TheStartPictureIsShownInTheFirstFrame) {
    dir.Write("dat/new.dat", DatBytes(5, 4));
    RunWithKey(0x1E61);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 5; x++) EXPECT_EQ(Video.frame[y * 320 + x], FilePixel(x, y));
    // Byte 5 is the first pixel right of the 5 x 4 picture, and 4 * 320 the first one below it.
    EXPECT_EQ(Video.frame[5], 0) << "the rest of the view stays 0";
    EXPECT_EQ(Video.frame[4 * 320], 0);
}

TEST_F(StartPictureTest, AMissingStartPictureEndsQuietlyWithCodeZero) {
    // The folder is made so that the picture file alone is missing. Code 0, unlike -1, means that
    // the program was ended.
    std::filesystem::create_directory("dat");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ScriptLoad(std::vector<ScriptStep>(10));
    const int code = RunScripted([] { ShowStartPicture(); });
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
}

TEST_F(StartPictureTest, AShortFileEndsWithRunTimeError100) {
    struct Case {
        std::string bytes;
    };
    // The files lack one pixel, all 100 pixels, and part of the header itself.
    const Case cases[] = {{DatBytes(10, 10, 1)}, {DatBytes(10, 10, 100)}, {std::string("\x09\x00", 2)}};
    for (const Case& c : cases) {
        dir.Write("dat/new.dat", c.bytes);
        const auto [code, err] = StopOf([] { LoadStartPicture("dat\\new.dat"); });
        EXPECT_EQ(code, 100) << c.bytes.size() << " bytes";
        EXPECT_EQ(err.rfind("Runtime error 100", 0), 0u) << err;
    }
}

// The file's rows are 700 bytes long, so the 60 beyond column 639 must still be consumed, or each
// following row would start at the wrong byte.
TEST_F(StartPictureTest, PixelsBeyondThePictureAreDropped) {
    dir.Write("big.dat", DatBytes(700, 450));
    LoadStartPicture("big.dat");
    for (int y = 0; y < 400; y++)
        for (int x = 0; x < 640; x++)
            ASSERT_EQ(PicturePixelAt(x, y), FilePixel(x, y)) << "(" << x << "," << y << ")";
}

// The splash covers just the top left 320 x 200 of the picture. Its two far corners are checked
// for 31 to show that this quadrant was overwritten to its edges.
TEST_F(StartPictureTest, AFullSizePictureKeepsItsOtherQuadrantsAfterTheSplash) {
    dir.Write("full.dat", DatBytes(640, 400));
    LoadStartPicture("full.dat");
    PutSplash();
    for (int y = 0; y < 400; y++)
        for (int x = 0; x < 640; x++)
            if (x >= 320 || y >= 200) {
                ASSERT_EQ(PicturePixelAt(x, y), FilePixel(x, y)) << "(" << x << "," << y << ")";
            }
    EXPECT_EQ(PicturePixelAt(0, 0), 31);
    EXPECT_EQ(PicturePixelAt(319, 199), 31);
}

class SplashTest : public StartPictureTest {};

TEST_F(SplashTest, TheViewIsFilledWith31AndTheLinesLetteredAtTheirPlaces) {
    PutSplash();
    EXPECT_EQ(BackgroundColour, 31);
    std::vector<uint8_t> expected(64000, 31);
    for (const SplashLine& line : SplashLines) {
        const std::string text = line.text;
        // i counts characters from 1. Bit 7 of a glyph row falls at x + 1 and bit 0 at x + 8, so a
        // line at x = 55 has its first glyph in columns 56 to 63. Bits of 0 leave the 31 below
        // them.
        for (size_t i = 1; i <= text.size(); i++)
            for (int r = 0; r < 8; r++)
                for (int b = 7; b >= 0; b--)
                    if ((GlyphTable[uint8_t(text[i - 1]) * 8 + r] >> b) & 1)
                        expected[size_t((line.y + r) * 320 + line.x + 8 * int(i - 1) + 8 - b)] =
                            line.colour;
    }
    for (int i = 0; i < 64000; i++)
        ASSERT_EQ(Quadrant[0][i], expected[size_t(i)]) << "(" << i % 320 << "," << i / 320 << ")";
}

// The places are written out here because the lettering test takes them from SplashLines and would
// follow a wrong entry without failing.
TEST_F(SplashTest, TheLinesStandWhereTheyBelong) {
    struct Place {
        int x, y;
        uint8_t colour;
    };
    const Place places[SplashLineCount] = {
        {55, 82, 23}, {100, 100, 0}, {8, 109, 6}, {80, 118, 5}, {80, 126, 5}};
    for (int i = 0; i < SplashLineCount; i++) {
        EXPECT_EQ(SplashLines[i].x, places[i].x);
        EXPECT_EQ(SplashLines[i].y, places[i].y);
        EXPECT_EQ(SplashLines[i].colour, places[i].colour);
    }
    EXPECT_STREQ(SplashLines[1].text, "Farbix v 1.10 ");
}

TEST_F(SplashTest, TheCreditLinesArePlainTextThatFitsAndNamesNoAddress) {
    for (const SplashLine& line : SplashLines) {
        const std::string text = line.text;
        EXPECT_FALSE(text.empty());
        // The last glyph column is x + 8 * length, so a line at x = 8 may have 38 characters,
        // ending at 312; a 39th would reach 320.
        EXPECT_LE(line.x + 8 * int(text.size()), 319) << text;
        for (char c : text) EXPECT_TRUE(c >= 32 && c < 127) << text;
        for (const char* address : {"@", "www", "http", ".com", ".pl", ".org"})
            EXPECT_EQ(text.find(address), std::string::npos) << text;
        if (&line != &SplashLines[1]) {
            EXPECT_NE(text.find("Farbix"), std::string::npos) << text;
        }
    }
}

TEST_F(SplashTest, TheSplashLeavesTheStartUpSettings) {
    // Each setting starts with a value other than the one expected, so the test passes only if
    // PutSplash writes it.
    CompositorReady = 0;
    StrokeActive = 3;
    CanvasLeft = 0;
    TextToolActive = 1;
    DrawEnabled = 0;
    RedrawPanels = 0;
    PutSplash();
    EXPECT_EQ(CompositorReady, 1);
    EXPECT_EQ(StrokeActive, 0);
    EXPECT_EQ(CanvasLeft, 50);
    EXPECT_EQ(TextToolActive, 0);
    EXPECT_EQ(DrawEnabled, 1);
    EXPECT_EQ(RedrawPanels, 1);
}
