// The open dialog, BMP loading and the palette tables.
#include "dialogs/open.h"

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "canvas/picture.h"
#include "devices/pc.h"
#include "devices/script.h"
#include "dialogs/palettes.h"
#include "editor/state.h"
#include "formats/bmp.h"
#include "tests/support/editor_script.h"
#include "tests/support/fixture.h"
#include "tests/support/pictures.h"
#include "tests/support/test_files.h"

// Runs the open dialog and the BMP loader against a scratch directory, with key presses supplied
// by a script. KeySteps turns keys and checks into script steps, OpenDialog acts on them, and
// Enter on an entry leads to LoadBmp, which either fills the picture and palettes or shows a
// message page that waits for a key. MarkState and StateUnchanged surround the cases that must
// leave picture and colours alone. The session tests at the end run the whole editor to check what
// is left behind once the dialog closes.
class OpenDialogTest : public ProgramTest {
protected:
    // The dialog's own state is reset here and again in TearDown, so that a selection or scroll
    // position cannot pass from one test to the next.
    void SetUp() override {
        ProgramTest::SetUp();
        ResetOpenDialog();
        StartUp(40);
    }
    void TearDown() override {
        ResetOpenDialog();
        ProgramTest::TearDown();
    }

    // A state every refused file must leave alone: picture, colour table and
    // both palettes.
    void MarkState() {
        // The colour table gets values below 64 and the working palette full bytes. The two do not
        // match each other, so code that rebuilt one from the other would be noticed.
        FillPictureWithPattern(5);
        for (int i = 0; i < 256; i++) {
            Video.dac[i][0] = uint8_t(i % 64);
            Video.dac[i][1] = uint8_t((i + 1) % 64);
            Video.dac[i][2] = uint8_t((i + 2) % 64);
            WorkingPalette[i] = {uint8_t(i), uint8_t(i + 1), uint8_t(i + 2), 0};
        }
        std::memcpy(dacBefore, Video.dac, sizeof dacBefore);
        std::memcpy(workingBefore, WorkingPalette, sizeof workingBefore);
        // A view away from the origin tells the two outcomes apart: Esc keeps {32, 48}, while
        // LoadBmp sets it to zero even for a refused file.
        ViewOrigin = {32, 48};
    }
    // The view origin is left out of the comparison, because a refused file does change it. Tests
    // that care check it themselves.
    bool StateUnchanged() const {
        return PictureHoldsPattern(5) && std::memcmp(dacBefore, Video.dac, sizeof dacBefore) == 0 &&
               std::memcmp(workingBefore, WorkingPalette, sizeof workingBefore) == 0;
    }

    // Runs LoadBmp with one key ready for a message page.
    void Load(const std::string& dosName) {
        // The key has to be in the script before LoadBmp starts, since the call does not return
        // from a message page until a key arrives.
        ScriptStep step;
        step.keys = {0x2D78};
        ScriptLoad({step});
        LoadBmp(dosName);
    }

    // Copies made by MarkState; StateUnchanged means nothing until MarkState has run.
    uint8_t dacBefore[256][3] = {};
    PaletteEntry workingBefore[256] = {};
};

// One step per key (one key is acted on per pass), each step checking the
// state the key before it left; then one step for the last frame. Key 0
// stands for a pass without a key, after which the list shows that state.
struct KeyCheck {
    uint16_t key;
    // Runs in the step after the key, when the key has been acted on. It may be null, which means
    // no check.
    std::function<void()> after;
};
// Moves each check one step later than its key. For {Down, A}, {Esc, null} the steps are: Down;
// Esc with A run before it; a step for the last check, here none; and an empty one. So n keys give
// n + 2 steps.
static std::vector<ScriptStep> KeySteps(const std::vector<KeyCheck>& keys) {
    std::vector<ScriptStep> steps;
    std::function<void()> pending;
    for (const KeyCheck& k : keys) {
        ScriptStep step;
        if (k.key) step.keys = {k.key};
        step.before = pending;
        steps.push_back(step);
        pending = k.after;
    }
    // The check of the last key has no following key to travel with, so it gets a step of its own.
    ScriptStep last;
    last.before = pending;
    steps.push_back(last);
    steps.push_back(ScriptStep{});
    return steps;
}

