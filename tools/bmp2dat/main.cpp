// bmp2dat: turns an 8-bit BMP of at most 320 x 200 pixels into a DAT picture.
#include "devices/console.h"
#include "devices/host.h"
#include "tools/bmp2dat/bmp2dat.h"

int main() {
    HostStart("bmp2dat");
    ConsoleTakeInput();
    RunBmp2Dat();
}
