// BMP files against an independent reader and writer: the Python imaging
// library of the system's own Python (skipped when it is not installed).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "canvas/picture.h"
#include "devices/pc.h"
#include "devices/script.h"
#include "dialogs/open.h"
#include "dialogs/palettes.h"
#include "dialogs/save.h"
#include "formats/bmp.h"
#include "tests/support/pictures.h"
#include "tests/support/test_files.h"
#include "tests/support/fixture.h"

// Checks the BMP code against Pillow in both directions. Small Python programs, held as strings,
// run through a pipe. One describes a file made by the writer or by the save dialog as lines of
// text and hex, and the test builds the same text from its own pixels and palette. The other makes
// files for the load path to open, after which picture, palette and colour table are compared with
// the formulas that program used. Set-up must find the library first, or the test bodies are
// skipped.
static const char* Python = "/usr/bin/python3";

// Runs a Python program with arguments; its standard output, or "" and
// false when it fails.
static bool RunPython(const std::string& program, const std::string& args, std::string& output) {
    {
        // The script must be closed before popen starts Python, or part of it could still sit in
        // the stdio buffer. Each call overwrites the previous check.py in the current directory.
        FILE* file = std::fopen("check.py", "w");
        if (!file) return false;
        std::fputs(program.c_str(), file);
        std::fclose(file);
    }
    // Error output joins the pipe, so after a failure the caller's output holds Python's traceback
    // and the assertions can print it. The shell splits the arguments at spaces.
    FILE* pipe = popen((std::string(Python) + " check.py " + args + " 2>&1").c_str(), "r");
    if (!pipe) return false;
    output.clear();
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
    return pclose(pipe) == 0;
}

class PillowTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        std::string out;
        // The path is tested first, so no shell is started for a missing interpreter. The skip
        // returns from here, which leaves StartUp uncalled.
        if (!std::filesystem::exists(Python) || !RunPython("import PIL\n", "", out))
            GTEST_SKIP() << "no Python imaging library for " << Python;
        StartUp(40);
    }
};

// Prints mode, width, height, the palette as 768 hex bytes (RGB) and the
// pixel bytes in hex, rows from the top.
static const char* DescribeBmp = R"(import sys
from PIL import Image
im = Image.open(sys.argv[1])
im.load()
print(im.format, im.mode, im.size[0], im.size[1])
pal = (im.getpalette() or []) + [0] * 768
print(bytes(pal[:768]).hex())
print(im.tobytes().hex())
)";

static std::string Hex(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (uint8_t b : bytes) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

// Keeps only text that ends in a newline: "a\nb\n" gives two lines and an unfinished tail is
// dropped. Python's print ends each line, so the three prints of DescribeBmp give exactly three.
static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0, end;
    while ((end = text.find('\n', start)) != std::string::npos) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

TEST_F(PillowTest, OurWritersFilesReadTheSameInPillow) {
    struct Case {
        uint32_t w, h;
    } cases[] = {{3, 2}, {5, 7}, {1, 1}, {320, 200}, {640, 400}};
    PaletteEntry palette[256];
    for (uint32_t i = 0; i < 256; i++) palette[i] = PaletteRamp{}.Entry(i);
    std::vector<uint8_t> rgb;
    for (int i = 0; i < 256; i++) rgb.insert(rgb.end(), {palette[i].red, palette[i].green, palette[i].blue});
    // Widths 3, 5 and 1 need padding to 4, 8 and 4 bytes a row, while 320 and 640 need none.
    // Pillow returns rows without padding, so a padding byte taken for a pixel would show in the
    // last line.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        std::vector<uint8_t> pixels = PatternPixels(c.w, c.h, PicturePattern);
        ASSERT_EQ(WriteBmpFile("w.bmp", c.w, c.h, palette, pixels.data(), c.w, true), 0);
        std::string out;
        ASSERT_TRUE(RunPython(DescribeBmp, "w.bmp", out)) << out;
        std::vector<std::string> lines = Lines(out);
        ASSERT_EQ(lines.size(), 3u) << out;
        EXPECT_EQ(lines[0], "BMP P " + std::to_string(c.w) + " " + std::to_string(c.h));
        EXPECT_EQ(lines[1], Hex(rgb));
        EXPECT_EQ(lines[2], Hex(pixels));
    }
}

