// The full-screen preview: the whole picture in the 640 x 400 mode.
#include <vector>

#include "canvas/picture.h"
#include "devices/pc.h"
#include "devices/script.h"
#include "dialogs/palettes.h"
#include "editor/colourtools.h"
#include "editor/state.h"
#include "editor/editor.h"
#include "sprites/sprites.h"
#include "tests/support/editor_script.h"
#include "tests/support/fixture.h"

// Columns 256 apart differ too: the preview shows all 640.
static constexpr PixelPattern Pattern{5, 11, 3, 8};

// Puts the program in the state the preview starts from: a known pattern as the picture, the plain
// ramp as the working palette and the left button still down. Most cases load a list of scripted
// steps and then call ShowPreview, which works through them while it waits. That call returns only
// when the preview has ended, so whatever must be seen during it is checked from a step's before
// function. ExpectBackInTheEditor then checks what the call left behind.
class PreviewTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        StartUp(40);
        FillPicture(Pattern);
        for (int i = 0; i < 256; i++)
            WorkingPalette[i] = PaletteRamp{}.Entry(uint32_t(i));
        Mouse.x = 10;
        Mouse.y = 55;
        Mouse.buttons = ButtonLeftBit;   // the click on the preview button is still held
        // Not zero, so that the later check for 0 shows the preview cleared it.
        LastKey = KeyEnter;
    }
    // The DAC holds 6 bits per component and the palette 8, so a red of 200 must be found as 50.
    static bool DacIsWorkingPalette() {
        for (int i = 0; i < 256; i++)
            if (Video.dac[i][0] != WorkingPalette[i].red >> 2 ||
                Video.dac[i][1] != WorkingPalette[i].green >> 2 ||
                Video.dac[i][2] != WorkingPalette[i].blue >> 2)
                return false;
        return true;
    }
    // Checks, while the preview waits, what it shows.
    static ScriptStep CheckShowing(int buttons) {
        ScriptStep step;
        step.buttons = buttons;
        step.before = [] {
            EXPECT_EQ(Video.mode, ModeVesa);
            EXPECT_TRUE(DacIsWorkingPalette());
            // The frame takes 640 * 400 = 256000 bytes, which reach into four banks of 65536. More
            // than four moves would mean that the copy went back and forth between banks.
            EXPECT_EQ(Video.vesaWindowMoves, 4u);
            // Mismatches are counted so that a wrong frame gives one failure, not up to 256000.
            int wrong = 0;
            for (int y = 0; y < 400; y++)
                for (int x = 0; x < 640; x++) wrong += Video.vesaFrame[y * 640 + x] != Pattern(x, y);
            EXPECT_EQ(wrong, 0);
        };
        return step;
    }
    static ScriptStep Key(uint16_t word) {
        ScriptStep step;
        step.keys = {word};
        return step;
    }
    // Goes after an input that must be ignored: had that input ended the preview, the mode would
    // no longer be ModeVesa, or this step would be left over.
    static ScriptStep StillShowing() {
        ScriptStep step;
        step.before = [] { EXPECT_EQ(Video.mode, ModeVesa); };
        return step;
    }
    static void ExpectBackInTheEditor() {
        EXPECT_EQ(Video.mode, Mode13h);
        EXPECT_TRUE(DacIsWorkingPalette());
        EXPECT_EQ(LastKey, 0);
        EXPECT_EQ(RedrawPanels, 1);
        EXPECT_EQ(ViewOrigin.x, 0);
        EXPECT_EQ(ViewOrigin.y, 0);
        // Steps left over would mean that the preview ended before the last one, on an input it
        // should have ignored.
        EXPECT_EQ(ScriptStepsLeft(), 0u);
    }
};

TEST_F(PreviewTest, EveryPictureBankReachesTheFrameAndEscEndsIt) {
    // A scrolled view at the start serves two checks: the frame must still begin at the picture's
    // top-left, and the origin must be zero afterwards.
    ViewOrigin = {160, 48};
    ScriptLoad({CheckShowing(ButtonLeftBit), CheckShowing(0), Key(KeyEsc)});
    ShowPreview();
    ExpectBackInTheEditor();
    // The frame was written in offset order, one window move per bank.
    EXPECT_EQ(Video.vesaWindowMoves, 4u);
}

