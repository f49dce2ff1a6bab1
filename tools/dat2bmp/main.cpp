// dat2bmp: turns a DAT picture into an 8-bit BMP file.
#include "devices/console.h"
#include "devices/files.h"
#include "devices/host.h"
#include "devices/options.h"
#include "tools/dat2bmp/dat2bmp.h"

int main(int argc, char** argv) {
    PrepareProgram();
    AnswerStandardOptions(argc, argv, "dat2bmp", "Converts a DAT picture to an 8-bit BMP file with the default colours.\nAnswers its two questions from standard input, e.g.\n  printf 'in.dat\\nout.bmp\\n\\n' | dat2bmp\n");
    HostStart("dat2bmp");
    ConsoleTakeInput();
    RunDat2Bmp();
}
