// PNG pictures in and out, for the interchange converter.
//
// Reading (libpng) takes every colour type, bit depth and interlace:
// palette pictures of 1, 2, 4 or 8 bits keep every index and the PLTE's
// entries in order; grey and colour pictures become truecolour, 16-bit
// channels cut to their high 8 bits. Transparency (an alpha channel or a
// tRNS chunk) is left out. A picture is taken up to ImageLargestSide on
// either side, and only when its file can hold its rows (deflate gives at
// most PngLargestRatio bytes a byte), so a small file never asks for a
// large picture's memory. Chunk CRCs are checked; a bad one in a chunk the
// picture needs (IHDR, PLTE, IDAT) refuses the file.
//
// Writing gives an 8-bit palette PNG of an indexed Image: the PLTE holds the
// Image's palette, lengthened with black to the highest index used, rows
// unfiltered (for a palette picture the best of the filters as a rule),
// compressed by libdeflate.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/image.h"

constexpr uint64_t PngLargestRatio = 1100;

// True when the bytes begin with the PNG signature.
bool LooksLikePng(const uint8_t* data, size_t size);

// The ImageReader for PNG.
bool ReadPng(const uint8_t* data, size_t size, Image& image, std::string& reason);

// The whole PNG file of an indexed Image into `file` (replacing what it
// held): true, or false when the Image is not indexed, has no pixels, or
// a side is larger than ImageLargestSide.
bool EncodePng(const Image& image, std::vector<uint8_t>& file);
