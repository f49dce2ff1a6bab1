// The rectangle tool: one click fixes the first corner, the rubber band
// follows the pointer in the CursorLayer, a second click commits.
#include "editor/recttool.h"

#include <algorithm>
#include <cstring>

#include "canvas/picture.h"
#include "canvas/rect.h"
#include "devices/pc.h"
#include "editor/areas.h"
#include "editor/modes.h"
#include "editor/panels.h"
#include "editor/state.h"
#include "editor/undo.h"

uint16_t AnchorX = 0, AnchorY = 0;

// NOTE: the commit writes what the draw routines marked here, not the
// non-zero CursorLayer bytes, so a rectangle in colour 0 still reaches the
// picture.
static struct {
    uint8_t drawn[ScreenBytes];   // 1 where the last draws put a pixel
} rect = {};

// The panel's two shape buttons and the mode each chooses.
struct ShapeButton {
    ButtonAreaId area;
    uint16_t latch;
    uint8_t* chosen;  // the shape's flag: the button acts while it is 0
    ToolModeId mode;
};
static const ShapeButton ShapeButtons[] = {
    // area           latch             acts while 0      mode
    {AreaRectOutline, LatchRectOutline, &RectOutlineMode, ModeRectOutline},
    {AreaRectFilled,  LatchRectFilled,  &RectFilledMode,  ModeRectFilled},
};

// The end point is the pointer, clamped to the last screen column and row.
static void RectEndPoint(uint16_t& ex, uint16_t& ey) {
    ex = std::min<uint16_t>(MouseX(), ScreenWidth - 1);
    ey = std::min<uint16_t>(MouseY(), ScreenHeight - 1);
}

void DrawRectOutline() {
    if (!CursorLayer) return;
    uint16_t ex, ey;
    RectEndPoint(ex, ey);
    PlotRectOutline(AnchorX, AnchorY, ex, ey, CurrentColour, rect.drawn);
}

void DrawRectFilled() {
    if (!CursorLayer) return;
    uint16_t ex, ey;
    RectEndPoint(ex, ey);
    PlotRectFilled(AnchorX, AnchorY, ex, ey, CurrentColour, rect.drawn);
}

static void RunShapeButtons() {
    for (const ShapeButton& b : ShapeButtons) {
        if (AreaClicked(b.area, b.latch) && *b.chosen == 0) {
            ApplyToolMode(b.mode);
            WaitForRelease();
        }
    }
}

static void AnchorRectangle() {
    AnchorX = MouseX();
    AnchorY = MouseY();
    RectAnchored = 1;
    // With the bare toolbar and no shape there is nothing to draw: the click
    // ends the tool.
    if (CanvasLeft == 50 && RectOutlineMode == 0 && RectFilledMode == 0)
        ApplyToolMode(ModeRectClosed);
    WaitForRelease();
}

static void CommitRectangle() {
    if (CursorLayer) std::memset(CursorLayer, 0, ScreenBytes);
    std::memset(rect.drawn, 0, sizeof rect.drawn);
    if (RectOutlineMode == 1) DrawRectOutline();
    if (RectFilledMode == 1) DrawRectFilled();
    AsOneStep([] {
        for (int y = 0; y < ScreenHeight; y++)
            for (int x = 0; x < ScreenWidth; x++)
                if (rect.drawn[y * ScreenWidth + x])
                    PutPicturePixel(uint16_t(y), uint16_t(x), CurrentColour);
    });
    ApplyToolMode(ModeRectCommitted);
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
