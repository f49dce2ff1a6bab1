// The pieces the dialogs draw their screens from, as table rows: filled
// rectangles and lettered texts in the OverlayLayer.
#pragma once
#include <cstdint>

#include "canvas/compositor.h"
#include "canvas/lettering.h"

struct ScreenFill {
    int16_t x1, y1, x2, y2;
    uint8_t colour;
};

struct ScreenText {
    int16_t x, y;
    uint8_t colour, background;
    const char* text;
};

inline void DrawFill(const ScreenFill& f) { FillOverlayRect(f.x1, f.y1, f.x2, f.y2, f.colour); }
inline void DrawText(const ScreenText& t) { LetterIntoOverlay(t.x, t.y, t.colour, t.background, t.text); }
