// Freehand drawing: strokes, the nine pens, spray and zoom painting.
#pragma once
#include <cstdint>

void DrawStroke();
void DrawBrushLine(int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint8_t colour);
void StampPen(int16_t y, int16_t x, uint8_t colour);
void FillPictureRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour);
void FillZoomRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour);

// The spray pens' generator: uniform 0..n-1, seeded from the time of day.
void SeedRandom();
void SeedRandomWith(uint64_t seed);
uint16_t Random(uint16_t n);
