// Eyedropper and preview (not built yet: placeholder bodies so every binary links).
#include "editor/colourtools.h"

void RunEyedropper() {}
void DrawPickSwatch(uint16_t, uint16_t) {}
void ShowPreview() {}
void EnterPreviewMode() {}
void LeavePreviewMode() {}
void PutPreviewPixel(uint16_t, uint16_t, uint8_t) {}
void ResetColourTools() {}
