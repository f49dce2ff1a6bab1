// dat2bmp: asks for a DAT picture and a BMP name, writes the picture as an
// 8-bit BMP with the default colours of mode 13h as its palette, then shows
// it until Enter.
#pragma once
#include <string>

#include "formats/dat.h"

constexpr size_t Dat2BmpNameLength = 15;   // characters kept of each answer

// Writes the picture bottom row first, each row's padding taken from its
// first pixels, with the colour table that mode 13h loads as the palette.
void WriteDat2BmpFile(const std::string& dosName, const DatPicture& picture);

// The whole program; ends through ExitProgram.
[[noreturn]] void RunDat2Bmp();
