// Eyedropper, palette variants and the full-screen preview.
#pragma once
#include <cstdint>

#include "devices/pc.h"

extern Palette StartPalette;

void RunEyedropper();
void DrawPickSwatch(uint16_t x, uint16_t y);
void ApplyPaletteVariant(int variant);
void ShowPreview();
// Call this before the first PutPreviewPixel: it forgets the remembered bank, so that pixel is
// sure to move the display window.
void EnterPreviewMode();
void LeavePreviewMode();
void PutPreviewPixel(uint16_t x, uint16_t y, uint8_t colour);

void ResetColourTools();
