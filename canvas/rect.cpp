// Rectangles on the CursorLayer.
#include "canvas/rect.h"

#include <algorithm>

#include "canvas/picture.h"
#include "devices/pc.h"

// Only screen pixels are drawn, and the loops stop at the screen's edge.
static void PlotRectPixel(uint32_t x, uint32_t y, uint8_t colour, uint8_t* marks) {
    if (x >= uint32_t(ScreenWidth) || y >= uint32_t(ScreenHeight)) return;
    uint32_t at = y * ScreenWidth + x;
    CursorLayer[at] = colour;
    if (marks) marks[at] = 1;
}

// The spans between the corners, cut at the last screen column and row.
struct RectSpan {
    uint32_t left, right, top, bottom;
};

static RectSpan SpanOf(uint16_t ax, uint16_t ay, uint16_t ex, uint16_t ey) {
    return {std::min(ax, ex), std::min<uint32_t>(std::max(ax, ex), ScreenWidth - 1),
            std::min(ay, ey), std::min<uint32_t>(std::max(ay, ey), ScreenHeight - 1)};
}

void PlotRectOutline(uint16_t ax, uint16_t ay, uint16_t ex, uint16_t ey, uint8_t colour,
                     uint8_t* marks) {
    if (!CursorLayer) return;
    const RectSpan span = SpanOf(ax, ay, ex, ey);
    if (ax != ex) {
        for (uint32_t x = span.left; x <= span.right; x++) {
            PlotRectPixel(x, ay, colour, marks);
            PlotRectPixel(x, ey, colour, marks);
        }
    }
    if (ay != ey) {
        for (uint32_t y = span.top; y <= span.bottom; y++) {
            PlotRectPixel(ax, y, colour, marks);
            PlotRectPixel(ex, y, colour, marks);
        }
    }
}

void PlotRectFilled(uint16_t ax, uint16_t ay, uint16_t ex, uint16_t ey, uint8_t colour,
                    uint8_t* marks) {
    if (!CursorLayer) return;
    const RectSpan span = SpanOf(ax, ay, ex, ey);
    for (uint32_t y = span.top; y <= span.bottom; y++)
        for (uint32_t x = span.left; x <= span.right; x++) PlotRectPixel(x, y, colour, marks);
}
