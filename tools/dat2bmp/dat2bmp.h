// dat2bmp: asks for a DAT picture and a BMP name, writes the picture as an
// 8-bit BMP with the default colours of mode 13h as its palette, then shows
// it until Enter. With file names on its command line it converts them all
// without a question (the batch form).
#pragma once
#include <string>

#include "devices/pc.h"
#include "formats/dat.h"

constexpr size_t Dat2BmpNameLength = 15;   // characters kept of each answer

// The palette of every BMP that dat2bmp writes: the colour table that
// mode 13h loads (the display is left in text mode).
void Dat2BmpPalette(Palette& palette);

// Writes the picture (whose pixels must all be there) bottom row first,
// each row's padding taken from its first pixels, with the palette, at the
// Linux path: 0 or the errno of the failure (WriteBmpFile).
int WriteDat2BmpPath(const std::string& linuxPath, const DatPicture& picture, const Palette& palette);

// The same with Dat2BmpPalette at the DOS name's path; a failure ends the
// program through RunError.
void WriteDat2BmpFile(const std::string& dosName, const DatPicture& picture);

// The batch form, dat2bmp [-o DIR] [-j N] FILE.dat... (tools/batch.h):
// each DAT picture to a BMP as the dialogue writes it. Returns the exit code.
int RunDat2BmpBatch(int argc, char** argv);

// The whole program; ends through ExitProgram.
[[noreturn]] void RunDat2Bmp();
