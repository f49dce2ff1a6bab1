// Rectangle tool: the two shapes, the rubber band, anchoring and the commit.
#include "editor/recttool.h"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "canvas/picture.h"
#include "devices/pc.h"
#include "devices/script.h"
#include "editor/state.h"
#include "editor/editor.h"
#include "sprites/sprites.h"
#include "tests/support/editor_script.h"
#include "tests/support/fixture.h"

using Pixel = std::pair<int, int>;   // column, row on the screen
using PixelSet = std::set<Pixel>;

// The pixels of a filled block and of a frame, corners in any order.
static PixelSet Block(int x1, int y1, int x2, int y2) {
    // Both corners belong to the block, so 110..120 by 80..90 gives 11 * 11 = 121 pixels, and
    // equal corners give one.
    PixelSet block;
    for (int y = std::min(y1, y2); y <= std::max(y1, y2); y++)
        for (int x = std::min(x1, x2); x <= std::max(x1, x2); x++) block.insert({x, y});
    return block;
}
static PixelSet Frame(int x1, int y1, int x2, int y2) {
    // The four edges overlap in the corners, which the set keeps once. With equal corners this
    // still yields one pixel, while the tool's outline draws none, so the table of shapes states
    // that case as an empty set.
    PixelSet frame = Block(x1, y1, x2, y1);
    frame.merge(Block(x1, y2, x2, y2));
    frame.merge(Block(x1, y1, x1, y2));
    frame.merge(Block(x2, y1, x2, y2));
    return frame;
}

// Calls the tool's functions directly, with the state the editor loop would have prepared. One
// call of RectangleTool stands for one pass, with the pointer and buttons as PutPointer left them.
// The band is looked for in CursorLayer and the committed shape in the picture, which starts out
// as all zeros. A CanvasLeft of 50 means the bare toolbar, 100 means that the shape panel is open
// beside it.
class RectTest : public CanvasToolTest {
protected:
    void SetUp() override {
        CanvasToolTest::SetUp();
        PanelsVisible = 1;
        CanvasLeft = 50;
        CurrentColour = 77;
        RectToolActive = 1;
        DrawEnabled = 0;
    }

    // Sets the anchor without a click, which also allows positions that a click would not give at
    // that moment, such as column 10 under the visible toolbar.
    static void Anchored(int x, int y) {
        AnchorX = uint16_t(x);
        AnchorY = uint16_t(y);
        RectAnchored = 1;
    }
    // Zero is the empty value of this layer, so anything drawn in colour 0 is not found here.
    static PixelSet CursorPixels() {
        PixelSet found;
        for (int y = 0; y < ScreenHeight; y++)
            for (int x = 0; x < ScreenWidth; x++)
                if (CursorLayer[y * ScreenWidth + x]) found.insert({x, y});
        return found;
    }
    // Screen pixels whose picture pixel differs from the given background.
    static PixelSet ViewPixelsNot(uint8_t background) {
        // GetPicturePixel takes the row first and the column second, and swapped arguments would
        // still compile. It reads through ViewOrigin, so the pairs found are screen positions
        // under the current view.
        PixelSet found;
        for (int y = 0; y < ScreenHeight; y++)
            for (int x = 0; x < ScreenWidth; x++)
                if (GetPicturePixel(uint16_t(y), uint16_t(x)) != background) found.insert({x, y});
        return found;
    }
    static void ExpectClosed() {
        EXPECT_EQ(RectToolActive, 0);
        EXPECT_EQ(RectAnchored, 0);
        EXPECT_EQ(RectOutlineMode, 0);
        EXPECT_EQ(RectFilledMode, 0);
        EXPECT_EQ(DrawEnabled, 1);
        EXPECT_EQ(RedrawPanels, 1);
        EXPECT_EQ(CanvasLeft, 50);
    }
};

// One table serves both the drawing and the commit. An end beyond the screen is pulled back to
// column 319 and row 199 before the shape is drawn, so an outline ending at (1000, 1000) still has
// its right and bottom edges on the screen.
struct ShapeCase {
    const char* name;
    bool filled;
    int anchorX, anchorY, endX, endY;
    PixelSet expected;
};

