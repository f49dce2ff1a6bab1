// The click hit test, the toolbar art, the four panels beside it, the pen
// and colour panel handlers and the current-colour indicator.
#include "editor/panels.h"

#include <cstring>

#include "canvas/compositor.h"
#include "canvas/picture.h"
#include "devices/pc.h"
#include "editor/areas.h"
#include "editor/lettering.h"
#include "editor/state.h"
#include "editor/undo.h"
#include "sprites/sprites.h"

bool ButtonClicked(uint16_t x1, uint16_t x2, uint16_t y1, uint16_t y2, uint16_t button,
                   uint16_t id) {
    // An id without a latch of its own can never have been armed.
    bool hasLatch = id < ButtonLatchCount;
    // The driver is asked afresh for every comparison, as the pointer may move.
    bool inside = x1 < MouseX() && MouseX() < x2 && y1 < MouseY() && MouseY() < y2;
    if (!inside) {
        if (hasLatch) ButtonLatch[id] = 0;
        return false;
    }
    if (MouseButtons() != button) {
        if (hasLatch) ButtonLatch[id] = 1;
        return false;
    }
    return hasLatch && ButtonLatch[id] == 1;
}

// A piece of art drawn into the OverlayLayer, index 0 transparent.
struct ArtPlace {
    uint16_t slot, x, y;
};

static void DrawArt(const ArtPlace* places, int count) {
    for (int i = 0; i < count; i++) DrawSprite(places[i].slot, places[i].x, places[i].y, "0");
}

static const ArtPlace ToolbarArt[] = {
    // slot  x    y      art for
    {3, 0, 0},       // toolbar background "dat\menu.dat"
    {11, 3, 5},      // pen panel button
    {10, 27, 5},     // colour panel button
    {24, 3, 20},     // zoom button
    {4, 27, 20},     // text button
    {25, 3, 35},     // eyedropper button
    {26, 27, 35},    // rectangle button
    {29, 3, 50},     // preview button
    {32, 27, 50},    // palette button
    {30, 3, 170},    // open button
    {31, 27, 170},   // save button
};

void DrawToolbar() { DrawArt(ToolbarArt, int(sizeof ToolbarArt / sizeof ToolbarArt[0])); }

// A scroll arrow; the scroll-left arrow stands right of the toolbar edge.
struct ArrowPlace {
    uint16_t slot, x, y;
    bool fromCanvasLeft;  // x counts from CanvasLeft
};

static const ArrowPlace ScrollArrowArt[] = {
    // slot  x    y    from CanvasLeft   art for
    {6, 298, 190, false},  // scroll-right button "dat\left.dat"
    {5, 3, 190, true},     // scroll-left button "dat\right.dat"
    {22, 309, 0, false},   // scroll-up button
    {23, 309, 181, false}, // scroll-down button
};

void DrawScrollArrows() {
    for (const ArrowPlace& arrow : ScrollArrowArt) {
        uint16_t x = arrow.fromCanvasLeft ? uint16_t(CanvasLeft + arrow.x) : arrow.x;
        DrawSprite(arrow.slot, x, arrow.y, "0");
    }
}

// Every panel stands on the toolbar background art at (50, 0).
static void DrawPanelGround() { DrawSprite(3, 50, 0, "0"); }

static const ArtPlace PenPanelArt[] = {
    // slot  x    y      art for
    {12, 59, 10},  // square pen 1 "dat\l0.dat"
    {13, 79, 10},  // square pen 2
    {14, 59, 20},  // square pen 3
    {15, 79, 20},  // square pen 4
    {16, 69, 30},  // square pen 5 "dat\l4.dat"
    {17, 58, 50},  // small spray "dat\p1.dat"
    {18, 78, 50},  // medium spray
    {19, 69, 65},  // large spray "dat\p3.dat"
    {21, 58, 85},  // eraser "dat\gom.dat"
    {20, 68, 187}, // fill view "dat\clr.dat"
};

void DrawPenPanel() {
    DrawPanelGround();
    DrawArt(PenPanelArt, int(sizeof PenPanelArt / sizeof PenPanelArt[0]));
}

static const ArtPlace ColourPanelArt[] = {
    // slot  x    y      art for
    {9, 71, 180},  // scroll-down button "dat\down.dat"
    {8, 71, 2},    // scroll-up button "dat\up.dat"
};

