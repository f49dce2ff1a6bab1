// The click hit test, the toolbar art, the panels beside the toolbar and
// the current-colour indicator, all drawn into the OverlayLayer.
#pragma once
#include <cstdint>

// True when the pointer is strictly inside x1..x2, y1..y2, the given mouse
// button (1 left, 2 right) is down and the latch of id was armed by an
// earlier test with the pointer inside and that button up.
bool ButtonClicked(uint16_t x1, uint16_t x2, uint16_t y1, uint16_t y2, uint16_t button,
                   uint16_t id);
void DrawToolbar();
// The four scroll arrows; the scroll-left one stands at CanvasLeft + 3.
void DrawScrollArrows();
// Panel art at x 50..99, drawn by the buttons that open the panels.
void DrawPenPanel();
void DrawColourPanel();
void DrawZoomPanel();
void DrawRectanglePanel();
// Per-pass handlers while the panel is open and the pointer is over it.
void RunPenPanel();
void RunColourPanel();
// Every view pixel in CurrentColour, which becomes the BackgroundColour.
void FillViewButton();
void DrawColourIndicator();
void ClearOverlay();
