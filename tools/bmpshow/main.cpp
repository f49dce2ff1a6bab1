// bmpshow: shows c:\test.bmp on the 320 x 200 screen in its own colours.
#include "devices/console.h"
#include "devices/files.h"
#include "devices/host.h"
#include "devices/options.h"
#include "tools/bmpshow/bmpshow.h"

int main(int argc, char** argv) {
    PrepareProgram();
    AnswerStandardOptions(argc, argv, "bmpshow", "Shows test.bmp of the working directory in its own colours.\n");
    HostStart("bmpshow");
    ConsoleTakeInput();
    RunBmpShow();
}
