// The sprite bank: loading into pages, the slot table, key texts, clipping
// and transparency.
#include "canvas/compositor.h"
#include "sprites/sprites.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "canvas/picture.h"
#include "devices/pc.h"
#include "devices/script.h"
#include "sprites/ems.h"
#include "tests/support/fixture.h"
#include "tests/support/pictures.h"
#include "tests/support/test_files.h"

// Writes DAT files of known pixels, loads them into numbered slots, and compares the size tables,
// the memory pages and the drawn layers with the same formula that made the files. A slot's number
// is also its page number, so a test maps that page and then reads the pixels through EmsWindow.
// Sizes are kept as the last column and row, one less than the width and height. The pattern has
// no pixel of 0, so a 0 in a cleared layer means that nothing was drawn there. Tests that need
// another number of pages, or no layers at all, reset the program state first.
class SpritesTest : public StartedTest {
protected:
    // A DAT file whose pixel (c, r) is Pixel(c, r, seed).
    void WriteSprite(const std::string& name, uint16_t maxX, uint16_t maxY, int seed = 0) {
        // The arguments are the last column and row, so 4 and 2 write a 5 x 3 file. The addition
        // is done in 32 bits, since 65535 + 1 would not fit in 16.
        dir.Write(name, DatFileBytes(uint32_t(maxX) + 1, uint32_t(maxY) + 1, SpritePattern(seed)));
    }
    // Distinct, never 0 (the transparent index); each seed its own.
    static constexpr PixelPattern SpritePattern(int seed) {
        // The seed shifts the whole pattern, so a slot holding another file's pixels fails the
        // comparison even when the sizes agree.
        return {.xStep = 3, .yStep = 17, .offset = uint32_t(seed) * 101, .span = 250, .lowest = 1};
    }
    static uint8_t Pixel(uint32_t c, uint32_t r, int seed = 0) { return SpritePattern(seed)(c, r); }
};

TEST_F(SpritesTest, LoadStoresSizesAndPixelsInTheSlotPage) {
    WriteSprite("dat/a.dat", 4, 2);
    // The file was written under a name with a slash and is asked for with a backslash, so the
    // loader has to accept that separator.
    LoadSprite("dat\\a.dat", 12);
    EXPECT_EQ(SpriteMaxX[12], 4);
    EXPECT_EQ(SpriteMaxY[12], 2);
    EmsMapPage(12, 0);
    for (uint32_t r = 0; r <= 2; r++)
        for (uint32_t c = 0; c <= 4; c++) EXPECT_EQ(EmsWindow[r * 5 + c], Pixel(c, r));
    // The 5 x 3 pixels fill bytes 0 to 14; byte 15 is the first one behind them and must be
    // untouched.
    EXPECT_EQ(EmsWindow[15], 0);
}

// A good 2 x 2 sprite is loaded first, and the later loads aim at the same slot. Its sizes and
// pixels must survive them all.
TEST_F(SpritesTest, SkippedLoadsChangeNothing) {
    WriteSprite("dat/a.dat", 1, 1);
    LoadSprite("dat\\a.dat", 5);
    std::string longName = "dat\\" + std::string(23, 'x') + ".dat";  // 31 characters
    ASSERT_EQ(longName.size(), 31u);
    // The file with the long name does exist, so nothing but the length of 31 can be the reason
    // for the skip. Its size and seed differ from the first sprite's, so a load would show.
    WriteSprite("dat/" + std::string(23, 'x') + ".dat", 3, 3, 1);
    // name                      why it is skipped
    const char* names[] = {"dat\\missing.dat", "", "dat"};
    // The last name is that of the folder holding the sprites: something exists there, but it is
    // no file to read.
    for (const char* name : names) LoadSprite(name, 5);
    LoadSprite(longName, 5);
    EXPECT_EQ(SpriteMaxX[5], 1);
    EXPECT_EQ(SpriteMaxY[5], 1);
    EmsMapPage(5, 1);
    EXPECT_EQ(EmsWindow[0], Pixel(0, 0));
    EXPECT_EQ(EmsWindow[3], Pixel(1, 1));
}

// The other side of the length limit: 4 + 22 + 4 = 30 characters still load, one more does not.
TEST_F(SpritesTest, ANameOfThirtyCharactersLoads) {
    std::string name = "dat\\" + std::string(22, 'y') + ".dat";
    ASSERT_EQ(name.size(), 30u);
    WriteSprite("dat/" + std::string(22, 'y') + ".dat", 2, 0);
    LoadSprite(name, 6);
    EXPECT_EQ(SpriteMaxX[6], 2);
}

