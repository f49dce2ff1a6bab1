// bmp2dat: turns an 8-bit BMP of at most 320 x 200 pixels into a DAT picture.
#include "devices/console.h"
#include "devices/files.h"
#include "devices/host.h"
#include "devices/options.h"
#include "tools/bmp2dat/bmp2dat.h"

int main(int argc, char** argv) {
    PrepareProgram();
    AnswerStandardOptions(argc, argv, "bmp2dat", "Converts an 8-bit BMP file of at most 320 x 200 pixels to a DAT picture.\nAnswers its two questions from standard input, e.g.\n  printf 'in.bmp\\nout.dat\\n\\n' | bmp2dat\n");
    HostStart("bmp2dat");
    ConsoleTakeInput();
    RunBmp2Dat();
}
