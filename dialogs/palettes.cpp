// Palette tables and the picture directory (not built yet: placeholder bodies so every binary links).
#include "dialogs/palettes.h"

PaletteEntry WorkingPalette[256] = {};
PaletteEntry SavedPalette[256] = {};
uint8_t FilePalette[1024] = {};
std::string PictureArgument;

std::string PictureDir() { return PictureArgument + "pho\\"; }
void CapturePalette() {}
void RestorePalette() {}
void ResetPalettes() {}
