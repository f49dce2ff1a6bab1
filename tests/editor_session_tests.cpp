// Scripted editor sessions from start-up to Esc: the opening state, the
// toolbar toggle, painting, the keyboard and the scroll arrows.
#include <gtest/gtest.h>

#include "canvas/picture.h"
#include "devices/pc.h"
#include "devices/script.h"
#include "dialogs/palettes.h"
#include "editor/editor.h"
#include "editor/lettering.h"
#include "editor/state.h"
#include "tests/support/editor_script.h"
#include "tests/support/fixture.h"

using EditorSession = TinyArtSessionTest;

// Each test first queues its whole input as steps of a Script and only then runs the editor over
// it, so statements outside the lambdas execute before the session begins or after it ends. The
// lambdas given to Check run in step order inside the session and see the globals as the preceding
// passes left them. Locals they capture by reference must therefore outlive the run.
// PastStartPicture leads to the editor with its toolbar hidden, while StartWithToolbar also turns
// the toolbar and painting on. Tests that loop over cases reset the program state before each new
// session.
TEST_F(EditorSession, OpensOnTheSplashWithTheToolbarHiddenAndPaintingOff) {
    Script s;
    PastStartPicture(s);
    // Expectations inside a lambda that never runs cannot fail, so this flag proves that the
    // session got as far as the check.
    bool checked = false;
    Check(s, [&] {
        checked = true;
        EXPECT_EQ(EditorActive, 1);
        EXPECT_EQ(PanelsVisible, 0);
        EXPECT_EQ(CanvasLeft, 0);
        EXPECT_EQ(DrawEnabled, 0);
        EXPECT_EQ(RedrawPanels, 0);
        EXPECT_EQ(PenKind, 1);
        EXPECT_EQ(CurrentColour, 46);
        EXPECT_EQ(BackgroundColour, 31);
        EXPECT_EQ(ZoomFactor, 4);
        EXPECT_EQ(ColourScroll, 0);
        EXPECT_EQ(Pixel(0, 0), 31);
        EXPECT_EQ(Pixel(319, 199), 31);
        // Only the scroll arrows are drawn, the left one at x 3.
        EXPECT_EQ(Overlay(0, 0), 0);
        EXPECT_EQ(Overlay(3, 5), 0);
        EXPECT_EQ(Overlay(3, 190), TinyArtColour(5));
        EXPECT_EQ(Overlay(298, 190), TinyArtColour(6));
        EXPECT_EQ(Overlay(309, 0), TinyArtColour(22));
        EXPECT_EQ(Overlay(309, 181), TinyArtColour(23));
        EXPECT_EQ(Overlay(2, 191), 0) << "no colour indicator while the toolbar is hidden";
        // The canvas cursor stands at the pointer.
        EXPECT_EQ(Screen(160, 100), TinyArtColour(2));
        EXPECT_EQ(Screen(50, 50), 31);
    });
    EXPECT_EQ(RunSessionToEsc(s), 0);
    EXPECT_TRUE(checked);
    EXPECT_EQ(ScriptStepsLeft(), 0u);
    EXPECT_EQ(Video.mode, ModeText);
}

