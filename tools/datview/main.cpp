// datview: shows a DAT picture on the 320 x 200 screen.
#include "devices/console.h"
#include "devices/host.h"
#include "tools/datview/datview.h"

int main() {
    HostStart("datview");
    ConsoleTakeInput();
    RunDatView();
}