void DrawColourPanel() {
    DrawPanelGround();
    DrawArt(ColourPanelArt, int(sizeof ColourPanelArt / sizeof ColourPanelArt[0]));
}

// A labelled box of the zoom panel; the zoom-factor buttons lie on them.
struct ZoomBox {
    int16_t x1, y1, x2, y2;  // box, inclusive
    int16_t labelX, labelY;
    const char* label;
};

static const ZoomBox ZoomPanelBoxes[] = {
    // x1  y1  x2  y2   label x  y   label
    {64, 62, 88, 80, 68, 66, "2x"},
    {64, 82, 88, 100, 68, 88, "4x"},
    {64, 102, 88, 120, 68, 108, "8x"},
};

void DrawZoomPanel() {
    DrawPanelGround();
    FillOverlayRect(62, 60, 90, 122, 124);
    for (const ZoomBox& box : ZoomPanelBoxes) {
        FillOverlayRect(box.x1, box.y1, box.x2, box.y2, 125);
        LetterIntoOverlay(box.labelX, box.labelY, 31, 0, box.label);
    }
}

static const ArtPlace RectanglePanelArt[] = {
    // slot  x    y      art for
    {27, 55, 40},  // outline button "dat\buttok.dat"
    {28, 78, 40},  // filled button "dat\butkf.dat"
};

void DrawRectanglePanel() {
    DrawPanelGround();
    DrawArt(RectanglePanelArt, int(sizeof RectanglePanelArt / sizeof RectanglePanelArt[0]));
}

// A pen panel button; pen -1 is the fill-view button.
struct PenButton {
    ButtonAreaId area;
    uint16_t latch;
    int16_t pen;
};

static const PenButton PenButtons[] = {
    // area        latch  pen
    {AreaPen0,     1, 0},
    {AreaPen1,     2, 1},
    {AreaPen2,     3, 2},
    {AreaPen3,     4, 3},
    {AreaPen4,     5, 4},
    {AreaPen5,     6, 5},
    {AreaPen6,     7, 6},
    {AreaPen7,     8, 7},
    {AreaFillView, 9, -1},
    {AreaEraser,   10, 8},
};

// Left button, no wait for release: a held button acts once per pass.
void RunPenPanel() {
    for (const PenButton& b : PenButtons) {
        if (!AreaClicked(b.area, b.latch)) continue;
        if (b.pen < 0)
            AsOneStep(FillViewButton);
        else
            PenKind = uint16_t(b.pen);
    }
}

// Covers the whole view, the part under the toolbar included.
void FillViewButton() {
    for (uint16_t y = 0; y < ScreenHeight; y++)
        for (uint16_t x = 0; x < ScreenWidth; x++) PutPicturePixel(y, x, CurrentColour);
    BackgroundColour = CurrentColour;
}

constexpr uint16_t LastColourScroll = 247;  // swatches 247..254 at the bottom

// Ground, swatches of the previous pass's scroll, then the three buttons;
// left button, no wait, so held buttons act once per pass.
void RunColourPanel() {
    FillOverlayRect(61, 14, 92, 178, 125);
    for (int k = 0; k < 8; k++)
        FillOverlayRect(63, int16_t(16 + 20 * k), 90, int16_t(36 + 20 * k),
                        uint8_t(ColourScroll + k));
    if (AreaClicked(AreaColourDown, 11) && ColourScroll < LastColourScroll) ColourScroll++;
    if (AreaClicked(AreaColourUp, 12) && ColourScroll > 0) ColourScroll--;
    if (AreaClicked(AreaSwatches, 17)) {
        uint16_t x = MouseX(), y = uint16_t(MouseY() + 1);
        // The pointer may have moved since the hit; never read past the layer.
        CurrentColour = (OverlayLayer && x < ScreenWidth && y < ScreenHeight)
                            ? OverlayLayer[y * ScreenWidth + x]
                            : 0;
        if (ColourScroll == 0 && CurrentColour == BackgroundColour) CurrentColour = 0;
    }
}

// A 20 x 7 box framed in colour 55 at the toolbar's bottom-left corner.
void DrawColourIndicator() {
    FillOverlayRect(2, 191, 21, 197, 55);
    FillOverlayRect(3, 192, 20, 196, CurrentColour);
}

void ClearOverlay() {
    if (OverlayLayer) std::memset(OverlayLayer, 0, ScreenBytes);
}
