// Eyedropper, palette variants and preview.
#include "editor/colourtools.h"

void ResetColourTools() {}
