// picconv: the suite's pictures in and out of the interchange formats,
// exact to the index, on the batch form (tools/batch.h):
//
//   picconv -t bmp|dat|png [-o DIR] [-j N] [--quantize [--dither]]
//           [--files-from FILE|- [-0]] [--] FILE...
//
// Every FILE is read by its content (formats/interchange.h: PNG, any BMP,
// GIF, PCX, IFF, the suite's DAT) and written in the named format under its stem with
// the format's extension. Indexed pictures keep every index and palette
// entry; a truecolour picture of at most 256 colours becomes indexed in the
// order its colours first appear; one of more colours is refused unless
// --quantize maps it to 256 colours (libimagequant; --dither dithers). A
// DAT picture, which holds no palette, gets the default colours of mode
// 13h; a DAT written from a picture of other colours says so on standard
// error. BMP is the suite's 8-bit BMP with 256 palette entries; PNG is an
// 8-bit palette PNG (formats/png.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/image.h"

// The output formats of -t, in its words.
enum class PicconvFormat { Bmp, Dat, Png };

struct PicconvSettings {
    PicconvFormat format = PicconvFormat::Png;
    bool quantize = false;   // map more than 256 colours to 256
    bool dither = false;     // and dither them
};

// The largest input file read, in bytes.
constexpr size_t PicconvLargestFile = size_t(1) << 30;

// Makes the picture indexed as the settings say (exactly, or by
// quantizing): "" or why not ("300 colours, more than 256 (--quantize maps
// them to 256)").
std::string PicconvIndexed(Image& image, const PicconvSettings& settings);

// Converts the file's bytes into a whole new file at the output path in
// the settings' format: "" when done, else why not. `note` is set to a line
// for standard error about a file converted all the same (a DAT written
// from colours other than the default), else cleared.
std::string PicconvConvert(const uint8_t* data, size_t size, const std::string& output,
                           const PicconvSettings& settings, std::string& note);

// The whole program's batch run for its command line; the exit code.
int RunPicconv(int argc, char** argv);