// The files hold a single byte. That is enough to be listed, but choosing one would end on a
// message page.
static void MakePho(ScratchDir& dir, const std::vector<std::string>& names) {
    std::filesystem::create_directory("pho");
    for (const std::string& name : names) dir.Write("pho/" + name, "x");
}

TEST_F(OpenDialogTest, DialogScreenAndEscLeaveEverythingButTheOverlay) {
    MakePho(dir, {"one.bmp"});
    MarkState();
    // Cleared first, so that the KeyEnter found after the dialog must have been set by it,
    // although the key pressed was Esc.
    LastKey = 0;
    ScriptLoad(KeySteps({{KeyEsc, nullptr}}));
    OpenDialog();
    EXPECT_EQ(LastKey, KeyEnter);
    EXPECT_TRUE(StateUnchanged());
    EXPECT_EQ(ViewOrigin.x, 32);
    EXPECT_EQ(ViewOrigin.y, 48);
    EXPECT_EQ(OverlayLayer[0], 54);
    EXPECT_EQ(OverlayLayer[7 * 320 + 5], 33);
    EXPECT_EQ(OverlayLayer[10 * 320 + 8], 22);
    EXPECT_EQ(OverlayLayer[12 * 320 + 10], 27);
    EXPECT_EQ(OverlayLayer[188 * 320 + 120], 27);
    EXPECT_TRUE(OverlayShowsText(160, 20, 67, 54, "Otworz"));
    EXPECT_TRUE(OverlayShowsText(128, 62, 17, 54, "Aby Otworzyc ktoras   "));
    EXPECT_TRUE(OverlayShowsText(128, 70, 17, 54, "bitmape nalezy wybrac ja"));
    EXPECT_TRUE(OverlayShowsText(128, 78, 17, 54, "kursorami, a nastepnie"));
    EXPECT_TRUE(OverlayShowsText(128, 86, 17, 54, "nacisnac klawisz ENTER"));
    EXPECT_TRUE(OverlayShowsText(16, 20, 31, 23, "one.bmp"));
    EXPECT_EQ(CursorLayer[0], 0);
}

TEST_F(OpenDialogTest, OneFileIsOneHighlightedRowAndCursorDownStays) {
    MakePho(dir, {"only.bmp"});
    // Row 3 is the first row of the list. With one entry it is also the last, so neither arrow can
    // move the highlight or scroll.
    ScriptLoad(KeySteps({
        {KeyDown, [] { EXPECT_EQ(SelectedRow, 3); EXPECT_EQ(ListTop, 0); }},
        {KeyUp, [] { EXPECT_EQ(SelectedRow, 3); EXPECT_EQ(ListTop, 0); }},
        {KeyEsc, nullptr},
    }));
    OpenDialog();
    // Background 23 marks the highlighted row and 27 the others. A row's text starts at y = 8 *
    // row - 4, so row 3 is at 20 and row 4 at 28.
    EXPECT_TRUE(OverlayShowsText(16, 20, 31, 23, "only.bmp"));
    EXPECT_TRUE(OverlayShowsText(16, 28, 27, 27, " "));  // row 4 is empty list colour
}

TEST_F(OpenDialogTest, TheHostBringsPicturesInBeforeTheListIsRead) {
    MakePho(dir, {"b.bmp"});
    // As the page's host brings in what another tab saved meanwhile.
    ScriptLoad(KeySteps({{KeyEsc, nullptr}}));
    // a.bmp does not exist until the refresh callback writes it. Finding it at the top of the list
    // proves that the directory was read after the refresh.
    ScriptOnRefresh([this](const std::string&) { dir.Write("pho/a.bmp", "x"); });
    OpenDialog();
    EXPECT_EQ(ScriptRefreshedDirectories(), std::vector<std::string>{"pho/"});
    EXPECT_TRUE(OverlayShowsText(16, 20, 31, 23, "a.bmp"));
    EXPECT_TRUE(OverlayShowsText(16, 28, 31, 27, "b.bmp"));
}

