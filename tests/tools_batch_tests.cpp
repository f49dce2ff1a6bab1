// The converters' batch form: the names of its outputs. (The real runs,
// with their files, lines and exit codes, are tests/tools_batch_test.sh.)
#include <gtest/gtest.h>

#include <string>

#include "tools/batch.h"

namespace {

TEST(BatchTest, OutputsTakeTheOtherExtensionBesideTheirFileOrInTheDirectory) {
    const struct {
        const char* input;
        const char* directory;
        const char* output;
    } cases[] = {
        // input                directory    output
        {"pic.dat", "", "pic.bmp"},
        {"a/b/pic.dat", "", "a/b/pic.bmp"},
        {"PIC.DAT", "", "PIC.BMP"},          // capitals after capitals
        {"Pic.Dat", "", "Pic.bmp"},
        {"pic.D2", "", "pic.BMP"},
        {"noextension", "", "noextension.bmp"},
        {"dir.v2/noextension", "", "dir.v2/noextension.bmp"},   // a dot of the directory is no extension
        {".hidden", "", ".hidden.bmp"},      // nor the first character of the name
        {"two.dots.dat", "", "two.dots.bmp"},
        {"end.", "", "end.bmp"},
        {"/abs/pic.dat", "", "/abs/pic.bmp"},
        {"a/b/pic.dat", "out", "out/pic.bmp"},
        {"a/b/pic.dat", "out/", "out/pic.bmp"},
        {"pic.dat", "/", "/pic.bmp"},
        {"a/.hidden", "out", "out/.hidden.bmp"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BatchOutputName(c.input, c.directory, "bmp"), c.output) << c.input << " in [" << c.directory << "]";
    EXPECT_EQ(BatchOutputName("x/PIC.BMP", "", "dat"), "x/PIC.DAT");
}

}  // namespace
