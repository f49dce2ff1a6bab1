// bmp2dat: turns an 8-bit BMP of at most 320 x 200 pixels into a DAT picture;
// with file names, all of them.
#include "devices/console.h"
#include "devices/files.h"
#include "devices/host.h"
#include "devices/options.h"
#include "tools/bmp2dat/bmp2dat.h"

// Chooses between the batch and the dialogue once the standard options have been answered. With an
// argument left the batch runs without the host or console input being started here, and its exit
// code becomes the program's. Without one, the host and then the input are made ready before the
// first question, and RunBmp2Dat ends the program itself, so nothing follows it.
int main(int argc, char** argv) {
    PrepareProgram();
    AnswerStandardOptions(argc, argv, "bmp2dat", "Converts an 8-bit BMP file of at most 320 x 200 pixels to a DAT picture.\nAnswers its two questions from standard input, e.g.\n  printf 'in.bmp\\nout.dat\\n\\n' | bmp2dat\n\n   or: bmp2dat [-o DIR] [-j N] FILE.bmp...\nConverts every FILE.bmp to FILE.dat beside it (in DIR with -o) on N processes\n(-j; all cores by default), without questions or window and with nothing on\nstandard output. A file that cannot be converted (or that is not an 8-bit BMP\nof at most 320 x 200) is named on standard error with the reason and the\nothers go on; the exit code is 0 when every file was converted, 1 when one\nwas not, 2 for a wrong command line. The names are plain Linux paths. On a\nterminal more than 200 files show a progress line.\n");
    if (argc > 1) return RunBmp2DatBatch(argc, argv);
    HostStart("bmp2dat");
    ConsoleTakeInput();
    RunBmp2Dat();
}