TEST_F(OpenDialogTest, TwentyFiveEntriesScrollAtTheEdgesOfTheVisibleRows) {
    // Entries 3 to 25 are e03 to e25, so entry k is named after k.
    std::vector<std::string> names;
    // The leading zero makes the sorted order the same as the numeric order; without it e10 would
    // come before e3.
    for (int k = 3; k <= 25; k++) names.push_back("e" + std::string(k < 10 ? "0" : "") + std::to_string(k) + ".bmp");
    MakePho(dir, names);
    std::vector<KeyCheck> keys;
    // Row and top are captured by value, because the returned check runs long after this call has
    // ended.
    auto expect = [](uint16_t row, uint16_t top) {
        return [row, top] {
            EXPECT_EQ(SelectedRow, row);
            EXPECT_EQ(ListTop, top);
        };
    };
    // The visible rows are 3 to 20, which is 18 rows for 23 entries. The highlight moves first,
    // and the list scrolls only once it stands on row 20, up to a top of 23 - 18 = 5. The entry
    // shown in a row is row + ListTop, so row 20 then shows e25.
    for (int i = 1; i <= 17; i++) keys.push_back({KeyDown, expect(uint16_t(3 + i), 0)});
    keys.push_back({0, [] {
        EXPECT_EQ(SelectedRow, 20);
        EXPECT_TRUE(OverlayShowsText(16, 156, 31, 23, "e20.bmp"));
        EXPECT_TRUE(OverlayShowsText(16, 20, 31, 27, "e03.bmp"));
    }});
    for (int i = 1; i <= 5; i++) keys.push_back({KeyDown, expect(20, uint16_t(i))});
    keys.push_back({0, [] {
        EXPECT_EQ(ListTop, 5);
        EXPECT_TRUE(OverlayShowsText(16, 156, 31, 23, "e25.bmp"));
        EXPECT_TRUE(OverlayShowsText(16, 20, 31, 27, "e08.bmp"));
    }});
    for (int i = 0; i < 3; i++) keys.push_back({KeyDown, expect(20, 5)});
    // On the way back the highlight climbs through all the rows before the list scrolls again.
    // Scrolling earlier would show up as a wrong ListTop in these checks.
    for (int i = 1; i <= 17; i++) keys.push_back({KeyUp, expect(uint16_t(20 - i), 5)});
    for (int i = 1; i <= 5; i++) keys.push_back({KeyUp, expect(3, uint16_t(5 - i))});
    keys.push_back({KeyUp, expect(3, 0)});
    // The keypad's arrows have other key words and do nothing.
    keys.push_back({0x5000, expect(3, 0)});
    keys.push_back({0x5032, expect(3, 0)});
    keys.push_back({KeyEsc, nullptr});
    ScriptLoad(KeySteps(keys));
    OpenDialog();
    EXPECT_EQ(LastKey, KeyEnter);
}

TEST_F(OpenDialogTest, MissingOrEmptyPhoGivesAnEmptyListWhereKeysDoNothing) {
    for (bool makeDir : {false, true}) {
        SCOPED_TRACE(makeDir ? "empty pho" : "no pho");
        if (makeDir) std::filesystem::create_directory("pho");
        // Marked again in each round so that both start from the same view. Enter must keep the
        // 32, because a load attempt would set it to zero.
        MarkState();
        ScriptLoad(KeySteps({
            {KeyDown, [] { EXPECT_EQ(SelectedRow, 3); EXPECT_EQ(ListTop, 0); }},
            {KeyEnter, [] { EXPECT_EQ(ViewOrigin.x, 32); }},
            {KeyUp, nullptr},
            {KeyEsc, nullptr},
        }));
        OpenDialog();
        EXPECT_EQ(LastKey, KeyEnter);
        EXPECT_TRUE(StateUnchanged());
        EXPECT_EQ(OverlayLayer[20 * 320 + 17], 27);  // nothing lettered in the list
    }
}

TEST_F(OpenDialogTest, ListShowsEveryKindOfEntrySortedWithoutRegardToCase) {
    // A save's temporary file (being written, or left by a killed save) is no entry.
    MakePho(dir, {"b.bmp", "A.BMP", "c.txt", ".hidden", ".bmpsave.Ab12Cd"});
    std::filesystem::create_directory("pho/Dir");
    ScriptLoad(KeySteps({{KeyEsc, nullptr}}));
    OpenDialog();
    // Plain byte order would put Dir before b.bmp. Directories and files that are not bitmaps are
    // listed like any other entry.
    const char* expected[] = {".hidden", "A.BMP", "b.bmp", "c.txt", "Dir"};
    for (int i = 0; i < 5; i++)
        EXPECT_TRUE(OverlayShowsText(16, 20 + 8 * i, 31, i == 0 ? 23 : 27, expected[i])) << expected[i];
}

