// The screen buttons the editor loop tests itself: the zoom factors, the
// toolbar and the scroll arrows. A tool mode is a combination of editor
// flags; each effect below sets the flags of its row of the mode table.
#include "editor/buttons.h"

#include "canvas/picture.h"
#include "devices/pc.h"
#include "dialogs/palettes.h"
#include "editor/areas.h"
#include "editor/colourtools.h"
#include "editor/modes.h"
#include "editor/panels.h"
#include "editor/state.h"
#include "editor/undo.h"
#include "editor/zoomtool.h"

// Zoom-factor buttons on the zoom panel's boxes: left button, no wait.
struct ZoomFactorButton {
    ButtonAreaId area;
    uint16_t latch, factor;
};

static const ZoomFactorButton ZoomFactorButtons[] = {
    // area     latch  factor
    {AreaZoom2x, 27, 2},
    {AreaZoom4x, 26, 4},
    {AreaZoom8x, 25, 8},
};

void RunZoomFactorButtons() {
    for (const ZoomFactorButton& b : ZoomFactorButtons)
        if (AreaClicked(b.area, b.latch)) ZoomFactor = b.factor;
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

// Effects of the toolbar table: each sets the flags of its mode, does its
// own work and ends by waiting for the release.

static void OpenPenPanel() {
    ApplyToolMode(ModeOpenPenPanel);
    DrawPenPanel();
    WaitForRelease();
}

static void CloseSidePanel() {
    ApplyToolMode(ModeCloseSidePanel);
    WaitForRelease();
}

static void OpenColourPanel() {
    ApplyToolMode(ModeOpenColourPanel);
    DrawColourPanel();
    WaitForRelease();
}

static void OpenZoomPanel() {
    ApplyToolMode(ModeOpenZoomPanel);
    DrawZoomPanel();
    WaitForRelease();
}

// Closes the zoom panel, or leaves zoom editing with its write-back.
static void CloseZoom() {
    bool zoomed = ZoomMode == 1;
    ApplyToolMode(ModeCloseZoom);
    if (zoomed) AsOneStep(LeaveZoom);
    WaitForRelease();
}

static void StartTextEntry() {
    ApplyToolMode(ModeStartText);
    WaitForRelease();
}

// Ends text entry without lettering the line.
static void StopTextEntry() {
    ApplyToolMode(ModeStopText);
    WaitForRelease();
}

static void StartEyedropper() {
    ApplyToolMode(ModeStartEyedropper);
    WaitForRelease();
}

static void StopEyedropper() {
    ApplyToolMode(ModeStopEyedropper);
    WaitForRelease();
}

static void OpenRectanglePanel() {
    ApplyToolMode(ModeOpenRectPanel);
    DrawRectanglePanel();
    WaitForRelease();
}

static void CloseRectanglePanel() {
    ApplyToolMode(ModeCloseRectPanel);
    WaitForRelease();
}

static void PreviewPicture() {
    ApplyToolMode(ModeFullScreen);
    // Leaving the preview loads the WorkingPalette into the colour table.
    AsOneStep(ShowPreview);
    // Painting is on again only once the preview is over.
    DrawEnabled = 1;
    WaitForRelease();
}

static void RestoreStartPalette() {
    ApplyToolMode(ModeFullScreen);
    DrawEnabled = 1;
    AsOneStep(RestorePalette);
    WaitForRelease();
}

// The open and save buttons only ask for a dialog pass; it runs next pass.
static void RequestOpenDialog() {
    ApplyToolMode(ModeRequestOpen);
    WaitForRelease();
}

static void RequestSaveDialog() {
    ApplyToolMode(ModeRequestSave);
    WaitForRelease();
}

// A toolbar button: tested only while testedWhen holds, and after a click
// acting only while actsWhen holds. A latch whose test does not run keeps
// its state.
struct ToolbarButton {
    ButtonAreaId area;
    uint16_t latch;
    bool (*testedWhen)();
    bool (*actsWhen)();
    void (*effect)();
};

static const ToolbarButton ToolbarButtons[] = {
    // area           latch  tested when               acts when             effect
    {AreaPenPanel,    15, PenPanelClosedNoRect, NoZoomNoText, OpenPenPanel},
    {AreaPenPanel,    16, PenPanelShown, Always, CloseSidePanel},
    {AreaColourPanel, 13, ColourPanelClosedNoRect, Always, OpenColourPanel},
    {AreaColourPanel, 14, ColourPanelShown, Always, CloseSidePanel},
    {AreaZoom,        23, ZoomPanelMayOpen, Always, OpenZoomPanel},
    {AreaZoom,        24, ZoomPanelOrZoomOn, Always, CloseZoom},
    {AreaText,        28, TextOff, NoRectNoZoom, StartTextEntry},
    {AreaText,        29, TextOn, NoZoom, StopTextEntry},
    {AreaEyedropper,  30, Always, EyedropperOffNoRect, StartEyedropper},
    {AreaEyedropper,  31, Always, EyedropperOn, StopEyedropper},
    {AreaRectangle,   32, Always, NoRectNoZoom, OpenRectanglePanel},
    {AreaRectangle,   33, Always, RectOn, CloseRectanglePanel},
    {AreaPreview,     34, Always, NoZoomNoText, PreviewPicture},
    {AreaPalette,     42, Always, NoZoomNoText, RestoreStartPalette},
    {AreaOpen,        39, Always, NoZoomNoText, RequestOpenDialog},
    {AreaSave,        40, Always, NoZoomNoText, RequestSaveDialog},
};

// In table order, each condition read when its button's turn comes, so an
// effect earlier in the pass decides which later buttons are tested.
void RunToolbarButtons() {
    for (const ToolbarButton& b : ToolbarButtons) {
        if (!b.testedWhen()) continue;
        if (AreaClicked(b.area, b.latch) && b.actsWhen()) b.effect();
    }
}

// A scroll arrow: right button, no wait, so a held arrow scrolls once per pass.
struct ScrollButton {
    ButtonAreaId area;
    uint16_t latch;
    void (*effect)();
};

static const ScrollButton ScrollButtons[] = {
    // area            latch  effect
    {AreaScrollRight, 19, ScrollViewRight},
    {AreaScrollLeft,  20, ScrollViewLeft},
    {AreaScrollUp,    21, ScrollViewUp},
    {AreaScrollDown,  22, ScrollViewDown},
};

void RunScrollButtons() {
    for (const ScrollButton& b : ScrollButtons)
        if (AreaClicked(b.area, b.latch)) b.effect();
}
