// datview: shows a DAT picture on the 320 x 200 screen.
#include "devices/console.h"
#include "devices/files.h"
#include "devices/host.h"
#include "devices/options.h"
#include "tools/datview/datview.h"

int main(int argc, char** argv) {
    PrepareProgram();
    AnswerStandardOptions(argc, argv, "datview", "Shows a DAT picture; asks for its name on standard input.\n");
    HostStart("datview");
    ConsoleTakeInput();
    RunDatView();
}
