// Lettering into the picture and the layers, and the text tool.
#include "editor/lettering.h"

#include <string>
#include <vector>

#include "canvas/picture.h"
#include "devices/pc.h"
#include "editor/state.h"
#include "tests/support/fixture.h"
#include "tests/support/pictures.h"

// Checks how text becomes pixels in the cursor layer, the overlay and the picture, and how the
// text tool places, edits and finishes its line. Expected pixels are read from GlyphTable through
// GlyphBit, so drawn cells are compared with the font data itself. LetteringTest covers the
// drawing calls, their clipping and the blinking cursor. TextToolTest builds on it: Click places
// the line through RunTextTool, TypeKey edits TextBuffer through TextEntryKey, and Enter letters
// the line into the picture and ends the tool. Everything works on global layers and variables,
// and the pixel counts hold only if the layers start out cleared.
class LetteringTest : public StartedTest {
protected:
    // The glyph bit that character i (from 1) of the text puts at column
    // x + 8(i - 1) + (8 - b), row y + r.
    static bool GlyphBit(char c, int r, int b) {
        // The cast keeps codes from 128 up from turning into negative table indexes where char is
        // signed. Those codes count as blank. Each character has eight bytes, one per row, so row
        // 2 of 'A' (65) is entry 65 * 8 + 2 = 522.
        const unsigned char code = static_cast<unsigned char>(c);
        return code < 128 && ((GlyphTable[code * 8 + r] >> b) & 1);
    }
    // Queues one key word and has the text tool take it at once, so one call is one complete key
    // press. The low byte is the character and the high byte the scan code: 0x1E61 is 'a' (61h) on
    // key 1Eh.
    static void TypeKey(uint16_t word) {
        PushKey(word);
        TextEntryKey();
    }
};

TEST_F(LetteringTest, CharacterIOccupiesItsOwnEightColumns) {
    const std::string text = "Ab#";
    const int x = 20, y = 30;
    LetterIntoCursor(x, y, 7, text);
    int glyphPixels = 0;
    for (int i = 1; i <= 3; i++)
        for (int r = 0; r < 8; r++)
            for (int b = 7; b >= 0; b--) {
                // Bit 7 is the leftmost pixel and lands at x + 1. With x = 20 the first character
                // covers columns 21 to 28 and the third 37 to 44.
                const int column = x + 8 * (i - 1) + (8 - b), row = y + r;
                const bool bit = GlyphBit(text[size_t(i - 1)], r, b);
                EXPECT_EQ(CursorLayer[row * 320 + column], bit ? 7 : 0)
                    << "char " << i << " row " << r << " bit " << b;
                glyphPixels += bit;
            }
    // Only glyph pixels are written: nothing at column x or past x + 24.
    EXPECT_GT(glyphPixels, 0);
    // The loop has already matched every pixel inside the cells, so an equal total means that no
    // pixel outside them was written.
    EXPECT_EQ(CountNonZero(CursorLayer), glyphPixels);
}

TEST_F(LetteringTest, IntoThePictureThroughTheViewOrigin) {
    // Lettering takes view coordinates, and the view origin is added to reach the picture. Column
    // 40 becomes 56 and row 50 becomes 82, which keeps the whole cell inside quadrant 0, the only
    // one read here.
    ViewOrigin = {16, 32};
    LetterIntoPicture(40, 50, 9, "H");
    for (int r = 0; r < 8; r++)
        for (int b = 7; b >= 0; b--) {
            const int column = 40 + (8 - b), row = 50 + r;
            EXPECT_EQ(Quadrant[0][(row + 32) * 320 + column + 16], GlyphBit('H', r, b) ? 9 : 0);
        }
}

TEST_F(LetteringTest, LetteringIntoThePictureEndsTheTextToolEvenWhenEmpty) {
    // The three flags start with the opposite of the values expected below, so the checks fail if
    // an empty text returns early without finishing the tool.
    TextToolActive = 1;
    DrawEnabled = 0;
    RedrawPanels = 0;
    LetterIntoPicture(10, 10, 5, "");
    EXPECT_EQ(TextToolActive, 0);
    EXPECT_EQ(DrawEnabled, 1);
    EXPECT_EQ(RedrawPanels, 1);
    for (int i = 0; i < 64000; i++) ASSERT_EQ(Quadrant[0][i], 0);
}