TEST_F(SpritesTest, ALargerFileIsCutToThePage) {
    // 200 x 100 = 20000 pixels
    WriteSprite("dat/big.dat", 199, 99);
    // The slot's own page and both neighbours get a filler, so a write that runs over either end
    // of page 9 is seen.
    EmsMapPage(9, 1);
    std::memset(EmsWindow, 0xCC, EmsPageBytes);
    EmsMapPage(8, 1);
    std::memset(EmsWindow, 0xCC, EmsPageBytes);
    EmsMapPage(10, 1);
    std::memset(EmsWindow, 0xCC, EmsPageBytes);
    LoadSprite("dat\\big.dat", 9);
    EXPECT_EQ(SpriteMaxX[9], 199);
    EXPECT_EQ(SpriteMaxY[9], 99);
    // The page is mapped again because the test does not rely on which page LoadSprite leaves in
    // the window.
    EmsMapPage(9, 1);
    for (uint32_t k = 0; k < EmsPageBytes; k++) ASSERT_EQ(EmsWindow[k], Pixel(k % 200, k / 200)) << k;
    for (uint16_t page : {8, 10}) {
        EmsMapPage(page, 1);
        for (uint32_t k = 0; k < EmsPageBytes; k++) ASSERT_EQ(EmsWindow[k], 0xCC) << page << ":" << k;
    }
    // Drawing reads no further than the page either.
    DrawSprite(9, 0, 0, "");
    for (int y = 0; y < 100; y++)
        for (int x = 0; x < 200; x++) {
            uint32_t k = uint32_t(y) * 200 + uint32_t(x);
            // A page has 16384 bytes and 81 * 200 + 184 = 16384, so row 81 is drawn up to column
            // 183 and everything after it stays 0.
            uint8_t want = k < EmsPageBytes ? Pixel(uint32_t(x), uint32_t(y)) : 0;
            ASSERT_EQ(OverlayLayer[y * 320 + x], want) << x << "," << y;
        }
}

// The header asks for 4 x 4 = 16 pixels and three follow. The sizes are stored before the pixels
// are read, and the bytes that did arrive stay in the page, so byte 2 holds 3.
TEST_F(SpritesTest, AShortFileStopsWithError100AfterStoringItsSizes) {
    dir.Write("dat/cut.dat", DatHeader(3, 3) + "\x01\x02\x03");
    int code = StopOf([] { LoadSprite("dat\\cut.dat", 4); }).first;
    EXPECT_EQ(code, 100);
    EXPECT_EQ(SpriteMaxX[4], 3);
    EmsMapPage(4, 1);
    EXPECT_EQ(EmsWindow[2], 3);
}

// 17000 bytes are enough to fill the page but fewer than the 20000 the header promises. Cutting a
// large sprite to the page does not excuse the missing rest.
TEST_F(SpritesTest, ABigFileShortOfItsHeaderStopsToo) {
    std::string bytes = DatHeader(199, 99) + std::string(17000, '\x05');
    dir.Write("dat/cut.dat", bytes);
    int code = StopOf([] { LoadSprite("dat\\cut.dat", 4); }).first;
    EXPECT_EQ(code, 100);
}

// The ids include 40, the first one refused here, 50 and 51 on either side of the end of the size
// tables, and the largest 16-bit value. Loading and drawing are captured separately, as both must
// print the message. The program then ends with code 0, not with 138.
TEST_F(SpritesTest, IdsPastTheLastPageReport138) {
    WriteSprite("dat/a.dat", 0, 0);
    for (uint16_t id : {40, 50, 51, 65535}) {
        SCOPED_TRACE(id);
        testing::internal::CaptureStdout();
        int code = RunScripted([id] { LoadSprite("dat\\a.dat", id); });
        std::string output = testing::internal::GetCapturedStdout();
        EXPECT_EQ(code, 0);
        EXPECT_EQ(output, "Wystapil blad kod: 138   : Nieznany blad\n");
        testing::internal::CaptureStdout();
        code = RunScripted([id] { DrawSprite(id, 0, 0, "0"); });
        output = testing::internal::GetCapturedStdout();
        EXPECT_EQ(code, 0);
        EXPECT_EQ(output, "Wystapil blad kod: 138   : Nieznany blad\n");
    }
}

