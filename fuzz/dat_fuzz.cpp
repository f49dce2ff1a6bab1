// The DAT readers: the plain reader, sprite loading and drawing, and the
// start picture.
#include <cstdint>

#include "canvas/compositor.h"
#include "canvas/picture.h"
#include "editor/startpic.h"
#include "formats/dat.h"
#include "fuzz/harness.h"
#include "sprites/sprites.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TakeFuzzInput("in.dat", data, size);
    ReadPictureGuarded(ReadDat, "in.dat");
    RunGuarded([] {
        LoadSprite("in.dat", 5);
        DrawSprite(5, 300, 190, "0");
        DrawSprite(5, 65531, 65533, "");
        DrawCursorSprite(5, 310, 195);
    });
    RunGuarded([] { LoadStartPicture("in.dat"); });
    return 0;
}
