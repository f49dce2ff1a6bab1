// The screen buttons' rectangles: every button the editor tests, in one
// table. The handler tables name a button by its id; the hit test takes the
// rectangle from here (the pointer strictly inside x1..x2, y1..y2). The
// programs and tests that drive the editor from outside read the same table
// (FindButtonArea), so no copy of a rectangle exists elsewhere.
#pragma once
#include <cstdint>

enum ButtonAreaId : uint8_t {
    // the toolbar
    AreaPenPanel, AreaColourPanel, AreaZoom, AreaText, AreaEyedropper, AreaRectangle,
    AreaPreview, AreaPalette, AreaOpen, AreaSave,
    // the pen panel
    AreaPen0, AreaPen1, AreaPen2, AreaPen3, AreaPen4, AreaPen5, AreaPen6, AreaPen7,
    AreaEraser, AreaFillView,
    // the colour panel
    AreaColourDown, AreaColourUp, AreaSwatches,
    // the zoom panel
    AreaZoom2x, AreaZoom4x, AreaZoom8x,
    // the rectangle panel
    AreaRectOutline, AreaRectFilled,
    // the scroll arrows
    AreaScrollRight, AreaScrollLeft, AreaScrollUp, AreaScrollDown,
    ButtonAreaCount,
};

struct ButtonArea {
    ButtonAreaId id;      // the row's own id, checked against its place
    const char* name;     // for the programs and tests that drive the editor
    uint16_t x1, x2, y1, y2;
    uint8_t mouseButton;  // 1 left, 2 right
    bool fromCanvasLeft;  // x1 and x2 count from CanvasLeft
};

extern const ButtonArea ButtonAreas[ButtonAreaCount];

// ButtonClicked over the area's rectangle, with the area's mouse button.
bool AreaClicked(ButtonAreaId area, uint16_t latch);

// The area of that name; nullptr when there is none.
const ButtonArea* FindButtonArea(const char* name);
