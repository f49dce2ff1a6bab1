// Zoom editing: the region frame, the magnified copy and its write-back.
#include "canvas/compositor.h"
#include "editor/zoomtool.h"

#include <cstdlib>
#include <new>
#include <vector>

#include "canvas/picture.h"
#include "editor/recttool.h"
#include "devices/pc.h"
#include "devices/script.h"
#include "editor/state.h"
#include "editor/editor.h"
#include "sprites/sprites.h"
#include "tests/support/editor_script.h"
#include "tests/support/fixture.h"

// The zoom sample is the only array taken with the non-throwing new[] in
// these tests; this lets one test refuse it.
static bool RefuseNextNothrowArray = false;

// Replaces the non-throwing array allocation for the whole test program. The flag clears itself
// when it refuses, so exactly one request fails and later ones succeed again. A size of zero is
// raised to one because malloc(0) may return null, which the caller would take for a failure.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    if (RefuseNextNothrowArray) {
        RefuseNextNothrowArray = false;
        return nullptr;
    }
    return std::malloc(size ? size : 1);
}
// Both delete[] forms must release with free, since every replaced new[] here takes its block from
// malloc.
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
// The throwing form ignores the flag and reports failure by exception, as callers of plain new[]
// expect, never by null.
void* operator new[](std::size_t size) {
    if (void* block = std::malloc(size ? size : 1)) return block;
    throw std::bad_alloc();
}

// A picture value that differs between neighbours in both directions, and
// between columns 256 apart, which the steps alone would repeat.
static constexpr PixelPattern Pattern{7, 31, 1, 6};

// Picture pixels (x, y) that differ from the pattern.
static std::vector<std::pair<int, int>> ChangedPixels() {
    // The scan covers all 640 x 400 pixels and not just the 320 x 200 view, so a stray write
    // anywhere is found. Pixels are listed row by row.
    std::vector<std::pair<int, int>> changed;
    for (int y = 0; y < 400; y++)
        for (int x = 0; x < 640; x++)
            if (PicturePixelAt(x, y) != Pattern(x, y)) changed.push_back({x, y});
    return changed;
}

// Sets up the state of an open zoom panel, with the canvas starting right of column 100, so the
// tests can call ZoomRegionTool and LeaveZoom directly without the editor loop. The picture holds
// Pattern, against which every later change is measured.
class ZoomTest : public CanvasToolTest {
protected:
    void SetUp() override {
        CanvasToolTest::SetUp();
        FillPicture(Pattern);
        PanelsVisible = 1;
        CanvasLeft = 100;
        ZoomPanelOpen = 1;
        ZoomFactor = 4;
        CurrentColour = 46;
    }

    // Enters zoom as a left press at (x, y) would. It sets neither ZoomPanelOpen nor CanvasLeft,
    // and entering changes both, so a test that enters again must restore them first.
    static void ZoomAt(int factor, int x, int y) {
        ZoomFactor = uint16_t(factor);
        PutPointer(x, y, ButtonLeftBit);
        ZoomRegionTool();
    }
    static uint8_t Zoomed(int x, int y) { return ZoomBuffer[y * 320 + x]; }
};