TEST_F(SpritesTest, IdsPastTheSizeTablesWriteNothingOutsideThem) {
    ResetProgramState();
    // With 80 pages the ids below have a page of their own, so error 138 does not step in and the
    // bounds of the size tables are what is tested.
    StartQuietly(80);
    WriteSprite("dat/a.dat", 3, 3);
    uint16_t before[SpriteSlots + 1];
    std::memcpy(before, SpriteMaxX, sizeof before);
    for (uint16_t id : {51, 60, 79}) {
        LoadSprite("dat\\a.dat", id);
        DrawSprite(id, 0, 0, "");
        DrawCursorSprite(id, 0, 0);
    }
    EXPECT_EQ(std::memcmp(before, SpriteMaxX, sizeof before), 0);
    EXPECT_EQ(CountNonZero(OverlayLayer), 0);
    EXPECT_EQ(CountNonZero(CursorLayer), 0);
}

// Leading blanks and tabs, a single sign and a $ for hexadecimal are accepted; a trailing blank or
// a sign without digits is not. Results keep their low 16 bits: -1 gives 65535, 65537 gives 1 and
// -$10 gives 65536 - 16 = 65520. The twenty nines are 10^20 - 1, and 10^20 is a multiple of 65536,
// so 65535 remains.
TEST_F(SpritesTest, KeyTextsConvertLikeNumbers) {
    // text        converts  value
    const struct {
        const char* text;
        bool converts;
        uint16_t value;
    } cases[] = {
        {"0", true, 0},        {"A", false, 0},      {"300", true, 300},  {"$1F", true, 31},
        {" +5", true, 5},      {"", false, 0},       {"   ", false, 0},   {"-1", true, 65535},
        {"$ff", true, 255},    {"65537", true, 1},   {"5 ", false, 0},    {"+", false, 0},
        {"$", false, 0},       {"-$10", true, 65520}, {"0x1F", false, 0}, {"12a", false, 0},
        {"\t7", true, 7},      {"--1", false, 0},    {"$G", false, 0},    {"0255", true, 255},
        {"99999999999999999999", true, 65535},  // the low 16 bits of a number past 64 bits
    };
    for (const auto& c : cases) {
        // No case expects 12345, so a conversion that reports success without storing its result
        // fails. After a refused text the value is not looked at.
        uint16_t value = 12345;
        EXPECT_EQ(SpriteKeyValue(c.text, value), c.converts) << '"' << c.text << '"';
        if (c.converts) {
            EXPECT_EQ(value, c.value) << '"' << c.text << '"';
        }
    }
}

