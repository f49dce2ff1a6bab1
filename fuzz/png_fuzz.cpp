// The PNG reader, and the writer on what it reads: an indexed picture
// written again reads back with the same indices.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "formats/png.h"
#include "fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Image image = CheckImageReader(ReadPng, LooksLikePng(data, size), data, size);
    if (image.width == 0 || !image.indexed) return 0;
    std::vector<uint8_t> file;
    if (!EncodePng(image, file)) std::abort();
    Image back;
    std::string reason;
    if (!ReadPng(file.data(), file.size(), back, reason) || back.pixels != image.pixels) std::abort();
    return 0;
}