TEST_F(ZoomTest, EntryMagnifiesTheRegionUnderThePointer) {
    struct Case {
        int factor, x, y;
        ScreenPoint origin;
    };
    const Case cases[] = {
        {8, 200, 100, {0, 0}},
        {4, 120, 30, {0, 0}},
        {2, 101, 0, {0, 0}},
        {8, 150, 60, {32, 16}},
        {2, 130, 90, {320, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.factor * 100000 + c.x * 1000 + c.y);
        // Everything that entry changes is put back before each case; otherwise the second case
        // would start with the panel closed and zoom already on, and the checks below could pass
        // on old values.
        ViewOrigin = c.origin;
        ZoomPanelOpen = 1;
        CanvasLeft = 100;
        ZoomMode = 0;
        DrawEnabled = 0;
        RedrawPanels = 0;
        ZoomAt(c.factor, c.x, c.y);
        EXPECT_EQ(ZoomMode, 1);
        EXPECT_EQ(ZoomPanelOpen, 0);
        EXPECT_EQ(DrawEnabled, 1);
        EXPECT_EQ(RedrawPanels, 1);
        EXPECT_EQ(CanvasLeft, 50);
        EXPECT_EQ(AnchorX, c.x);
        EXPECT_EQ(AnchorY, c.y);
        int wrong = 0;
        for (int y = 0; y < 200; y++)
            for (int x = 0; x < 320; x++) {
                // Each picture pixel becomes a factor x factor block, starting at the view's
                // origin plus the pointer. With factor 8, origin (32, 16) and pointer (150, 60),
                // zoom pixel (312, 192) shows picture pixel (32 + 150 + 39, 16 + 60 + 24) = (221,
                // 100).
                int px = c.origin.x + c.x + x / c.factor, py = c.origin.y + c.y + y / c.factor;
                uint8_t expected = px < 640 && py < 400 ? Pattern(px, py) : 0;
                if (Zoomed(x, y) != expected) wrong++;
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_TRUE(ChangedPixels().empty());
    }
}

TEST_F(ZoomTest, FactorEightCornersShowTheRegionsFirstAndLastPixels) {
    ZoomAt(8, 200, 100);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) {
            EXPECT_EQ(Zoomed(x, y), Pattern(200, 100));
            // Factor 8 shows 320 / 8 = 40 columns and 200 / 8 = 25 rows, so the last block starts
            // at (312, 192) and shows (200 + 39, 100 + 24).
            EXPECT_EQ(Zoomed(312 + x, 192 + y), Pattern(239, 124));
        }
    // Column 8 starts the next block, and Pattern gives neighbours different values.
    EXPECT_NE(Zoomed(8, 0), Pattern(200, 100));
}

TEST_F(ZoomTest, EnteringAndLeavingWithoutPaintingChangesNothing) {
    for (int factor : {2, 4, 8}) {
        SCOPED_TRACE(factor);
        ZoomPanelOpen = 1;
        CanvasLeft = 100;
        ZoomAt(factor, 140, 77);
        // Leaving writes the copy back even when nothing was painted, so each block must return to
        // the very pixel it came from.
        LeaveZoom();
        EXPECT_TRUE(ChangedPixels().empty());
    }
}

TEST_F(ZoomTest, APaintedBlockChangesOnlyItsPicturePixel) {
    ZoomAt(4, 120, 40);
    // Columns 100 to 103 and rows 20 to 23 form one block at factor 4: 100 / 4 = 25 and 20 / 4 =
    // 5, counted from the pointer at (120, 40).
    for (int y = 20; y < 24; y++)
        for (int x = 100; x < 104; x++) ZoomBuffer[y * 320 + x] = 200;
    LeaveZoom();
    auto changed = ChangedPixels();
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0], std::make_pair(120 + 25, 40 + 5));
    EXPECT_EQ(PicturePixelAt(145, 45), 200);
}

TEST_F(ZoomTest, TheBottomRightPixelOfABlockDecides) {
    struct Case {
        const char* name;
        int x1, x2;       // painted columns of the block at columns 48..55
        int lastRow;      // painted rows 8..lastRow
        bool changes;
    };
    const Case cases[] = {
        {"painted right of the toolbar edge only", 51, 55, 15, true},
        {"only the bottom-right pixel", 55, 55, 15, true},
        {"all but the last column", 48, 54, 15, false},
        {"all but the last row", 48, 55, 14, false},
    };
    // Zoom is entered once for all cases. LeaveZoom writes back from the same buffer and anchor
    // each time, so every case must restore what it touched.
    ZoomAt(8, 150, 60);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The block at columns 48 to 55 and rows 8 to 15 is number 6 across and 1 down, so it
        // belongs to picture pixel (156, 61).
        uint8_t before = PicturePixelAt(150 + 6, 60 + 1);
        for (int y = 8; y <= c.lastRow; y++)
            for (int x = c.x1; x <= c.x2; x++) ZoomBuffer[y * 320 + x] = 222;
        LeaveZoom();
        EXPECT_EQ(PicturePixelAt(156, 61), c.changes ? 222 : before);
        // PutPicturePixel takes the row before the column, the reverse of PicturePixelAt. Both the
        // picture pixel and its block are reset, or the next case would start from this one's
        // paint.
        PutPicturePixel(61, 156, Pattern(156, 61));
        for (int y = 8; y < 16; y++)
            for (int x = 48; x < 56; x++) ZoomBuffer[y * 320 + x] = Pattern(156, 61);
    }
}

