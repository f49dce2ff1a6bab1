// artgen: builds the editor's interface art and start picture.
// Usage: artgen <src-dir> <out-dir>
#include <cstdio>
#include <string>

#include "art/art.h"
#include "devices/console.h"
#include "devices/files.h"
#include "devices/script.h"

int main(int argc, char** argv) {
    PrepareProgram();
    if (argc != 3) {
        std::fprintf(stderr, "usage: artgen <src-dir> <out-dir>\n");
        return 2;
    }
    // A signal while a file is written leaves no temporary file behind.
    ConsoleStopOnSignals();
    std::string error;
    bool generated = false;
    // A file that cannot be written ends with its run-time error line and
    // number, as in the other programs.
    int stop = RunScripted([&] { generated = GenerateArt(argv[1], argv[2], error); });
    if (stop >= 0) return stop;
    if (!generated) {
        std::fprintf(stderr, "artgen: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
