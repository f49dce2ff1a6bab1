// datview: the dialogue, the title in the terminal's character set and the
// picture on the screen.
#include <clocale>
#include <cstdlib>
#include <cstring>

#include "tests/support/fixture.h"
#include "tests/support/tool_run.h"
#include "tools/datview/datview.h"

namespace {

// Runs datview with a DAT name and two more lines as answers, and checks the dialogue, the screen
// and how the title follows the locale. Opening gives the text up to the question and SizeLine the
// line printed once the header is read. The fixture sets LC_ALL to C for every test, because the
// expected title depends on it; the locale test then changes it case by case.
const std::string Spaces(23, ' ');
const std::string AskDat = "Podaj nazwe pliku DAT do odczytu :";

// Runs with the C locale's plain title unless a test sets another locale.
class DatViewTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        setenv("LC_ALL", "C", 1);
    }
    // The environment and the locale belong to the whole process, so both are put back or the next
    // tests would run under the last locale set here.
    void TearDown() override {
        unsetenv("LC_ALL");
        std::setlocale(LC_CTYPE, "C");
        ProgramTest::TearDown();
    }
};

// Holds the title in plain letters, so it is right only while the locale is C.
std::string Opening() { return Spaces + "Przegladarka plikow DAT\n\n" + AskDat; }

std::string SizeLine(int maxX, int maxY) {
    return "Wymiary pliku DAT : X " + std::to_string(maxX) + " Y " + std::to_string(maxY) + "\n";
}

TEST_F(DatViewTest, ShowsPicturesAtTheTopLeftCornerInTheDefaultColours) {
    const PictureSize cases[] = {{320, 200}, {16, 16}, {1, 1}, {5, 200}, {320, 3}};
    for (const PictureSize& c : cases) {
        SCOPED_TRACE(SizeName(c.width, c.height));
        ResetPc();
        std::memset(Video.frame, 0x77, sizeof Video.frame);
        dir.Write("pic.dat", DatFileBytes(c.width, c.height));
        // The first empty line starts the display and the second ends it.
        ToolRun run = RunTool(RunDatView, "pic.dat\n\n\n");
        EXPECT_EQ(run.code, 0);
        EXPECT_EQ(run.out, Opening() + SizeLine(c.width - 1, c.height - 1));
        EXPECT_TRUE(ScreenShows(c.width, c.height, FilePattern));
        EXPECT_EQ(std::memcmp(Video.dac, DefaultDac, sizeof Video.dac), 0);
        EXPECT_EQ(Video.mode, ModeText);
    }
}

TEST_F(DatViewTest, ShowsTheTopLeftPartOfPicturesLargerThanTheScreen) {
    // The sizes 33000 and 40000 are stored as 32999 and 39999. Both exceed 32767, so the header
    // words must be read as unsigned.
    const PictureSize cases[] = {{400, 300}, {33000, 1}, {1, 40000}};
    for (const PictureSize& c : cases) {
        SCOPED_TRACE(SizeName(c.width, c.height));
        ResetPc();
        dir.Write("big.dat", DatFileBytes(c.width, c.height));
        ToolRun run = RunTool(RunDatView, "big.dat\n\n\n");
        EXPECT_EQ(run.code, 0);
        EXPECT_EQ(run.out, Opening() + SizeLine(c.width - 1, c.height - 1));
        EXPECT_TRUE(ScreenShows(c.width, c.height, FilePattern));
    }
}

TEST_F(DatViewTest, WaitsForALineBeforeShowingAndAnotherAfter) {
    dir.Write("pic.dat", DatFileBytes(2, 2));
    ToolRun run = RunTool(RunDatView, "pic.dat\nfirst\nsecond\nthird\n");
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(ConsoleReadLine(), "third");
}

TEST_F(DatViewTest, EndsAtOnceWithoutADatFile) {
    // The last name has 17 letters; it is cut to 15, and no such file exists here.
    for (const char* answer : {"\n", "missing.dat\n", "abcdefghijklmnopq\n"}) {
        SCOPED_TRACE(answer);
        ToolRun run = RunTool(RunDatView, answer);
        EXPECT_EQ(run.code, 0);
        EXPECT_EQ(run.out, Opening());
        EXPECT_EQ(Video.mode, ModeText);
    }
}

TEST_F(DatViewTest, KeepsTheFirst15CharactersOfTheName) {
    dir.Write("abcdefghijklmno", DatFileBytes(4, 3));
    ToolRun run = RunTool(RunDatView, "abcdefghijklmnopq\n\n\n");
    // Reaching the size line with X 3 Y 2 proves that the 15-letter file was opened.
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, Opening() + SizeLine(3, 2));
}

TEST_F(DatViewTest, AShortFileStopsAfterTheSizeLine) {
    // 4 header bytes and 16 of the 64 pixels, so the size is known before the read fails.
    dir.Write("short.dat", DatFileBytes(8, 8).substr(0, 20));
    ToolRun run = RunTool(RunDatView, "short.dat\n\n\n");
    EXPECT_EQ(run.code, 100);
    EXPECT_EQ(run.out, Opening() + SizeLine(7, 7));
}

TEST_F(DatViewTest, WritesTheTitleInTheLocalesCharacterSet) {
    struct Case {
        const char* locale;
        std::string title;
    };
    // The literal is split after \x85 because the letters d and a are hex digits and would be
    // taken into the escape.
    const Case cases[] = {
        {"C.UTF-8", Spaces + "Przegl\xC4\x85" "darka plik\xC3\xB3w DAT"},
        {"C", Spaces + "Przegladarka plikow DAT"},
        {"POSIX", Spaces + "Przegladarka plikow DAT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        // Must come before both calls below, which take the character set from the environment.
        setenv("LC_ALL", c.locale, 1);
        EXPECT_EQ(DatViewTitle(), c.title);
        ToolRun run = RunTool(RunDatView, "\n");
        EXPECT_EQ(run.out, c.title + "\n\n" + AskDat);
    }
}

}  // namespace