TEST_F(ZoomTest, TheFrameFollowsThePointerWithoutEnteringZoom) {
    // With no button held the tool draws only the frame, into CursorLayer, and leaves the mode,
    // the panel, the zoom copy and the picture alone.
    PutPointer(150, 80, 0);
    ZoomRegionTool();
    EXPECT_EQ(ZoomMode, 0);
    EXPECT_EQ(ZoomPanelOpen, 1);
    EXPECT_EQ(CanvasLeft, 100);
    for (int i = 0; i < 64000; i++) ASSERT_EQ(ZoomBuffer[i], 0);
    EXPECT_TRUE(ChangedPixels().empty());
    int frame = 0;
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++) {
            // At factor 4 the region is 80 x 50, and both border lines are included: columns 150
            // to 230 and rows 80 to 130.
            bool border = (x >= 150 && x <= 230 && (y == 80 || y == 130)) ||
                          (y >= 80 && y <= 130 && (x == 150 || x == 230));
            EXPECT_EQ(CursorLayer[y * 320 + x], border ? 19 : 0) << x << "," << y;
            frame += border;
        }
    // Two edges of 81 pixels plus two sides of 49 between them, so that each corner counts once:
    // 260.
    EXPECT_EQ(frame, 2 * 81 + 2 * 49);
}

TEST_F(ZoomTest, NoFrameAndNoEntryOverThePanel) {
    // CanvasLeft is 100 and column 100 itself still belongs to the panel. The first column that
    // accepts a press is 101, which the entry test uses.
    for (int x : {100, 60}) {
        PutPointer(x, 80, ButtonLeftBit);
        ZoomRegionTool();
        EXPECT_EQ(ZoomMode, 0);
        for (int i = 0; i < 64000; i++) ASSERT_EQ(CursorLayer[i], 0);
    }
}

TEST_F(ZoomTest, TheFactorTwoFrameIsClippedAtTheScreenEdge) {
    ZoomFactor = 2;
    PutPointer(200, 120, 0);
    ZoomRegionTool();
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++) {
            // The region is 160 x 100, so its right edge at 360 and its bottom edge at 220 lie off
            // the screen. Only the top and left lines remain, and nothing may wrap to the other
            // side.
            bool border = (y == 120 && x >= 200) || (x == 200 && y >= 120);
            ASSERT_EQ(CursorLayer[y * 320 + x], border ? 19 : 0) << x << "," << y;
        }
    PutPointer(200, 120, ButtonLeftBit);
    ZoomRegionTool();
    // Clipping affects the frame alone: the copy still reaches (200 + 159, 120 + 99), beyond the
    // visible view.
    EXPECT_EQ(Zoomed(319, 199), Pattern(359, 219));
}

TEST_F(ZoomTest, ARegionPastThePictureEdgeReadsZeroAndWritesOnlyInside) {
    ViewOrigin = {320, 200};
    ZoomAt(2, 300, 190);   // region reaches picture column 779 and row 489
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++) {
            // The region starts at picture pixel (620, 390), so only 20 columns and 10 rows of it
            // exist. They fill zoom columns 0 to 39 and rows 0 to 19, and the rest must read zero.
            bool inside = 620 + x / 2 < 640 && 390 + y / 2 < 400;
            ASSERT_EQ(Zoomed(x, y), inside ? Pattern(620 + x / 2, 390 + y / 2) : 0) << x << "," << y;
        }
    // Painting the whole copy, including the part with no picture behind it, shows that the
    // write-back drops those blocks instead of carrying them into other rows.
    for (int i = 0; i < 64000; i++) ZoomBuffer[i] = 5;
    LeaveZoom();
    int wrong = 0;
    for (int y = 0; y < 400; y++)
        for (int x = 0; x < 640; x++)
            wrong += PicturePixelAt(x, y) != (x >= 620 && y >= 390 ? 5 : Pattern(x, y));
    EXPECT_EQ(wrong, 0);
}

TEST_F(ZoomTest, AFarAnchorDoesNotWrapBackIntoThePicture) {
    ViewOrigin = {320, 200};
    // Added in 16 bits, 65530 + 320 would wrap to 314 and 65530 + 200 to 194, a point inside the
    // picture. The region must count as outside both when it is read and when it is written back.
    ZoomAt(8, 65530, 65530);
    for (int i = 0; i < 64000; i++) ASSERT_EQ(ZoomBuffer[i], 0);
    for (int i = 0; i < 64000; i++) ZoomBuffer[i] = 5;
    LeaveZoom();
    EXPECT_TRUE(ChangedPixels().empty());
}