TEST_F(LetteringTest, OverlayBackgroundZeroLeavesThePixelsBetweenTheStrokes) {
    // The marked area is ten columns wide, 100 to 109, while the cell covers 101 to 108. Columns
    // 100 and 109 are the sentinels on either side.
    for (int row = 0; row < 8; row++)
        for (int column = 0; column < 10; column++) OverlayLayer[(60 + row) * 320 + 100 + column] = 99;
    LetterIntoOverlay(100, 60, 3, 0, "W");
    for (int r = 0; r < 8; r++)
        for (int b = 7; b >= 0; b--)
            EXPECT_EQ(OverlayLayer[(60 + r) * 320 + 100 + 8 - b], GlyphBit('W', r, b) ? 3 : 99);
    EXPECT_EQ(OverlayLayer[60 * 320 + 100], 99) << "column x itself is not part of the cell";
    EXPECT_EQ(OverlayLayer[60 * 320 + 109], 99);
}

TEST_F(LetteringTest, OverlayBackgroundPaintsEachCellsZeroBits) {
    LetterIntoOverlay(100, 60, 3, 54, "Wi");
    int cellPixels = 0;
    for (int i = 1; i <= 2; i++)
        for (int r = 0; r < 8; r++)
            for (int b = 7; b >= 0; b--) {
                EXPECT_EQ(OverlayLayer[(60 + r) * 320 + 100 + 8 * (i - 1) + 8 - b],
                          GlyphBit("Wi"[i - 1], r, b) ? 3 : 54);
                cellPixels++;
            }
    // Both the text colour 3 and the background 54 are non-zero, so two full cells must give 2 *
    // 64 = 128 set pixels and no more.
    EXPECT_EQ(CountNonZero(OverlayLayer), cellPixels);
}

TEST_F(LetteringTest, CodesFrom128AreBlankCells) {
    const std::string high = {char(128), char(200), char(255)};
    // Without a background a blank character leaves no trace, but it still takes up its cell. The
    // overlay call below shows this by filling three cells, columns 11 to 34.
    LetterIntoCursor(10, 10, 7, high);
    EXPECT_EQ(CountNonZero(CursorLayer), 0);
    LetterIntoOverlay(10, 10, 7, 54, high);
    EXPECT_EQ(CountNonZero(OverlayLayer), 3 * 64);
    for (int column = 11; column <= 34; column++) EXPECT_EQ(OverlayLayer[13 * 320 + column], 54);
}

// A text placed anywhere writes only inside the layer: the layer sits in a
// larger block whose guard bytes must stay untouched.
struct EdgeCase {
    int x, y;
    // Number of characters; the text is 8 * length columns wide, so 255 characters span 2040.
    size_t length;
};
// The cases cut the text at one edge or at several, or place it wholly outside. At x = -8 only the
// last column of the first cell shows, in column 0; at x = 319 the cell would start in column 320
// and nothing shows. At x = 32000 the text runs to column 34040, beyond the 16-bit range, so a sum
// kept in 16 bits would wrap.
static const EdgeCase EdgeCases[] = {
    {-4, 10, 3},      {-8, 10, 2},      {-2000, 10, 255},  {312, 10, 2},
    {315, 10, 255},   {319, 10, 1},     {10, -3, 4},       {10, -8, 4},
    {10, 196, 4},     {10, 199, 4},     {10, 200, 4},      {-3, -3, 50},
    {315, 196, 5},    {0, 0, 255},      {32767, 32767, 255}, {-32768, -32768, 255},
    {32000, 100, 255}, {100, -32768, 3},
};