TEST_F(EditorSession, EnterShowsTheToolbarAndHidesItAgain) {
    Script s;
    StartWithToolbar(s);
    Check(s, [&] {
        EXPECT_EQ(PanelsVisible, 1);
        EXPECT_EQ(CanvasLeft, 50);
        EXPECT_EQ(DrawEnabled, 1);
        EXPECT_EQ(RedrawPanels, 1) << "the toolbar is drawn on the next pass";
        // The arrow is drawn 3 pixels right of CanvasLeft: at x 3 while that is 0, and at 50 + 3 =
        // 53 with the toolbar shown.
        EXPECT_EQ(Overlay(53, 190), TinyArtColour(5)) << "scroll-left arrow at the new edge";
        EXPECT_EQ(Overlay(2, 191), 55) << "the colour indicator";
        EXPECT_EQ(Overlay(3, 192), 46);
    });
    // A check takes up a pass of its own, so this second one sees the state one pass later, after
    // the pending redraw has been done.
    Check(s, [&] {
        EXPECT_EQ(RedrawPanels, 0);
        EXPECT_EQ(Overlay(0, 0), TinyArtColour(3));
        EXPECT_EQ(Overlay(3, 5), TinyArtColour(11));
        EXPECT_EQ(Overlay(27, 170), TinyArtColour(31));
        EXPECT_EQ(Overlay(3, 190), 0) << "the old arrow went with the clear";
        EXPECT_EQ(Overlay(53, 190), TinyArtColour(5));
    });
    TypeKey(s, KeyEnter);
    Check(s, [&] {
        EXPECT_EQ(PanelsVisible, 0);
        EXPECT_EQ(CanvasLeft, 0);
        // Hiding the toolbar does not switch painting off again: the first Enter enabled it and
        // the second leaves it on.
        EXPECT_EQ(DrawEnabled, 1);
        EXPECT_EQ(Overlay(0, 0), 0);
        EXPECT_EQ(Overlay(2, 191), 0);
        EXPECT_EQ(Overlay(3, 190), TinyArtColour(5));
        EXPECT_EQ(Overlay(53, 190), 0);
    });
    EXPECT_EQ(RunSessionToEsc(s), 0);
}

TEST_F(EditorSession, ALeftDragPaintsOnlyAfterEnter) {
    Script s;
    PastStartPicture(s);
    // The same kind of drag is made before and after Enter, on rows 10 apart, so that marks from
    // one cannot be taken for marks from the other.
    Drag(s, 100, 150, 140, 150, 4);
    Check(s, [&] {
        for (int x = 95; x <= 145; x++) EXPECT_EQ(Pixel(x, 150), 31) << "x " << x;
    });
    TypeKey(s, KeyEnter);
    Drag(s, 100, 160, 140, 160, 4);
    Check(s, [&] {
        // Pen 1 is the 2 x 2 square, from the first sample to the last.
        for (int x = 100; x <= 141; x++) {
            EXPECT_EQ(Pixel(x, 160), 46) << "x " << x;
            EXPECT_EQ(Pixel(x, 161), 46) << "x " << x;
            EXPECT_EQ(Pixel(x, 162), 31) << "x " << x;
        }
        // The samples end at x 140 and the pen is two pixels wide, so columns 100 to 141 are
        // painted. Columns 99 and 142 are the first untouched ones on either side.
        EXPECT_EQ(Pixel(99, 160), 31);
        EXPECT_EQ(Pixel(142, 160), 31);
        // The row of the first drag is looked at again, because enabling painting must not bring
        // back the stroke made while it was off.
        EXPECT_EQ(Pixel(120, 150), 31);
    });
    EXPECT_EQ(RunSessionToEsc(s), 0);
}

TEST_F(EditorSession, APressAndReleaseWithinOnePassLeavesNoMark) {
    Script s;
    StartWithToolbar(s);
    // The first pass of a stroke only records where it starts. With the release on the very next
    // pass there is no second sample to draw to.
    Press(s, 200, 150);
    Release(s);
    Check(s, [&] { EXPECT_EQ(Pixel(200, 150), 31); });
    EXPECT_EQ(RunSessionToEsc(s), 0);
}

TEST_F(EditorSession, OneKeyIsActedOnPerPass) {
    Script s;
    PastStartPicture(s);
    // All three words arrive in a single pass and only the first is used, so x moves by one step
    // of 16 and the Down key has no effect.
    TypeKeys(s, {KeyRight, KeyRight, KeyDown});
    Check(s, [&] {
        EXPECT_EQ(ViewOrigin.x, 16);
        EXPECT_EQ(ViewOrigin.y, 0);
        EXPECT_EQ(Keyboard.count, 0) << "the other keys are dropped";
    });
    // Typed as separate steps, each key gets its own pass: x goes from 16 to 32 and y from 0 to
    // 16.
    TypeKey(s, KeyRight);
    TypeKey(s, KeyDown);
    Check(s, [&] {
        EXPECT_EQ(ViewOrigin.x, 32);
        EXPECT_EQ(ViewOrigin.y, 16);
    });
    TypeKey(s, KeyLeft);
    TypeKey(s, KeyUp);
    Check(s, [&] {
        EXPECT_EQ(ViewOrigin.x, 16);
        EXPECT_EQ(ViewOrigin.y, 0);
    });
    EXPECT_EQ(RunSessionToEsc(s), 0);
}

