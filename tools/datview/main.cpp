// datview: shows a DAT picture on the 320 x 200 screen, asked for or named.
#include "devices/console.h"
#include "devices/files.h"
#include "devices/host.h"
#include "devices/options.h"
#include "tools/datview/datview.h"
#include "tools/toolsteps.h"

int main(int argc, char** argv) {
    PrepareProgram();
    AnswerStandardOptions(argc, argv, "datview", "Shows a DAT picture; asks for its name on standard input.\n\n   or: datview FILE\nShows the DAT picture FILE without asking for its name.\n");
    const char* file = PictureArgument(argc, argv, "datview");
    HostStart("datview");
    ConsoleTakeInput();
    if (file) RunDatViewOn(file);
    RunDatView();
}