TEST_F(OpenDialogTest, PictureDirTakesTheArgumentUnchanged) {
    EXPECT_EQ(PictureDir(), "pho\\");
    // The argument is put in front of the directory name as it stands, with no separator added.
    // "base\" therefore leads to base/pho, while "base" leads to the directory basepho.
    PictureArgument = "base\\";
    EXPECT_EQ(PictureDir(), "base\\pho\\");
    dir.Write("base/pho/inside.bmp", "x");
    dir.Write("basepho/joined.bmp", "x");
    ScriptLoad(KeySteps({{KeyEsc, nullptr}}));
    OpenDialog();
    EXPECT_TRUE(OverlayShowsText(16, 20, 31, 23, "inside.bmp"));
    PictureArgument = "base";
    ScriptLoad(KeySteps({{KeyEsc, nullptr}}));
    OpenDialog();
    EXPECT_TRUE(OverlayShowsText(16, 20, 31, 23, "joined.bmp"));
}

TEST_F(OpenDialogTest, EnterLoadsTheHighlightedFileAndTheDialogEnds) {
    std::filesystem::create_directory("pho");
    // The first entry would end on a message page, so the pixels checked below can only come from
    // the second one, chosen with cursor down.
    dir.Write("pho/a.bmp", "not a picture");
    dir.Write("pho/b.bmp", BmpFileBytes({.width = 100, .height = 50, .palette = RampPalette(), .pixel = PicturePattern}));
    MarkState();
    ScriptLoad(KeySteps({{KeyDown, nullptr}, {KeyEnter, nullptr}}));
    OpenDialog();
    EXPECT_EQ(LastKey, KeyEnter);
    EXPECT_EQ(ViewOrigin.x, 0);
    EXPECT_EQ(ViewOrigin.y, 0);
    EXPECT_EQ(GetPicturePixel(49, 99), PicturePattern(99, 49));
    // The ramp palette has red = 5 * index, so entry 7 holds 35.
    EXPECT_EQ(WorkingPalette[7].red, 35);
}

TEST_F(OpenDialogTest, LongNamesAreCutInTheListButOpenWhole) {
    std::filesystem::create_directory("pho");
    const std::string name = "a-rather-long-picture-name.bmp";
    dir.Write("pho/" + name, BmpFileBytes({.width = 2, .height = 2, .pixels = {9, 8, 7, 6}}));
    ScriptLoad(KeySteps({{KeyEsc, nullptr}}));
    OpenDialog();
    // Thirteen characters starting at x = 16 cover columns 17 to 120, which is why the loop below
    // looks for stray text from column 121.
    EXPECT_TRUE(OverlayShowsText(16, 20, 31, 23, name.substr(0, 13)));
    for (int r = 0; r < 8; r++)  // nothing lettered past the box
        for (int x = 121; x <= 128; x++) EXPECT_NE(OverlayLayer[(20 + r) * 320 + x], 31);
    ScriptLoad(KeySteps({{KeyEnter, nullptr}}));
    OpenDialog();
    EXPECT_EQ(GetPicturePixel(0, 0), 9);
    EXPECT_EQ(GetPicturePixel(1, 1), 6);
}

TEST_F(OpenDialogTest, SmallPictureLandsTopLeftOnAClearedPicture) {
    dir.Write("pho/small.bmp", BmpFileBytes({.width = 100, .height = 50, .palette = RampPalette(), .pixel = PicturePattern}));
    // Fills the picture with a pattern first, so that the zeros expected outside the loaded area
    // show that it was really cleared, in the far quadrants as well.
    MarkState();
    LoadBmp("pho\\small.bmp");
    EXPECT_EQ(LastKey, KeyEsc);
    EXPECT_EQ(ViewOrigin.x, 0);
    EXPECT_EQ(ViewOrigin.y, 0);
    for (uint16_t y = 0; y < 50; y++)
        for (uint16_t x = 0; x < 100; x++) ASSERT_EQ(GetPicturePixel(y, x), PicturePattern(x, y)) << x << "," << y;
    EXPECT_EQ(GetPicturePixel(0, 100), 0);
    EXPECT_EQ(GetPicturePixel(50, 0), 0);
    EXPECT_EQ(GetPicturePixel(399, 639), 0);
    EXPECT_EQ(GetPicturePixel(200, 320), 0);
}