static std::vector<ShapeCase> ShapeCases() {
    return {
        {"outline on the anchor draws nothing", false, 120, 70, 120, 70, {}},
        {"outline in the anchor's column is one line", false, 100, 50, 100, 80, Block(100, 50, 100, 80)},
        {"outline in the anchor's row is one line", false, 90, 40, 60, 40, Block(60, 40, 90, 40)},
        {"outline frame", false, 60, 20, 70, 25, Frame(60, 20, 70, 25)},
        {"outline frame from the other corner", false, 70, 25, 60, 20, Frame(60, 20, 70, 25)},
        {"filled towards the top left", true, 120, 90, 110, 80, Block(110, 80, 120, 90)},
        {"filled on the anchor is one pixel", true, 200, 100, 200, 100, Block(200, 100, 200, 100)},
        {"filled end clamped to the screen", true, 310, 190, 400, 300, Block(310, 190, 319, 199)},
        {"outline end clamped to the screen", false, 300, 180, 1000, 1000, Frame(300, 180, 319, 199)},
    };
}

TEST_F(RectTest, EachShapeDrawsExactlyItsPixels) {
    for (const ShapeCase& c : ShapeCases()) {
        SCOPED_TRACE(c.name);
        // The cases share the layer, and pixels of the previous shape would count as pixels of
        // this one.
        std::fill(CursorLayer, CursorLayer + ScreenBytes, 0);
        AnchorX = uint16_t(c.anchorX);
        AnchorY = uint16_t(c.anchorY);
        PutPointer(c.endX, c.endY, 0);
        if (c.filled)
            DrawRectFilled();
        else
            DrawRectOutline();
        EXPECT_EQ(CursorPixels(), c.expected);
        // CursorPixels only shows that something was drawn; the colour needs its own check.
        for (const Pixel& p : c.expected)
            EXPECT_EQ(CursorLayer[p.second * ScreenWidth + p.first], 77);
    }
}

TEST_F(RectTest, TheCommitWritesEachShapeIntoThePictureAndClosesTheTool) {
    for (const ShapeCase& c : ShapeCases()) {
        SCOPED_TRACE(c.name);
        FillPicture(9);
        // A commit closes the tool and clears its modes, so each round has to open it again.
        // RedrawPanels, DrawEnabled and PanelsVisible are set to the opposite of what the commit
        // must leave, or the values of the round before would satisfy the checks.
        RectToolActive = 1;
        CanvasLeft = 50;
        RedrawPanels = 0;
        DrawEnabled = 0;
        PanelsVisible = 0;
        (c.filled ? RectFilledMode : RectOutlineMode) = 1;
        Anchored(c.anchorX, c.anchorY);
        PutPointer(c.endX, c.endY, ButtonLeftBit);
        RectangleTool();
        EXPECT_EQ(ViewPixelsNot(9), c.expected);
        for (const Pixel& p : c.expected)
            EXPECT_EQ(GetPicturePixel(uint16_t(p.second), uint16_t(p.first)), 77);
        ExpectClosed();
        EXPECT_EQ(PanelsVisible, 1);
        // After the commit no rubber band is drawn over what was committed.
        EXPECT_EQ(CursorPixels(), c.expected);
    }
}

TEST_F(RectTest, ColourZeroIsInvisibleInTheBandButCommitsZero) {
    // A background other than 0 is needed here, since zeros written into the initial picture could
    // not be seen.
    FillPicture(9);
    CurrentColour = 0;
    RectFilledMode = 1;
    Anchored(100, 100);
    PutPointer(104, 102, 0);
    RectangleTool();
    EXPECT_TRUE(CursorPixels().empty());
    PutPointer(104, 102, ButtonLeftBit);
    RectangleTool();
    PixelSet changed = ViewPixelsNot(9);
    EXPECT_EQ(changed, Block(100, 100, 104, 102));
    for (const Pixel& p : changed) EXPECT_EQ(GetPicturePixel(uint16_t(p.second), uint16_t(p.first)), 0);
    ExpectClosed();
}

TEST_F(RectTest, TheRubberBandFollowsThePointerAndHidesOverTheToolbar) {
    RectOutlineMode = 1;
    Anchored(80, 60);
    PutPointer(90, 70, 0);
    RectangleTool();
    EXPECT_EQ(CursorPixels(), Frame(80, 60, 90, 70));
    // Removes the first band, so that a pixel found in the next passes was drawn by them.
    std::fill(CursorLayer, CursorLayer + ScreenBytes, 0);

    // Column 50 equals CanvasLeft and still belongs to the toolbar; the canvas begins at 51.
    for (int x : {50, 20, 0}) {
        SCOPED_TRACE(x);
        PutPointer(x, 70, 0);
        RectangleTool();
        EXPECT_TRUE(CursorPixels().empty());
    }
    // A click over the toolbar while anchored commits nothing.
    PutPointer(30, 70, ButtonLeftBit);
    RectangleTool();
    EXPECT_EQ(RectAnchored, 1);
    EXPECT_EQ(RectToolActive, 1);
    EXPECT_TRUE(ViewPixelsNot(0).empty());

    // The anchor has survived the passes over the toolbar, and the band comes back from the same
    // corner.
    PutPointer(100, 65, 0);
    RectangleTool();
    EXPECT_EQ(CursorPixels(), Frame(80, 60, 100, 65));
    EXPECT_TRUE(ViewPixelsNot(0).empty());
}

