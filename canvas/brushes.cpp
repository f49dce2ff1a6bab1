// Brushes, spray and lines (not built yet: placeholder bodies so every binary links).
#include "canvas/brushes.h"

void DrawStroke() {}
void DrawBrushLine(int16_t, int16_t, int16_t, int16_t, uint8_t) {}
void StampPen(int16_t, int16_t, uint8_t) {}
void FillPictureRect(int16_t, int16_t, int16_t, int16_t, uint8_t) {}
void FillZoomRect(int16_t, int16_t, int16_t, int16_t, uint8_t) {}
void SeedRandom() {}
void SeedRandomWith(uint64_t) {}
uint16_t Random(uint16_t) { return 0; }
