// The GIF reader: any bytes give a picture whose pixels fill its size, or
// a reason.
#include <cstdint>
#include <cstdlib>

#include "formats/gif.h"
#include "fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Image image = CheckImageReader(ReadGif, LooksLikeGif(data, size), data, size);
    if (image.width != 0 && (!image.indexed || image.palette.empty())) std::abort();
    return 0;
}
