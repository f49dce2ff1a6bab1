// dat2bmp: turns a DAT picture into an 8-bit BMP file.
#include "devices/console.h"
#include "devices/host.h"
#include "tools/dat2bmp/dat2bmp.h"

int main() {
    HostStart("dat2bmp");
    ConsoleTakeInput();
    RunDat2Bmp();
}