TEST_F(LetteringTest, LayersAreClippedAtEveryEdge) {
    constexpr int guard = 4096;
    std::vector<uint8_t> block(64000 + 2 * guard, 0xA5);
    uint8_t* const cursor = CursorLayer;
    uint8_t* const overlay = OverlayLayer;
    for (const EdgeCase& c : EdgeCases) {
        // Only the middle is cleared. The guard bytes are never refilled, so they have to survive
        // all the cases.
        std::fill(block.begin() + guard, block.end() - guard, 0);
        uint8_t* layer = block.data() + guard;
        const std::string text(c.length, 'M');
        CursorLayer = layer;
        LetterIntoCursor(int16_t(c.x), int16_t(c.y), 7, text);
        // Both calls draw into the same memory. The overlay call then paints whole cells, so the
        // cursor call's strokes can still be seen only if they fell outside the cells, where zero
        // is expected.
        OverlayLayer = layer;
        LetterIntoOverlay(int16_t(c.x), int16_t(c.y), 7, 54, text);
        // The real layers go back before the first assertion. A failing ASSERT returns from the
        // test, and the globals would then point into a block that has been freed.
        CursorLayer = cursor;
        OverlayLayer = overlay;
        for (int i = 0; i < guard; i++) {
            ASSERT_EQ(block[size_t(i)], 0xA5) << "before the layer, case (" << c.x << "," << c.y << ")";
            ASSERT_EQ(block[block.size() - 1 - size_t(i)], 0xA5)
                << "after the layer, case (" << c.x << "," << c.y << ")";
        }
        // What is inside the layer is exactly the visible part of the cells.
        for (int row = 0; row < 200; row++)
            for (int column = 0; column < 320; column++) {
                // Distance from the first glyph column, x + 1. For x = 312, column 313 gives 0 and
                // column 319 gives 6, so the cell's last column is cut off. The type is long so
                // that the extreme positions cannot overflow.
                const long offset = long(column) - c.x - 1;
                const long r = long(row) - c.y;
                const bool inCell = offset >= 0 && offset < long(8 * c.length) && r >= 0 && r < 8;
                if (inCell) {
                    ASSERT_NE(layer[row * 320 + column], 0) << "(" << column << "," << row << ")";
                } else {
                    ASSERT_EQ(layer[row * 320 + column], 0) << "(" << column << "," << row << ")";
                }
            }
    }
}

TEST_F(LetteringTest, ThePictureIsClippedAtTheViewsEdges) {
    // With the view in the picture's middle, the picture goes on beyond the
    // view's edges; lettering must stop at them.
    ViewOrigin = {160, 100};
    const std::string text(255, 'M');
    // The first text leaves four columns and four rows of its first cell in the bottom right
    // corner, the second fills rows 0 to 2 of the view, and the third lies wholly below it.
    LetterIntoPicture(315, 196, 7, text);
    LetterIntoPicture(-5, -5, 7, text);
    LetterIntoPicture(-32768, 32767, 7, text);
    for (int y = 0; y < 400; y++)
        for (int x = 0; x < 640; x++) {
            // Quadrants are numbered 0 and 1 across the top and 2 and 3 below. Picture pixel (400,
            // 250) is in quadrant 3 at column 80, row 50.
            const int q = (x >= 320) + 2 * (y >= 200);
            const uint8_t value = Quadrant[q][(y % 200) * 320 + x % 320];
            const int vx = x - 160, vy = y - 100;
            const bool inView = vx >= 0 && vx < 320 && vy >= 0 && vy < 200;
            if (!inView) {
                ASSERT_EQ(value, 0) << "picture (" << x << "," << y << ")";
            }
        }
    // The parts inside the view are there: the corner cells and the top row.
    EXPECT_NE(GetPicturePixel(199, 316) | GetPicturePixel(199, 317) | GetPicturePixel(199, 318), 0);
    EXPECT_NE(GetPicturePixel(0, 0) | GetPicturePixel(0, 1) | GetPicturePixel(1, 0) | GetPicturePixel(1, 1), 0);
}

