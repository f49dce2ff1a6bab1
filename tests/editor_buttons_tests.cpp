// The toolbar buttons and tool modes, the pen, colour and zoom panels, in
// scripted sessions from start-up to Esc.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "canvas/picture.h"
#include "devices/pc.h"
#include "devices/script.h"
#include "dialogs/palettes.h"
#include "editor/lettering.h"
#include "editor/state.h"
#include "tests/support/buttons.h"
#include "tests/support/editor_script.h"
#include "tests/support/fixture.h"

namespace {

// What a test does between start-up (and Enter) and its check.
enum Action {
    // The buttons must come first and in the order of ButtonPoints, because Perform uses the value
    // as an index: PenButton is 0 and SaveButton is 9. EnterKey and CanvasClick have no point, so
    // a new button goes before them and into the table at the same place.
    PenButton, ColourButton, ZoomButton, TextButton, EyeButton, RectButton,
    PreviewButton, PaletteButton, OpenButton, SaveButton, EnterKey, CanvasClick,
};

// A point strictly inside each toolbar button, in Action order.
const ButtonPoint ButtonPoints[] = {
    ButtonCentre(AreaPenPanel), ButtonCentre(AreaColourPanel), ButtonCentre(AreaZoom),
    ButtonCentre(AreaText),     ButtonCentre(AreaEyedropper),  ButtonCentre(AreaRectangle),
    ButtonCentre(AreaPreview),  ButtonCentre(AreaPalette),     ButtonCentre(AreaOpen),
    ButtonCentre(AreaSave),
};

// Adds the steps of one action to the script. Nothing happens to the editor yet; the steps are
// played when the session runs. The canvas click at 200, 100 lies to the right of both the toolbar
// and an open panel, which end at 50 and 100.
void Perform(Script& s, Action action) {
    switch (action) {
        case EnterKey: TypeKey(s, KeyEnter); break;
        case CanvasClick: Click(s, 200, 100); break;
        case PreviewButton:
            Click(s, ButtonPoints[action].x, ButtonPoints[action].y);
            // A right click ends the preview; without one it does nothing.
            Press(s, 13, 58, ButtonRightBit);
            Release(s);
            break;
        default: Click(s, ButtonPoints[action].x, ButtonPoints[action].y); break;
    }
}

// The tool-state flags in one line, so a table row reads as the state.
std::string ToolFlags() {
    // The table of expected states is compared with this text letter by letter, so a flag added,
    // renamed or moved here means changing each row there. The casts make the flags print as
    // numbers even where their type is as small as a character.
    std::ostringstream out;
    out << "pen" << int(PenPanelOpen) << " col" << int(ColourPanelOpen) << " zpan"
        << int(ZoomPanelOpen) << " zoom" << int(ZoomMode) << " text" << int(TextToolActive)
        << " eye" << int(EyedropperActive) << " rect" << int(RectToolActive) << " draw"
        << int(DrawEnabled) << " left" << CanvasLeft << " shown" << int(PanelsVisible)
        << " ed" << int(EditorActive) << " kind" << int(DialogKind);
    return out.str();
}

}  // namespace

// Runs whole editor sessions from a script. A test first queues its moves, clicks and checks, and
// RunSessionToEsc then plays them, so a check sees the state at its place in the queue and not at
// the time it was written.
class EditorButtons : public TinyArtSessionTest {
protected:
    // Start-up, Enter, the actions, then the check; the dialogs and the
    // preview are closed afterwards, and Esc ends the session.
    static void RunActions(const std::vector<Action>& actions, const std::function<void()>& check) {
        Script s;
        StartWithToolbar(s);
        for (Action action : actions) Perform(s, action);
        // The check may refer to locals of this function because the session is played before the
        // function returns.
        bool checked = false;
        Check(s, [&] {
            checked = true;
            check();
        });
        // A dialog asked for runs on the next pass and ends with Esc.
        TypeKey(s, KeyEsc);
        Hold(s, 3);
        EXPECT_EQ(RunSessionToEsc(s), 0);
        // A check that never runs cannot fail, so without this flag a session that ended early
        // would pass unnoticed.
        EXPECT_TRUE(checked) << "the session ended before its check";
    }
};

