// bmpshow: shows c:\test.bmp on the 320 x 200 screen in its own colours.
#include "devices/console.h"
#include "devices/host.h"
#include "tools/bmpshow/bmpshow.h"

int main() {
    HostStart("bmpshow");
    ConsoleTakeInput();
    RunBmpShow();
}