TEST_F(PreviewTest, OtherKeysAreIgnored) {
    ScriptLoad({Buttons(0), Key(0x1E61), StillShowing(), Key(KeyEnter), StillShowing(),
                Key(KeyUp), StillShowing(), Key(0x011C), StillShowing(), Key(KeyEsc)});
    ShowPreview();
    ExpectBackInTheEditor();
    // Ignored keys have to be taken from the buffer as well, or the editor would act on them
    // later.
    EXPECT_EQ(Keyboard.count, 0);
}

TEST_F(PreviewTest, ALeftOrRightClickEndsItButNotMiddleOrBoth) {
    for (int button : {int(ButtonLeftBit), int(ButtonRightBit)}) {
        SCOPED_TRACE(button);
        // The first round leaves LastKey at 0 and RedrawPanels at 1, the very values checked at
        // the end, so the second round must start from others.
        Mouse.buttons = ButtonLeftBit;
        RedrawPanels = 0;
        LastKey = KeyEnter;
        ScriptLoad({Buttons(0), Buttons(ButtonMiddleBit), StillShowing(),
                    Buttons(ButtonLeftBit | ButtonRightBit), StillShowing(),
                    Buttons(0), StillShowing(), Buttons(button)});
        ShowPreview();
        ExpectBackInTheEditor();
    }
}

TEST_F(PreviewTest, TheOpeningClickHeldDoesNotEndIt) {
    // The button stays down over the first three steps. Only a press that follows a release counts
    // as a click, so the last step is the one that ends the preview.
    ScriptLoad({StillShowing(), StillShowing(), StillShowing(), Buttons(0),
                StillShowing(), Buttons(ButtonLeftBit)});
    ShowPreview();
    ExpectBackInTheEditor();
}

TEST_F(PreviewTest, ThePreviewSleepsThroughTheHostWhileItWaits) {
    ScriptLoad({Buttons(0), StillShowing(), StillShowing(), Key(KeyEsc)});
    ShowPreview();
    // Four steps, four idles: each turn of the wait goes through the host's idle call.
    EXPECT_EQ(ScriptIdles(), 4u);
    EXPECT_EQ(ScriptFrames(), 0u);
}

TEST_F(PreviewTest, TheWindowMovesOnlyWhenTheBankChanges) {
    EnterPreviewMode();
    // The moves are a running total, so the order of the rows matters. The very first pixel
    // already costs one move although it lies in bank 0: no bank is taken as selected after the
    // mode set. Offset 102 * 640 + 255 = 65535 is the last one of bank 0, and row 399 starts at
    // 255360, in bank 3.
    struct Step {
        int x, y;
        uint32_t moves;
        uint16_t bank;
    };
    // Row 102 holds offset 65280..65919: columns 256 on lie in bank 1.
    const Step steps[] = {{0, 0, 1, 0},     {639, 101, 1, 0}, {255, 102, 1, 0}, {256, 102, 2, 1},
                          {0, 399, 3, 3},   {639, 399, 3, 3}, {5, 5, 4, 0},     {6, 5, 4, 0}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.x * 1000 + s.y);
        PutPreviewPixel(uint16_t(s.x), uint16_t(s.y), 77);
        EXPECT_EQ(Video.vesaWindowMoves, s.moves);
        EXPECT_EQ(Video.vesaBank, s.bank);
        EXPECT_EQ(Video.vesaFrame[s.y * 640 + s.x], 77);
    }
}

TEST_F(PreviewTest, EnterAndLeaveLoadTheWorkingPaletteAfterTheModeSet) {
    EnterPreviewMode();
    EXPECT_EQ(Video.mode, ModeVesa);
    EXPECT_TRUE(DacIsWorkingPalette());
    // Changes the DAC between the two checks, so that leaving without loading the palette is
    // noticed wherever the entry's red is 4 or more.
    Video.dac[3][0] = 0;
    LeavePreviewMode();
    EXPECT_EQ(Video.mode, Mode13h);
    EXPECT_TRUE(DacIsWorkingPalette());
}

// Editor sessions: the preview opened with its toolbar button.