TEST_F(PillowTest, SavedPictureReadsTheSameInPillow) {
    FillPictureWithPattern(0);
    // The colour table holds six-bit values, and the saved palette is expected at four times them.
    // Entry 70 is 6, 57, 17 here and must come back as 24, 228, 68.
    for (int i = 0; i < 256; i++) {
        Video.dac[i][0] = uint8_t(i % 64);
        Video.dac[i][1] = uint8_t(63 - i % 64);
        Video.dac[i][2] = uint8_t(i / 4);
    }
    std::filesystem::create_directory("pho");
    // The expected pixels below start at 0,0, so a save that began at the view's corner would
    // fail.
    ViewOrigin = {64, 32};
    ScriptStep key;
    key.keys = {0x0433};  // 3: 320 x 400
    ScriptLoad({key, {}, {}});
    SaveBmp("pil");
    std::string out;
    ASSERT_TRUE(RunPython(DescribeBmp, "pho/pil.bmp", out)) << out;
    std::vector<std::string> lines = Lines(out);
    ASSERT_EQ(lines.size(), 3u) << out;
    EXPECT_EQ(lines[0], "BMP P 320 400");
    std::vector<uint8_t> rgb, pixels;
    for (int i = 0; i < 256; i++) rgb.insert(rgb.end(), {uint8_t(Video.dac[i][0] * 4), uint8_t(Video.dac[i][1] * 4), uint8_t(Video.dac[i][2] * 4)});
    for (uint32_t y = 0; y < 400; y++)
        for (uint32_t x = 0; x < 320; x++) pixels.push_back(PicturePattern(x, y));
    EXPECT_EQ(lines[1], Hex(rgb));
    EXPECT_EQ(lines[2], Hex(pixels));
}

// Writes a palette image of the pattern with `colours` palette entries
// (entry i is red i * 5, green 255 - i, blue i); pixel values are taken
// modulo the number of colours.
static const char* WriteBmp = R"(import sys
from PIL import Image
w, h, colours = int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
im = Image.new('P', (w, h))
pal = []
for i in range(colours):
    pal += [(i * 5) % 256, 255 - i, i]
im.putpalette(pal)
im.putdata([((x * 3 + y * 17 + 1) % 256) % colours for y in range(h) for x in range(w)])
im.save(sys.argv[1])
)";

TEST_F(PillowTest, PillowsFilesOpenWithTheirPixelsAndPalette) {
    struct Case {
        int w, h, colours;
    } cases[] = {{100, 50, 256}, {101, 37, 256}, {640, 400, 256}, {7, 5, 16}, {3, 3, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + ", " + std::to_string(c.colours) + " colours");
        std::filesystem::create_directories("pho");
        std::string out;
        ASSERT_TRUE(RunPython(WriteBmp, "pho/in.bmp " + std::to_string(c.w) + " " + std::to_string(c.h) + " " + std::to_string(c.colours), out)) << out;
        // Old contents fill the picture first, so anything the load leaves standing outside the
        // new image differs from the expected 0.
        FillPictureWithPattern(77);
        ViewOrigin = {16, 16};
        LoadBmp("pho\\in.bmp");
        EXPECT_EQ(ViewOrigin.x, 0);
        EXPECT_EQ(OverlayLayer[0], 0) << "a message page was shown";
        bool same = true;
        for (int y = 0; y < 400 && same; y++)
            for (int x = 0; x < 640 && same; x++) {
                // This relies on PicturePattern and the formula in WriteBmp agreeing. At 1,1 the
                // script computes 3 + 17 + 1 = 21, which is 5 with 16 colours.
                uint8_t want = x < c.w && y < c.h ? uint8_t(PicturePattern(x, y) % c.colours) : 0;
                // The flag ends both loops at the first wrong pixel, so one bad load does not
                // report up to 256000 failures.
                same = GetPicturePixel(uint16_t(y), uint16_t(x)) == want;
                EXPECT_TRUE(same) << "pixel " << x << "," << y;
            }
        for (int i = 0; i < 256; i++) {
            // Entries past the file's colours must be black, not left from the previous case. The
            // red formula wraps at a byte: entry 60 gives 300, stored as 44.
            bool used = i < c.colours;
            ASSERT_EQ(WorkingPalette[i].red, used ? uint8_t(i * 5) : 0) << i;
            ASSERT_EQ(WorkingPalette[i].green, used ? uint8_t(255 - i) : 0) << i;
            ASSERT_EQ(WorkingPalette[i].blue, used ? uint8_t(i) : 0) << i;
            ASSERT_EQ(Video.dac[i][1], used ? uint8_t(255 - i) >> 2 : 0) << i;
        }
    }
}
