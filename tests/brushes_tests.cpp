// Freehand drawing: the integer line, the pens, the canvas clip, spray and
// zoom painting.
#include "canvas/brushes.h"

#include <set>
#include <utility>
#include <vector>

#include "canvas/picture.h"
#include "devices/pc.h"
#include "editor/state.h"
#include "tests/support/editor_script.h"
#include "tests/support/fixture.h"

using Point = std::pair<int, int>;  // (x, y)
using Points = std::set<Point>;

// Runs the drawing calls against the global picture and zoom buffers and compares which bytes
// became non-zero with a set of expected points. Painted bytes stay until the store is reset, so a
// test that loops over cases calls StartOver first in each pass. Zero counts as unpainted here, so
// the colours the tests paint with must be non-zero.
class BrushTest : public StartedTest {
protected:
    // The base set-up runs first, so the values below are the ones each test begins with.
    // CanvasLeft 0 still cuts column 0, because a column is painted only when x is greater than
    // CanvasLeft.
    void SetUp() override {
        StartedTest::SetUp();
        CanvasLeft = 0;
        DrawEnabled = 1;
        ZoomMode = 0;
        ZoomFactor = 4;
        PenKind = 0;
        CurrentColour = 46;
        BackgroundColour = 31;
    }

    // A fresh, empty picture for the next case.
    static void StartOver() {
        // The reset comes before the start, so the next case finds the store as a start leaves it.
        ResetPictureStore();
        StartQuietly();
    }
    // Every non-zero byte of the whole 640 x 400 picture, in picture coordinates.
    static Points PictureMarks() {
        // Bit 0 of q picks the right half and bit 1 the lower half. Byte 321 of quadrant 3 is
        // column 1, row 1 there, so it is reported as (321, 201).
        Points marks;
        for (int q = 0; q < 4; q++)
            for (int i = 0; i < 64000; i++)
                if (Quadrant[q][i])
                    marks.insert({(q & 1) * 320 + i % 320, (q >> 1) * 200 + i / 320});
        return marks;
    }
    // The zoom buffer is a single 320 x 200 screen, so these points are screen coordinates and the
    // view origin plays no part in them.
    static Points ZoomMarks() {
        Points marks;
        for (int i = 0; i < 64000; i++)
            if (ZoomBuffer[i]) marks.insert({i % 320, i / 320});
        return marks;
    }
    // Both corners belong to the block: Block(1, 0, 4, 4) holds 4 x 5 = 20 points.
    static Points Block(int x1, int y1, int x2, int y2) {
        Points block;
        for (int y = y1; y <= y2; y++)
            for (int x = x1; x <= x2; x++) block.insert({x, y});
        return block;
    }
};

// Lines drawn with the one-pixel pen, moved by (100, 50) so that no point
// falls on the clipped column 0: the line does not depend on where it lies.
struct LineCase {
    int x0, y0, x1, y1;
    // Listed from the start of the line to its end, but compared as a set, so neither the order of
    // stamping nor a repeated stamp is checked.
    std::vector<Point> stamps;
};
// Direction matters when the line passes exactly halfway between two pixels. From (0,0) to (4,1)
// the point at x = 2 has y = 0.5 and stays on row 0; drawn from (4,1) back to (0,0) it stays on
// row 1. Such a tie keeps the row or column the line started from.
static const LineCase LineCases[] = {
    {10, 10, 13, 11, {{10, 10}, {11, 10}, {12, 11}, {13, 11}}},
    {0, 0, 4, 1, {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}}},
    {4, 1, 0, 0, {{4, 1}, {3, 1}, {2, 1}, {1, 0}, {0, 0}}},
    {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
    {3, 3, 0, 0, {{3, 3}, {2, 2}, {1, 1}, {0, 0}}},
    {0, 0, 1, 4, {{0, 0}, {0, 1}, {0, 2}, {1, 3}, {1, 4}}},
    {0, 4, 0, 0, {{0, 4}, {0, 3}, {0, 2}, {0, 1}, {0, 0}}},
    {5, 5, 5, 5, {{5, 5}}},
};

