// The screen buttons the editor loop tests itself: the zoom factors, the
// toolbar and the scroll arrows. A tool mode is a combination of editor
// flags; each effect below sets and clears the flags of its button.
#include "editor/buttons.h"

#include "canvas/picture.h"
#include "canvas/zoom.h"
#include "devices/pc.h"
#include "dialogs/palettes.h"
#include "editor/colourtools.h"
#include "editor/panels.h"
#include "editor/state.h"

// Zoom-factor buttons on the zoom panel's boxes: left button, no wait.
struct ZoomFactorButton {
    uint16_t x1, x2, y1, y2, latch, factor;
};

static const ZoomFactorButton ZoomFactorButtons[] = {
    // x1  x2   y1   y2   latch  factor
    {64, 88, 62, 80, 27, 2},
    {64, 88, 82, 100, 26, 4},
    {64, 88, 102, 120, 25, 8},
};

void RunZoomFactorButtons() {
    for (const ZoomFactorButton& b : ZoomFactorButtons)
        if (ButtonClicked(b.x1, b.x2, b.y1, b.y2, 1, b.latch)) ZoomFactor = b.factor;
}

// Conditions of the toolbar table.

static bool Always() { return true; }
static bool PenPanelClosedNoRect() { return PenPanelOpen == 0 && RectToolActive == 0; }
static bool PenPanelShown() { return PenPanelOpen == 1; }
static bool ColourPanelClosedNoRect() { return ColourPanelOpen == 0 && RectToolActive == 0; }
static bool ColourPanelShown() { return ColourPanelOpen == 1; }
static bool ZoomPanelMayOpen() {
    return ZoomPanelOpen == 0 && ZoomMode == 0 && RectToolActive == 0 && TextToolActive == 0;
}
static bool ZoomPanelOrZoomOn() {
    return TextToolActive == 0 && (ZoomPanelOpen == 1 || ZoomMode == 1);
}
static bool TextOff() { return TextToolActive == 0; }
static bool TextOn() { return TextToolActive == 1; }
static bool NoZoomNoText() { return ZoomMode == 0 && TextToolActive == 0; }
static bool NoRectNoZoom() { return RectToolActive == 0 && ZoomMode == 0; }
static bool NoZoom() { return ZoomMode == 0; }
static bool EyedropperOffNoRect() { return EyedropperActive == 0 && RectToolActive == 0; }
static bool EyedropperOn() { return EyedropperActive == 1; }
static bool RectOn() { return RectToolActive == 1; }

// Effects of the toolbar table; each ends by waiting for the release.

static void OpenPenPanel() {
    PenPanelOpen = 1;
    CanvasLeft = 100;
    EyedropperActive = 0;
    ColourPanelOpen = 0;
    ZoomPanelOpen = 0;
    DrawPenPanel();
    DrawEnabled = 1;
    RedrawPanels = 1;
    WaitForRelease();
}

// Closing the pen or the colour panel: back to the bare toolbar.
static void CloseSidePanel() {
    PenPanelOpen = 0;
    CanvasLeft = 50;
    ColourPanelOpen = 0;
    ZoomPanelOpen = 0;
    RedrawPanels = 1;
    WaitForRelease();
}

static void OpenColourPanel() {
    PenPanelOpen = 0;
    CanvasLeft = 100;
    EyedropperActive = 0;
    ColourPanelOpen = 1;
    RectToolActive = 0;
    DrawColourPanel();
    RedrawPanels = 1;
    if (TextToolActive == 0) DrawEnabled = 1;
    ZoomPanelOpen = 0;
    WaitForRelease();
}

static void OpenZoomPanel() {
    EyedropperActive = 0;
    PenPanelOpen = 0;
    CanvasLeft = 100;
    ColourPanelOpen = 0;
    RectToolActive = 0;
    DrawZoomPanel();
    DrawEnabled = 0;
    ZoomPanelOpen = 1;
    RedrawPanels = 1;
    WaitForRelease();
}

// Closes the zoom panel, or leaves zoom editing with its write-back.
static void CloseZoom() {
    PenPanelOpen = 0;
    CanvasLeft = 50;
    ColourPanelOpen = 0;
    ZoomPanelOpen = 0;
    if (ZoomMode == 1) LeaveZoom();
    ZoomMode = 0;
    RedrawPanels = 1;
    WaitForRelease();
}

static void StartTextEntry() {
    TextToolActive = 1;
    PenPanelOpen = 0;
    CanvasLeft = 50;
    ColourPanelOpen = 0;
    ZoomPanelOpen = 0;
    RedrawPanels = 1;
    DrawEnabled = 0;
    EyedropperActive = 0;
    WaitForRelease();
}

// Ends text entry without lettering the line.
static void StopTextEntry() {
    TextToolActive = 0;
    PenPanelOpen = 0;
    CanvasLeft = 50;
    ColourPanelOpen = 0;
    RectToolActive = 0;
    ZoomPanelOpen = 0;
    RedrawPanels = 1;
    DrawEnabled = 1;
    WaitForRelease();
}

static void StartEyedropper() {
    RedrawPanels = 1;
    PenPanelOpen = 0;
    CanvasLeft = 50;
    ColourPanelOpen = 0;
    ZoomPanelOpen = 0;
    RectToolActive = 0;
    TextToolActive = 0;
    EyedropperActive = 1;
    DrawEnabled = 0;
    WaitForRelease();
}

static void StopEyedropper() {
    RedrawPanels = 1;
    EyedropperActive = 0;
    DrawEnabled = 1;
    WaitForRelease();
}