TEST_F(OpenDialogTest, FullSizePictureFillsEveryQuadrant) {
    // At the largest accepted size no pixel is left to clearing, so the comparison covers the
    // whole picture and the splitting of each row at column 320.
    dir.Write("pho/big.bmp", BmpFileBytes({.width = 640, .height = 400, .pixel = PicturePattern}));
    LoadBmp("pho\\big.bmp");
    EXPECT_TRUE(PictureHoldsPattern(0));
}

TEST_F(OpenDialogTest, OddWidthRowsSkipTheirPadding) {
    // BMP rows are stored bottom up and padded to a multiple of four bytes, so each row of three
    // pixels carries one extra byte. If it were taken for a pixel, the top row, which is read
    // second, would be shifted by one.
    dir.Write("pho/odd.bmp", BmpFileBytes({.width = 3, .height = 2, .pixels = {1, 2, 3, 4, 5, 6}}));
    LoadBmp("pho\\odd.bmp");
    EXPECT_EQ(GetPicturePixel(0, 0), 1);
    EXPECT_EQ(GetPicturePixel(0, 2), 3);
    EXPECT_EQ(GetPicturePixel(0, 3), 0);
    EXPECT_EQ(GetPicturePixel(1, 0), 4);
    EXPECT_EQ(GetPicturePixel(1, 2), 6);
}

TEST_F(OpenDialogTest, PaletteGoesShiftedToTheTableAndWholeToWorkingPalette) {
    BmpFile file{.palette = RampPalette()};
    // The file stores each entry as blue, green, red and a reserved byte. The colour table holds
    // red first in 6 bits, so 255, 128 and 1 become 63, 32 and 0 when shifted right by two.
    file.palette[4 * 10 + 0] = char(1);
    file.palette[4 * 10 + 1] = char(128);
    file.palette[4 * 10 + 2] = char(255);
    dir.Write("pho/pal.bmp", BmpFileBytes(file));
    // Gives SavedPalette its contents before the load, so that the comparison at the end shows
    // whether loading touched it.
    CapturePalette();
    PaletteEntry saved[256];
    std::memcpy(saved, SavedPalette, sizeof saved);
    LoadBmp("pho\\pal.bmp");
    EXPECT_EQ(Video.dac[10][0], 63);
    EXPECT_EQ(Video.dac[10][1], 32);
    EXPECT_EQ(Video.dac[10][2], 0);
    EXPECT_EQ(WorkingPalette[10].red, 255);
    EXPECT_EQ(WorkingPalette[10].green, 128);
    EXPECT_EQ(WorkingPalette[10].blue, 1);
    EXPECT_EQ(WorkingPalette[10].reserved, 0);
    // The product 1000 does not fit in a byte and wraps to 232, the same way the ramp was built.
    EXPECT_EQ(WorkingPalette[200].red, uint8_t(200 * 5));
    EXPECT_EQ(Video.dac[200][2], 200 >> 2);
    EXPECT_EQ(FilePalette[10].red, 255);
    EXPECT_EQ(std::memcmp(saved, SavedPalette, sizeof saved), 0);
}

TEST_F(OpenDialogTest, CaptureAndRestoreBringBackTheColoursOfTheStart) {
    for (int i = 0; i < 256; i++) {
        Video.dac[i][0] = uint8_t(i % 64);
        Video.dac[i][1] = uint8_t(63 - i % 64);
        Video.dac[i][2] = uint8_t(i / 4);
    }
    uint8_t start[256][3];
    std::memcpy(start, Video.dac, sizeof start);
    CapturePalette();
    // Capturing scales the 6-bit values by four. Entry 70 has red 6, green 57 and blue 17 in the
    // table, which gives 24, 228 and 68.
    EXPECT_EQ(WorkingPalette[70].red, (70 % 64) * 4);
    EXPECT_EQ(WorkingPalette[70].green, (63 - 70 % 64) * 4);
    EXPECT_EQ(WorkingPalette[70].blue, (70 / 4) * 4);
    EXPECT_EQ(SavedPalette[70].blue, (70 / 4) * 4);

    dir.Write("pho/other.bmp", BmpFileBytes({.palette = RampPalette()}));
    LoadBmp("pho\\other.bmp");
    // Makes sure that the load really changed the colours; otherwise the restore check below could
    // pass without anything being restored.
    EXPECT_NE(std::memcmp(start, Video.dac, sizeof start), 0);
    RestorePalette();
    EXPECT_EQ(std::memcmp(start, Video.dac, sizeof start), 0);
    EXPECT_EQ(std::memcmp(WorkingPalette, SavedPalette, sizeof SavedPalette), 0);
}