TEST_F(BrushTest, LinesStampTheirIntegerPointsWithBothEnds) {
    for (const LineCase& c : LineCases) {
        StartOver();
        // DrawBrushLine takes x before y, whereas StampPen and GetPicturePixel take y first.
        DrawBrushLine(int16_t(c.x0 + 100), int16_t(c.y0 + 50), int16_t(c.x1 + 100),
                      int16_t(c.y1 + 50), 77);
        Points expected;
        for (Point p : c.stamps) expected.insert({p.first + 100, p.second + 50});
        EXPECT_EQ(PictureMarks(), expected)
            << "line (" << c.x0 << "," << c.y0 << ")-(" << c.x1 << "," << c.y1 << ")";
        // The set only tells that a byte is non-zero, so the colour needs its own check, made here
        // at the start point.
        EXPECT_EQ(GetPicturePixel(uint16_t(c.y0 + 50), uint16_t(c.x0 + 100)), 77);
    }
}

// DrawStroke takes its ends from PrevMouse and CurMouse and its colour from CurrentColour. The
// points are those of the first line case, moved by 100 both ways.
TEST_F(BrushTest, StrokeJoinsThePreviousAndCurrentSampleInCurrentColour) {
    PrevMouse = {110, 110};
    CurMouse = {113, 111};
    CurrentColour = 9;
    DrawStroke();
    EXPECT_EQ(PictureMarks(), (Points{{110, 110}, {111, 110}, {112, 111}, {113, 111}}));
    EXPECT_EQ(GetPicturePixel(111, 113), 9);
}

// With both samples equal the line has one point, and pen 1 turns that into a 2 x 2 square.
TEST_F(BrushTest, AStrokeThatDoesNotMoveStampsOnePoint) {
    PrevMouse = CurMouse = {200, 100};
    PenKind = 1;
    DrawStroke();
    EXPECT_EQ(PictureMarks(), Block(200, 100, 201, 101));
}

// Pen n covers n + 1 pixels each way, so pen 4 at x = 200, y = 100 paints columns 200 to 204 and
// rows 100 to 104.
TEST_F(BrushTest, SquarePensCoverTheirSizeRightOfAndBelowThePoint) {
    for (uint16_t pen = 0; pen <= 4; pen++) {
        StartOver();
        PenKind = pen;
        StampPen(100, 200, 12);
        EXPECT_EQ(PictureMarks(), Block(200, 100, 200 + pen, 100 + pen)) << "pen " << pen;
    }
}

// StampPen takes a screen point and the view origin is added to it: x = 20 + 16 = 36 and y = 10 +
// 32 = 42.
TEST_F(BrushTest, PensGoThroughTheViewOrigin) {
    ViewOrigin = {16, 32};
    PenKind = 0;
    StampPen(10, 20, 5);
    EXPECT_EQ(PictureMarks(), (Points{{36, 42}}));
}

// The point is held as int and narrowed to int16_t at the call; painted lists what survives the
// clip, in picture coordinates.
struct ClipCase {
    uint16_t canvasLeft, pen;
    int x, y;
    Points painted;
};

// The columns kept are CanvasLeft + 1 to 319 and the rows 0 to 199. Pen 4 at x = 48 spans 48 to
// 52, and with CanvasLeft 50 only 51 and 52 remain. Near 32767 the pen's far edge no longer fits
// in 16 bits, and it must not come back round onto the screen.
TEST_F(BrushTest, StampsAreClippedToTheCanvas) {
    const ClipCase cases[] = {
        // corner of the screen: only 318..319 x 198..199
        {0, 4, 318, 198, Block(318, 198, 319, 199)},
        // left of the toolbar edge: only the columns right of CanvasLeft
        {50, 4, 48, 100, Block(51, 100, 52, 104)},
        {100, 8, 95, 10, Block(101, 10, 103, 18)},
        // toolbar hidden: column 0 is never painted
        {0, 4, 0, 0, Block(1, 0, 4, 4)},
        {0, 0, 0, 50, {}},
        // negative points: only what lies on the screen
        {0, 8, -5, -5, Block(1, 0, 3, 3)},
        // far off the screen
        {0, 8, 320, 0, {}},
        {0, 8, 0, 200, {}},
        {0, 8, 32767, 32767, {}},
        {0, 8, -32768, -32768, {}},
        {0, 8, 32765, 10, {}},
    };
    for (const ClipCase& c : cases) {
        StartOver();
        CanvasLeft = c.canvasLeft;
        PenKind = c.pen;
        StampPen(int16_t(c.y), int16_t(c.x), 12);
        EXPECT_EQ(PictureMarks(), c.painted)
            << "pen " << c.pen << " at (" << c.x << "," << c.y << ") CanvasLeft " << c.canvasLeft;
    }
}

