// bmpinfo: lists the header of Test.bmp (or of the file named) and copies its
// pixels to the screen.
#include "devices/console.h"
#include "devices/files.h"
#include "devices/host.h"
#include "devices/options.h"
#include "tools/bmpinfo/bmpinfo.h"
#include "tools/toolsteps.h"

int main(int argc, char** argv) {
    PrepareProgram();
    AnswerStandardOptions(argc, argv, "bmpinfo", "Lists the header of Test.bmp in the working directory and shows its bytes.\nKeys come from standard input or from the window.\n\n   or: bmpinfo FILE\nThe same for the BMP file FILE instead of Test.bmp.\n");
    const char* file = PictureArgument(argc, argv, "bmpinfo");
    HostStart("bmpinfo");
    ConsoleTakeInput();
    if (file) RunBmpInfoOn(file);
    RunBmpInfo();
}
