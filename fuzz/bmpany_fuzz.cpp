// The BMP reader of every depth and header: any bytes give a picture whose
// pixels fill its size, or a reason.
#include <cstdint>
#include <cstdlib>

#include "formats/bmpany.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Image image;
    std::string reason;
    if (ReadAnyBmp(data, size, image, reason)) {
        size_t want = size_t(image.width) * image.height * (image.indexed ? 1 : 3);
        if (image.pixels.size() != want || image.palette.size() > 768 || image.palette.size() % 3) std::abort();
    } else if (reason.empty()) {
        std::abort();
    }
    return 0;
}
