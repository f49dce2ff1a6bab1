// The compositor: picture (or ZoomBuffer), then OverlayLayer, then CursorLayer.
#pragma once
#include <cstdint>

// Builds the 320 x 200 frame into video memory, empties the CursorLayer and
// presents the frame through the host.
void ComposeFrame();

// Fills an inclusive rectangle of the OverlayLayer, clipped to the layer.
void FillOverlayRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour);
