// Rectangle tools (not built yet: placeholder bodies so every binary links).
#include "canvas/rect.h"

uint16_t AnchorX = 0, AnchorY = 0;

void RectangleTool() {}
void DrawRectOutline() {}
void DrawRectFilled() {}
