// The eyedropper: picking through the view and in zoom, its colour box.
#include <vector>

#include "canvas/picture.h"
#include "devices/pc.h"
#include "devices/script.h"
#include "editor/colourtools.h"
#include "editor/state.h"
#include "editor/editor.h"
#include "sprites/sprites.h"
#include "tests/support/editor_script.h"
#include "tests/support/fixture.h"

// Puts the pointer somewhere with some buttons, runs RunEyedropper once and looks at the colour
// taken, the tool's flags and the box drawn into CursorLayer. SetUp starts each test with the
// eyedropper on, drawing off and colour 46 in hand, so an unchanged 46 shows that nothing was
// picked. The session tests further down go through the editor instead: they gather clicks, moves
// and checks in a Script, run them with RunPasses and read the shown frame.
class EyedropperTest : public StartedTest {
protected:
    void SetUp() override {
        StartedTest::SetUp();
        FillPicture(PicturePattern);
        PanelsVisible = 1;
        CanvasLeft = 50;
        EyedropperActive = 1;
        DrawEnabled = 0;
        CurrentColour = 46;
    }
    // Pixels of colour 0 do not count, so the totals rely on the frame and the fill both being
    // non-zero.
    static int CursorCount() { return CountNonZero(CursorLayer); }
};

TEST_F(EyedropperTest, ALeftClickTakesThePicturePixelThroughTheView) {
    const ScreenPoint origins[] = {{0, 0}, {16, 32}, {320, 200}};
    for (ScreenPoint origin : origins) {
        SCOPED_TRACE(origin.x);
        // The pointer is in screen coordinates and the origin is added to it: with origin 320,200
        // the pointer at 100,50 picks picture pixel 420,250.
        ViewOrigin = origin;
        PutPointer(100, 50, ButtonLeftBit);
        RunEyedropper();
        EXPECT_EQ(CurrentColour, PicturePattern(origin.x + 100, origin.y + 50));
        EXPECT_EQ(EyedropperActive, 1);
        EXPECT_EQ(DrawEnabled, 0);
    }
}

TEST_F(EyedropperTest, DraggingKeepsPicking) {
    for (int x : {120, 121, 200}) {
        PutPointer(x, 90, ButtonLeftBit);
        RunEyedropper();
        EXPECT_EQ(CurrentColour, PicturePattern(x, 90));
    }
}

TEST_F(EyedropperTest, InZoomEditingItTakesTheMagnifiedPixelOnScreen) {
    ZoomMode = 1;
    // Same offset as the pointer on the screen, row 50 and column 100: in zoom the colour comes
    // from the magnified buffer, not from the picture.
    ZoomBuffer[50 * 320 + 100] = 201;
    PutPointer(100, 50, ButtonLeftBit);
    RunEyedropper();
    EXPECT_EQ(CurrentColour, 201);
}

TEST_F(EyedropperTest, ARightClickEndsItWithoutTakingAColour) {
    PutPointer(100, 50, ButtonRightBit);
    RunEyedropper();
    EXPECT_EQ(EyedropperActive, 0);
    EXPECT_EQ(DrawEnabled, 1);
    EXPECT_EQ(CurrentColour, 46);
}

TEST_F(EyedropperTest, OtherButtonsDoNothing) {
    // Left and right held together count as neither, so they must not pick and must not end the
    // tool.
    for (int buttons : {0, int(ButtonMiddleBit), ButtonLeftBit | ButtonRightBit}) {
        SCOPED_TRACE(buttons);
        PutPointer(100, 50, buttons);
        RunEyedropper();
        EXPECT_EQ(EyedropperActive, 1);
        EXPECT_EQ(DrawEnabled, 0);
        EXPECT_EQ(CurrentColour, 46);
    }
}

TEST_F(EyedropperTest, TheBoxSitsBelowRightOfThePointerWithAFrame) {
    PutPointer(100, 50, 0);
    RunEyedropper();
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++) {
            uint8_t expected = 0;
            // The box starts 11 columns right of the pointer and 7 rows below it, and is 14 by 7
            // pixels: a frame of 55 around the current colour.
            if (x >= 111 && x <= 124 && y >= 57 && y <= 63)
                expected = (x == 111 || x == 124 || y == 57 || y == 63) ? 55 : 46;
            ASSERT_EQ(CursorLayer[y * 320 + x], expected) << x << "," << y;
        }
}

TEST_F(EyedropperTest, TheBoxIsLeftOutNearTheEdgesWhilePickingStillWorks) {
    struct Case {
        int x, y;
        int boxPixels;
    };
    // The box is drawn while its corner is at most column 308 and row 184, and is cut at the right
    // edge. Pointer 297 puts it at columns 308 to 321, of which 12 are on the screen; pointer 298
    // gives corner 309 and no box at all.
    const Case cases[] = {
        {296, 50, 13 * 7},   // box at 307: its last column is past the screen
        {297, 50, 12 * 7},   // box at 308
        {298, 50, 0},
        {310, 50, 0},
        {100, 177, 14 * 7},  // box at row 184
        {100, 178, 0},
        {100, 199, 0},
        {319, 199, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x * 1000 + c.y);
        // The layer still holds the previous case's box, which would spoil the count.
        std::fill(CursorLayer, CursorLayer + ScreenBytes, 0);
        PutPointer(c.x, c.y, ButtonLeftBit);
        RunEyedropper();
        EXPECT_EQ(CursorCount(), c.boxPixels);
        EXPECT_EQ(CurrentColour, PicturePattern(c.x, c.y));
        // Nothing spills into the start of the next rows.
        for (int y = 0; y < 200; y++) EXPECT_EQ(CursorLayer[y * 320], 0);
    }
}