// A pixel equal to the key's number is skipped. A key that is no number, such as A, skips nothing,
// so even index 0 is drawn. 300 also skips nothing: the pixel 44 is there because 300 - 256 = 44,
// which would vanish if the key were narrowed to a byte.
TEST_F(SpritesTest, TheKeyChoosesTheTransparentIndex) {
    // 3 x 1 sprite: pixels 0, 31, 44
    dir.Write("dat/k.dat", DatHeader(2, 0) + std::string("\x00\x1F\x2C", 3));
    LoadSprite("dat\\k.dat", 3);
    // key     overlay after drawing over 9, 9, 9
    const struct {
        const char* key;
        uint8_t shown[3];
    } cases[] = {
        {"0", {9, 31, 44}},  {"A", {0, 31, 44}},  {"300", {0, 31, 44}}, {"$1F", {0, 9, 44}},
        {" +5", {0, 31, 44}}, {"", {0, 31, 44}},   {"44", {0, 31, 9}},   {"$12C", {0, 31, 44}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // The background 9 does not occur in the sprite, so a skipped pixel can be told from one
        // drawn as 0.
        std::memset(OverlayLayer, 9, 3);
        DrawSprite(3, 0, 0, c.key);
        for (int i = 0; i < 3; i++) EXPECT_EQ(OverlayLayer[i], c.shown[i]) << i;
    }
}

// Positions are 16-bit values that wrap: 65531 acts as -5, so sprite columns 5 to 19 land on
// screen columns 0 to 14. 65516 acts as -20, which puts the 20 columns just off the left edge,
// while 300,190 is the last position where the whole sprite fits.
TEST_F(SpritesTest, SpritesClipPixelByPixelWithWrappingPositions) {
    WriteSprite("dat/w.dat", 19, 9);  // 20 x 10
    LoadSprite("dat\\w.dat", 20);
    // x      y      first sprite column shown, at screen column; rows likewise; counts
    const struct {
        uint16_t x, y;
        int column0, screenX0, columns, row0, screenY0, rows;
    } cases[] = {
        {310, 0, 0, 310, 10, 0, 0, 10},
        {65531, 0, 5, 0, 15, 0, 0, 10},
        {0, 195, 0, 0, 20, 0, 195, 5},
        {0, 65533, 0, 0, 20, 3, 0, 7},
        {65531, 65533, 5, 0, 15, 3, 0, 7},
        {100, 50, 0, 100, 20, 0, 50, 10},
        {320, 0, 0, 0, 0, 0, 0, 0},
        {0, 200, 0, 0, 0, 0, 0, 0},
        {65516, 0, 0, 0, 0, 0, 0, 0},
        {300, 190, 0, 300, 20, 0, 190, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        std::memset(OverlayLayer, 0, ScreenBytes);
        std::memset(CursorLayer, 0, ScreenBytes);
        DrawSprite(20, c.x, c.y, "0");
        DrawCursorSprite(20, c.x, c.y);
        // The count catches what the loop below cannot: pixels drawn outside the expected
        // rectangle, such as columns spilling from the right edge into the next row.
        EXPECT_EQ(CountNonZero(OverlayLayer), c.columns * c.rows);
        EXPECT_EQ(CountNonZero(CursorLayer), c.columns * c.rows);
        for (int r = 0; r < c.rows; r++)
            for (int k = 0; k < c.columns; k++) {
                int at = (c.screenY0 + r) * 320 + c.screenX0 + k;
                uint8_t want = Pixel(uint32_t(c.column0 + k), uint32_t(c.row0 + r));
                ASSERT_EQ(OverlayLayer[at], want) << k << "," << r;
                ASSERT_EQ(CursorLayer[at], want) << k << "," << r;
            }
    }
}

TEST_F(SpritesTest, TheCursorSpriteNeverWritesIndexZero) {
    // The length 4 must be given, because the text has zero bytes and would otherwise end at the
    // first.
    dir.Write("dat/c.dat", DatHeader(3, 0) + std::string("\x00\x06\x00\x07", 4));
    LoadSprite("dat\\c.dat", 2);
    // A filler other than 0 shows the difference between skipping a pixel and writing 0 over it.
    std::memset(CursorLayer, 0x55, 4);
    DrawCursorSprite(2, 0, 0);
    EXPECT_EQ(CursorLayer[0], 0x55);
    EXPECT_EQ(CursorLayer[1], 6);
    EXPECT_EQ(CursorLayer[2], 0x55);
    EXPECT_EQ(CursorLayer[3], 7);
    EXPECT_EQ(CountNonZero(OverlayLayer), 0);
}

// Sizes of 0 and 0 mean one column and one row, so an unused slot still draws byte 0 of its page.
// The other planted bytes would raise the count if more were read.
TEST_F(SpritesTest, ANeverLoadedSlotDrawsOnePixel) {
    LoadSprite("dat\\missing.dat", 11);
    EXPECT_EQ(SpriteMaxX[11], 0);
    EXPECT_EQ(SpriteMaxY[11], 0);
    EmsMapPage(11, 1);
    EmsWindow[0] = 0x21;
    EmsWindow[1] = 0x22;
    EmsWindow[320] = 0x23;
    DrawSprite(11, 7, 8, "0");
    EXPECT_EQ(CountNonZero(OverlayLayer), 1);
    EXPECT_EQ(OverlayLayer[8 * 320 + 7], 0x21);
}

TEST_F(SpritesTest, Slot17HoldsP1WhenItExistsElseSpr) {
    // files present        slot 17 picture seed  MaxX
    const struct {
        bool p1;
        int seed;
        uint16_t maxX;
    } cases[] = {{true, 2, 5}, {false, 1, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.p1);
        ResetProgramState();
        StartQuietly();
        // The folder is emptied between the cases, or p1.dat from the first would still be found
        // in the second.
        std::filesystem::remove_all("dat");
        WriteSprite("dat/spr.dat", 3, 1, 1);
        if (c.p1) WriteSprite("dat/p1.dat", 5, 2, 2);
        WriteSprite("dat/kursor.dat", 1, 1, 3);
        WriteSprite("dat/bdow.dat", 2, 2, 4);
        LoadInterfaceSprites();
        EXPECT_EQ(SpriteMaxX[17], c.maxX);
        EmsMapPage(17, 1);
        EXPECT_EQ(EmsWindow[0], Pixel(0, 0, c.seed));
        EXPECT_EQ(EmsWindow[1], Pixel(1, 0, c.seed));
        EXPECT_EQ(SpriteMaxX[2], 1);
        EmsMapPage(2, 1);
        EXPECT_EQ(EmsWindow[3], Pixel(1, 1, 3));
        EXPECT_EQ(SpriteMaxX[23], 2);
        EXPECT_EQ(SpriteMaxY[23], 2);
        // Slot 7 belongs to kursor1, which has no file here; its absence must neither stop the
        // loading nor give the slot a size.
        EXPECT_EQ(SpriteMaxX[7], 0);
    }
}

// Every file gets a width and a seed made from its id, so two swapped slots fail on both the size
// and the pixel.
TEST_F(SpritesTest, TheWholeSlotTableLoadsIntoItsSlots) {
    // file        SpriteId
    const struct {
        const char* file;
        uint16_t id;
    } table[] = {
        {"kursor", 2},  {"kursor1", 7}, {"menu", 3},   {"butext", 4}, {"button2", 24},
        {"pobut", 25},  {"buttge", 26}, {"buttok", 27}, {"butkf", 28}, {"eye", 29},
        {"saveb", 31},  {"butpal", 32}, {"loadb", 30}, {"right", 5},  {"left", 6},
        {"up", 8},      {"down", 9},    {"far", 10},   {"pedz", 11},  {"clr", 20},
        {"l0", 12},     {"l1", 13},     {"l2", 14},    {"l3", 15},    {"l4", 16},
        {"p1", 17},     {"p2", 18},     {"p3", 19},    {"gom", 21},   {"bup", 22},
        {"bdow", 23},
    };
    for (const auto& entry : table)
        WriteSprite(std::string("dat/") + entry.file + ".dat", uint16_t(entry.id + 1), 0, entry.id);
    LoadInterfaceSprites();
    for (const auto& entry : table) {
        SCOPED_TRACE(entry.file);
        EXPECT_EQ(SpriteMaxX[entry.id], entry.id + 1);
        EmsMapPage(entry.id, 1);
        EXPECT_EQ(EmsWindow[1], Pixel(1, 0, entry.id));
    }
}

TEST_F(SpritesTest, DrawingBeforeTheLayersExistDoesNothing) {
    ResetProgramState();
    std::string output;
    testing::internal::CaptureStdout();
    int code = RunScripted([] {
        DrawSprite(3, 0, 0, "0");
        DrawCursorSprite(2, 10, 10);
    });
    output = testing::internal::GetCapturedStdout();
    // -1 means that the calls returned without ending the program. The empty output shows that no
    // page error was reported either.
    EXPECT_EQ(code, -1);
    EXPECT_EQ(output, "");
}

TEST_F(SpritesTest, ResetClearsTheSizeTables) {
    WriteSprite("dat/a.dat", 2, 3);
    LoadSprite("dat\\a.dat", 1);
    ResetSprites();
    EXPECT_EQ(SpriteMaxX[1], 0);
    EXPECT_EQ(SpriteMaxY[1], 0);
}

// The sizes are set directly, since here they need not match any file. Width 320 shows 52 rows
// because 51 * 320 = 16320 leaves 64 bytes for row 51. Width 16384 shows one, as its second row
// would start exactly at the page's end.
TEST_F(SpritesTest, SizeTablesLargerThanThePageNeverReadPastIt) {
    EmsMapPage(3, 1);
    for (uint32_t k = 0; k < EmsPageBytes; k++) EmsWindow[k] = uint8_t(1 + k % 200);
    // width  height  screen rows that show page bytes
    const struct {
        uint16_t maxX, maxY;
        int rows;
    } cases[] = {{65535, 65535, 1}, {319, 65535, 52}, {0, 65535, 200}, {16383, 3, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.maxX << " x " << c.maxY);
        SpriteMaxX[3] = c.maxX;
        SpriteMaxY[3] = c.maxY;
        std::memset(OverlayLayer, 0, ScreenBytes);
        DrawSprite(3, 0, 0, "");
        // The width is computed in 32 bits: 65535 becomes 65536, where 16 bits would give 0 and
        // make all rows repeat the first.
        uint32_t width = uint32_t(c.maxX) + 1;
        for (int y = 0; y < 200; y++)
            for (int x = 0; x < 320; x++) {
                uint32_t k = uint32_t(y) * width + uint32_t(x);
                bool shown = y < c.rows && uint32_t(x) < width && k < EmsPageBytes;
                ASSERT_EQ(OverlayLayer[y * 320 + x], shown ? uint8_t(1 + k % 200) : 0) << x << "," << y;
            }
    }
}