TEST_F(BrushTest, ClippedPensDoNotReachTheOtherQuadrants) {
    // The view shows the picture's middle, so the screen's right and lower
    // edges lie inside the picture: nothing may spill past them.
    ViewOrigin = {160, 100};
    PenKind = 8;
    // The pen spans x 315 to 323 and y 195 to 203 on the screen. Columns past 319 would still be
    // valid picture columns from 480 on, so the clip has to be made in screen coordinates, before
    // the origin is added.
    StampPen(195, 315, 12);
    Points expected;
    for (Point p : Block(315, 195, 319, 199)) expected.insert({p.first + 160, p.second + 100});
    EXPECT_EQ(PictureMarks(), expected);
}

// The first two calls each have one axis reversed and must paint nothing rather than swap the
// ends. The last spans 65535 from end to end, more than int16_t holds, and must come out as the
// whole canvas without column 0.
TEST_F(BrushTest, FillsSkipRectanglesGivenBackwards) {
    FillPictureRect(20, 20, 10, 30, 7);
    FillPictureRect(10, 30, 20, 20, 7);
    EXPECT_TRUE(PictureMarks().empty());
    FillPictureRect(-32768, -32768, 32767, 32767, 7);
    EXPECT_EQ(PictureMarks(), Block(1, 0, 319, 199));
}

TEST_F(BrushTest, TheEraserPaintsNineByNineInTheBackgroundColour) {
    PenKind = 8;
    CurrentColour = 46;
    BackgroundColour = 31;
    // The colour passed is 46, yet pen 8 paints BackgroundColour. Two opposite corners of the
    // square are read to show it.
    StampPen(40, 60, 46);
    EXPECT_EQ(PictureMarks(), Block(60, 40, 68, 48));
    EXPECT_EQ(GetPicturePixel(40, 60), 31);
    EXPECT_EQ(GetPicturePixel(48, 68), 31);
}

// Covers the square pens, the spray pens and the eraser, then a zoomed stroke, which would
// otherwise go to the zoom buffer instead of the picture.
TEST_F(BrushTest, NothingIsDrawnWhileDrawingIsOff) {
    DrawEnabled = 0;
    PrevMouse = {60, 60};
    CurMouse = {90, 70};
    for (uint16_t pen = 0; pen <= 8; pen++) {
        PenKind = pen;
        DrawStroke();
    }
    EXPECT_TRUE(PictureMarks().empty());
    ZoomMode = 1;
    DrawStroke();
    EXPECT_TRUE(ZoomMarks().empty());
    EXPECT_TRUE(PictureMarks().empty());
}

// The spray's range per pen.
struct SprayCase {
    // Each offset runs from 0 to range - 1, so pen 5 reaches at most 5 pixels right of and below
    // the point.
    uint16_t pen, range;
};
static const SprayCase SprayCases[] = {{5, 6}, {6, 12}, {7, 14}};

TEST_F(BrushTest, SprayDotsFallInTheSquareRightOfAndBelowThePoint) {
    for (const SprayCase& c : SprayCases) {
        StartOver();
        SeedRandomWith(1234 + c.pen);
        PenKind = c.pen;
        CurrentColour = 88;
        // The largest square, pen 7, has 14 x 14 = 196 places, so 3000 stamps give each about 15
        // dots on average. The fixed seed makes the outcome the same on every run.
        for (int i = 0; i < 3000; i++) StampPen(100, 200, 3);
        // Over many stamps every place of the square is hit, and no other.
        EXPECT_EQ(PictureMarks(), Block(200, 100, 200 + c.range - 1, 100 + c.range - 1))
            << "pen " << c.pen;
        EXPECT_EQ(GetPicturePixel(100, 200), 88) << "spray paints in CurrentColour";
    }
}

