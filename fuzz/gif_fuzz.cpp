// The GIF reader: any bytes give a picture whose pixels fill its size, or
// a reason.
#include <cstdint>
#include <cstdlib>

#include "formats/gif.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Image image;
    std::string reason;
    if (ReadGif(data, size, image, reason)) {
        if (image.pixels.size() != size_t(image.width) * image.height || image.palette.empty()) std::abort();
    } else if (reason.empty()) {
        std::abort();
    }
    return 0;
}