TEST_F(EditorSession, KeypadArrowsAndOtherWordsDoNotScroll) {
    Script s;
    PastStartPicture(s);
    // This word and the next share the high byte 0x4D, the scan code of the right arrow, so a
    // match on the scan code alone would scroll here.
    TypeKey(s, 0x4D00);  // keypad right, Num Lock off
    TypeKey(s, 0x4D36);  // keypad 6
    TypeKey(s, 0xE00D);  // keypad Enter
    Check(s, [&] {
        EXPECT_EQ(ViewOrigin.x, 0);
        EXPECT_EQ(PanelsVisible, 0);
    });
    EXPECT_EQ(RunSessionToEsc(s), 0);
}

TEST_F(EditorSession, EveryKeyOutsideTextEntryShortensTheTextBuffer) {
    Script s;
    PastStartPicture(s);
    // The buffer is filled from inside the session, since a plain statement here would run before
    // the editor starts.
    Check(s, [] { TextBuffer = "abcdef"; });
    TypeKey(s, KeyRight);
    Check(s, [] { EXPECT_EQ(TextBuffer, "abcde"); });
    TypeKeys(s, {0x1E61, 0x1E61, 0x1E61});  // three keys, one of them handled
    Check(s, [] { EXPECT_EQ(TextBuffer, "abcd"); });
    // Three separate passes take three characters, from "abcd" to "a". The two Enters also show
    // the toolbar and hide it again.
    TypeKey(s, KeyDigit3);
    TypeKey(s, KeyEnter);
    TypeKey(s, KeyEnter);
    Check(s, [] { EXPECT_EQ(TextBuffer, "a"); });
    TypeKey(s, 0x1E61);
    // The first of these keys empties the buffer and the second meets it empty, which must leave
    // it empty.
    TypeKey(s, 0x1E61);
    Check(s, [] { EXPECT_EQ(TextBuffer, ""); });
    // Zoom editing ignores the key altogether.
    Check(s, [] {
        TextBuffer = "xy";
        ZoomMode = 1;
    });
    TypeKey(s, KeyRight);
    Check(s, [] {
        EXPECT_EQ(TextBuffer, "xy");
        // The 16 is left over from the Right key at the start of the test. A second scroll would
        // have made it 32.
        EXPECT_EQ(ViewOrigin.x, 16) << "the arrow does not scroll while zooming";
        ZoomMode = 0;
    });
    EXPECT_EQ(RunSessionToEsc(s), 0);
}

TEST_F(EditorSession, DigitKeysChooseThePaletteVariant) {
    Script s;
    PastStartPicture(s);
    uint8_t plain[3] = {};
    Check(s, [&] {
        // Entry 9 of the default table: red 21, green 21, blue 63.
        for (int c = 0; c < 3; c++) plain[c] = Video.dac[9][c];
    });
    // Variant 1 exchanges red and blue, so entry 9 goes from 21, 21, 63 to 63, 21, 21. An entry
    // with equal red and blue would not show the exchange.
    TypeKey(s, KeyDigit1);
    Check(s, [&] {
        EXPECT_EQ(Video.dac[9][0], plain[2]);
        EXPECT_EQ(Video.dac[9][2], plain[0]);
    });
    // Variant 3 gives the plain colours even when another variant is active, so variants do not
    // build on one another.
    TypeKey(s, KeyDigit3);
    Check(s, [&] {
        for (int c = 0; c < 3; c++) EXPECT_EQ(Video.dac[9][c], plain[c]);
    });
    EXPECT_EQ(RunSessionToEsc(s), 0);
}

