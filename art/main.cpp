// artgen: builds the editor's interface art and start picture.
// Usage: artgen <src-dir> <out-dir>
#include <cstdio>
#include <string>

#include "art/art.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: artgen <src-dir> <out-dir>\n");
        return 2;
    }
    std::string error;
    if (!GenerateArt(argv[1], argv[2], error)) {
        std::fprintf(stderr, "artgen: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