TEST_F(ZoomTest, WithoutHeapForTheSampleTheProgramStopsWithError203) {
    RefuseNextNothrowArray = true;
    // The refused sample ends the program, so the call goes through RunScripted, which hands back
    // the exit code. ZoomMode still being 0 shows that the stop comes before zoom is switched on.
    int code = RunScripted([] { ZoomAt(8, 200, 100); });
    // Disarms the flag in case the run never asked for the array, which would otherwise fail an
    // allocation in a later test.
    RefuseNextNothrowArray = false;
    EXPECT_EQ(code, 203);
    EXPECT_EQ(ZoomMode, 0);
}

TEST_F(ZoomTest, FillCursorRectWritesOnlyInsideTheLayer) {
    struct Case {
        int x1, y1, x2, y2, count;
    };
    // Both corners are included, so the first case covers 3 x 2 = 6 pixels. A left edge beyond the
    // right one draws nothing, and parts outside the layer are cut off: (-5, -5) to (1, 1) leaves
    // columns and rows 0 and 1, four pixels.
    const Case cases[] = {
        {10, 10, 12, 11, 6},
        {5, 5, 5, 5, 1},
        {6, 5, 5, 5, 0},
        {-5, -5, 1, 1, 4},
        {318, 198, 400, 300, 4},
        {-100, -100, 1000, 1000, 64000},
        {320, 0, 330, 10, 0},
        {0, 200, 10, 210, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x1 * 1000 + c.y1);
        std::fill(CursorLayer, CursorLayer + 64000, 0);
        FillCursorRect(c.x1, c.y1, c.x2, c.y2, 19);
        int count = 0;
        for (int y = 0; y < 200; y++)
            for (int x = 0; x < 320; x++)
                if (CursorLayer[y * 320 + x]) {
                    count++;
                    EXPECT_TRUE(x >= c.x1 && x <= c.x2 && y >= c.y1 && y <= c.y2);
                }
        // The loop rejects pixels outside the rectangle; the count also catches missing ones.
        EXPECT_EQ(count, c.count);
    }
}

// Editor sessions: the zoom panel, the factor boxes, entry, painting, leaving.

// The editor as its loop runs with the toolbar shown, over the pattern.
class ZoomSessionTest : public EditingTest {
protected:
    ZoomSessionTest() : EditingTest(Pattern) {}
    // The same button opens the panel, closes it again, and ends zoom editing with the write-back.
    static void ZoomButton(Script& s) { Click(s, 13, 27); }
    // The box lies in the panel, so the panel must have been opened first.
    static void EightTimes(Script& s) { Click(s, 76, 111); }
    // Frame pixels that differ from the zoom copy of the region at (ax, ay),
    // outside the current-colour box of the toolbar.
    static int FrameMismatches(int factor, int ax, int ay) {
        int wrong = 0;
        for (int y = 0; y < 200; y++)
            for (int x = 0; x < 320; x++) {
                bool indicator = x >= 2 && x <= 21 && y >= 191 && y <= 197;
                // Pattern is used without a bounds check, so the region must lie wholly inside the
                // picture, and (ax, ay) must already include the view's origin. Columns under the
                // toolbar are compared too.
                if (!indicator && Video.frame[y * 320 + x] != Pattern(ax + x / factor, ay + y / factor))
                    wrong++;
            }
        return wrong;
    }
};

TEST_F(ZoomSessionTest, ZoomPaintOneBlockAndLeave) {
    // The calls below only queue steps. Nothing happens until RunPasses, when each Check runs at
    // its place in the sequence.
    Script s;
    ZoomButton(s);
    Check(s, [] {
        EXPECT_EQ(ZoomPanelOpen, 1);
        EXPECT_EQ(CanvasLeft, 100);
        EXPECT_EQ(DrawEnabled, 0);
    });
    EightTimes(s);
    MoveTo(s, 200, 100);
    Check(s, [] {
        EXPECT_EQ(ZoomFactor, 8);
        EXPECT_EQ(Video.frame[100 * 320 + 200], 19);
        // The frame's far corner at factor 8 is (200 + 40, 100 + 25).
        EXPECT_EQ(Video.frame[125 * 320 + 240], 19);
        EXPECT_NE(Video.frame[101 * 320 + 201], 19);
    });
    Click(s, 200, 100);
    // The entry pass still shows the region frame; the next shows the copy.
    Hold(s);
    Check(s, [] {
        EXPECT_EQ(ZoomMode, 1);
        EXPECT_EQ(ZoomPanelOpen, 0);
        EXPECT_EQ(DrawEnabled, 1);
        EXPECT_EQ(CanvasLeft, 50);
        EXPECT_EQ(FrameMismatches(8, 200, 100), 0);
    });
    Press(s, 108, 60, ButtonLeftBit, 2);
    Release(s);
    Check(s, [] {
        for (int y = 0; y < 200; y++)
            for (int x = 0; x < 320; x++) {
                // The press at (108, 60) paints the whole block around it: 108 / 8 = 13 and 60 / 8
                // = 7, so it starts at (104, 56) and belongs to picture pixel (213, 107).
                bool block = x >= 104 && x <= 111 && y >= 56 && y <= 63;
                ASSERT_EQ(ZoomBuffer[y * 320 + x], block ? 46 : Pattern(200 + x / 8, 100 + y / 8))
                    << x << "," << y;
            }
        EXPECT_TRUE(ChangedPixels().empty()) << "the picture changes only when zoom ends";
    });
    ZoomButton(s);
    Check(s, [] {
        EXPECT_EQ(ZoomMode, 0);
        EXPECT_EQ(CanvasLeft, 50);
        auto changed = ChangedPixels();
        ASSERT_EQ(changed.size(), 1u);
        EXPECT_EQ(changed[0], std::make_pair(213, 107));
        EXPECT_EQ(PicturePixelAt(213, 107), 46);
    });
    EXPECT_TRUE(RunPasses(s));
}