TEST_F(EditorSession, EscEndsTheProgramAfterThePassWithExitCodeZero) {
    Script s;
    PastStartPicture(s);
    TypeKey(s, KeyEsc);
    Hold(s);
    Hold(s);  // never reached
    // The script carries its own Esc, so it is run as it stands; the one step left over afterwards
    // is the second Hold.
    EXPECT_EQ(RunSession(s), 0);
    EXPECT_EQ(ScriptStepsLeft(), 1u);
    EXPECT_EQ(LastKey, KeyEsc);
}

TEST_F(EditorSession, HoldingTheRightButtonOnAnArrowScrollsOncePerPassToTheBound) {
    struct Case {
        const char* arrow;
        int x, y;
        int passes;     // pressed passes before the check
        int wantX, wantY;
    };
    // A pass scrolls 16 pixels, so 3 passes give 48 and 12 give 192. Beyond the bound the value is
    // cut off: 25 passes would give 400 but stop at 320, and 14 would give 224 but stop at 200.
    const Case cases[] = {
        // arrow        x    y    passes  x    y
        {"right", 300, 195, 3, 48, 0},
        {"right", 300, 195, 25, 320, 0},
        {"down", 314, 186, 12, 0, 192},
        {"down", 314, 186, 14, 0, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arrow);
        ResetProgramState();
        Script s;
        PastStartPicture(s, KeyEnter, c.x, c.y);  // the first pass arms the latch
        Press(s, c.x, c.y, ButtonRightBit, c.passes);
        Check(s, [&] {
            EXPECT_EQ(ViewOrigin.x, c.wantX);
            EXPECT_EQ(ViewOrigin.y, c.wantY);
        });
        Release(s);
        EXPECT_EQ(RunSessionToEsc(s), 0);
    }
}

TEST_F(EditorSession, ScrollArrowsGoBackToTheOrigin) {
    // Left arrow at CanvasLeft 0 covers x 1..10; up arrow x 310..319, y 1..10.
    Script s;
    PastStartPicture(s, KeyEnter, 314, 186);
    // Thirteen steps would reach 208, so the origin stops at 200, which is not a multiple of 16.
    Press(s, 314, 186, ButtonRightBit, 13);
    // Moving with no button down arms the latch of the next arrow. Going there with the button
    // held would never scroll.
    MoveTo(s, 300, 195);
    Press(s, 300, 195, ButtonRightBit, 2);
    Check(s, [] {
        EXPECT_EQ(ViewOrigin.x, 32);
        EXPECT_EQ(ViewOrigin.y, 200);
    });
    MoveTo(s, 5, 195);
    // Two of the four passes bring x from 32 to 0, and the other two check that it stays there
    // instead of going below zero.
    Press(s, 5, 195, ButtonRightBit, 4);
    MoveTo(s, 314, 5);
    // One step up from the bound gives 200 - 16 = 184, so the origin is not brought back to a
    // multiple of 16.
    Press(s, 314, 5, ButtonRightBit, 1);
    Release(s);
    Check(s, [] {
        EXPECT_EQ(ViewOrigin.x, 0);
        EXPECT_EQ(ViewOrigin.y, 184);
    });
    // Pressed outside and moved onto the arrow: no scroll.
    Press(s, 200, 5, ButtonRightBit);
    Press(s, 314, 5, ButtonRightBit, 3);
    Release(s);
    Check(s, [] { EXPECT_EQ(ViewOrigin.y, 184); });
    EXPECT_EQ(RunSessionToEsc(s), 0);
}