// The anchor itself is changed, so the band and a later commit both use the new column: 10 becomes
// 50 + 3 = 53, while the row stays. The block is then 8 columns by 6 rows.
TEST_F(RectTest, ACornerLeftOfTheToolbarEdgeMovesThreeColumnsRightOfIt) {
    RectFilledMode = 1;
    Anchored(10, 40);   // anchored while the toolbar was hidden
    CanvasLeft = 50;
    PutPointer(60, 45, 0);
    RectangleTool();
    EXPECT_EQ(AnchorX, 53);
    EXPECT_EQ(AnchorY, 40);
    EXPECT_EQ(CursorPixels(), Block(53, 40, 60, 45));
}

TEST_F(RectTest, ACanvasClickWithTheShapeChosenAnchorsAtThePointer) {
    RectOutlineMode = 1;
    PutPointer(150, 60, ButtonLeftBit);
    RectangleTool();
    EXPECT_EQ(RectAnchored, 1);
    EXPECT_EQ(AnchorX, 150);
    EXPECT_EQ(AnchorY, 60);
    EXPECT_EQ(RectToolActive, 1);
    EXPECT_TRUE(ViewPixelsNot(0).empty());
}

TEST_F(RectTest, AClickOnTheToolbarEdgeItselfDoesNotAnchor) {
    RectOutlineMode = 1;
    PutPointer(50, 60, ButtonLeftBit);
    RectangleTool();
    EXPECT_EQ(RectAnchored, 0);
}

// With the panel open a click sets the anchor even though no shape is chosen. The second click
// then finds nothing to draw and only closes the tool. With the bare toolbar the first click
// closes it already, as the next case shows.
TEST_F(RectTest, AnchoringWithoutAShapeCommitsNothingAndClosesOnTheNextClick) {
    FillPicture(9);
    CanvasLeft = 100;   // the panel is still open
    PutPointer(150, 60, ButtonLeftBit);
    RectangleTool();
    EXPECT_EQ(RectAnchored, 1);
    EXPECT_EQ(RectToolActive, 1);

    PutPointer(200, 120, 0);
    RectangleTool();
    EXPECT_TRUE(CursorPixels().empty());

    PutPointer(200, 120, ButtonLeftBit);
    RectangleTool();
    EXPECT_TRUE(ViewPixelsNot(9).empty());
    ExpectClosed();
}

TEST_F(RectTest, WithTheBareToolbarAndNoShapeAClickClosesTheTool) {
    CanvasLeft = 50;
    PutPointer(150, 60, ButtonLeftBit);
    RectangleTool();
    ExpectClosed();
    EXPECT_TRUE(ViewPixelsNot(0).empty());
}

TEST_F(RectTest, TheCommitLandsUnderTheCurrentView) {
    for (int scrolled : {0, 16}) {
        SCOPED_TRACE(scrolled);
        // The origin is zero for the fill and for the check, and scrolled only while the tool
        // runs. ViewPixelsNot therefore reports picture columns: with 16, a corner at screen
        // column 100 is expected at 116.
        ViewOrigin = {0, 0};
        FillPicture(9);
        ViewOrigin = {uint16_t(scrolled), 0};
        RectToolActive = 1;
        RectFilledMode = 1;
        Anchored(100, 50);
        PutPointer(103, 52, ButtonLeftBit);
        RectangleTool();
        ViewOrigin = {0, 0};
        EXPECT_EQ(ViewPixelsNot(9), Block(100 + scrolled, 50, 103 + scrolled, 52));
    }
}

// An anchor is treated differently from an end: its shape is cut off at the screen's edge, not
// pulled back to it.
TEST_F(RectTest, AnAnchorPastTheScreenDrawsOnlyOnTheScreen) {
    struct Case {
        int anchorX, anchorY;
        bool filled;
        PixelSet expected;
    };
    // The outline from (400, 100) to (300, 150) keeps three sides. Its rows 100 and 150 run from
    // column 300 to 319, and the side at column 400 is not drawn at all, so Frame cannot describe
    // it. The comma makes both inserts the body of the one loop.
    PixelSet outline;
    for (int x = 300; x <= 319; x++) outline.insert({x, 100}), outline.insert({x, 150});
    for (int y = 100; y <= 150; y++) outline.insert({300, y});
    const Case cases[] = {
        {400, 100, true, Block(300, 100, 319, 150)},
        {400, 100, false, outline},
        {100, 300, true, Block(100, 150, 300, 199)},
        {65535, 65535, true, Block(300, 150, 319, 199)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.anchorX * 1000 + c.anchorY);
        std::fill(CursorLayer, CursorLayer + ScreenBytes, 0);
        AnchorX = uint16_t(c.anchorX);
        AnchorY = uint16_t(c.anchorY);
        PutPointer(300, 150, 0);
        if (c.filled)
            DrawRectFilled();
        else
            DrawRectOutline();
        EXPECT_EQ(CursorPixels(), c.expected);
    }
}

