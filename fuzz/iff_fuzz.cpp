// The IFF reader on any bytes: it takes them or refuses them with a reason,
// and what it gives is whole.
#include <cstdint>

#include "formats/iff.h"
#include "fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CheckImageReader(ReadIff, LooksLikeIff(data, size), data, size);
    return 0;
}
