// The table of the screen buttons' rectangles.
#include "editor/areas.h"

#include <cstring>

#include "editor/panels.h"
#include "editor/state.h"

// Keeps one row per button id, so a click test is a direct array lookup and a search by name is a
// walk over the same rows. AreaClicked picks the row by id, moves its x range when the row asks
// for it, and leaves the hit test and the latch to ButtonClicked. Row order therefore matters, and
// the build stops when it differs from the enum. Edges belong to no button: pen-panel ends and
// colour-panel starts at x 24, so a pointer at exactly 24 hits neither.
constexpr ButtonArea ButtonAreas[ButtonAreaCount] = {
    // id               name              x1   x2   y1   y2  button  from CanvasLeft
    {AreaPenPanel,      "pen-panel",      3,   24,  5,   20,  1, false},
    {AreaColourPanel,   "colour-panel",   24,  43,  5,   20,  1, false},
    {AreaZoom,          "zoom",           3,   24,  20,  35,  1, false},
    {AreaText,          "text",           26,  47,  20,  35,  1, false},
    {AreaEyedropper,    "eyedropper",     3,   24,  35,  50,  1, false},
    {AreaRectangle,     "rectangle",      27,  40,  35,  50,  1, false},
    {AreaPreview,       "preview",        3,   24,  51,  65,  1, false},
    {AreaPalette,       "palette",        27,  40,  51,  65,  1, false},
    {AreaOpen,          "open",           1,   22,  170, 184, 1, false},
    {AreaSave,          "save",           23,  45,  169, 183, 1, false},
    {AreaPen0,          "pen-0",          59,  74,  10,  17,  1, false},
    {AreaPen1,          "pen-1",          79,  94,  10,  17,  1, false},
    {AreaPen2,          "pen-2",          59,  74,  20,  27,  1, false},
    {AreaPen3,          "pen-3",          79,  94,  20,  27,  1, false},
    {AreaPen4,          "pen-4",          69,  84,  30,  37,  1, false},
    {AreaPen5,          "pen-5",          58,  76,  50,  65,  1, false},
    {AreaPen6,          "pen-6",          78,  96,  50,  65,  1, false},
    {AreaPen7,          "pen-7",          66,  84,  65,  80,  1, false},
    {AreaEraser,        "eraser",         58,  74,  85,  100, 1, false},
    {AreaFillView,      "fill-view",      68,  83,  187, 197, 1, false},
    {AreaColourDown,    "colour-down",    71,  86,  180, 195, 1, false},
    {AreaColourUp,      "colour-up",      71,  86,  2,   17,  1, false},
    {AreaSwatches,      "swatches",       61,  92,  14,  178, 1, false},
    {AreaZoom2x,        "zoom-2x",        64,  88,  62,  80,  1, false},
    {AreaZoom4x,        "zoom-4x",        64,  88,  82,  100, 1, false},
    {AreaZoom8x,        "zoom-8x",        64,  88,  102, 120, 1, false},
    {AreaRectOutline,   "rect-outline",   55,  75,  40,  55,  1, false},
    {AreaRectFilled,    "rect-filled",    78,  93,  40,  55,  1, false},
    {AreaScrollRight,   "scroll-right",   295, 309, 190, 201, 2, false},
    {AreaScrollLeft,    "scroll-left",    0,   11,  190, 201, 2, true},
    {AreaScrollUp,      "scroll-up",      309, 320, 0,   11,  2, false},
    {AreaScrollDown,    "scroll-down",    309, 320, 181, 191, 2, false},
};

// Runs at compile time, which needs the table to be constexpr. A forgotten last row is caught too:
// its place is zero-filled, so index 31 would hold id 0.
static constexpr bool AreasInOrder() {
    for (int i = 0; i < ButtonAreaCount; i++)
        if (ButtonAreas[i].id != i) return false;
    return true;
}
static_assert(AreasInOrder(), "button area rows out of order");

// The id must be below ButtonAreaCount, as it indexes the table unchecked. The latch comes from
// the caller because one area can serve two buttons: pen-panel is tested with latch 15 to open and
// 16 to close.
bool AreaClicked(ButtonAreaId id, uint16_t latch) {
    const ButtonArea& a = ButtonAreas[id];
    // Only x moves. With CanvasLeft at 100, scroll-left would span 100 to 111 instead of 0 to 11.
    uint16_t shift = a.fromCanvasLeft ? CanvasLeft : 0;
    return ButtonClicked(uint16_t(a.x1 + shift), uint16_t(a.x2 + shift), a.y1, a.y2, a.mouseButton,
                         latch);
}

// The match is exact, including letter case, and name must not be null. The result points into the
// static table, so it stays valid and is not to be freed.
const ButtonArea* FindButtonArea(const char* name) {
    for (const ButtonArea& a : ButtonAreas)
        if (std::strcmp(a.name, name) == 0) return &a;
    return nullptr;
}
