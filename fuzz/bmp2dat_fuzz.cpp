// The converter's BMP reader.
#include <cstdint>

#include "formats/dat.h"
#include "fuzz/harness.h"
#include "tools/bmp2dat/bmp2dat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    StartFuzzProgram();
    WriteFuzzInput("in.bmp", data, size);
    RunGuarded([] {
        DatPicture picture;
        ReadBmp2DatFile("in.bmp", picture);
    });
    return 0;
}