TEST_F(EyedropperTest, DrawPickSwatchHonoursItsLimits) {
    struct Case {
        int x, y;
        bool drawn;
    };
    const Case cases[] = {{308, 184, true}, {309, 184, false}, {308, 185, false}, {0, 0, true},
                          {65535, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x * 1000 + c.y);
        std::fill(CursorLayer, CursorLayer + ScreenBytes, 0);
        // 65535 must fail the limit as it stands; adding the box's width of 14 to it in 16 bits
        // would wrap round to 13.
        DrawPickSwatch(uint16_t(c.x), uint16_t(c.y));
        EXPECT_EQ(CursorCount() > 0, c.drawn);
        if (c.drawn) {
            // The arguments are the box's own top left corner, with no pointer offset added, so
            // the frame colour sits right there.
            EXPECT_EQ(CursorLayer[c.y * 320 + c.x], 55);
        }
    }
}

// Editor sessions: the eyedropper switched on by its button.

// The editor as its loop runs with the toolbar shown, over the pattern.
class EyedropperSessionTest : public EditingTest {
protected:
    EyedropperSessionTest() : EditingTest(PicturePattern) {}
    static void EyedropperButton(Script& s) { Click(s, 13, 42); }
};

TEST_F(EyedropperSessionTest, PickWithTheLeftButtonAndEndWithTheRight) {
    Script s;
    // Pans the view 16 columns, hence the 16 added to the picture columns below.
    TypeKey(s, KeyRight);
    EyedropperButton(s);
    MoveTo(s, 150, 90);
    Check(s, [] {
        EXPECT_EQ(EyedropperActive, 1);
        EXPECT_EQ(DrawEnabled, 0);
        // The frame's corner is at 150 + 11 and 90 + 7; one pixel further in lies the fill, still
        // 46 as no button was pressed over the picture yet.
        EXPECT_EQ(Video.frame[97 * 320 + 161], 55);
        EXPECT_EQ(Video.frame[98 * 320 + 162], 46);
    });
    Drag(s, 150, 90, 170, 90, 2);
    Check(s, [] {
        EXPECT_EQ(CurrentColour, PicturePattern(16 + 170, 90));
        EXPECT_EQ(Video.frame[98 * 320 + 182], PicturePattern(16 + 170, 90));
    });
    Press(s, 200, 120, ButtonRightBit);
    Release(s);
    Check(s, [] {
        EXPECT_EQ(EyedropperActive, 0);
        EXPECT_EQ(DrawEnabled, 1);
        // The colour stays the one from the drag's end, 16 + 170 = 186, not the one under the
        // right click.
        EXPECT_EQ(CurrentColour, PicturePattern(186, 90));
        EXPECT_NE(Video.frame[127 * 320 + 211], 55) << "the box ends with the eyedropper";
    });
    EXPECT_TRUE(RunPasses(s));
    // Neither the picking nor the drag painted.
    ViewOrigin = {0, 0};
    // GetPicturePixel takes the row first, PicturePattern the column first.
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++) ASSERT_EQ(GetPicturePixel(uint16_t(y), uint16_t(x)), PicturePattern(x, y));
}

TEST_F(EyedropperSessionTest, NearTheEdgeTheBoxIsLeftOutButPickingWorks) {
    Script s;
    EyedropperButton(s);
    // The box's corner would fall at 311,187, past both limits.
    MoveTo(s, 300, 180);
    Press(s, 300, 180);
    Release(s);
    Check(s, [] {
        EXPECT_EQ(CurrentColour, PicturePattern(300, 180));
        // The frame is the picture, but for the current-colour box of the toolbar.
        int covered = 0;
        for (int y = 0; y < 200; y++)
            for (int x = 0; x < 320; x++) {
                bool indicator = x >= 2 && x <= 21 && y >= 191 && y <= 197;
                // Adds one for each pixel outside the indicator that differs from the picture, so
                // a box left anywhere else shows up.
                covered += !indicator && Video.frame[y * 320 + x] != PicturePattern(x, y);
            }
        EXPECT_EQ(covered, 0);
    });
    EXPECT_TRUE(RunPasses(s));
}

TEST_F(EyedropperSessionTest, InZoomEditingItPicksTheMagnifiedPixel) {
    Script s;
    Click(s, 13, 27);     // zoom panel
    Click(s, 76, 111);    // 8x
    Click(s, 200, 100);
    MoveTo(s, 150, 90);
    EyedropperButton(s);
    MoveTo(s, 150, 90);
    Press(s, 150, 90);
    Release(s);
    Check(s, [] {
        EXPECT_EQ(ZoomMode, 1);
        // The view starts at picture pixel 200,100 and whole divisions find the magnified pixel:
        // 150 / 8 is 18 and 90 / 8 is 11, so the colour is that of 218,111.
        EXPECT_EQ(CurrentColour, PicturePattern(200 + 150 / 8, 100 + 90 / 8));
    });
    EXPECT_TRUE(RunPasses(s));
}
