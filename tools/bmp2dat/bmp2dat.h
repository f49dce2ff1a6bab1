// bmp2dat: asks for an 8-bit BMP of at most 320 x 200 pixels and a DAT name,
// writes the picture as a DAT file, then shows it under the default colours
// of mode 13h until Enter. A BMP it cannot convert is refused with a message
// and exit code 1, and no DAT file is made. With file names on its command
// line it converts them all without a question (the batch form).
#pragma once
#include <cstdio>
#include <string>

#include "formats/bmp.h"
#include "formats/dat.h"

constexpr size_t Bmp2DatBmpNameLength = 15;    // characters kept of the BMP name
constexpr size_t Bmp2DatDatNameLength = 255;   // characters kept of the DAT name
constexpr int Bmp2DatMaxWidth = 320;
constexpr int Bmp2DatMaxHeight = 200;

// The four groups of checks, all evaluated: signature, reserved words,
// planes and compression; 8 bits per pixel; width and height within
// 320 x 200. A width or height below 1 leaves no picture and fails too.
bool Bmp2DatAccepts(const BmpHeader& header);

// What ReadBmp2DatFrom gives for a header that Bmp2DatAccepts refuses.
constexpr int Bmp2DatRefused = -2;

// Reads the BMP's header from the file's start and, when it passes, its
// rows into the picture (the palette is read and dropped): 0, Bmp2DatRefused
// (the header is in `header`), or what failed (formats/fileio.h).
int ReadBmp2DatFrom(FILE* file, BmpHeader& header, DatPicture& picture);

// ReadBmp2DatFrom on the named file, stopping the program when it cannot be
// read. False when the header was refused.
bool ReadBmp2DatFile(const std::string& dosName, DatPicture& picture);

// Why Bmp2DatAccepts refuses the header, in a few words: the first check
// that fails, or the missing pixels.
const char* Bmp2DatRefusal(const BmpHeader& header);

// The batch form, bmp2dat [-o DIR] [-j N] FILE.bmp... (tools/batch.h): each
// BMP that the dialogue accepts to a DAT picture, the others refused with
// the reason. Returns the exit code.
int RunBmp2DatBatch(int argc, char** argv);

// The whole program; ends through ExitProgram.
[[noreturn]] void RunBmp2Dat();