// At (319, 199) any offset other than zero leaves the screen, so a dot survives only when both
// draws are 0, one chance in 36. Over 400 seeds that is about 11 dots.
TEST_F(BrushTest, SprayAtTheCornerPaintsOnlyWhenBothNumbersAreZero) {
    PenKind = 5;
    int painted = 0, dropped = 0;
    for (uint64_t seed = 0; seed < 400; seed++) {
        SeedRandomWith(seed);
        // Draws in advance the two numbers the stamp will use and the one after them. Seeding
        // again below, after StartOver, lets the stamp begin at the same place in the sequence.
        const int r1 = Random(6), r2 = Random(6), next = Random(6);
        StartOver();
        SeedRandomWith(seed);
        StampPen(199, 319, 46);
        const bool both = r1 == 0 && r2 == 0;
        const Points expected = both ? Points{{319, 199}} : Points{};
        EXPECT_EQ(PictureMarks(), expected) << "seed " << seed;
        // Both numbers were drawn, whether the dot was kept or dropped.
        EXPECT_EQ(Random(6), next) << "seed " << seed;
        (both ? painted : dropped)++;
    }
    // Guards the test itself: the seeds must have produced both outcomes.
    EXPECT_GT(painted, 0);
    EXPECT_GT(dropped, 0);
}

// A square pen left of the edge still paints the part that reaches the canvas, but the spray gives
// up at once if its own point is outside. Even x = 50, equal to CanvasLeft, counts as outside.
// Finding the first number of the seed still waiting shows that nothing was drawn from the
// sequence.
TEST_F(BrushTest, SprayOffTheCanvasDrawsNoNumbers) {
    PenKind = 6;
    CanvasLeft = 50;
    const int16_t points[][2] = {{50, 100}, {10, 100}, {320, 100}, {100, 200}};
    for (const auto& p : points) {
        SeedRandomWith(99);
        const uint16_t first = Random(12);
        SeedRandomWith(99);
        StampPen(p[1], p[0], 46);
        EXPECT_EQ(Random(12), first) << "at (" << p[0] << "," << p[1] << ")";
    }
    EXPECT_TRUE(PictureMarks().empty());
}

TEST_F(BrushTest, RandomGivesEveryValueWithEqualChance) {
    SeedRandomWith(7);
    int counts[6] = {};
    for (int i = 0; i < 60000; i++) {
        uint16_t r = Random(6);
        // Stops the test before a value out of range could index past counts.
        ASSERT_LT(r, 6);
        counts[r]++;
    }
    // 60000 draws over six values give 10000 each; the standard deviation is about 91, so 500
    // leaves more than five of them either way.
    for (int count : counts) EXPECT_NEAR(count, 10000, 500);
    EXPECT_EQ(Random(1), 0);
    // A range of 0 has no valid value, and the answer is 0, as for a range of 1.
    EXPECT_EQ(Random(0), 0);
}

// The spray tests above depend on this when they seed twice and compare.
TEST_F(BrushTest, TheSameSeedGivesTheSameSequence) {
    SeedRandomWith(42);
    std::vector<uint16_t> first;
    for (int i = 0; i < 20; i++) first.push_back(Random(14));
    SeedRandomWith(42);
    for (int i = 0; i < 20; i++) EXPECT_EQ(Random(14), first[size_t(i)]);
}

struct ZoomCase {
    uint16_t factor, canvasLeft;
    int x, y;
    Points painted;
};

