// bmpshow: shows c:\test.bmp (or the file named) on the 320 x 200 screen in
// its own colours.
#include "devices/console.h"
#include "devices/files.h"
#include "devices/host.h"
#include "devices/options.h"
#include "tools/bmpshow/bmpshow.h"
#include "tools/toolsteps.h"

int main(int argc, char** argv) {
    PrepareProgram();
    AnswerStandardOptions(argc, argv, "bmpshow", "Shows test.bmp of the working directory in its own colours.\n\n   or: bmpshow FILE\nShows the BMP file FILE instead of test.bmp.\n");
    const char* file = PictureArgument(argc, argv, "bmpshow");
    HostStart("bmpshow");
    ConsoleTakeInput();
    if (file) RunBmpShowOn(file);
    RunBmpShow();
}
