// The compositor: picture (or ZoomBuffer), then OverlayLayer, then
// CursorLayer; and the fills and sprite copies into the two upper layers.
#pragma once
#include <cstdint>
#include <string>

// Builds the 320 x 200 frame into video memory, empties the CursorLayer and
// presents the frame through the host.
void ComposeFrame();

// Fills an inclusive rectangle of the OverlayLayer, clipped to the layer.
void FillOverlayRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour);
// Fills an inclusive rectangle of the CursorLayer, clipped to 320 x 200.
void FillCursorRect(int x1, int y1, int x2, int y2, uint8_t colour);

// Copies a sprite slot into the OverlayLayer at (x, y); pixels equal to the
// index the key text names are transparent (no index when it names none).
void DrawSprite(uint16_t id, uint16_t x, uint16_t y, const std::string& key);
// Copies a sprite slot into the CursorLayer, index 0 transparent.
void DrawCursorSprite(uint16_t id, uint16_t x, uint16_t y);
