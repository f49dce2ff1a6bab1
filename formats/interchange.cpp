// The table of interchange formats and the exact indexing step.
#include "formats/interchange.h"

#include <algorithm>
#include <vector>

#include "formats/bmpany.h"
#include "formats/dat.h"
#include "formats/gif.h"
#include "formats/iff.h"
#include "formats/pcx.h"
#include "formats/png.h"

// Kind, looks like, reader: the first row whose test passes reads the file.
const ImageFormat ImageFormats[] = {
    {"PNG", LooksLikePng, ReadPng},
    {"BMP", LooksLikeAnyBmp, ReadAnyBmp},
    {"GIF", LooksLikeGif, ReadGif},
    {"PCX", LooksLikePcx, ReadPcx},
    {"IFF", LooksLikeIff, ReadIff},
    {"DAT", LooksLikeDatImage, ReadDatImage},
};
const size_t ImageFormatCount = sizeof ImageFormats / sizeof ImageFormats[0];

// The pixels a DAT header asks for; the header must be there.
static uint64_t DatHeaderPixels(const uint8_t* data) {
    uint16_t maxX, maxY;
    DatHeaderFromBytes(data, maxX, maxY);
    return (uint64_t(maxX) + 1) * (uint64_t(maxY) + 1);
}

bool LooksLikeDatImage(const uint8_t* data, size_t size) {
    return size >= size_t(DatHeaderBytes) && DatHeaderPixels(data) <= size - DatHeaderBytes;
}

bool ReadDatImage(const uint8_t* data, size_t size, Image& image, std::string& reason) {
    image = Image{};
    if (!LooksLikeDatImage(data, size)) {
        reason = "not a DAT picture (cut short)";
        return false;
    }
    uint16_t maxX, maxY;
    DatHeaderFromBytes(data, maxX, maxY);
    uint32_t width = uint32_t(maxX) + 1, height = uint32_t(maxY) + 1;
    if (width > ImageLargestSide || height > ImageLargestSide) {
        reason = "DAT picture larger than " + std::to_string(ImageLargestSide) + " x " +
                 std::to_string(ImageLargestSide);
        return false;
    }
    image.width = width;
    image.height = height;
    image.indexed = true;
    image.pixels.assign(data + DatHeaderBytes, data + DatHeaderBytes + size_t(width) * height);
    return true;
}

bool ReadAnyImage(const uint8_t* data, size_t size, Image& image, std::string& reason) {
    // A DAT picture of 11, 267, ... pixels a row begins as a PCX header
    // does: a file of exactly a DAT picture's length is taken as one first.
    // (Every other format's signature read as a DAT header is wider than
    // any picture taken, so it falls through to the table.)
    std::string datReason;
    if (size >= size_t(DatHeaderBytes) && DatHeaderPixels(data) == size - DatHeaderBytes &&
        ReadDatImage(data, size, image, datReason))
        return true;
    for (size_t i = 0; i < ImageFormatCount; i++)
        if (ImageFormats[i].looksLike(data, size)) return ImageFormats[i].read(data, size, image, reason);
    std::string kinds;
    for (size_t i = 0; i < ImageFormatCount; i++) kinds += std::string(i ? ", " : "") + ImageFormats[i].kind;
    reason = "not a picture of a known format (" + kinds + ")";
    return false;
}

bool IndexExactly(Image& image, size_t& colours) {
    colours = 0;
    if (image.indexed) return true;
    size_t pixels = size_t(image.width) * image.height;
    if (image.pixels.size() < pixels * 3) image.pixels.resize(pixels * 3, 0);
    // Each colour's index + 1 (0: not seen yet), and a bit of every colour
    // seen for the count past 256.
    static thread_local std::vector<uint16_t> slot;
    static thread_local std::vector<uint32_t> seen;
    std::vector<uint32_t> first;
    std::vector<uint8_t> indices(pixels);
    auto colourAt = [&](size_t i) {
        const uint8_t* p = &image.pixels[i * 3];
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    };
    // A small open-addressed table of the first 256 colours; the bit set is
    // only needed once they are more.
    slot.assign(1024, 0);
    std::vector<uint32_t> keys(1024);
    size_t i = 0;
    for (; i < pixels; i++) {
        uint32_t c = colourAt(i);
        size_t h = (c * 2654435761u) >> 22;
        while (slot[h] != 0 && keys[h] != c) h = (h + 1) & 1023;
        if (slot[h] == 0) {
            if (first.size() == 256) break;
            first.push_back(c);
            keys[h] = c;
            slot[h] = uint16_t(first.size());
        }
        indices[i] = uint8_t(slot[h] - 1);
    }
    if (i < pixels) {
        seen.assign(1u << 19, 0);
        size_t count = 0;
        for (size_t k = 0; k < pixels; k++) {
            uint32_t c = colourAt(k);
            uint32_t& word = seen[c >> 5];
            uint32_t bit = 1u << (c & 31);
            if (!(word & bit)) {
                word |= bit;
                count++;
            }
        }
        colours = count;
        return false;
    }
    colours = first.size();
    image.palette.clear();
    for (uint32_t c : first) {
        image.palette.push_back(uint8_t(c >> 16));
        image.palette.push_back(uint8_t(c >> 8));
        image.palette.push_back(uint8_t(c));
    }
    image.pixels = std::move(indices);
    image.indexed = true;
    return true;
}
