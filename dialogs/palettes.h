// The editor's palette tables and its picture directory.
#pragma once
#include <cstdint>
#include <string>

#include "devices/pc.h"

extern PaletteEntry WorkingPalette[256];
extern PaletteEntry SavedPalette[256];
extern uint8_t FilePalette[1024];
extern std::string PictureArgument;   // the command-line argument, unchanged

// The argument followed by "pho\".
std::string PictureDir();
void CapturePalette();
void RestorePalette();

void ResetPalettes();