// Editor sessions: the rectangle tool opened and used through the toolbar.

// The editor as its loop runs with the toolbar shown, over a picture of 9.
class RectSessionTest : public EditingTest {
protected:
    RectSessionTest() : EditingTest([](int, int) { return uint8_t(9); }) {}
    // Frame pixels of the colour, outside the current-colour box of the toolbar.
    static PixelSet FramePixels(uint8_t colour) {
        PixelSet found;
        for (int y = 0; y < ScreenHeight; y++)
            for (int x = 0; x < ScreenWidth; x++) {
                // The box shows the current colour itself and could add up to 20 * 7 = 140 pixels
                // that belong to no rectangle.
                bool indicator = x >= 2 && x <= 21 && y >= 191 && y <= 197;
                if (!indicator && Video.frame[y * ScreenWidth + x] == colour) found.insert({x, y});
            }
        return found;
    }
    // Picture pixels (x, y) of the whole picture that are not 9.
    static PixelSet PictureChanges() {
        // With the origin at zero, columns up to 639 and rows up to 399 address the whole picture.
        // The old origin must be put back, because this also runs inside a session that goes on
        // afterwards.
        ScreenPoint saved = ViewOrigin;
        ViewOrigin = {0, 0};
        PixelSet found;
        for (int y = 0; y < 400; y++)
            for (int x = 0; x < 640; x++)
                if (GetPicturePixel(uint16_t(y), uint16_t(x)) != 9) found.insert({x, y});
        ViewOrigin = saved;
        return found;
    }
    static void OpenTool(Script& s) { Click(s, 33, 42); }
    // Both shape buttons lie between columns 50 and 100, in the panel that is there only while the
    // tool has it open, so OpenTool has to come first.
    static void ChooseOutline(Script& s) { Click(s, 65, 47); }
    static void ChooseFilled(Script& s) { Click(s, 85, 47); }
};

TEST_F(RectSessionTest, AFilledRectangleDrawnThroughTheToolbar) {
    Script s;
    OpenTool(s);
    Check(s, [] {
        EXPECT_EQ(RectToolActive, 1);
        EXPECT_EQ(CanvasLeft, 100);
        EXPECT_EQ(DrawEnabled, 0);
    });
    ChooseFilled(s);
    Check(s, [] {
        EXPECT_EQ(RectFilledMode, 1);
        EXPECT_EQ(RectOutlineMode, 0);
        EXPECT_EQ(CanvasLeft, 50);
    });
    // The first click only sets the corner. From here the band is in the frame alone, and the
    // picture stays as it was until the second click.
    Click(s, 150, 100);
    MoveTo(s, 120, 80);
    Check(s, [] {
        EXPECT_EQ(RectAnchored, 1);
        EXPECT_EQ(FramePixels(46), Block(120, 80, 150, 100));
        EXPECT_TRUE(PictureChanges().empty());
    });
    MoveTo(s, 30, 80);
    Check(s, [] { EXPECT_TRUE(FramePixels(46).empty()) << "band shown over the toolbar"; });
    MoveTo(s, 160, 110);
    Check(s, [] { EXPECT_EQ(FramePixels(46), Block(150, 100, 160, 110)); });
    // The end lies above and to the left of the anchor, so the commit also has to cope with
    // corners in reverse order.
    Click(s, 120, 80);
    Check(s, [] {
        EXPECT_EQ(PictureChanges(), Block(120, 80, 150, 100));
        EXPECT_EQ(RectToolActive, 0);
        EXPECT_EQ(DrawEnabled, 1);
        EXPECT_EQ(CanvasLeft, 50);
    });
    EXPECT_TRUE(RunPasses(s));
}

