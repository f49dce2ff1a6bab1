// bmpinfo: lists the header of Test.bmp and copies its pixels to the screen.
#include "devices/console.h"
#include "devices/host.h"
#include "tools/bmpinfo/bmpinfo.h"

int main() {
    HostStart("bmpinfo");
    ConsoleTakeInput();
    RunBmpInfo();
}