// The editor as its loop runs with the toolbar shown, over the pattern.
class PreviewSessionTest : public EditingTest {
protected:
    PreviewSessionTest() : EditingTest(Pattern) {}
    void SetUp() override {
        EditingTest::SetUp();
        for (int i = 0; i < 256; i++)
            WorkingPalette[i] = PaletteRamp{}.Entry(uint32_t(i));
    }
};

TEST_F(PreviewSessionTest, EscEndsThePreviewButNotTheEditor) {
    // These calls only add steps to the script. Nothing runs before RunPasses, and each Check is
    // evaluated at its own place in the session.
    Script s;
    TypeKey(s, KeyRight);
    TypeKey(s, KeyDown);
    Check(s, [] { EXPECT_EQ(ViewOrigin.x, 16); });
    TypeKey(s, KeyDigit1);   // a palette variant, gone after the preview
    MoveTo(s, 13, 58);
    Press(s, 13, 58);
    // Inside the preview: the opening click is held, then let go.
    Check(s, [] {
        EXPECT_EQ(Video.mode, ModeVesa);
        EXPECT_EQ(Video.vesaWindowMoves, 4u);
        int wrong = 0;
        for (int y = 0; y < 400; y++)
            for (int x = 0; x < 640; x++) wrong += Video.vesaFrame[y * 640 + x] != Pattern(x, y);
        EXPECT_EQ(wrong, 0);
    });
    Release(s);
    TypeKey(s, 0x1E61);
    TypeKey(s, KeyEsc);
    Check(s, [] {
        EXPECT_EQ(Video.mode, Mode13h);
        EXPECT_EQ(LastKey, 0);
        EXPECT_EQ(ViewOrigin.x, 0);
        EXPECT_EQ(ViewOrigin.y, 0);
        EXPECT_EQ(DrawEnabled, 1);
        for (int i = 0; i < 256; i++) {
            ASSERT_EQ(Video.dac[i][0], WorkingPalette[i].red >> 2);
            ASSERT_EQ(Video.dac[i][1], WorkingPalette[i].green >> 2);
            ASSERT_EQ(Video.dac[i][2], WorkingPalette[i].blue >> 2);
        }
        // The editor shows the picture's top-left quadrant again.
        EXPECT_EQ(Video.frame[100 * 320 + 200], Pattern(200, 100));
    });
    // Three further passes give an Esc that was still pending the time to end the editor.
    Hold(s, 3);
    EXPECT_TRUE(RunPasses(s)) << "the Esc that ended the preview ended the editor";
    EXPECT_EQ(Video.mode, Mode13h);
}

TEST_F(PreviewSessionTest, ARightClickEndsThePreviewToo) {
    Script s;
    Click(s, 13, 58);   // the release is taken by the preview's first wait
    Press(s, 13, 58, ButtonMiddleBit);
    Check(s, [] { EXPECT_EQ(Video.mode, ModeVesa); });
    Press(s, 200, 100, ButtonRightBit);
    Release(s);         // the button handler's own wait
    Check(s, [] {
        EXPECT_EQ(Video.mode, Mode13h);
        EXPECT_EQ(RedrawPanels, 0) << "the redraw asked for has been done";
    });
    EXPECT_TRUE(RunPasses(s));
}

TEST_F(PreviewSessionTest, PaintingIsOnAgainOnlyOnceThePreviewIsOver) {
    Script s;
    MoveTo(s, 13, 58);
    // Painting off as a tool that stops it leaves it (the eyedropper, text).
    Check(s, [] { DrawEnabled = 0; });
    Press(s, 13, 58);
    Check(s, [] {
        EXPECT_EQ(Video.mode, ModeVesa);
        EXPECT_EQ(DrawEnabled, 0) << "the preview runs with painting as it was";
    });
    Release(s);
    TypeKey(s, KeyEsc);
    // Painting is switched on at the end whatever it was before; the earlier 0 is not restored.
    Check(s, [] {
        EXPECT_EQ(Video.mode, Mode13h);
        EXPECT_EQ(DrawEnabled, 1);
    });
    Hold(s, 3);
    EXPECT_TRUE(RunPasses(s));
}
