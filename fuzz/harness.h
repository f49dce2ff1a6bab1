// What the fuzz targets share: a scratch working directory, the program
// state of a started editor, and the input written to a file.
//
// LLVMFuzzerInitialize (harness.cpp) makes the scratch directory once, with
// an absolute path under $TMPDIR (else /tmp), and removes it when the
// fuzzer exits; it makes every path of the command line absolute, as the
// scratch directory is the working directory from the first input on. A
// crash ends the fuzzer at once and leaves its scratch directory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "formats/dat.h"
#include "formats/image.h"

// Starts the picture store and page store once, in the scratch directory.
void StartFuzzProgram();
// Writes the input bytes to the named file of the scratch directory.
void WriteFuzzInput(const char* name, const uint8_t* data, size_t size);
// Both of the above: the started program, and the input under that name.
void TakeFuzzInput(const char* name, const uint8_t* data, size_t size);
// Runs a step that may end through the run-time error stop; the files it
// left open are closed after it (CloseFilesLeftOpen), so nothing piles up
// over millions of inputs.
void RunGuarded(const std::function<void()>& step);
// Reads the named file into a fresh DatPicture with the reader, guarded.
void ReadPictureGuarded(const std::function<void(const std::string&, DatPicture&)>& reader, const char* name);
// Reads the input with an interchange reader (formats/image.h) and aborts
// when what it gives is not whole: a refusal without its reason, a picture
// the bytes did not look like, a size past the largest, pixels or palette
// not of the picture's size. Gives the picture taken, or an empty one
// (width 0) when the reader refused the bytes.
Image CheckImageReader(ImageReader read, bool looks, const uint8_t* data, size_t size);
