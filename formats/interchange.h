// The interchange formats told apart by their content, never by a name:
// one table of (kind, looks-like, reader) rows, tried in order, the suite's
// DAT picture last, as it has no signature. And the step from a truecolour
// picture to an indexed one that keeps every colour.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/image.h"

struct ImageFormat {
    const char* kind;                                   // "PNG", in the reasons
    bool (*looksLike)(const uint8_t* data, size_t size);
    ImageReader read;
};

extern const ImageFormat ImageFormats[];
extern const size_t ImageFormatCount;

// A DAT picture as an Image: indexed, without a palette (DAT holds none).
// It looks like one when its header's size is held by the bytes behind it;
// bytes after the last pixel are not read, as the suite's DAT reader does.
bool LooksLikeDatImage(const uint8_t* data, size_t size);
bool ReadDatImage(const uint8_t* data, size_t size, Image& image, std::string& reason);

// Reads the bytes with the first format of the table that knows them: true,
// or false with the reason of that format's reader, or "not a picture of a
// known format (...)" when none does. A file of exactly a DAT picture's
// length (its header's size of pixels behind the header) is read as DAT
// before the table is tried.
bool ReadAnyImage(const uint8_t* data, size_t size, Image& image, std::string& reason);

// Makes a truecolour picture indexed with its colours in the order of
// their first appearance, when it has at most 256: true. Otherwise false,
// with `colours` the number of its distinct colours, and the picture left
// as it was. An indexed picture is left alone (true).
bool IndexExactly(Image& image, size_t& colours);