TEST_F(RectSessionTest, AnOutlineWithEqualCornersDrawsNothingAndCloses) {
    Script s;
    OpenTool(s);
    ChooseOutline(s);
    Click(s, 150, 100);
    Check(s, [] { EXPECT_TRUE(FramePixels(46).empty()); });
    // A commit that draws no pixel still counts as one and closes the tool.
    Click(s, 150, 100);
    Check(s, [] {
        EXPECT_TRUE(PictureChanges().empty());
        EXPECT_EQ(RectToolActive, 0);
        EXPECT_EQ(RectAnchored, 0);
    });
    EXPECT_TRUE(RunPasses(s));
}

TEST_F(RectSessionTest, AnchoringWhileThePanelIsOpenCommitsNothing) {
    Script s;
    OpenTool(s);
    // Column 150 is right of the open panel's edge at 100, so this is a click on the canvas.
    Click(s, 150, 100);
    Check(s, [] {
        EXPECT_EQ(RectAnchored, 1);
        EXPECT_EQ(RectToolActive, 1);
    });
    Click(s, 200, 120);
    Check(s, [] {
        EXPECT_TRUE(PictureChanges().empty());
        EXPECT_EQ(RectToolActive, 0);
        EXPECT_EQ(CanvasLeft, 50);
        EXPECT_EQ(DrawEnabled, 1);
    });
    EXPECT_TRUE(RunPasses(s));
}

TEST_F(RectSessionTest, AfterScrollingRightTheRectangleLandsSixteenColumnsFurther) {
    Script s;
    TypeKey(s, KeyRight);
    Check(s, [] { EXPECT_EQ(ViewOrigin.x, 16); });
    OpenTool(s);
    ChooseOutline(s);
    Click(s, 100, 50);
    Click(s, 110, 60);
    EXPECT_TRUE(RunPasses(s));
    // The clicks are at screen columns 100 and 110; the view's 16 columns are added when the shape
    // is written.
    EXPECT_EQ(PictureChanges(), Frame(116, 50, 126, 60));
}

TEST_F(RectSessionTest, TheRectangleButtonClosesTheToolAgain) {
    Script s;
    OpenTool(s);
    ChooseFilled(s);
    Click(s, 150, 100);
    // The pointer is over the toolbar, so the second click does not commit. The button drops the
    // anchor and the chosen shape instead.
    Click(s, 33, 42);
    Check(s, [] {
        EXPECT_EQ(RectToolActive, 0);
        EXPECT_EQ(RectAnchored, 0);
        EXPECT_EQ(RectFilledMode, 0);
        EXPECT_TRUE(PictureChanges().empty());
    });
    EXPECT_TRUE(RunPasses(s));
}

TEST_F(RectSessionTest, ACornerSetWhileTheToolbarWasHiddenMovesRightOfItsEdge) {
    Script s;
    OpenTool(s);
    ChooseFilled(s);
    TypeKey(s, KeyEnter);   // hides the toolbar; the tool keeps running
    Check(s, [] {
        EXPECT_EQ(PanelsVisible, 0);
        EXPECT_EQ(CanvasLeft, 0);
        EXPECT_EQ(RectToolActive, 1);
    });
    // With the toolbar hidden CanvasLeft is 0, so column 20 is canvas and the anchor is taken as
    // it is.
    Click(s, 20, 60);
    Check(s, [] {
        EXPECT_EQ(RectAnchored, 1);
        EXPECT_EQ(AnchorX, 20);
    });
    TypeKey(s, KeyEnter);   // the toolbar comes back
    MoveTo(s, 100, 80);
    Check(s, [] {
        EXPECT_EQ(CanvasLeft, 50);
        EXPECT_EQ(AnchorX, 53);
        EXPECT_EQ(FramePixels(46), Block(53, 60, 100, 80));
    });
    // The commit starts from the moved anchor: columns 20 to 52 stay unpainted.
    Click(s, 100, 80);
    EXPECT_TRUE(RunPasses(s));
    EXPECT_EQ(PictureChanges(), Block(53, 60, 100, 80));
}

TEST_F(RectSessionTest, ARectangleFinishedWithTheToolbarHiddenBringsItBack) {
    Script s;
    OpenTool(s);
    ChooseOutline(s);
    TypeKey(s, KeyEnter);
    // Both corners lie where the toolbar would be. It returns only with the commit, so neither is
    // moved to column 53 and the frame keeps columns 10 to 30.
    Click(s, 10, 10);
    Click(s, 30, 20);
    Check(s, [] {
        EXPECT_EQ(PanelsVisible, 1);
        EXPECT_EQ(CanvasLeft, 50);
        EXPECT_EQ(RectToolActive, 0);
    });
    EXPECT_TRUE(RunPasses(s));
    EXPECT_EQ(PictureChanges(), Frame(10, 10, 30, 20));
}