TEST_F(OpenDialogTest, PaletteIsReadWhereTheFileSaysItIs) {
    struct Case {
        const char* what;
        uint32_t infoSize, colourCount;
    } cases[] = {{"16 colours used", 40, 16}, {"124-byte header", 124, 0}, {"124-byte header, 2 colours", 124, 2}};
    // A colour count of 0 stands for all 256. The palette starts after the 14-byte file header and
    // the info header, at byte 54 or 138. Entries the file does not supply must be black, not left
    // over from the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint32_t entries = c.colourCount ? c.colourCount : 256;
        BmpFile file{.infoSize = c.infoSize, .width = 5, .height = 3, .clrUsed = c.colourCount,
                     .palette = RampPalette().substr(0, 4 * entries)};
        // Pixel values stay below the number of colours: the last of the 15 pixels is 14 with 16
        // or 256 colours and 0 with two.
        for (uint32_t i = 0; i < 15; i++) file.pixels.push_back(uint8_t(i % entries));
        dir.Write("pho/p.bmp", BmpFileBytes(file));
        LoadBmp("pho\\p.bmp");
        for (uint32_t i = 0; i < 256; i++) {
            bool used = i < entries;
            ASSERT_EQ(WorkingPalette[i].blue, used ? uint8_t(i) : 0) << i;
            ASSERT_EQ(WorkingPalette[i].green, used ? uint8_t(255 - i) : 0) << i;
            ASSERT_EQ(WorkingPalette[i].red, used ? uint8_t(i * 5) : 0) << i;
            // The product is cut to a byte before the shift: entry 60 gives 300, then 44, then 11.
            ASSERT_EQ(Video.dac[i][0], used ? uint8_t(i * 5) >> 2 : 0) << i;
        }
        EXPECT_EQ(GetPicturePixel(0, 0), 0);
        EXPECT_EQ(GetPicturePixel(2, 4), uint8_t(14 % entries));
    }
}

