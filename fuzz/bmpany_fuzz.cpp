// The BMP reader of every depth and header: any bytes give a picture whose
// pixels fill its size, or a reason.
#include <cstdint>

#include "formats/bmpany.h"
#include "fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CheckImageReader(ReadAnyBmp, LooksLikeAnyBmp(data, size), data, size);
    return 0;
}
