// The click hit test, toolbar and panels (not built yet: placeholder bodies so every binary links).
#include "editor/panels.h"

bool ButtonClicked(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t) { return false; }
void DrawToolbar() {}
void DrawScrollArrows() {}
void DrawPenPanel() {}
void DrawColourPanel() {}
void DrawZoomPanel() {}
void DrawRectanglePanel() {}
void RunPenPanel() {}
void RunColourPanel() {}
void FillViewButton() {}
void DrawColourIndicator() {}
void ClearOverlay() {}
