// Points on the editor's screen buttons, from the editor's own table.
#pragma once

#include "editor/areas.h"

struct ButtonPoint {
    int x, y;
};

// The middle of the button's rectangle (rounded down), well inside it.
inline ButtonPoint ButtonCentre(ButtonAreaId id) {
    const ButtonArea& a = ButtonAreas[id];
    return {(a.x1 + a.x2) / 2, (a.y1 + a.y2) / 2};
}
