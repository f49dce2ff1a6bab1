// The converter's BMP reader.
#include <cstdint>

#include "fuzz/harness.h"
#include "tools/bmp2dat/bmp2dat.h"

// Puts the bytes in in.bmp and reads that by name; a descriptor left open aborts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TakeFuzzInput("in.bmp", data, size);
    ReadPictureGuarded(ReadBmp2DatFile, "in.bmp");
    return 0;
}
