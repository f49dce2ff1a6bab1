// bmpinfo: lists the header of Test.bmp and copies its pixels to the screen.
#include "devices/console.h"
#include "devices/files.h"
#include "devices/host.h"
#include "devices/options.h"
#include "tools/bmpinfo/bmpinfo.h"

int main(int argc, char** argv) {
    PrepareProgram();
    AnswerStandardOptions(argc, argv, "bmpinfo", "Lists the header of Test.bmp in the working directory and shows its bytes.\nKeys come from standard input or from the window.\n");
    HostStart("bmpinfo");
    ConsoleTakeInput();
    RunBmpInfo();
}
