// A picture as any of the interchange formats gives it, before it is
// written in another: the converters' common ground. Indexed pictures keep
// every pixel's index and every palette entry in the file's order; a
// truecolour picture keeps its colours as they stand, to be made indexed
// (exactly, or by quantizing) by whoever writes it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The largest side any reader takes; larger is refused before anything is
// allocated.
constexpr uint32_t ImageLargestSide = 16384;

struct Image {
    uint32_t width = 0, height = 0;
    bool indexed = true;
    // Rows top to bottom. Indexed: width * height indices. Truecolour:
    // width * height * 3 bytes, red, green, blue.
    std::vector<uint8_t> pixels;
    // Indexed only: the palette in the file's order, red, green, blue, one
    // entry every 3 bytes (at most 256 entries; may be shorter than the
    // highest index used when the file's palette was).
    std::vector<uint8_t> palette;
};

// Every reader of an interchange format has this form: the file's bytes in,
// true with the picture, or false with why not in a few words ("not a PCX
// picture", "cut short", "run crosses a row's end"). A reader never
// allocates more than a small multiple of the bytes it is given, or of
// the largest picture its format allows, whichever is smaller.
using ImageReader = bool (*)(const uint8_t* data, size_t size, Image& image, std::string& reason);
