// The paint program's start-up and main loop. One pass of the loop is one
// frame: sample the mouse, continue the stroke, let the open tool and panel
// run, answer the buttons and at most one key, and compose the frame.
#include "editor/editor.h"

#include "canvas/brushes.h"
#include "canvas/compositor.h"
#include "canvas/picture.h"
#include "devices/console.h"
#include "devices/host.h"
#include "devices/pc.h"
#include "dialogs/keep.h"
#include "dialogs/open.h"
#include "dialogs/palettes.h"
#include "dialogs/rescue.h"
#include "dialogs/save.h"
#include "editor/buttons.h"
#include "editor/colourtools.h"
#include "editor/lettering.h"
#include "editor/modes.h"
#include "editor/panels.h"
#include "editor/recttool.h"
#include "editor/startpic.h"
#include "editor/state.h"
#include "editor/undo.h"
#include "editor/zoomtool.h"
#include "sprites/sprites.h"

// Slots of the two mouse cursors.
constexpr uint16_t CanvasCursorSlot = 2;
constexpr uint16_t ToolbarCursorSlot = 7;

[[noreturn]] void RunEditor() {
    MouseReset();
    ConsoleTextColour(TextLightBlue);
    ConsoleWriteLine("Loading...");
    ZoomMode = 0;
    ViewOrigin = {0, 0};
    ZoomFactor = 4;
    PenKind = 1;
    RedrawPanels = 0;
    DrawEnabled = 1;
    if (!MouseDetect()) {
        ConsoleWriteLine("loading...Error: Brak zainstalowanej myszki !!!");
        ConsoleNormalAttribute();
        ExitProgram(0);
    }
    ConsoleWriteLine("- Mouse = OK ");
    RemoveLeftoverSaves();
    StartUp(40);
    // The unsaved pictures of earlier runs are given back first, and from
    // here the run holds its keep file's lock; the keep file follows the
    // picture once it is first marked as on file, below.
    StartKeeping();
    SetPollWork(KeepWithinSecond);
    SetExitWork(RescueAndStopKeeping);
    ShowStartPicture();

    ColourScroll = 0;
    CurrentColour = 46;
    RectAnchored = 0;
    EditorActive = 1;
    ColourPanelOpen = 0;
    PenPanelOpen = 0;
    TextToolActive = 0;
    RectOutlineMode = 0;
    LoadInterfaceSprites();

    // The splash sets these between its second and third line as well; the
    // values the loop starts from are the same either way.
    BackgroundColour = 31;
    PutSplash();
    CompositorReady = 1;
    StrokeActive = 0;
    CanvasLeft = 50;
    SeedRandom();

    ViewOrigin = {0, 0};
    FlushKeys();
    RedrawPanels = 0;
    HidePanels(0);
    DrawScrollArrows();
    CapturePalette();
    // The history starts from the picture and colours the loop starts with.
    ResetUndo();
    EndStep();
    // From here every end of the program keeps a changed picture, and while
    // the program runs the keep file holds it, at most a second behind.
    MarkPictureKept();

    while (RunEditorPass()) {
    }
    SetPollWork(nullptr);
    const bool kept = RunExitWork();  // while the picture store still holds the picture
    ShutDown();
    ExitProgram(kept ? 0 : 1);
}

void HidePanels(uint8_t drawEnabled) {
    ApplyToolMode(drawEnabled ? ModeHideToolbar : ModeHideToolbarStill);
    ClearOverlay();
}

// Enter: hides the toolbar, or shows it again at the next redraw.
static void ToggleToolbar() {
    if (PanelsVisible == 1)
        HidePanels(1);
    else
        ApplyToolMode(ModeShowToolbar);
    DrawScrollArrows();
}

static void EndStrokeStep() {
    if (StrokeActive != 0) EndStep();
    StrokeActive = 0;
}

