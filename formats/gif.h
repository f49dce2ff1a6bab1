// GIF pictures read into an Image (giflib), for the interchange converter.
//
// Only the first image of a file is read; later frames of an animation
// are not. The picture has the size of the file's logical screen, filled
// with its background index, with the first image placed on it at its
// offset (clipped at the screen's edge); a screen of no size takes the
// image's size. The image's own colour table is its palette where it has
// one, else the file's global table, every entry in order. A transparent
// index stays an index like the others. A picture is taken up to
// ImageLargestSide on either side, and up to GifLargestPixels pixels or
// GifLargestRatio pixels a byte of the file, whichever is more.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/image.h"

constexpr uint64_t GifLargestPixels = uint64_t(16) << 20;
constexpr uint64_t GifLargestRatio = 1024;

// True when the bytes begin with "GIF87a" or "GIF89a".
bool LooksLikeGif(const uint8_t* data, size_t size);

// The ImageReader for GIF.
bool ReadGif(const uint8_t* data, size_t size, Image& image, std::string& reason);