TEST_F(LetteringTest, TheCursorBlinksEveryFourthPass) {
    // '_' lies in the bottom row of its cell.
    const std::vector<int> colours = {45, 45, 45, 45, 40, 40, 40, 40, 45, 45};
    for (size_t pass = 0; pass < colours.size(); pass++) {
        // Clearing before each pass makes sure that the pixels found were drawn by that pass and
        // not left from an earlier one.
        std::fill(CursorLayer, CursorLayer + 64000, 0);
        BlinkTextCursor(100, 50, 4);
        int seen = 0;
        for (int i = 0; i < 64000; i++)
            if (CursorLayer[i]) {
                seen++;
                EXPECT_EQ(CursorLayer[i], colours[pass]) << "pass " << pass;
            }
        EXPECT_GT(seen, 0) << "the cursor never disappears";
    }
}

class TextToolTest : public LetteringTest {
protected:
    // The base set-up runs first so that it cannot overwrite these values. The colour is non-zero,
    // because a line drawn in 0 could not be told from an empty layer.
    void SetUp() override {
        LetteringTest::SetUp();
        TextToolActive = 1;
        PanelsVisible = 1;
        CanvasLeft = 50;
        CurrentColour = 46;
    }
    // Runs one pass with the left button down and then releases it. The pointer position stays, so
    // a later RunTextTool call sees a pointer at rest.
    static void Click(uint16_t x, uint16_t y) {
        Mouse.x = x;
        Mouse.y = y;
        Mouse.buttons = ButtonLeftBit;
        RunTextTool();
        Mouse.buttons = 0;
    }
    // The rightmost and leftmost columns with a non-zero CursorLayer byte.
    static std::pair<int, int> CursorColumns() {
        // The start values lie outside the layer on purpose: an empty layer returns {320, -1},
        // which no drawn pixel can produce.
        int left = 320, right = -1;
        for (int i = 0; i < 64000; i++)
            if (CursorLayer[i]) {
                left = std::min(left, i % 320);
                right = std::max(right, i % 320);
            }
        return {left, right};
    }
};

TEST_F(TextToolTest, LineLengthLimitDependsOnTheLeftEdge) {
    struct Case {
        int16_t textX;
        size_t limit;
    };
    // A character is taken while the line would still end at column 312 or before. From 48 that
    // allows 33 characters (48 + 264 = 312) and from 0 it allows 39; from 311 even one would reach
    // 319. The 45 keys exceed each limit, so refused keys are covered too.
    const Case cases[] = {{48, 33}, {0, 39}, {296, 2}, {304, 1}, {311, 0}, {312, 0}};
    for (const Case& c : cases) {
        TextBuffer.clear();
        TextX = c.textX;
        for (int i = 0; i < 45; i++) TypeKey(0x1E61);
        EXPECT_EQ(TextBuffer, std::string(c.limit, 'a')) << "TextX " << c.textX;
    }
}

TEST_F(TextToolTest, AnEmptyLineAtColumnMinusOneTakesNoCharacter) {
    // The room test is done on 16-bit unsigned values.
    TextX = -1;
    TypeKey(0x1E61);
    EXPECT_EQ(TextBuffer, "");
    TextBuffer = "b";
    TypeKey(0x1E61);
    EXPECT_EQ(TextBuffer, "ba");
}

TEST_F(TextToolTest, TheBufferHoldsAtMost255Characters) {
    TextBuffer = std::string(255, 'x');
    // The line would end at -2000 + 255 * 8 = 40, so there is plenty of room on the screen and
    // only the size limit can refuse the key.
    TextX = -2000;
    TypeKey(0x1E61);
    EXPECT_EQ(TextBuffer.size(), 255u);
}

TEST_F(TextToolTest, EveryOtherCharacterIsAppendedEscAndControlsIncluded) {
    TextX = 0;
    TypeKey(0x011B);  // Esc
    TypeKey(0x0F09);  // Tab
    TypeKey(0x1E01);  // Ctrl+A
    TypeKey(0x48E0);  // grey arrow up: no character
    // The list form keeps the final zero character, which a plain string literal would lose.
    EXPECT_EQ(TextBuffer, std::string({char(27), char(9), char(1), char(0)}));
}