TEST_F(OpenDialogTest, RefusedFilesShowTheirMessageAndChangeOnlyTheView) {
    struct Line {
        int x, y;
        uint8_t colour;
        const char* text;
    };
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<Line> lines;
    };
    auto file = [](int32_t w, int32_t h, uint16_t bits = 8) {
        return BmpFileBytes({.width = w, .height = h, .bitCount = bits});
    };
    const std::vector<Line> format = {{20, 100, 32, "Error: Niewlasciwy format pliku !!!"}, {10, 180, 29, "ESC = Aby wyjsc"}};
    const std::vector<Line> bits = {{20, 100, 32, "Error: Farbix obsluguje tylko"},
                                    {20, 108, 32, "8bit-owa palete kolorow !!!"},
                                    {10, 180, 19, "ESC = Aby wyjsc"}};
    const std::vector<Line> width = {{10, 100, 32, "Error: Niewlasciwa szerokosc obrazka!!"},
                                     {10, 108, 32, "Obslugiwane sa: x<=640."},
                                     {5, 180, 19, "ESC = Aby wyjsc"}};
    const std::vector<Line> height = {{10, 100, 32, "Error: Niewlasciwa wysokosc obrazka!!"},
                                      {10, 108, 32, "Obslugiwane sa : y<=400."},
                                      {5, 180, 19, "ESC = Aby wyjsc"}};
    const std::vector<Line> unreadable = {{20, 100, 32, "Error: Nie mozna odczytac pliku !!!"}, {10, 180, 29, "ESC = Aby wyjsc"}};

    // Each variant differs from an accepted file in a single byte, so the refusal must come from
    // that field: byte 6 is a reserved word, 26 the plane count, 30 the compression and 13 the top
    // byte of the offset to the rows.
    std::string good = file(100, 50);
    std::string badType = good, reserved = good, planes = good, compressed = good, farRows = good;
    badType[0] = 'X';
    reserved[6] = 1;
    planes[26] = 2;
    compressed[30] = 1;
    farRows[13] = 0x10;  // bfOffBits far past the end
    // The cases also fix the order of the checks. The 24-bit file is too large and cut short as
    // well, yet it gets the colour depth message, so depth is tested before size and both before
    // the rows are read. A good file needs 54 + 1024 bytes before its rows, so 600 bytes end
    // inside the palette.
    std::vector<Case> cases = {
        {"signature", badType, format},
        {"reserved word", reserved, format},
        {"two planes", planes, format},
        {"compressed", compressed, format},
        {"4 bits", file(10, 10, 4), bits},
        {"24-bit 800 x 600", file(800, 600, 24).substr(0, 2000), bits},
        {"641 wide", file(641, 400), width},
        {"401 high", file(640, 401), height},
        {"zero width", file(0, 10), format},
        {"zero height", file(10, 0), format},
        {"top-down", file(10, -10), format},
        {"negative width", file(-10, 10), format},
        {"rows cut short", good.substr(0, good.size() - 1), unreadable},
        {"palette cut short", good.substr(0, 600), unreadable},
        {"header cut short", good.substr(0, 30), unreadable},
        {"empty file", "", unreadable},
        {"rows far away", farRows, unreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.Write("pho/bad.bmp", c.bytes);
        // Set up again for each case, because the case before it has already moved the view to the
        // origin.
        MarkState();
        Load("pho\\bad.bmp");
        EXPECT_TRUE(StateUnchanged());
        EXPECT_EQ(ViewOrigin.x, 0);
        EXPECT_EQ(ViewOrigin.y, 0);
        EXPECT_EQ(LastKey, KeyEsc);
        EXPECT_FALSE(KeyWaiting());  // the key that closed the page is gone
        EXPECT_EQ(OverlayLayer[0], 54);
        EXPECT_EQ(OverlayLayer[199 * 320 + 319], 54);
        for (const Line& line : c.lines) EXPECT_TRUE(OverlayShowsText(line.x, line.y, line.colour, 54, line.text)) << line.text;
        // Exactly these lines: every other pixel is the page colour.
        int ink = 0;
        for (int i = 0; i < 64000; i++) ink += OverlayLayer[i] != 54;
        int expectedInk = 0;
        // Each set glyph bit is one pixel in a colour other than 54. The sum works because no two
        // lines overlap and none is clipped: the longest, 38 characters from x = 10, ends at
        // column 314.
        for (const Line& line : c.lines)
            for (const char* p = line.text; *p; p++)
                for (int r = 0; r < 8; r++) expectedInk += __builtin_popcount(GlyphTable[uint8_t(*p) * 8 + r]);
        EXPECT_EQ(ink, expectedInk);
    }
}

// A directory, a missing name, a pipe and a device behind a link must all be refused without
// waiting for data. The link shows that the kind of its target decides, not that of the name
// itself.
TEST_F(OpenDialogTest, NamesThatCannotBeReadGetTheReadMessage) {
    HangGuard guard(60);   // a FIFO without a writer would hold the open for ever
    std::filesystem::create_directories("pho/folder.bmp");
    ASSERT_EQ(mkfifo("pho/pipe.bmp", 0644), 0);
    // A device that reads would give a header of zeros and the format message.
    std::filesystem::create_symlink("/dev/zero", "pho/zero.bmp");
    for (const char* name : {"pho\\folder.bmp", "pho\\vanished.bmp", "pho\\pipe.bmp", "pho\\zero.bmp"}) {
        SCOPED_TRACE(name);
        MarkState();
        Load(name);
        EXPECT_TRUE(StateUnchanged());
        EXPECT_TRUE(OverlayShowsText(20, 100, 32, 54, "Error: Nie mozna odczytac pliku !!!"));
    }
}

TEST_F(OpenDialogTest, MessageWaitSleepsUntilAKeyAndAnyKeyEndsIt) {
    dir.Write("pho/bad.bmp", "BMjunk");
    // Three steps without a key and a fourth with one: the one frame and three idle polls counted
    // below add up to these four steps.
    std::vector<ScriptStep> steps(4);
    steps[3].keys = {0x2D78};
    ScriptLoad(steps);
    LoadBmp("pho\\bad.bmp");
    EXPECT_EQ(ScriptFrames(), 1u);   // one frame shows the page
    EXPECT_EQ(ScriptIdles(), 3u);    // then polls until the key
    EXPECT_EQ(ScriptStepsLeft(), 0u);
}