// Freehand stroke sampling: a stroke paints from its second pressed pass on.
// A step of the history ends where a stroke begins and where it ends.
static void SampleStroke() {
    PrevMouse = CurMouse;
    CurMouse = {MouseX(), MouseY()};
    uint16_t buttons = MouseButtons();
    if (buttons == 1) {
        if (StrokeActive == 0) {
            EndStep();
            StrokeActive = 1;
        } else {
            // Saturates: a wrap to 0 would drop one segment of a long-held stroke.
            if (StrokeActive < 0xFFFF) StrokeActive++;
            DrawStroke();
        }
    } else if (buttons == 0) {
        EndStrokeStep();
    } else if (CurMouse.x < CanvasLeft) {
        EndStrokeStep();
    }
}

// The pointer over the toolbar: its cursor, the open panel and the buttons.
static void RunToolbarArea() {
    DrawCursorSprite(ToolbarCursorSlot, MouseX(), MouseY());
    if (TextToolActive == 1) RunTextTool();
    if (ColourPanelOpen == 1) RunColourPanel();
    if (PenPanelOpen == 1) RunPenPanel();
    if (ZoomPanelOpen == 1) RunZoomFactorButtons();
    if (MouseX() <= 50) RunToolbarButtons();
}

// The pointer over the canvas (or anywhere while the toolbar is hidden).
static void RunCanvasArea() {
    if (PanelsVisible == 1) {
        DrawColourIndicator();
        if (TextToolActive == 1) RunTextTool();
        if (EyedropperActive == 1) RunEyedropper();
    }
    if (ZoomPanelOpen == 1)
        ZoomRegionTool();
    else
        DrawCursorSprite(CanvasCursorSlot, MouseX(), MouseY());
    if (ZoomMode == 0 && RectOutlineMode == 0 && RectFilledMode == 0) RunScrollButtons();
}

// Rebuilds the toolbar art when a button or tool asked for it; an open
// panel beside the toolbar keeps its art.
static void RedrawToolbar() {
    if (RedrawPanels != 1) return;
    RedrawPanels = 0;
    if (CanvasLeft == 50 || ZoomMode == 1) ClearOverlay();
    if (ZoomMode == 1 && ColourPanelOpen == 1) DrawColourPanel();
    DrawToolbar();
    if (ZoomMode == 0 && RectOutlineMode == 0 && RectFilledMode == 0) DrawScrollArrows();
}

// The key table of an editor pass outside zoom editing and text entry.
static void ActOnKey() {
    switch (LastKey) {
        case KeyUp: ScrollViewUp(); break;
        case KeyDown: ScrollViewDown(); break;
        case KeyLeft: ScrollViewLeft(); break;
        case KeyRight: ScrollViewRight(); break;
        case KeyDigit1: AsOneStep([] { ApplyPaletteVariant(1); }); break;
        case KeyDigit2: AsOneStep([] { ApplyPaletteVariant(2); }); break;
        case KeyDigit3: AsOneStep([] { ApplyPaletteVariant(0); }); break;
        case KeyEnter: ToggleToolbar(); break;
        case KeyCtrlZ: UndoStep(); break;
        case KeyCtrlY: RedoStep(); break;
        default: break;  // Esc ends the loop after this pass
    }
}

// At most one key per pass; the rest of the keyboard buffer is dropped.
static void HandleKey() {
    uint16_t key = 0;
    if (!PeekKey(key)) return;
    LastKey = key;
    if (ZoomMode == 0 && TextToolActive == 0) {
        if (!TextBuffer.empty()) TextBuffer.pop_back();
        ActOnKey();
    } else if (TextToolActive == 1) {
        TextEntryKey();
    }
    FlushKeys();
}

static void RunDialogPass() {
    if (DialogKind == 1)
        AsOneStep(OpenDialog);
    else
        SaveDialog();
    ApplyToolMode(ModeDialogDone);
}

bool RunEditorPass() {
    if (EditorActive == 0) {
        RunDialogPass();
    } else {
        SampleStroke();
        if (RectToolActive == 1) RectangleTool();
        if (MouseX() <= CanvasLeft && PanelsVisible == 1)
            RunToolbarArea();
        else
            RunCanvasArea();
        RedrawToolbar();
        HandleKey();
        if (PanelsVisible == 1) DrawColourIndicator();
    }
    ComposeFrame();
    return LastKey != KeyEsc;
}