TEST_F(TextToolTest, AKeyWithoutACharacterDoesNotChangeTheNextKeysCharacter) {
    TextX = 0;
    TypeKey(0x48E0);  // grey arrow up: 0, its scan code 48h ('H') must not follow
    TypeKey(0x1E61);
    TypeKey(0x3B00);  // F1
    TypeKey(0x3062);
    EXPECT_EQ(TextBuffer, std::string({char(0), 'a', char(0), 'b'}));
    // No scan code may stay held back, or the next read would return it as a character.
    EXPECT_EQ(Keyboard.hasHeldScan, 0);
}

TEST_F(TextToolTest, BackspaceRemovesTheLastCharacterAndNothingOnAnEmptyLine) {
    TextX = 0;
    TypeKey(0x0E08);
    EXPECT_EQ(TextBuffer, "");
    TextBuffer = "xyz";
    TypeKey(0x0E08);
    EXPECT_EQ(TextBuffer, "xy");
    EXPECT_EQ(TextToolActive, 1);
}

TEST_F(TextToolTest, EnterOnAnEmptyLineLettersNothingButEndsEntry) {
    DrawEnabled = 0;
    TypeKey(0x1C0D);
    EXPECT_EQ(TextToolActive, 0);
    EXPECT_EQ(DrawEnabled, 1);
    EXPECT_EQ(RedrawPanels, 1);
    for (int i = 0; i < 64000; i++) ASSERT_EQ(Quadrant[0][i], 0);
}

TEST_F(TextToolTest, EnterLettersTheLineIntoThePictureAndKeepsIt) {
    // The line is set directly and no click is made, so Enter has to work from TextX and TextY
    // alone. Character 1 covers columns 65 to 72.
    TextBuffer = "Hi";
    TextX = 64;
    TextY = 40;
    CurrentColour = 12;
    TypeKey(0x1C0D);
    EXPECT_EQ(TextBuffer, "Hi");
    EXPECT_EQ(TextToolActive, 0);
    for (int i = 1; i <= 2; i++)
        for (int r = 0; r < 8; r++)
            for (int b = 7; b >= 0; b--)
                EXPECT_EQ(GetPicturePixel(uint16_t(40 + r), uint16_t(64 + 8 * (i - 1) + 8 - b)),
                          GlyphBit("Hi"[i - 1], r, b) ? 12 : 0);
}

TEST_F(TextToolTest, BeforeTheFirstClickNothingIsShownAndEnterLettersAtTheOrigin) {
    TextBuffer = "T";
    RunTextTool();
    EXPECT_EQ(CountNonZero(CursorLayer), 0);
    TypeKey(0x1C0D);
    for (int r = 0; r < 8; r++)
        for (int b = 7; b >= 0; b--)
            EXPECT_EQ(GetPicturePixel(uint16_t(r), uint16_t(8 - b)), GlyphBit('T', r, b) ? 46 : 0);
}

TEST_F(TextToolTest, PlacementSnapsAndKeepsLineAndCursorLeftOf320) {
    struct Case {
        size_t length;
        uint16_t mouseX, mouseY;
        int16_t textX;
        uint16_t textY;
    };
    // The column snaps down to a multiple of 8, while the row is kept. If line and cursor would
    // not fit, TextX becomes 311 - 8 * length: 300 snaps to 296, three characters do not fit, and
    // 311 - 24 gives 287. The cap of 192 leaves room for the eight rows of a cell.
    const Case cases[] = {
        {3, 100, 50, 96, 50},     // snapped to the cell grid
        {3, 300, 50, 287, 50},    // moved left: line ends at 311, cursor at 319
        {0, 304, 50, 311, 50},    // moved 7 columns right of the snapped column
        {0, 303, 50, 296, 50},    // just fits
        {39, 100, 10, -1, 10},    // a full line: first glyph column 0
        {33, 51, 199, 47, 192},   // row capped at 192
        {2, 60, 192, 56, 192},
    };
    for (const Case& c : cases) {
        // Reset for each case, so that the flag found afterwards was set by this click.
        TextPlaced = 0;
        TextBuffer = std::string(c.length, 'N');
        Click(c.mouseX, c.mouseY);
        EXPECT_EQ(TextPlaced, 1);
        EXPECT_EQ(TextX, c.textX) << "length " << c.length << " at x " << c.mouseX;
        EXPECT_EQ(TextY, c.textY) << "length " << c.length << " at y " << c.mouseY;
        std::fill(CursorLayer, CursorLayer + 64000, 0);
    }
}

