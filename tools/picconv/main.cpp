// picconv: pictures in PNG, GIF, PCX, IFF, any BMP or DAT to the suite's BMP, DAT or PNG,
// exact to the index.
#include "devices/files.h"
#include "devices/options.h"
#include "tools/picconv/picconv.h"

// Passes the command line to RunPicconv after the standard options have been answered, and returns
// its exit code. There is no dialogue to fall back on, so unlike the converters that ask questions
// it neither starts the host nor takes console input here, and an empty command line goes the same
// way.
int main(int argc, char** argv) {
    PrepareProgram();
    // The text repeats facts kept in picconv.cpp: the words -t takes, the limit of 256 colours,
    // and the rule that --dither goes with --quantize. RunPicconv also holds a shorter usage line,
    // so a new option has to be added in both places as well as in TakeOption.
    AnswerStandardOptions(argc, argv, "picconv",
        "picconv -t bmp|dat|png [-o DIR] [-j N] [--quantize [--dither]]\n"
        "        [--files-from FILE|- [-0]] [--] FILE...\n"
        "Converts every FILE to the format -t names: the suite's 8-bit BMP, its DAT\n"
        "picture or an 8-bit palette PNG, named FILE's stem with .bmp, .dat or .png,\n"
        "beside FILE or in DIR (-o), on N processes (-j; all cores by default). FILE is\n"
        "read by its content, never its name: PNG (every type, depth and interlace),\n"
        "BMP (every depth and header, RLE included), GIF (its first image), PCX, IFF\n"
        "ILBM and PBM, and DAT. Indexed pictures keep every index and palette entry in\n"
        "order. A truecolour picture of at most 256 colours becomes indexed in the\n"
        "order its colours first appear; one of more is refused unless --quantize maps\n"
        "it to 256 colours (--dither: with dithering). A DAT holds no palette: it is\n"
        "read with the default colours, and a DAT written from other colours is named\n"
        "on standard error. Pictures up to 16384 x 16384 are taken.\n"
        "  --files-from FILE  more names from FILE (- for standard input), one a line\n"
        "  -0                 the names of --files-from end with NUL bytes instead\n"
        "    e.g. find art -name '*.bmp' -print0 | picconv -t png --files-from - -0\n"
        "Nothing is asked and nothing is written to standard output. A file that\n"
        "cannot be converted is named on standard error with the reason and the\n"
        "others go on; the exit code is 0 when every file was converted, 1 when one\n"
        "was not, 2 for a wrong command line. On a terminal more than 200 files show\n"
        "a progress line.\n");
    return RunPicconv(argc, argv);
}
