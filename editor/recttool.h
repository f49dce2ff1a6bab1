// The rectangle tool: outline and filled rectangles, click-move-click with
// a rubber band.
#pragma once
#include <cstdint>

extern uint16_t AnchorX, AnchorY;   // first corner; also the zoom origin

void RectangleTool();
void DrawRectOutline();
void DrawRectFilled();

// Puts the anchor and the tool's own record back to program start.
void ResetRectangleTool();
