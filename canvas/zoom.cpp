// Zoom editing (not built yet: placeholder bodies so every binary links).
#include "canvas/zoom.h"

void ZoomRegionTool() {}
void LeaveZoom() {}
void FillCursorRect(int, int, int, int, uint8_t) {}
