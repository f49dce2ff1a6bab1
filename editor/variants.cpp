// The start palette and its variants (not built yet: placeholder bodies so every binary links).
#include "editor/colourtools.h"

PaletteEntry StartPalette[256] = {};

void ApplyPaletteVariant(int) {}