TEST_F(ZoomSessionTest, ABlockHalfUnderTheToolbarStillTakesThePaintedColour) {
    Script s;
    ZoomButton(s);
    EightTimes(s);
    Click(s, 200, 100);
    MoveTo(s, 53, 17);
    Press(s, 53, 17, ButtonLeftBit, 2);
    Release(s);
    Check(s, [] {
        // The pointer at (53, 17) is in the block of columns 48 to 55 and rows 16 to 23. Painting
        // stops at the toolbar edge, so column 50 keeps its old colour while column 51 takes the
        // new one.
        EXPECT_EQ(ZoomBuffer[16 * 320 + 50], Pattern(206, 102));
        EXPECT_EQ(ZoomBuffer[16 * 320 + 51], 46);
        EXPECT_EQ(ZoomBuffer[23 * 320 + 55], 46);
    });
    ZoomButton(s);
    EXPECT_TRUE(RunPasses(s));
    auto changed = ChangedPixels();
    ASSERT_EQ(changed.size(), 1u);
    // The painted part includes the block's bottom-right pixel, which decides the write-back, so
    // picture pixel (200 + 6, 100 + 2) changes.
    EXPECT_EQ(changed[0], std::make_pair(206, 102));
    EXPECT_EQ(PicturePixelAt(206, 102), 46);
}

TEST_F(ZoomSessionTest, ClosingThePanelWithoutZoomingWritesNothing) {
    Script s;
    ZoomButton(s);
    MoveTo(s, 200, 100);
    // No region was clicked, so this only closes the panel. A write-back here would put the still
    // empty ZoomBuffer into the picture.
    ZoomButton(s);
    Check(s, [] {
        EXPECT_EQ(ZoomPanelOpen, 0);
        EXPECT_EQ(ZoomMode, 0);
        EXPECT_EQ(CanvasLeft, 50);
        EXPECT_EQ(DrawEnabled, 0);
    });
    // Painting stays off: a drag changes nothing.
    Drag(s, 150, 100, 180, 120, 3);
    EXPECT_TRUE(RunPasses(s));
    EXPECT_TRUE(ChangedPixels().empty());
    for (int i = 0; i < 64000; i++) ASSERT_EQ(ZoomBuffer[i], 0);
}

TEST_F(ZoomSessionTest, EnteringAndLeavingAfterScrollingKeepsThePicture) {
    Script s;
    // Each arrow key scrolls the view by 16 pixels, so the region clicked at (150, 90) starts at
    // picture pixel (166, 106).
    TypeKey(s, KeyRight);
    TypeKey(s, KeyDown);
    ZoomButton(s);
    Click(s, 76, 71);   // factor 2
    Click(s, 150, 90);
    Hold(s);
    Check(s, [] {
        EXPECT_EQ(ZoomMode, 1);
        EXPECT_EQ(FrameMismatches(2, 16 + 150, 16 + 90), 0);
    });
    ZoomButton(s);
    EXPECT_TRUE(RunPasses(s));
    EXPECT_EQ(ZoomMode, 0);
    // If entry and write-back disagreed about the view's origin, the region would land 16 pixels
    // off and show up here.
    EXPECT_TRUE(ChangedPixels().empty());
}
