// plot: the grid of the cubic and its axes, and the screen it gives.
#include "tests/support/fixture.h"
#include "tests/support/tool_run.h"
#include "plot/plot.h"

namespace {

// Checks the plot of y = x^3 - 8x, first in the grid and then on the screen. The grid runs from
// -100 to 100 both ways and is filled by FillPlotGrid, drawn on by DrawPlotCurve or DrawPlotLine
// and read back with PlotCell. It is shared state that outlives a test, so ResetPlot empties it
// before and after each one. The tests through RunPlot instead let the program do the drawing and
// look at Video.frame.
class PlotTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        ResetPlot();
    }
    void TearDown() override {
        ResetPlot();
        ProgramTest::TearDown();
    }
};

// The order matters: the fill lays down background and axes, and the curve goes over them. The
// other way round, the origin would be 24 instead of 45.
void DrawGrid() {
    FillPlotGrid();
    DrawPlotCurve();
}

TEST_F(PlotTest, GridCellsOfCurveAxesAndBackground) {
    DrawGrid();
    struct Case {
        int x, y;
        uint8_t colour;
    };
    // The curve points follow the formula: x 4 gives 64 - 32 = 32. The curve ends at x 5, so (6,
    // 86) is background.
    const Case cases[] = {
        // x   y   colour
        {0, 0, 45},   {1, -7, 45}, {2, -8, 45},   {3, 3, 45},   {5, 85, 45},
        {-5, -85, 45}, {4, 32, 45}, {6, 0, 24},   {0, 100, 24}, {-100, 0, 24},
        {1, 1, 23},   {-100, -100, 23}, {100, 100, 23}, {6, 86, 23},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlotCell(c.x, c.y), c.colour) << "cell (" << c.x << ", " << c.y << ")";
}

// The segment runs from (-5, -85) to (-4, -32): 53 steps in y for one in x. It has one cell per y,
// and x changes halfway, between -59 and -58.
TEST_F(PlotTest, TheSteepFirstSegmentStepsAlongY) {
    DrawGrid();
    for (int y = -85; y <= -59; y++) {
        EXPECT_EQ(PlotCell(-5, y), 45) << "x -5, y " << y;
        EXPECT_NE(PlotCell(-4, y), 45) << "x -4, y " << y;
    }
    for (int y = -58; y <= -32; y++) {
        EXPECT_EQ(PlotCell(-4, y), 45) << "x -4, y " << y;
        EXPECT_NE(PlotCell(-5, y), 45) << "x -5, y " << y;
    }
}

TEST_F(PlotTest, TheCurveHas203CellsAllBetweenMinus5And5) {
    DrawGrid();
    int curve = 0, axes = 0, background = 0;
    for (int x = -100; x <= 100; x++)
        for (int y = -100; y <= 100; y++) {
            uint8_t cell = PlotCell(x, y);
            if (cell == PlotCurve) {
                curve++;
                EXPECT_TRUE(x >= -5 && x <= 5) << "curve cell at x " << x;
            } else if (cell == PlotAxis) {
                axes++;
            } else {
                EXPECT_EQ(cell, PlotBackground) << "cell (" << x << ", " << y << ")";
                background++;
            }
        }
    // Between neighbouring points the longer axis sets the number of steps: 53, 29, 11, 1 and 7,
    // then the same in reverse, 202 in all, plus the starting cell.
    EXPECT_EQ(curve, 203);
    EXPECT_EQ(curve + axes + background, 201 * 201);
}

TEST_F(PlotTest, TheCubicWrapsIn16Bits) {
    struct Case {
        int16_t x, y;
    };
    // For 41 the sum is 68921 - 328 = 68593, less 65536 is 3057. For 100 it is 999200, less 15 *
    // 65536 is 16160.
    const Case cases[] = {
        // x    x^3 - 8x mod 65536, signed
        {-5, -85}, {-1, 7}, {0, 0}, {3, 3}, {5, 85}, {6, 168},
        {32, 32512}, {41, 3057}, {100, 16160}, {-100, -16160},
    };
    for (const Case& c : cases) EXPECT_EQ(PlotCubic(c.x), c.y) << "x " << c.x;
}

TEST_F(PlotTest, LinesIncludeBothEndsAndStayInTheGrid) {
    DrawPlotLine(-3, 2, 4, 5, 9);
    EXPECT_EQ(PlotCell(-3, 2), 9);
    EXPECT_EQ(PlotCell(4, 5), 9);
    int drawn = 0;
    for (int x = -100; x <= 100; x++)
        for (int y = -100; y <= 100; y++) drawn += PlotCell(x, y) == 9;
    EXPECT_EQ(drawn, 8);   // one cell per column of the longer axis
    // Points beyond the grid are dropped, never written elsewhere.
    ResetPlot();
    DrawPlotLine(95, 0, 130, 0, 9);
    EXPECT_EQ(PlotCell(100, 0), 9);
    // In a grid stored row by row, x 101 of row 0 would land on x -100 of row 1, so this cell
    // would betray a write past the edge.
    EXPECT_EQ(PlotCell(-100, 1), 0);
}

TEST_F(PlotTest, TheScreenShowsTheGridWithYUpwards) {
    ToolRun run = RunTool(RunPlot, "\n");
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(Video.mode, ModeText);
    // Grid point (x, y) appears at column x + 100 and row 100 - y, which puts (5, 85) at (105,
    // 15).
    auto screen = [](int x, int y) { return Video.frame[y * 320 + x]; };
    EXPECT_EQ(screen(105, 15), 45);    // the point (5, 85)
    EXPECT_EQ(screen(95, 185), 45);    // the point (-5, -85)
    EXPECT_EQ(screen(100, 100), 45);   // the origin lies on the curve
    for (int i = 0; i < 200; i++) {
        int x = i - 100;   // grid coordinate of screen column / row i
        uint8_t column = screen(100, i), row = screen(i, 100);
        EXPECT_EQ(column, PlotCell(0, -x)) << "column 100, row " << i;
        EXPECT_EQ(row, PlotCell(x, 0)) << "row 100, column " << i;
        EXPECT_TRUE(column == 24 || column == 45);
        EXPECT_TRUE(row == 24 || row == 45);
    }
    // The grid has 201 rows and the screen 200, so y -100 falls off the bottom. Its 201 columns
    // all fit, and the rest of each row stays 0.
    for (int y = 0; y < 200; y++) {
        for (int x = 0; x <= 200; x++)
            ASSERT_EQ(screen(x, y), PlotCell(x - 100, 100 - y)) << "screen " << x << ", " << y;
        for (int x = 201; x < 320; x++) ASSERT_EQ(screen(x, y), 0) << "screen " << x << ", " << y;
    }
    EXPECT_EQ(Video.dac[45][0], DefaultDac[45][0]);
}

TEST_F(PlotTest, WaitsForOneLine) {
    ToolRun run = RunTool(RunPlot, "first\nsecond\n");
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ConsoleReadLine(), "second");
}

}  // namespace
