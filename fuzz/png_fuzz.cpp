// The PNG reader, and the writer on what it reads: an indexed picture
// written again reads back with the same indices.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "formats/png.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Image image;
    std::string reason;
    if (!ReadPng(data, size, image, reason)) {
        if (reason.empty()) std::abort();
        return 0;
    }
    size_t want = size_t(image.width) * image.height * (image.indexed ? 1 : 3);
    if (image.pixels.size() != want) std::abort();
    if (!image.indexed) return 0;
    std::vector<uint8_t> file;
    if (!EncodePng(image, file)) std::abort();
    Image back;
    if (!ReadPng(file.data(), file.size(), back, reason) || back.pixels != image.pixels) std::abort();
    return 0;
}
