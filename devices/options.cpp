// --help and --version.
#include "devices/options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "devices/console.h"

// Scans the arguments from left to right and ends the process at the first match, with the exit
// code that ConsoleFinishOutput(0) returns; without a match it simply returns.
void AnswerStandardOptions(int argc, char** argv, const char* name, const char* usage) {
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::printf("Usage: %s\n%s", name, usage);
            std::exit(ConsoleFinishOutput(0));
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s (Farbix) 1.10\n", name);
            std::exit(ConsoleFinishOutput(0));
        }
    }
}