// The point is rounded down to a multiple of the factor, counted from screen column 0 and not from
// CanvasLeft. With factor 8, x = 53 gives columns 48 to 55 and y = 17 gives rows 16 to 23;
// CanvasLeft 50 then cuts columns 48 to 50.
TEST_F(BrushTest, ZoomStampsPaintOneMagnifiedPixel) {
    const ZoomCase cases[] = {
        {8, 0, 53, 17, Block(48, 16, 55, 23)},
        {8, 50, 53, 17, Block(51, 16, 55, 23)},
        {4, 50, 53, 17, Block(52, 16, 55, 19)},
        {2, 50, 53, 17, Block(52, 16, 53, 17)},
        {8, 0, 319, 199, Block(312, 192, 319, 199)},
        {8, 0, 4, 4, Block(1, 0, 7, 7)},
    };
    for (const ZoomCase& c : cases) {
        StartOver();
        ZoomMode = 1;
        ZoomFactor = c.factor;
        CanvasLeft = c.canvasLeft;
        CurrentColour = 46;
        // A one-pixel pen, a spray and the eraser: none may mark anything outside the one block,
        // as pen size and spray offsets do not count in zoom.
        for (uint16_t pen : {uint16_t(0), uint16_t(5), uint16_t(8)}) {
            PenKind = pen;
            StampPen(int16_t(c.y), int16_t(c.x), 3);
            EXPECT_EQ(ZoomMarks(), c.painted)
                << "factor " << c.factor << " at (" << c.x << "," << c.y << ") pen " << pen;
            EXPECT_TRUE(PictureMarks().empty());
        }
        // The set's first point is the block's top left corner. It holds CurrentColour, not the 3
        // passed to StampPen.
        EXPECT_EQ(ZoomBuffer[c.painted.begin()->second * 320 + c.painted.begin()->first], 46);
    }
}

// The points x = 60 to 75 fall in the blocks starting at 56, 64 and 72, which join into columns 56
// to 79; y = 20 lies in rows 16 to 23.
TEST_F(BrushTest, ZoomStrokesStampEachPointsBlock) {
    ZoomMode = 1;
    ZoomFactor = 8;
    CanvasLeft = 50;
    PrevMouse = {60, 20};
    CurMouse = {75, 20};
    DrawStroke();
    EXPECT_EQ(ZoomMarks(), Block(56, 16, 79, 23));
}

// Whole editor sessions: the stroke sampling of the loop drives the pens.
class StrokeSessionTest : public ProgramTest {};

// A stroke needs the button down in two successive passes, so neither a single pass nor a press
// between samples may paint. The area checked is much wider than the pen, so a stray mark near the
// point shows too.
TEST_F(StrokeSessionTest, APressSeenInOnlyOnePassLeavesNoMark) {
    WriteStartPicture();
    Script script;
    StartWithToolbar(script);  // painting on
    Hold(script);
    MoveTo(script, 200, 150);
    Press(script, 200, 150, ButtonLeftBit, 1);
    Release(script);
    // A press and release between two samples is never seen at all.
    ScriptStep between;
    // The hook puts the button down directly while the step itself has none, which makes the press
    // vanish before the loop samples it.
    between.before = [] { Mouse.buttons = ButtonLeftBit; };
    between.buttons = 0;
    script.push_back(between);
    Hold(script);
    Check(script, [] {
        for (int y = 140; y < 165; y++)
            for (int x = 190; x < 215; x++)
                EXPECT_EQ(GetPicturePixel(uint16_t(y), uint16_t(x)), 31) << x << "," << y;
    });
    EXPECT_EQ(RunSessionToEsc(script), 0);
}

// The second press supplies the other end of the stroke, and the line then runs from the first
// sample, so the pixel at x = 200 is painted as well.
TEST_F(StrokeSessionTest, AHeldButtonPaintsFromItsSecondPass) {
    WriteStartPicture();
    Script script;
    StartWithToolbar(script);
    Hold(script);
    MoveTo(script, 200, 150);
    Press(script, 200, 150, ButtonLeftBit, 1);
    Press(script, 204, 150, ButtonLeftBit, 1);
    Release(script);
    Hold(script);
    Check(script, [] {
        // Pen 1 (2 x 2) from (200, 150) to (204, 150) in colour 46.
        for (int y = 148; y < 154; y++)
            for (int x = 196; x < 210; x++) {
                // The last stamp, at x = 204, is two pixels wide and so reaches 205. The loops go
                // a few pixels beyond the pen on every side to catch marks outside it.
                const bool pen = x >= 200 && x <= 205 && y >= 150 && y <= 151;
                EXPECT_EQ(GetPicturePixel(uint16_t(y), uint16_t(x)), pen ? 46 : 31) << x << "," << y;
            }
    });
    EXPECT_EQ(RunSessionToEsc(script), 0);
}