TEST_F(EditorButtons, EachButtonSetsTheFlagsOfItsToolState) {
    // One row: a label for the trace, the actions done from a bare toolbar, and the full line
    // ToolFlags must give afterwards. The whole line is compared, so a row also catches a flag
    // that should have stayed as it was.
    struct Case {
        const char* what;
        std::vector<Action> actions;
        const char* flags;
    };
    // The canvas starts at column 0 without the toolbar, 50 with it and 100 with a panel open. The
    // pen and colour panels leave painting on, while text, eyedropper, rectangle and the zoom
    // panel turn it off. Save shows kind0 just like the resting state, so it is ed0 that tells the
    // request for its dialog. A refused button leaves the line exactly as the first action had set
    // it.
    const Case cases[] = {
        {"bare toolbar", {},
         "pen0 col0 zpan0 zoom0 text0 eye0 rect0 draw1 left50 shown1 ed1 kind0"},
        {"pen panel opens", {PenButton},
         "pen1 col0 zpan0 zoom0 text0 eye0 rect0 draw1 left100 shown1 ed1 kind0"},
        {"pen panel closes", {PenButton, PenButton},
         "pen0 col0 zpan0 zoom0 text0 eye0 rect0 draw1 left50 shown1 ed1 kind0"},
        {"colour panel opens", {ColourButton},
         "pen0 col1 zpan0 zoom0 text0 eye0 rect0 draw1 left100 shown1 ed1 kind0"},
        {"colour panel closes", {ColourButton, ColourButton},
         "pen0 col0 zpan0 zoom0 text0 eye0 rect0 draw1 left50 shown1 ed1 kind0"},
        {"zoom panel opens, painting off", {ZoomButton},
         "pen0 col0 zpan1 zoom0 text0 eye0 rect0 draw0 left100 shown1 ed1 kind0"},
        {"zoom panel closed without zooming keeps painting off", {ZoomButton, ZoomButton},
         "pen0 col0 zpan0 zoom0 text0 eye0 rect0 draw0 left50 shown1 ed1 kind0"},
        {"zoom entry by a canvas click", {ZoomButton, CanvasClick},
         "pen0 col0 zpan0 zoom1 text0 eye0 rect0 draw1 left50 shown1 ed1 kind0"},
        {"zoom button leaves zoom editing", {ZoomButton, CanvasClick, ZoomButton},
         "pen0 col0 zpan0 zoom0 text0 eye0 rect0 draw1 left50 shown1 ed1 kind0"},
        {"text on", {TextButton},
         "pen0 col0 zpan0 zoom0 text1 eye0 rect0 draw0 left50 shown1 ed1 kind0"},
        {"text off", {TextButton, TextButton},
         "pen0 col0 zpan0 zoom0 text0 eye0 rect0 draw1 left50 shown1 ed1 kind0"},
        {"eyedropper on", {EyeButton},
         "pen0 col0 zpan0 zoom0 text0 eye1 rect0 draw0 left50 shown1 ed1 kind0"},
        {"eyedropper off", {EyeButton, EyeButton},
         "pen0 col0 zpan0 zoom0 text0 eye0 rect0 draw1 left50 shown1 ed1 kind0"},
        {"rectangle panel opens", {RectButton},
         "pen0 col0 zpan0 zoom0 text0 eye0 rect1 draw0 left100 shown1 ed1 kind0"},
        {"rectangle panel closes", {RectButton, RectButton},
         "pen0 col0 zpan0 zoom0 text0 eye0 rect0 draw1 left50 shown1 ed1 kind0"},
        {"preview closes the panel", {PenButton, PreviewButton},
         "pen0 col0 zpan0 zoom0 text0 eye0 rect0 draw1 left50 shown1 ed1 kind0"},
        {"preview closes the rectangle tool", {RectButton, PreviewButton},
         "pen0 col0 zpan0 zoom0 text0 eye0 rect0 draw1 left50 shown1 ed1 kind0"},
        {"palette closes the panel", {ColourButton, PaletteButton},
         "pen0 col0 zpan0 zoom0 text0 eye0 rect0 draw1 left50 shown1 ed1 kind0"},
        {"open asks for the dialog", {PenButton, OpenButton},
         "pen0 col0 zpan0 zoom0 text0 eye0 rect0 draw0 left50 shown1 ed0 kind1"},
        {"save asks for the dialog", {RectButton, SaveButton},
         "pen0 col0 zpan0 zoom0 text0 eye0 rect0 draw0 left50 shown1 ed0 kind0"},
        // One panel replaces another.
        {"pen after colour", {ColourButton, PenButton},
         "pen1 col0 zpan0 zoom0 text0 eye0 rect0 draw1 left100 shown1 ed1 kind0"},
        {"colour after pen", {PenButton, ColourButton},
         "pen0 col1 zpan0 zoom0 text0 eye0 rect0 draw1 left100 shown1 ed1 kind0"},
        {"zoom after pen", {PenButton, ZoomButton},
         "pen0 col0 zpan1 zoom0 text0 eye0 rect0 draw0 left100 shown1 ed1 kind0"},
        {"pen after zoom panel", {ZoomButton, PenButton},
         "pen1 col0 zpan0 zoom0 text0 eye0 rect0 draw1 left100 shown1 ed1 kind0"},
        {"eyedropper closes the zoom panel", {ZoomButton, EyeButton},
         "pen0 col0 zpan0 zoom0 text0 eye1 rect0 draw0 left50 shown1 ed1 kind0"},
        {"pen panel ends the eyedropper", {EyeButton, PenButton},
         "pen1 col0 zpan0 zoom0 text0 eye0 rect0 draw1 left100 shown1 ed1 kind0"},
        {"rectangle ends the eyedropper", {EyeButton, RectButton},
         "pen0 col0 zpan0 zoom0 text0 eye0 rect1 draw0 left100 shown1 ed1 kind0"},
        {"text on ends the eyedropper", {EyeButton, TextButton},
         "pen0 col0 zpan0 zoom0 text1 eye0 rect0 draw0 left50 shown1 ed1 kind0"},
        // Gates of the rectangle tool.
        {"pen panel not tested while the rectangle tool is on", {RectButton, PenButton},
         "pen0 col0 zpan0 zoom0 text0 eye0 rect1 draw0 left100 shown1 ed1 kind0"},
        {"colour panel not tested while the rectangle tool is on", {RectButton, ColourButton},
         "pen0 col0 zpan0 zoom0 text0 eye0 rect1 draw0 left100 shown1 ed1 kind0"},
        {"zoom panel not tested while the rectangle tool is on", {RectButton, ZoomButton},
         "pen0 col0 zpan0 zoom0 text0 eye0 rect1 draw0 left100 shown1 ed1 kind0"},
        {"text on refused while the rectangle tool is on", {RectButton, TextButton},
         "pen0 col0 zpan0 zoom0 text0 eye0 rect1 draw0 left100 shown1 ed1 kind0"},
        {"eyedropper refused while the rectangle tool is on", {RectButton, EyeButton},
         "pen0 col0 zpan0 zoom0 text0 eye0 rect1 draw0 left100 shown1 ed1 kind0"},
        // Gates of text entry.
        {"pen panel refused in text entry", {TextButton, PenButton},
         "pen0 col0 zpan0 zoom0 text1 eye0 rect0 draw0 left50 shown1 ed1 kind0"},
        {"colour panel in text entry leaves painting off", {TextButton, ColourButton},
         "pen0 col1 zpan0 zoom0 text1 eye0 rect0 draw0 left100 shown1 ed1 kind0"},
        {"zoom panel not tested in text entry", {TextButton, ZoomButton},
         "pen0 col0 zpan0 zoom0 text1 eye0 rect0 draw0 left50 shown1 ed1 kind0"},
        {"eyedropper ends text entry", {TextButton, EyeButton},
         "pen0 col0 zpan0 zoom0 text0 eye1 rect0 draw0 left50 shown1 ed1 kind0"},
        {"rectangle ends text entry", {TextButton, RectButton},
         "pen0 col0 zpan0 zoom0 text0 eye0 rect1 draw0 left100 shown1 ed1 kind0"},
        {"preview refused in text entry", {TextButton, PreviewButton},
         "pen0 col0 zpan0 zoom0 text1 eye0 rect0 draw0 left50 shown1 ed1 kind0"},
        {"palette refused in text entry", {TextButton, PaletteButton},
         "pen0 col0 zpan0 zoom0 text1 eye0 rect0 draw0 left50 shown1 ed1 kind0"},
        {"open refused in text entry", {TextButton, OpenButton},
         "pen0 col0 zpan0 zoom0 text1 eye0 rect0 draw0 left50 shown1 ed1 kind0"},
        {"save refused in text entry", {TextButton, SaveButton},
         "pen0 col0 zpan0 zoom0 text1 eye0 rect0 draw0 left50 shown1 ed1 kind0"},
        // Gates of zoom editing.
        {"pen panel refused while zooming", {ZoomButton, CanvasClick, PenButton},
         "pen0 col0 zpan0 zoom1 text0 eye0 rect0 draw1 left50 shown1 ed1 kind0"},
        {"colour panel while zooming", {ZoomButton, CanvasClick, ColourButton},
         "pen0 col1 zpan0 zoom1 text0 eye0 rect0 draw1 left100 shown1 ed1 kind0"},
        {"text refused while zooming", {ZoomButton, CanvasClick, TextButton},
         "pen0 col0 zpan0 zoom1 text0 eye0 rect0 draw1 left50 shown1 ed1 kind0"},
        {"rectangle refused while zooming", {ZoomButton, CanvasClick, RectButton},
         "pen0 col0 zpan0 zoom1 text0 eye0 rect0 draw1 left50 shown1 ed1 kind0"},
        {"open refused while zooming", {ZoomButton, CanvasClick, OpenButton},
         "pen0 col0 zpan0 zoom1 text0 eye0 rect0 draw1 left50 shown1 ed1 kind0"},
        {"save refused while zooming", {ZoomButton, CanvasClick, SaveButton},
         "pen0 col0 zpan0 zoom1 text0 eye0 rect0 draw1 left50 shown1 ed1 kind0"},
        {"palette refused while zooming", {ZoomButton, CanvasClick, PaletteButton},
         "pen0 col0 zpan0 zoom1 text0 eye0 rect0 draw1 left50 shown1 ed1 kind0"},
        // Enter.
        {"Enter hides the toolbar and its panel", {PenButton, EnterKey},
         "pen0 col0 zpan0 zoom0 text0 eye0 rect0 draw1 left0 shown0 ed1 kind0"},
        {"Enter while the rectangle tool is on keeps it", {RectButton, EnterKey},
         "pen0 col0 zpan0 zoom0 text0 eye0 rect1 draw1 left0 shown0 ed1 kind0"},
        {"Enter keeps the eyedropper", {EyeButton, EnterKey},
         "pen0 col0 zpan0 zoom0 text0 eye1 rect0 draw1 left0 shown0 ed1 kind0"},
        {"Enter twice after closing the zoom panel", {ZoomButton, ZoomButton, EnterKey, EnterKey},
         "pen0 col0 zpan0 zoom0 text0 eye0 rect0 draw1 left50 shown1 ed1 kind0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture is set up once for the whole test, but each row is a session of its own and
        // must not inherit tools or panels from the row before.
        ResetProgramState();
        RunActions(c.actions, [&] { EXPECT_EQ(ToolFlags(), c.flags); });
    }
}

// Closing the zoom panel without zooming leaves painting off, and this test shows the effect on
// the picture and not just on the flag.
TEST_F(EditorButtons, AfterClosingTheZoomPanelALeftDragPaintsNothing) {
    Script s;
    StartWithToolbar(s);
    Perform(s, ZoomButton);
    Perform(s, ZoomButton);
    Drag(s, 150, 160, 200, 160, 5);
    // The point lies in the middle of the drag, which runs from 150 to 200 along row 160, so it
    // still has its ground colour 31 only if nothing was painted.
    Check(s, [&] { EXPECT_EQ(Pixel(175, 160), 31); });
    // Opening the pen panel turns painting on again. The same drag then leaves 46 at the same
    // point, which proves that the first one failed for want of painting and not because it
    // missed.
    Perform(s, PenButton);
    Drag(s, 150, 160, 200, 160, 5);
    Check(s, [&] { EXPECT_EQ(Pixel(175, 160), 46); });
    EXPECT_EQ(RunSessionToEsc(s), 0);
}

TEST_F(EditorButtons, TheEyedropperReplacesTheZoomFrameByTheCanvasCursor) {
    Script s;
    StartWithToolbar(s);
    Perform(s, ZoomButton);
    MoveTo(s, 200, 100);
    // The frame is 320 bytes a row, so column 200 of row 100 is at 100 * 320 + 200 = 32200.
    Check(s, [] { EXPECT_EQ(Video.frame[100 * 320 + 200], 19) << "the zoom region frame"; });
    Perform(s, EyeButton);
    // The click on the eyedropper took the pointer to the toolbar, so it has to come back to the
    // same spot before the cursor can be looked for there.
    MoveTo(s, 200, 100);
    Check(s, [] {
        EXPECT_EQ(Video.frame[100 * 320 + 200], TinyArtColour(2));
        // Forty columns to the right the ground colour 31 must show, so the cursor's colour is not
        // simply spread over the row.
        EXPECT_EQ(Video.frame[100 * 320 + 240], 31);
    });
    EXPECT_EQ(RunSessionToEsc(s), 0);
}

TEST_F(EditorButtons, ALatchSkippedWhileItsButtonIsNotTestedKeepsItsState) {
    // With the rectangle tool on, the pen-open button is not tested: the
    // pointer on it does not arm it, and leaving it does not disarm it.
    Script s;
    StartWithToolbar(s);
    // Turning the rectangle tool on is what stops the test of the pen button, so this comes before
    // the pointer goes there.
    Perform(s, RectButton);
    MoveTo(s, 13, 12);
    Check(s, [] {
        EXPECT_EQ(ButtonLatch[15], 0);
        // Set by hand to a value the skipped test would clear if it ran, so the next check can
        // tell "not tested" from "tested and cleared".
        ButtonLatch[15] = 1;
    });
    MoveTo(s, 13, 100);
    Check(s, [] { EXPECT_EQ(ButtonLatch[15], 1); });
    // Now the latch is armed and the pointer is on the button, yet the click must do nothing: the
    // rectangle tool shuts the button off whatever the latch says.
    Press(s, 13, 12);
    Release(s);
    Check(s, [] {
        EXPECT_EQ(PenPanelOpen, 0);
        EXPECT_EQ(RectToolActive, 1);
    });
    EXPECT_EQ(RunSessionToEsc(s), 0);
}

TEST_F(EditorButtons, PressingOutsideAndDraggingOntoAButtonNeverClicks) {
    Script s;
    StartWithToolbar(s);
    Press(s, 13, 100);
    // The button is still down from the press outside, so this is a drag onto the pen button, held
    // there for three passes.
    Press(s, 13, 12, ButtonLeftBit, 3);
    Check(s, [] { EXPECT_EQ(PenPanelOpen, 0); });
    Release(s);
    // After a release the same spot clicks as usual, which shows that the earlier press was
    // refused for where it began and not for where it ended.
    Press(s, 13, 12);
    Release(s);
    Check(s, [] { EXPECT_EQ(PenPanelOpen, 1); });
    // The border between the pen and the colour button belongs to neither.
    Perform(s, PenButton);
    // The pen panel was closed just above, so a click taken by either button would show as an open
    // panel. The three points lie between the two buttons, left of the pen button and above it.
    Click(s, 24, 12);
    Click(s, 3, 12);
    Click(s, 13, 5);
    Check(s, [] {
        EXPECT_EQ(PenPanelOpen, 0);
        EXPECT_EQ(ColourPanelOpen, 0);
    });
    EXPECT_EQ(RunSessionToEsc(s), 0);
}

TEST_F(EditorButtons, TheRectanglePanelBesideTheToolbarDoesNotDisturbItsButtons) {
    // RectangleTool tests its own buttons every pass; the toolbar's
    // rectangle button still clicks, and so does the pen button once free.
    Script s;
    StartWithToolbar(s);
    Perform(s, RectButton);
    Check(s, [] {
        // These points belong to the rectangle panel, which starts at column 50, right beside the
        // toolbar.
        EXPECT_EQ(Overlay(55, 40), TinyArtColour(27));
        EXPECT_EQ(Overlay(78, 40), TinyArtColour(28));
        EXPECT_EQ(Overlay(50, 0), TinyArtColour(3));
    });
    // Ends the rectangle tool. Without this the pen click that follows would not be tested at all
    // and the panel would stay closed.
    Perform(s, RectButton);
    Perform(s, PenButton);
    Check(s, [] {
        EXPECT_EQ(RectToolActive, 0);
        EXPECT_EQ(PenPanelOpen, 1);
    });
    EXPECT_EQ(RunSessionToEsc(s), 0);
}

// Checks first that the panel is drawn, then that a click on each of its nine boxes gives the pen
// number listed for it.
TEST_F(EditorButtons, PenPanelButtonsChooseThePen) {
    struct Case {
        int x, y;
        uint16_t pen;
    };
    const Case cases[] = {
        // x   y   pen
        {66, 13, 0}, {86, 13, 1}, {66, 23, 2}, {86, 23, 3}, {76, 33, 4},
        {67, 57, 5}, {87, 57, 6}, {75, 72, 7}, {66, 92, 8},
    };
    Script s;
    StartWithToolbar(s);
    Perform(s, PenButton);
    // Looked at before any box is clicked, so the colours are those of the panel as it opens, one
    // point for each part.
    Check(s, [] {
        EXPECT_EQ(Overlay(50, 0), TinyArtColour(3));
        EXPECT_EQ(Overlay(59, 10), TinyArtColour(12));
        EXPECT_EQ(Overlay(69, 30), TinyArtColour(16));
        EXPECT_EQ(Overlay(58, 50), TinyArtColour(17));
        EXPECT_EQ(Overlay(69, 65), TinyArtColour(19));
        EXPECT_EQ(Overlay(58, 85), TinyArtColour(21));
        EXPECT_EQ(Overlay(68, 187), TinyArtColour(20));
    });
    for (const Case& c : cases) {
        Click(s, c.x, c.y);
        // Capturing by reference is enough here because the row belongs to a table that lives
        // until the session has been played.
        Check(s, [&] { EXPECT_EQ(PenKind, c.pen) << "at " << c.x << "," << c.y; });
    }
    Check(s, [] { EXPECT_EQ(PenPanelOpen, 1) << "the panel stays open"; });
    EXPECT_EQ(RunSessionToEsc(s), 0);
}

TEST_F(EditorButtons, TheFillViewButtonCoversTheViewAndSetsTheBackground) {
    Script s;
    StartWithToolbar(s);
    // Set inside a check so that it takes effect in the running session, after start-up and before
    // the fill.
    Check(s, [] { CurrentColour = 77; });
    Perform(s, PenButton);
    // The pointer goes to the button before the press, because a press that starts elsewhere and
    // is dragged on does not count as a click.
    MoveTo(s, 75, 192);
    // No release follows until both checks are done, so the button stays held while the colour
    // changes under it.
    Press(s, 75, 192);
    Check(s, [&] {
        EXPECT_EQ(BackgroundColour, 77);
        EXPECT_EQ(Pixel(0, 0), 77) << "under the toolbar too";
        EXPECT_EQ(Pixel(100, 100), 77) << "over the splash lines";
        EXPECT_EQ(Pixel(319, 199), 77);
        // Sets up the next check: one pixel is spoilt with 5 and the colour becomes 78. Only a
        // second fill, made by the held button, can turn that pixel to 78.
        PutPicturePixel(150, 150, 5);
        CurrentColour = 78;
    });
    Check(s, [&] {
        EXPECT_EQ(Pixel(150, 150), 78) << "a held button refills every pass";
        EXPECT_EQ(BackgroundColour, 78);
    });
    Release(s);
    EXPECT_EQ(RunSessionToEsc(s), 0);
}

// Scrolling moves by one colour a pass while the button is held and stops at both ends. The upper
// limit leaves eight swatches in view, so the last colour they show is 247 + 7 = 254.
TEST_F(EditorButtons, TheColourPanelScrollsBetweenZeroAnd247) {
    Script s;
    StartWithToolbar(s);
    Perform(s, ColourButton);
    MoveTo(s, 78, 187);
    // Held for 100 passes from scroll 0, which gives exactly 100.
    Press(s, 78, 187, ButtonLeftBit, 100);
    Check(s, [] { EXPECT_EQ(ColourScroll, 100); });
    // Another 200 passes would lead to 300, so this runs well into the limit of 247.
    Press(s, 78, 187, ButtonLeftBit, 200);
    Check(s, [] {
        EXPECT_EQ(ColourScroll, 247);
        // The swatches show the scroll of the previous pass: 247..254.
        EXPECT_EQ(Overlay(70, 16), 247);
        // Swatches are 20 rows apart from row 16. Row 36 is shared by the first two and shows the
        // second, 247 + 1 = 248. Row 176 is the bottom edge of the eighth.
        EXPECT_EQ(Overlay(70, 36), 248);
        EXPECT_EQ(Overlay(70, 176), 254);
        EXPECT_EQ(Overlay(62, 15), 125) << "the panel ground";
        EXPECT_EQ(Overlay(71, 180), TinyArtColour(9));
        EXPECT_EQ(Overlay(71, 2), TinyArtColour(8));
    });
    Release(s);
    MoveTo(s, 78, 9);
    // More passes than the 247 needed to get back, so the scroll must stop at 0 and not wrap
    // round.
    Press(s, 78, 9, ButtonLeftBit, 300);
    Check(s, [] {
        EXPECT_EQ(ColourScroll, 0);
        EXPECT_EQ(Overlay(70, 16), 0) << "swatch 0 is transparent";
        // One row below the shared edge, inside the second swatch, which shows colour 1 at scroll
        // 0.
        EXPECT_EQ(Overlay(70, 37), 1);
    });
    Release(s);
    EXPECT_EQ(RunSessionToEsc(s), 0);
}

TEST_F(EditorButtons, PickingTheBackgroundColourAtTheTopGivesColourZero) {
    // Swatch k covers rows 16 + 20k .. 36 + 20k; the pick reads one row
    // below the pointer.
    auto pickAt = [](Script& s, int k, int row) {
        // Takes the one row off again so that the pick lands on the row asked for: k 3 and row 5
        // put the pointer on row 80, and row 81 is read, inside swatch 3, which covers 76 to 96.
        Click(s, 75, 16 + 20 * k + row - 1);
    };
    Script s;
    StartWithToolbar(s);
    Perform(s, ColourButton);
    // Done while the background is not yet 3, to show that the swatch gives its own colour before
    // the rule for the background comes into play.
    pickAt(s, 3, 5);
    Check(s, [] { EXPECT_EQ(CurrentColour, 3); });
    // The button that fills the view is on the pen panel, and opening that panel closes the colour
    // panel, so the colour panel has to be opened again after the fill.
    Perform(s, PenButton);
    Click(s, 75, 192);  // the view and the background in colour 3
    Perform(s, ColourButton);
    pickAt(s, 3, 5);
    Check(s, [] {
        EXPECT_EQ(BackgroundColour, 3);
        // The same click as before now gives 0, because colour 3 has become the background and the
        // scroll is at 0.
        EXPECT_EQ(CurrentColour, 0);
    });
    // Any other colour is still picked as itself. It also moves the colour away from 0, so the
    // next check cannot pass on the value left by the pick before.
    pickAt(s, 5, 5);
    Check(s, [] { EXPECT_EQ(CurrentColour, 5); });
    // Swatch 0 shows the picture through; picking it gives 0.
    pickAt(s, 0, 5);
    Check(s, [] { EXPECT_EQ(CurrentColour, 0); });
    // Scrolled by one, the background colour is picked as itself.
    Click(s, 78, 187);
    // At scroll 1 swatch 2 shows 2 + 1 = 3, the background colour, and this time the pick gives 3
    // and not 0.
    pickAt(s, 2, 5);
    Check(s, [] {
        EXPECT_EQ(ColourScroll, 1);
        EXPECT_EQ(CurrentColour, 3);
    });
    // The row shared by two swatches belongs to the later one.
    pickAt(s, 3, 0);
    Check(s, [] { EXPECT_EQ(CurrentColour, 4); });
    EXPECT_EQ(RunSessionToEsc(s), 0);
}

TEST_F(EditorButtons, TheColourIndicatorShowsTheCurrentColour) {
    Script s;
    StartWithToolbar(s);
    Check(s, [] {
        for (int y = 191; y <= 197; y++)
            for (int x = 2; x <= 21; x++) {
                // The outermost rows and columns of the box make a frame one pixel wide in colour
                // 55. The inside holds the current colour, which is 46 after start-up.
                bool frame = y == 191 || y == 197 || x == 2 || x == 21;
                EXPECT_EQ(Overlay(x, y), frame ? 55 : 46) << x << "," << y;
            }
        // One column right of the box and one row below it the overlay must be empty, which fixes
        // the size of the indicator.
        EXPECT_EQ(Overlay(22, 194), 0);
        EXPECT_EQ(Overlay(10, 198), 0);
        // Changed at the end of this check so that the panel is drawn again with colour 0 before
        // the next one looks.
        CurrentColour = 0;
    });
    Check(s, [] {
        EXPECT_EQ(Overlay(10, 194), 0) << "colour 0 leaves the inside transparent";
        // The frame has a colour of its own and stays, so the indicator can still be seen when its
        // inside lets the picture through.
        EXPECT_EQ(Overlay(2, 194), 55);
    });
    EXPECT_EQ(RunSessionToEsc(s), 0);
}

TEST_F(EditorButtons, TheZoomPanelBoxesSetTheFactor) {
    Script s;
    StartWithToolbar(s);
    Perform(s, ZoomButton);
    Check(s, [] {
        // The first two points are opposite corners of the panel's ground in 124, and the next two
        // lie just inside them, in boxes of colour 125.
        EXPECT_EQ(Overlay(62, 60), 124);
        EXPECT_EQ(Overlay(90, 122), 124);
        EXPECT_EQ(Overlay(64, 62), 125);
        EXPECT_EQ(Overlay(88, 120), 125);
        EXPECT_EQ(Overlay(63, 81), 124) << "between two boxes";
        // Each label has ink in colour 31 in its first cell.
        for (int label = 0; label < 3; label++) {
            const int top[] = {66, 88, 108};
            int ink = 0;
            // Counts pixels of colour 31 in a cell of eight rows by eight columns. One is enough,
            // so the test sees that a label is drawn without fixing the shape of its letters.
            for (int y = top[label]; y < top[label] + 8; y++)
                for (int x = 69; x <= 76; x++) ink += Overlay(x, y) == 31;
            EXPECT_GT(ink, 0) << "label " << label;
        }
    });
    struct Case {
        int y;
        uint16_t factor;
    };
    // The factor 8 comes both first and last, so the steps go 8, 2, 4, 8 and each click after the
    // first has to change the value, both down and up.
    for (Case c : {Case{110, 8}, Case{70, 2}, Case{90, 4}, Case{110, 8}}) {
        Click(s, 76, c.y);
        // The row is captured by value because this loop variable is a copy that ends with its
        // turn, long before the session is played. A reference would point to nothing by then.
        Check(s, [c] { EXPECT_EQ(ZoomFactor, c.factor) << "box at y " << c.y; });
    }
    // Choosing a factor does not close the panel, so several boxes can be clicked in a row as
    // above.
    Check(s, [] { EXPECT_EQ(ZoomPanelOpen, 1); });
    EXPECT_EQ(RunSessionToEsc(s), 0);
}
