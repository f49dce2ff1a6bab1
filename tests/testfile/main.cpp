// testfile: writes the test files of tests/support/test_files.h for the
// script tests, so that they build BMP and DAT files the same way as the
// unit tests and the soak.
//
//   testfile dat NAME WIDTH HEIGHT [PIXELS]
//   testfile bmp NAME WIDTH HEIGHT [PIXELS] [bits=N] [palette=test|zero]
//                [entry=I:BLUE:GREEN:RED ...]
//
// PIXELS: pattern (FilePattern, the default), colour=C (all one index), or
// blocks=A:B:C:D (the four quarters, top-left, top-right, bottom-left,
// bottom-right). A BMP has the defaults of BmpFile otherwise.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/test_files.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: testfile dat NAME WIDTH HEIGHT [PIXELS]\n"
                 "       testfile bmp NAME WIDTH HEIGHT [PIXELS] [bits=N] [palette=test|zero]"
                 " [entry=I:B:G:R ...]\n"
                 "PIXELS: pattern | colour=C | blocks=A:B:C:D\n");
    return 2;
}

// The numbers of a list such as "1:2:3"; false unless there are `count`.
bool Numbers(const std::string& text, size_t count, std::vector<long>& numbers) {
    numbers.clear();
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find(':', at);
        if (end == std::string::npos) end = text.size();
        const std::string item = text.substr(at, end - at);
        char* rest = nullptr;
        const long value = std::strtol(item.c_str(), &rest, 10);
        if (item.empty() || *rest != '\0') return false;
        numbers.push_back(value);
        at = end + 1;
    }
    return numbers.size() == count;
}

bool StartsWith(const std::string& text, const char* prefix, std::string& rest) {
    const std::string p = prefix;
    if (text.compare(0, p.size(), p) != 0) return false;
    rest = text.substr(p.size());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) return Usage();
    const std::string kind = argv[1], name = argv[2];
    const long width = std::atol(argv[3]), height = std::atol(argv[4]);
    if ((kind != "dat" && kind != "bmp") || width < 1 || height < 1 || width > 65536 || height > 65536)
        return Usage();

    PixelFunction pixel = FilePattern;
    BmpFile bmp{.width = int32_t(width), .height = int32_t(height)};
    for (int i = 5; i < argc; i++) {
        const std::string option = argv[i];
        std::string value;
        std::vector<long> n;
        if (option == "pattern") {
            pixel = FilePattern;
        } else if (StartsWith(option, "colour=", value) && Numbers(value, 1, n)) {
            const uint8_t colour = uint8_t(n[0]);
            pixel = [colour](uint32_t, uint32_t) { return colour; };
        } else if (StartsWith(option, "blocks=", value) && Numbers(value, 4, n)) {
            const uint8_t q[4] = {uint8_t(n[0]), uint8_t(n[1]), uint8_t(n[2]), uint8_t(n[3])};
            const uint32_t halfX = uint32_t(width) / 2, halfY = uint32_t(height) / 2;
            pixel = [q, halfX, halfY](uint32_t x, uint32_t y) { return q[(x >= halfX) + 2 * (y >= halfY)]; };
        } else if (kind == "bmp" && StartsWith(option, "bits=", value) && Numbers(value, 1, n)) {
            bmp.bitCount = uint16_t(n[0]);
        } else if (kind == "bmp" && option == "palette=test") {
            bmp.palette = TestPalette();
        } else if (kind == "bmp" && option == "palette=zero") {
            bmp.palette = std::string(1024, '\0');
        } else if (kind == "bmp" && StartsWith(option, "entry=", value) && Numbers(value, 4, n) && n[0] >= 0 &&
                   n[0] < 256) {
            for (size_t c = 0; c < 3; c++) bmp.palette[size_t(n[0]) * 4 + c] = char(n[c + 1]);
        } else {
            std::fprintf(stderr, "testfile: %s?\n", option.c_str());
            return Usage();
        }
    }
    bmp.pixel = pixel;
    const std::string bytes =
        kind == "dat" ? DatFileBytes(uint32_t(width), uint32_t(height), pixel) : BmpFileBytes(bmp);
    if (!WriteTestFile(name, bytes)) {
        std::fprintf(stderr, "testfile: cannot write %s\n", name.c_str());
        return 1;
    }
    return 0;
}