TEST_F(TextToolTest, AtTheRightEdgeLineAndCursorEndAtColumn319) {
    TextBuffer = "abc";
    Click(300, 50);
    const auto [left, right] = CursorColumns();
    EXPECT_EQ(right, 319);
    // TextX is 287 here, so the first glyph column is 288, the three cells end at 311 and the
    // cursor takes 312 to 319.
    EXPECT_GE(left, 288);
    // The cursor stands in the cell after the line, in its bottom row.
    EXPECT_NE(CursorLayer[57 * 320 + 312], 0);
    EXPECT_NE(CursorLayer[57 * 320 + 319], 0);
}

TEST_F(TextToolTest, PlacementNeedsTheLeftButtonOverTheCanvas) {
    struct Case {
        uint16_t x, buttons;
    };
    // Column 50 equals CanvasLeft and does not yet count as canvas. The right button refuses the
    // placement even when the left one is held with it.
    const Case cases[] = {{50, ButtonLeftBit}, {20, ButtonLeftBit}, {200, ButtonRightBit},
                          {200, ButtonLeftBit | ButtonRightBit}, {200, 0}};
    for (const Case& c : cases) {
        TextPlaced = 0;
        Mouse.x = c.x;
        Mouse.y = 80;
        Mouse.buttons = uint8_t(c.buttons);
        RunTextTool();
        EXPECT_EQ(TextPlaced, 0) << "x " << c.x << " buttons " << c.buttons;
    }
    EXPECT_EQ(CountNonZero(CursorLayer), 0);
}

TEST_F(TextToolTest, TheLineFollowsADraggingPointer) {
    TextBuffer = "ok";
    Click(100, 40);
    EXPECT_EQ(TextX, 96);
    Click(150, 60);
    EXPECT_EQ(TextX, 144);
    EXPECT_EQ(TextY, 60);
    // Released: it stays where it was last put and is drawn on every pass.
    Mouse.x = 200;
    std::fill(CursorLayer, CursorLayer + 64000, 0);
    RunTextTool();
    EXPECT_EQ(TextX, 144);
    // The line stays at 144 and its first glyph column is one further right; following the pointer
    // to 200 would give 201.
    EXPECT_EQ(CursorColumns().first, 145);
}

TEST_F(TextToolTest, TheLiveLineIsDrawnInTheCurrentColourInTheCursorLayer) {
    TextBuffer = "L";
    CurrentColour = 77;
    Click(100, 40);
    for (int r = 0; r < 8; r++)
        for (int b = 7; b >= 0; b--)
            EXPECT_EQ(CursorLayer[(40 + r) * 320 + 96 + 8 - b], GlyphBit('L', r, b) ? 77 : 0);
    for (int i = 0; i < 64000; i++) ASSERT_EQ(Quadrant[0][i], 0) << "nothing reaches the picture";
}

TEST_F(TextToolTest, ResetPutsTheTextStateBack) {
    TextBuffer = "abc";
    TextX = 8;
    TextY = 9;
    // Every variable gets a value other than its reset value, so that one left out by
    // ResetLettering is noticed.
    TextPlaced = BlinkPhase = 1;
    BlinkCounter = 3;
    ResetLettering();
    EXPECT_EQ(TextBuffer, "");
    EXPECT_EQ(TextX, 0);
    EXPECT_EQ(TextY, 0);
    EXPECT_EQ(TextPlaced, 0);
    EXPECT_EQ(BlinkPhase, 0);
    EXPECT_EQ(BlinkCounter, 0);
}
