// Outline and filled rectangles: one click fixes the first corner, the rubber
// band follows the pointer in the CursorLayer, a second click commits.
#include "canvas/rect.h"

#include <algorithm>
#include <cstring>

#include "canvas/picture.h"
#include "devices/pc.h"
#include "editor/panels.h"
#include "editor/state.h"

uint16_t AnchorX = 0, AnchorY = 0;

// NOTE: the commit writes what the draw routines marked here, not the
// non-zero CursorLayer bytes, so a rectangle in colour 0 still reaches the
// picture.
static struct {
    uint8_t drawn[ScreenBytes];   // 1 where the last draws put a pixel
} rect = {};

// The panel's two shape buttons.
// x1, x2, y1, y2, latch
struct ShapeButton {
    uint16_t x1, x2, y1, y2;
    int latch;
};
static const ShapeButton OutlineButton = {55, 75, 40, 55, LatchRectOutline};
static const ShapeButton FilledButton = {78, 93, 40, 55, LatchRectFilled};

// An anchor can lie past the screen (the pointer as the driver reports it);
// only screen pixels are drawn, and the loops stop at the screen's edge.
static void PlotRectPixel(uint32_t x, uint32_t y) {
    if (x >= uint32_t(ScreenWidth) || y >= uint32_t(ScreenHeight)) return;
    uint32_t at = y * ScreenWidth + x;
    CursorLayer[at] = CurrentColour;
    rect.drawn[at] = 1;
}

// The end point is the pointer, clamped to the last screen column and row.
static void RectEndPoint(uint16_t& ex, uint16_t& ey) {
    ex = std::min<uint16_t>(MouseX(), ScreenWidth - 1);
    ey = std::min<uint16_t>(MouseY(), ScreenHeight - 1);
}

void DrawRectOutline() {
    if (!CursorLayer) return;
    uint16_t ex, ey;
    RectEndPoint(ex, ey);
    uint32_t left = std::min(AnchorX, ex), right = std::min<uint32_t>(std::max(AnchorX, ex), 319);
    uint32_t top = std::min(AnchorY, ey), bottom = std::min<uint32_t>(std::max(AnchorY, ey), 199);
    if (AnchorX != ex) {
        for (uint32_t x = left; x <= right; x++) {
            PlotRectPixel(x, AnchorY);
            PlotRectPixel(x, ey);
        }
    }
    if (AnchorY != ey) {
        for (uint32_t y = top; y <= bottom; y++) {
            PlotRectPixel(AnchorX, y);
            PlotRectPixel(ex, y);
        }
    }
}

void DrawRectFilled() {
    if (!CursorLayer) return;
    uint16_t ex, ey;
    RectEndPoint(ex, ey);
    uint32_t left = std::min(AnchorX, ex), right = std::min<uint32_t>(std::max(AnchorX, ex), 319);
    uint32_t top = std::min(AnchorY, ey), bottom = std::min<uint32_t>(std::max(AnchorY, ey), 199);
    for (uint32_t y = top; y <= bottom; y++)
        for (uint32_t x = left; x <= right; x++) PlotRectPixel(x, y);
}

static void CloseRectangleTool() {
    RectAnchored = 0;
    RectOutlineMode = 0;
    RectFilledMode = 0;
    RedrawPanels = 1;
    RectToolActive = 0;
    DrawEnabled = 1;
}

static void RunShapeButtons() {
    if (ButtonClicked(OutlineButton.x1, OutlineButton.x2, OutlineButton.y1, OutlineButton.y2, 1,
                      OutlineButton.latch) &&
        RectOutlineMode == 0) {
        RectOutlineMode = 1;
        RectFilledMode = 0;
        CanvasLeft = 50;
        RedrawPanels = 1;
        WaitForRelease();
    }
    if (ButtonClicked(FilledButton.x1, FilledButton.x2, FilledButton.y1, FilledButton.y2, 1,
                      FilledButton.latch) &&
        RectFilledMode == 0) {
        RectFilledMode = 1;
        RectOutlineMode = 0;
        CanvasLeft = 50;
        RedrawPanels = 1;
        WaitForRelease();
    }
}

static void AnchorRectangle() {
    AnchorX = MouseX();
    AnchorY = MouseY();
    RectAnchored = 1;
    // With the bare toolbar and no shape there is nothing to draw: the click
    // ends the tool.
    if (CanvasLeft == 50 && RectOutlineMode == 0 && RectFilledMode == 0) CloseRectangleTool();
    WaitForRelease();
}

static void CommitRectangle() {
    if (CursorLayer) std::memset(CursorLayer, 0, ScreenBytes);
    std::memset(rect.drawn, 0, sizeof rect.drawn);
    if (RectOutlineMode == 1) DrawRectOutline();
    if (RectFilledMode == 1) DrawRectFilled();
    for (int y = 0; y < ScreenHeight; y++)
        for (int x = 0; x < ScreenWidth; x++)
            if (rect.drawn[y * ScreenWidth + x])
                PutPicturePixel(uint16_t(y), uint16_t(x), CurrentColour);
    CanvasLeft = 50;
    CloseRectangleTool();
    PanelsVisible = 1;
    WaitForRelease();
}

void RectangleTool() {
    if (RectAnchored == 0) {
        if (MouseX() < CanvasLeft)
            RunShapeButtons();
        else if (MouseButtons() == 1 && MouseX() > CanvasLeft)
            AnchorRectangle();
    }
    if (RectAnchored == 1 && MouseX() > CanvasLeft) {
        // A corner left of the toolbar edge happens when the toolbar came
        // back after the anchoring click.
        if (AnchorX < CanvasLeft) AnchorX = CanvasLeft + 3;
        if (MouseButtons() == 1) CommitRectangle();
        if (RectOutlineMode == 1) DrawRectOutline();
        if (RectFilledMode == 1) DrawRectFilled();
    }
}

void ResetRectangleTool() {
    AnchorX = AnchorY = 0;
    std::memset(rect.drawn, 0, sizeof rect.drawn);
}