static void OpenRectanglePanel() {
    CanvasLeft = 100;
    DrawRectanglePanel();
    ColourPanelOpen = 0;
    ZoomPanelOpen = 0;
    PenPanelOpen = 0;
    TextToolActive = 0;
    EyedropperActive = 0;
    RedrawPanels = 1;
    DrawEnabled = 0;
    RectToolActive = 1;
    WaitForRelease();
}

static void CloseRectanglePanel() {
    RectToolActive = 0;
    CanvasLeft = 50;
    DrawEnabled = 1;
    RectFilledMode = 0;
    RectOutlineMode = 0;
    RectAnchored = 0;
    RedrawPanels = 1;
    WaitForRelease();
}

// The settings the preview and the palette buttons share.
static void CloseForFullScreen() {
    RectToolActive = 0;
    CanvasLeft = 50;
    RectFilledMode = 0;
    RectOutlineMode = 0;
    RedrawPanels = 1;
    ColourPanelOpen = 0;
    ZoomPanelOpen = 0;
    PenPanelOpen = 0;
}

static void PreviewPicture() {
    CloseForFullScreen();
    ShowPreview();
    DrawEnabled = 1;
    WaitForRelease();
}

static void RestoreStartPalette() {
    CloseForFullScreen();
    DrawEnabled = 1;
    RestorePalette();
    WaitForRelease();
}

// The open and save buttons only ask for a dialog pass; it runs next pass.
static void RequestDialog(uint8_t kind) {
    ColourPanelOpen = 0;
    ZoomPanelOpen = 0;
    PenPanelOpen = 0;
    RectToolActive = 0;
    CanvasLeft = 50;
    DrawEnabled = 0;
    RectFilledMode = 0;
    RectOutlineMode = 0;
    RectAnchored = 0;
    RedrawPanels = 1;
    EditorActive = 0;
    DialogKind = kind;
    WaitForRelease();
}

static void RequestOpenDialog() { RequestDialog(1); }
static void RequestSaveDialog() { RequestDialog(0); }

// A toolbar button: tested only while testedWhen holds, and after a click
// acting only while actsWhen holds. A latch whose test does not run keeps
// its state.
struct ToolbarButton {
    uint16_t x1, x2, y1, y2, latch;
    bool (*testedWhen)();
    bool (*actsWhen)();
    void (*effect)();
};

static const ToolbarButton ToolbarButtons[] = {
    // x1  x2   y1   y2   latch  tested when               acts when             effect
    {3, 24, 5, 20, 15, PenPanelClosedNoRect, NoZoomNoText, OpenPenPanel},
    {3, 24, 5, 20, 16, PenPanelShown, Always, CloseSidePanel},
    {24, 43, 5, 20, 13, ColourPanelClosedNoRect, Always, OpenColourPanel},
    {24, 43, 5, 20, 14, ColourPanelShown, Always, CloseSidePanel},
    {3, 24, 20, 35, 23, ZoomPanelMayOpen, Always, OpenZoomPanel},
    {3, 24, 20, 35, 24, ZoomPanelOrZoomOn, Always, CloseZoom},
    {26, 47, 20, 35, 28, TextOff, NoRectNoZoom, StartTextEntry},
    {26, 47, 20, 35, 29, TextOn, NoZoom, StopTextEntry},
    {3, 24, 35, 50, 30, Always, EyedropperOffNoRect, StartEyedropper},
    {3, 24, 35, 50, 31, Always, EyedropperOn, StopEyedropper},
    {27, 40, 35, 50, 32, Always, NoRectNoZoom, OpenRectanglePanel},
    {27, 40, 35, 50, 33, Always, RectOn, CloseRectanglePanel},
    {3, 24, 51, 65, 34, Always, NoZoomNoText, PreviewPicture},
    {27, 40, 51, 65, 42, Always, NoZoomNoText, RestoreStartPalette},
    {1, 22, 170, 184, 39, Always, NoZoomNoText, RequestOpenDialog},
    {23, 45, 169, 183, 40, Always, NoZoomNoText, RequestSaveDialog},
};

// In table order, each condition read when its button's turn comes, so an
// effect earlier in the pass decides which later buttons are tested.
void RunToolbarButtons() {
    for (const ToolbarButton& b : ToolbarButtons) {
        if (!b.testedWhen()) continue;
        if (ButtonClicked(b.x1, b.x2, b.y1, b.y2, 1, b.latch) && b.actsWhen()) b.effect();
    }
}

// A scroll arrow: right button, no wait, so a held arrow scrolls once per pass.
struct ScrollButton {
    uint16_t x1, x2, y1, y2, latch;
    bool fromCanvasLeft;  // x1 and x2 count from CanvasLeft
    void (*effect)();
};

static const ScrollButton ScrollButtons[] = {
    // x1   x2   y1   y2   latch  from CanvasLeft  effect
    {295, 309, 190, 201, 19, false, ScrollViewRight},
    {0, 11, 190, 201, 20, true, ScrollViewLeft},
    {309, 320, 0, 11, 21, false, ScrollViewUp},
    {309, 320, 181, 191, 22, false, ScrollViewDown},
};

void RunScrollButtons() {
    for (const ScrollButton& b : ScrollButtons) {
        uint16_t shift = b.fromCanvasLeft ? CanvasLeft : 0;
        if (ButtonClicked(uint16_t(b.x1 + shift), uint16_t(b.x2 + shift), b.y1, b.y2, 2, b.latch))
            b.effect();
    }
}
