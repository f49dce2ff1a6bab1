// dat2bmp: turns a DAT picture into an 8-bit BMP file; with file names, all of them.
#include "devices/console.h"
#include "devices/files.h"
#include "devices/host.h"
#include "devices/options.h"
#include "tools/dat2bmp/dat2bmp.h"

// Answers the standard options, then lets the presence of arguments decide how DAT files become
// BMP files. File names go to the batch, whose exit code is returned without starting the host
// here. With no arguments the host and the console input are started first, because RunDat2Bmp
// asks questions and shows the picture; it never returns.
int main(int argc, char** argv) {
    PrepareProgram();
    AnswerStandardOptions(argc, argv, "dat2bmp", "Converts a DAT picture to an 8-bit BMP file with the default colours.\nAnswers its two questions from standard input, e.g.\n  printf 'in.dat\\nout.bmp\\n\\n' | dat2bmp\n\n   or: dat2bmp [-o DIR] [-j N] FILE.dat...\nConverts every FILE.dat to FILE.bmp beside it (in DIR with -o) on N processes\n(-j; all cores by default), without questions or window and with nothing on\nstandard output. A file that cannot be converted is named on standard error\nwith the reason and the others go on; the exit code is 0 when every file was\nconverted, 1 when one was not, 2 for a wrong command line. The names are\nplain Linux paths. On a terminal more than 200 files show a progress line.\n");
    if (argc > 1) return RunDat2BmpBatch(argc, argv);
    HostStart("dat2bmp");
    ConsoleTakeInput();
    RunDat2Bmp();
}