TEST_F(EditorSession, WaitingForTheReleaseComposesNoFrame) {
    // The pen panel button waits for the release: the frames stay put while
    // the script's polls pass.
    Script s;
    StartWithToolbar(s);
    MoveTo(s, 13, 12);
    Press(s, 13, 12);
    uint64_t frames = 0;
    Hold(s, 3);  // consumed by the wait's polls
    // The count is read while the editor is still waiting for the release, so the later comparison
    // covers just what happens from then on.
    Check(s, [&] { frames = ScriptFrames(); });
    Release(s);
    Check(s, [&] {
        EXPECT_EQ(ScriptFrames(), frames + 1) << "only the pass's own frame after the wait";
        EXPECT_EQ(PenPanelOpen, 1);
    });
    EXPECT_EQ(RunSessionToEsc(s), 0);
    EXPECT_GE(ScriptIdles(), 5u);
}

TEST_F(EditorSession, InTextEntryTheKeyGoesToTheLineAndArrowsDoNotScroll) {
    Script s;
    StartWithToolbar(s);
    Click(s, 36, 27);    // text on
    Click(s, 100, 150);  // placement: TextX 96, TextY 150
    TypeKey(s, 0x1E61);  // a
    TypeKey(s, 0x3062);  // b
    Check(s, [] {
        EXPECT_EQ(TextToolActive, 1);
        EXPECT_EQ(TextBuffer, "ab");
        EXPECT_EQ(TextX, 96);
        EXPECT_EQ(TextY, 150);
    });
    TypeKey(s, KeyRight);
    Check(s, [] {
        EXPECT_EQ(ViewOrigin.x, 0);
        // The arrow key also puts a character in the line, so only the first two are compared
        // until Backspace removes it.
        EXPECT_EQ(TextBuffer.substr(0, 2), "ab");
    });
    TypeKey(s, 0x0E08);  // Backspace takes the arrow's character away again
    TypeKey(s, KeyEnter);
    Check(s, [&] {
        EXPECT_EQ(TextToolActive, 0);
        EXPECT_EQ(DrawEnabled, 1);
        EXPECT_EQ(TextBuffer, "ab") << "lettering keeps the line";
        // Counts pixels in the pen colour in a box 16 wide and 8 high beside the placement point.
        // Asking only for more than none keeps the test independent of the letter shapes.
        int ink = 0;
        for (int y = 150; y < 158; y++)
            for (int x = 97; x <= 112; x++) ink += Pixel(x, y) == 46;
        EXPECT_GT(ink, 0);
    });
    // Outside text entry the next key takes one character away.
    TypeKey(s, KeyDigit3);
    Check(s, [] { EXPECT_EQ(TextBuffer, "a"); });
    EXPECT_EQ(RunSessionToEsc(s), 0);
}

TEST_F(EditorSession, EscEndsTheProgramFromTextEntryAndFromZoomEditing) {
    for (bool zoom : {false, true}) {
        SCOPED_TRACE(zoom ? "zoom editing" : "text entry");
        ResetProgramState();
        Script s;
        StartWithToolbar(s);
        if (zoom) {
            Click(s, 13, 27);
            Click(s, 200, 100);
        } else {
            Click(s, 36, 27);
        }
        // Without this check, a click that failed to enter the mode would go unnoticed and Esc
        // would be tested from the plain editor.
        Check(s, [zoom] { EXPECT_EQ(zoom ? ZoomMode : TextToolActive, 1); });
        EXPECT_EQ(RunSessionToEsc(s), 0);
        EXPECT_EQ(ScriptStepsLeft(), 0u);
    }
}

TEST_F(EditorSession, WithoutAMouseTheProgramStopsWithItsMessage) {
    Script s;
    PastStartPicture(s);
    // Loading and running are done separately here, so that the mouse can be taken away in
    // between.
    ScriptLoad(s);
    Mouse.present = 0;
    testing::internal::CaptureStdout();
    int code = RunScripted([] { RunEditor(); });
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out, "Loading...\nloading...Error: Brak zainstalowanej myszki !!!\n");
    EXPECT_EQ(Video.mode, ModeText) << "nothing else was set up";
    // With every step still queued, the editor cannot have started a single scripted pass before
    // it gave up.
    EXPECT_EQ(ScriptStepsLeft(), s.size());
}

