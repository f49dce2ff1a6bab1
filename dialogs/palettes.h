// The editor's palette tables and its picture directory.
#pragma once
#include <cstdint>
#include <string>

#include "canvas/document.h"
#include "devices/pc.h"

extern Palette SavedPalette;     // the colours of the program's start
extern Palette FilePalette;      // the palette block of the BMP last loaded or saved
extern std::string PictureArgument;   // the command-line argument, unchanged

// The argument followed by "pho\".
std::string PictureDir();
void CapturePalette();
void RestorePalette();

// Copies red, green and blue of every entry; the reserved bytes of `to`
// stay as they are.
void CopyColours(const Palette& from, Palette& to);

void ResetPalettes();
