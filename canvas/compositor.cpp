// The compositor (not built yet: placeholder bodies so every binary links).
#include "canvas/compositor.h"

void ComposeFrame() {}
void FillOverlayRect(int16_t, int16_t, int16_t, int16_t, uint8_t) {}