TEST_F(OpenDialogTest, AcceptedSizesAtTheLimits) {
    // Covers both maximum sizes at once, a height one row past the upper quadrants, the smallest
    // picture and a full-width single row.
    for (auto [w, h] : {std::pair{640, 400}, {320, 201}, {1, 1}, {641 - 1, 1}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        dir.Write("pho/ok.bmp", BmpFileBytes({.width = w, .height = h, .pixel = PicturePattern}));
        // A different pattern is left in the picture before each load, so the pixel checked has to
        // come from the file.
        FillPictureWithPattern(9);
        LoadBmp("pho\\ok.bmp");
        // The last column of the last row is the first to go wrong if a limit is off by one.
        EXPECT_EQ(GetPicturePixel(uint16_t(h - 1), uint16_t(w - 1)), PicturePattern(w - 1, h - 1));
        EXPECT_EQ(OverlayLayer[0], 0);  // no message page
    }
}

TEST_F(OpenDialogTest, ReadOnlyFilesOpen) {
    dir.Write("pho/ro.bmp", BmpFileBytes({.pixels = std::vector<uint8_t>(12, 42)}));
    // The write permission is taken away, so a loader that asked for more than read access could
    // fail here.
    chmod("pho/ro.bmp", 0444);
    LoadBmp("pho\\ro.bmp");
    EXPECT_EQ(GetPicturePixel(2, 3), 42);
}

// Whole editor sessions around the dialog.
class OpenDialogSession : public ProgramTest {
protected:
    // The start files are written before any script runs, since these tests start the whole
    // program instead of calling the dialog directly.
    void SetUp() override {
        ProgramTest::SetUp();
        WriteStartPicture();
        WriteTinyArt();
        std::filesystem::create_directory("pho");
    }
};

TEST_F(OpenDialogSession, TheKeyThatClosesAMessageDoesNotActOnTheEditor) {
    dir.Write("pho/bad.bmp", "BM and nothing more");
    Script s;
    StartWithToolbar(s);
    TypeKey(s, KeyRight);
    // The view has to be away from the origin before the load; only then does the 0 expected later
    // show that LoadBmp moved it.
    Check(s, [] { EXPECT_EQ(ViewOrigin.x, 16); });
    Click(s, 11, 177);  // open
    Hold(s);
    TypeKey(s, KeyEnter);
    Hold(s, 2);
    Check(s, [] { EXPECT_TRUE(OverlayShowsText(20, 100, 32, 54, "Error: Nie mozna odczytac pliku !!!")); });
    // If the key passed through to the editor, ViewOrigin.y would no longer be 0 in the check
    // below.
    TypeKey(s, KeyDown);  // would scroll the view in an editor pass
    Hold(s, 4);
    Check(s, [] {
        EXPECT_EQ(EditorActive, 1);
        EXPECT_EQ(ViewOrigin.x, 0);
        EXPECT_EQ(ViewOrigin.y, 0);
        EXPECT_EQ(LastKey, KeyEnter);
    });
    EXPECT_EQ(RunSessionToEsc(s), 0);
}

TEST_F(OpenDialogSession, ThePaletteButtonAfterALoadBringsBackTheStartColours) {
    dir.Write("pho/pal.bmp", BmpFileBytes({.palette = RampPalette()}));
    // Filled by the first check while the session runs, not while the script is being built. It
    // must therefore outlive RunSessionToEsc, as the checks hold it by reference.
    uint8_t start[256][3];
    Script s;
    StartWithToolbar(s);
    Check(s, [&] { std::memcpy(start, Video.dac, sizeof start); });
    Click(s, 11, 177);  // open
    Hold(s);
    TypeKey(s, KeyEnter);
    Hold(s, 4);
    Check(s, [&] {
        // Red of entry 9 is 45 in the working palette and 45 >> 2 = 11 in the colour table.
        EXPECT_EQ(Video.dac[9][0], uint8_t(9 * 5) >> 2);
        EXPECT_EQ(WorkingPalette[9].red, 45);
        EXPECT_NE(std::memcmp(start, Video.dac, sizeof start), 0);
    });
    // The button has to undo the load in both places, the colour table and the working palette, so
    // both are compared afterwards.
    Click(s, 33, 58);  // palette
    Check(s, [&] {
        EXPECT_EQ(std::memcmp(start, Video.dac, sizeof start), 0);
        EXPECT_EQ(std::memcmp(WorkingPalette, SavedPalette, sizeof SavedPalette), 0);
    });
    EXPECT_EQ(RunSessionToEsc(s), 0);
}