TEST_F(EditorSession, TheVariantChosenAtTheStartPictureBecomesTheEditorsPalette) {
    Script s;
    PastStartPicture(s, KeyDigit1);
    Check(s, [] {
        // Entry 9 of the default table is red 21, green 21, blue 63.
        EXPECT_EQ(Video.dac[9][0], 63);
        EXPECT_EQ(Video.dac[9][2], 21);
        // The palette tables hold 8-bit values and the DAC 6-bit ones, a factor of 4 apart: 63 * 4
        // = 252 and 21 * 4 = 84.
        EXPECT_EQ(WorkingPalette[9].red, 252);
        EXPECT_EQ(WorkingPalette[9].blue, 84);
        // The saved copy holds the variant too, so the palette button later brings back these
        // colours and not the plain table.
        EXPECT_EQ(SavedPalette[9].red, 252);
    });
    EXPECT_EQ(RunSessionToEsc(s), 0);
}

TEST_F(EditorSession, TheScrollLeftButtonFollowsTheToolbarEdge) {
    struct Case {
        bool toolbar;  // Enter pressed: CanvasLeft 50
        int x;
        bool scrolls;
    };
    // The clickable columns are CanvasLeft + 1 to CanvasLeft + 10, with both edges excluded: 1 to
    // 10 without the toolbar and 51 to 60 with it.
    const Case cases[] = {
        // toolbar  x    scrolls
        {false, 0, false}, {false, 1, true},  {false, 10, true}, {false, 11, false},
        {true, 50, false}, {true, 51, true},  {true, 60, true},  {true, 61, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "toolbar " << c.toolbar << " x " << c.x);
        ResetProgramState();
        Script s;
        PastStartPicture(s, KeyEnter, c.x, 195);
        // Scrolls to 16 first, because at the origin a working arrow and a dead one would both
        // leave x at 0.
        TypeKey(s, KeyRight);
        if (c.toolbar) TypeKey(s, KeyEnter);
        MoveTo(s, c.x, 195);  // arms the latch at the new edge
        Press(s, c.x, 195, ButtonRightBit);
        Release(s);
        Check(s, [&] { EXPECT_EQ(ViewOrigin.x, c.scrolls ? 0 : 16); });
        EXPECT_EQ(RunSessionToEsc(s), 0);
    }
}

TEST_F(EditorSession, AStrokeHeldForEverDoesNotLoseASegment) {
    // The pass counter stops at its largest value instead of wrapping to 0,
    // which would make the next pass a first pass that paints nothing.
    Script s;
    StartWithToolbar(s);
    Press(s, 100, 170);
    // Sets the counter to its limit directly, which stands in for 65535 passes with the button
    // held.
    Check(s, [] { StrokeActive = 0xFFFF; });
    Press(s, 120, 170);
    Check(s, [&] {
        EXPECT_EQ(StrokeActive, 0xFFFF);
        // x 110 lies between the samples at 100 and 120, so it takes the pen colour only if the
        // segment joining them was drawn.
        EXPECT_EQ(Pixel(110, 170), 46);
    });
    Release(s);
    Check(s, [] { EXPECT_EQ(StrokeActive, 0); });
    EXPECT_EQ(RunSessionToEsc(s), 0);
}

TEST_F(EditorSession, TheRightButtonOverTheToolbarEndsAStrokeAndOverTheCanvasKeepsIt) {
    Script s;
    StartWithToolbar(s);
    Press(s, 100, 170);
    Press(s, 110, 170);
    Press(s, 120, 170, ButtonRightBit);
    // Two left-button passes counted to 2, and the right-button pass over the canvas neither adds
    // to the count nor clears it.
    Check(s, [] { EXPECT_EQ(StrokeActive, 2); });
    // x 20 is left of the canvas edge at 50, so this pass falls on the toolbar and ends the stroke
    // with a button still down.
    Press(s, 20, 100, ButtonRightBit);
    Check(s, [] { EXPECT_EQ(StrokeActive, 0); });
    Release(s);
    EXPECT_EQ(RunSessionToEsc(s), 0);
}
