// The click hit test, the toolbar art, the panels and the colour indicator.
#pragma once
#include <cstdint>

bool ButtonClicked(uint16_t x1, uint16_t x2, uint16_t y1, uint16_t y2, uint16_t button,
                   uint16_t id);
void DrawToolbar();
void DrawScrollArrows();
void DrawPenPanel();
void DrawColourPanel();
void DrawZoomPanel();
void DrawRectanglePanel();
void RunPenPanel();
void RunColourPanel();
void FillViewButton();
void DrawColourIndicator();
void ClearOverlay();
