// The PCX reader: files built byte by byte of every kind it takes, files it
// must refuse, and files written by the Python imaging library read exactly
// as that library reads them (skipped when it is not installed).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "formats/pcx.h"
#include "tests/support/fixture.h"

using Bytes = std::vector<uint8_t>;

namespace {
// The header fields a test sets; the rest stays as most writers leave it.
struct PcxShape {
    uint8_t bits, planes;
    uint16_t width, height, lineBytes;
    uint8_t encoding = 1;
    uint16_t xmin = 0, ymin = 0;
};
}  // namespace

// The 128-byte header, with the 16 header colours 0x10 * i + 1, 2, 3.
static Bytes PcxHeader(const PcxShape& shape) {
    Bytes h(128, 0);
    h[0] = 0x0A;
    h[1] = 5;
    h[2] = shape.encoding;
    h[3] = shape.bits;
    auto word = [&](size_t at, unsigned value) {
        h[at] = uint8_t(value);
        h[at + 1] = uint8_t(value >> 8);
    };
    word(4, shape.xmin);
    word(6, shape.ymin);
    word(8, shape.xmin + shape.width - 1u);
    word(10, shape.ymin + shape.height - 1u);
    for (int i = 0; i < 48; ++i) h[16 + i] = uint8_t(0x10 * (i / 3) + i % 3 + 1);
    h[65] = shape.planes;
    word(66, shape.lineBytes);
    word(68, 1);
    return h;
}

// The lines coded in runs: a run for a repeated byte or a byte of C0h and
// above, the byte itself otherwise; runs never go past a line.
static Bytes PcxRuns(const Bytes& lines, size_t lineLength) {
    Bytes out;
    for (size_t start = 0; start < lines.size(); start += lineLength) {
        size_t at = start;
        const size_t end = start + lineLength;
        while (at < end) {
            size_t run = 1;
            while (at + run < end && run < 63 && lines[at + run] == lines[at]) ++run;
            if (run > 1 || lines[at] >= 0xC0) out.insert(out.end(), {uint8_t(0xC0 | run), lines[at]});
            else out.push_back(lines[at]);
            at += run;
        }
    }
    return out;
}

// A whole file: header, the lines (coded when the shape says so) and, when
// given, the 256 colours at the end.
static Bytes PcxFile(const PcxShape& shape, const Bytes& lines, const Bytes& tailPalette = {}) {
    Bytes file = PcxHeader(shape);
    const Bytes body = shape.encoding ? PcxRuns(lines, size_t(shape.lineBytes) * shape.planes) : lines;
    file.insert(file.end(), body.begin(), body.end());
    if (!tailPalette.empty()) {
        file.push_back(0x0C);
        file.insert(file.end(), tailPalette.begin(), tailPalette.end());
    }
    return file;
}

static bool Read(const Bytes& file, Image& image, std::string& reason) {
    return ReadPcx(file.data(), file.size(), image, reason);
}

static Bytes DistinctPalette() {
    Bytes palette(768);
    for (int i = 0; i < 768; ++i) palette[i] = uint8_t(i * 7 + i / 3);
    return palette;
}

static Bytes HeaderColours(size_t entries) {
    Bytes colours;
    for (size_t i = 0; i < entries * 3; ++i) colours.push_back(uint8_t(0x10 * (i / 3) + i % 3 + 1));
    return colours;
}

static Bytes GreyLevels() {
    Bytes grey;
    for (int i = 0; i < 256; ++i) grey.insert(grey.end(), 3, uint8_t(i));
    return grey;
}

TEST(PcxRead, EveryKindGivesItsPixelsAndColours) {
    struct Case {
        const char* name;
        PcxShape shape;
        Bytes lines;
        Bytes tail;
        bool indexed;
        Bytes pixels;
        Bytes palette;
    } cases[] = {
        // Odd width 3 in lines of 4: the pad byte is not a pixel.
        {"8 bits, colours at the end", {8, 1, 3, 2, 4}, {0, 200, 255, 9, 7, 7, 7, 0xC3}, DistinctPalette(), true,
         {0, 200, 255, 7, 7, 7}, DistinctPalette()},
        {"8 bits, no colours: grey", {8, 1, 2, 1, 2}, {5, 250}, {}, true, {5, 250}, GreyLevels()},
        {"8 bits, not coded", {8, 1, 3, 1, 4, 0}, {0xC5, 0xFF, 1, 0xC0}, DistinctPalette(), true, {0xC5, 0xFF, 1},
         DistinctPalette()},
        // 10 pixels in 2 bytes: 1011 0010 01..
        {"1 bit, black and white", {1, 1, 10, 1, 2}, {0xB2, 0x40}, {}, true, {1, 0, 1, 1, 0, 0, 1, 0, 0, 1},
         {0, 0, 0, 255, 255, 255}},
        // Plane 0: 1000 0, plane 1: 0100 0, plane 2: 0010 1, plane 3: 0001 1.
        {"1 bit in 4 planes (EGA)", {1, 4, 5, 1, 2}, {0x80, 0, 0x40, 0, 0x28, 0, 0x18, 0}, {}, true, {1, 2, 4, 8, 12},
         HeaderColours(16)},
        {"1 bit in 3 planes", {1, 3, 3, 1, 2}, {0xA0, 0, 0x60, 0, 0xE0, 0}, {}, true, {5, 6, 7}, HeaderColours(8)},
        {"1 bit in 2 planes", {1, 2, 3, 1, 2}, {0xA0, 0, 0x60, 0}, {}, true, {1, 2, 3}, HeaderColours(4)},
        {"2 bits", {2, 1, 5, 1, 2}, {0x1B, 0xC0}, {}, true, {0, 1, 2, 3, 3}, HeaderColours(4)},
        {"4 bits, odd width", {4, 1, 3, 2, 2}, {0x1F, 0xA0, 0x23, 0x40}, {}, true, {1, 15, 10, 2, 3, 4},
         HeaderColours(16)},
        // Each line: red plane, green plane, blue plane, each padded to 4.
        {"24 bits", {8, 3, 3, 1, 4}, {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 0xC9, 0}, {}, false,
         {1, 4, 7, 2, 5, 8, 3, 6, 0xC9}, {}},
        {"32 bits: alpha dropped", {8, 4, 2, 1, 2}, {1, 2, 3, 4, 5, 6, 0xFF, 0xFF}, {}, false, {1, 3, 5, 2, 4, 6}, {}},
        {"an offset origin", {8, 1, 2, 1, 2, 1, 100, 300}, {9, 8}, {}, true, {9, 8}, GreyLevels()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = PcxFile(c.shape, c.lines, c.tail);
        EXPECT_TRUE(LooksLikePcx(file.data(), file.size()));
        Image image;
        std::string reason;
        ASSERT_TRUE(Read(file, image, reason)) << reason;
        EXPECT_EQ(image.width, c.shape.width);
        EXPECT_EQ(image.height, c.shape.height);
        EXPECT_EQ(image.indexed, c.indexed);
        EXPECT_EQ(image.pixels, c.pixels);
        EXPECT_EQ(image.palette, c.palette);
    }
}

TEST(PcxRead, RunsGoingOnIntoTheNextLineAreFollowed) {
    // Two lines of 4 bytes as one run of 6 and one of 2.
    Bytes file = PcxHeader({8, 1, 3, 2, 4});
    file.insert(file.end(), {0xC6, 0x11, 0xC2, 0x22});
    Image image;
    std::string reason;
    ASSERT_TRUE(Read(file, image, reason)) << reason;
    EXPECT_EQ(image.pixels, (Bytes{0x11, 0x11, 0x11, 0x11, 0x11, 0x22}));
}

TEST(PcxRead, RunsOfNoBytesAreNothing) {
    Bytes file = PcxHeader({8, 1, 2, 1, 2});
    file.insert(file.end(), {0xC0, 0x55, 0x03, 0xC0, 0x66, 0x04});
    Image image;
    std::string reason;
    ASSERT_TRUE(Read(file, image, reason)) << reason;
    EXPECT_EQ(image.pixels, (Bytes{3, 4}));
}

TEST(PcxRead, ColoursAtTheEndCountOnlyBehindTheRows) {
    // A 0Ch 769 bytes from the end that is itself a pixel: no colours.
    Bytes lines(800, 1);
    lines[31] = 0x0C;
    const Bytes file = PcxFile({8, 1, 800, 1, 800, 0}, lines);
    ASSERT_EQ(file[file.size() - 769], 0x0C);
    Image image;
    std::string reason;
    ASSERT_TRUE(Read(file, image, reason)) << reason;
    EXPECT_EQ(image.palette, GreyLevels());
    EXPECT_EQ(image.pixels, lines);
}

TEST(PcxRead, HostileFilesAreRefusedWithTheirReason) {
    const Bytes good = PcxFile({8, 1, 3, 2, 4}, {1, 2, 3, 0, 4, 5, 6, 0}, DistinctPalette());
    auto with = [](Bytes file, size_t at, std::initializer_list<uint8_t> bytes) {
        std::copy(bytes.begin(), bytes.end(), file.begin() + at);
        return file;
    };
    const Bytes header = PcxHeader({8, 1, 3, 2, 4});
    Bytes halfRun = header;
    halfRun.insert(halfRun.end(), {1, 2, 3, 0, 0xC5});
    struct Case {
        const char* name;
        Bytes file;
        const char* reason;
    } cases[] = {
        {"empty", {}, "not a PCX picture"},
        {"short of a header", Bytes(good.begin(), good.begin() + 127), "not a PCX picture"},
        {"another signature", with(good, 0, {0x0B}), "not a PCX picture"},
        {"unknown encoding", with(good, 2, {2}), "not a PCX picture"},
        {"3 bits", with(good, 3, {3}), "not a PCX picture"},
        {"8 bits in 2 planes", with(good, 65, {2}), "unsupported depth (8 bits, 2 planes)"},
        {"4 bits in 4 planes", with(with(good, 3, {4}), 65, {4}), "unsupported depth (4 bits, 4 planes)"},
        {"no planes", with(good, 65, {0}), "unsupported depth (8 bits, 0 planes)"},
        {"right edge left of the left", with(good, 4, {5, 0}), "bad picture size"},
        {"right edge past the largest", with(good, 8, {0xFF, 0xFF}), "too large (65536 x 2)"},
        {"bottom above the top", with(good, 6, {9, 0}), "bad picture size"},
        {"wider than the largest", with(good, 8, {0x00, 0x40}), "too large (16385 x 2)"},
        {"taller than the largest", with(good, 10, {0xFF, 0xFF}), "too large (3 x 65536)"},
        {"lines shorter than the pixels", with(good, 66, {2, 0}), "bad line length"},
        {"header only", header, "cut short"},
        {"rows cut short", Bytes(good.begin(), good.begin() + 131), "cut short"},
        {"a run's byte missing", halfRun, "cut short"},
        // 16384 x 16384 in a few bytes: refused before the picture exists.
        {"the largest size in no bytes", with(with(with(good, 8, {0xFF, 0x3F}), 10, {0xFF, 0x3F}), 66, {0, 0x40}),
         "cut short"},
        {"lines of 65535 bytes", with(good, 66, {0xFF, 0xFF}), "cut short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image image;
        std::string reason;
        EXPECT_FALSE(Read(c.file, image, reason));
        EXPECT_EQ(reason, c.reason);
    }
}

// What a picture most costs: the largest of sides and the smallest of files.
TEST(PcxRead, TheLargestPictureInTheFewestBytesIsRead) {
    // 16384 x 16384 of one bit: 2048 bytes a line, 33 runs a line.
    PcxShape shape{1, 1, 16384, 16384, 2048};
    Bytes file = PcxHeader(shape);
    for (uint32_t y = 0; y < shape.height; ++y) {
        for (int run = 0; run < 32; ++run) file.insert(file.end(), {0xFF, 0xAA});
        file.insert(file.end(), {0xC0 | 32, 0xAA});
    }
    Image image;
    std::string reason;
    ASSERT_TRUE(Read(file, image, reason)) << reason;
    EXPECT_EQ(image.pixels.size(), size_t(16384) * 16384);
    EXPECT_EQ(image.pixels[0], 1);
    EXPECT_EQ(image.pixels[1], 0);
    EXPECT_EQ(image.pixels.back(), 0);
}

// The Python imaging library as the independent writer and reader.
static const char* Python = "/usr/bin/python3";

static bool RunPython(const std::string& program, std::string& output) {
    {
        std::ofstream file("check.py");
        file << program;
        if (!file) return false;
    }
    FILE* pipe = popen((std::string(Python) + " check.py 2>&1").c_str(), "r");
    if (!pipe) return false;
    output.clear();
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
    return pclose(pipe) == 0;
}

static std::string Hex(const Bytes& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (uint8_t b : bytes) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

// Writes PCX files of odd sizes and prints for each its name, width,
// height, the colours (RGB hex, as many as it has), and the pixels as Pillow
// reads them back: indices for indexed pictures, red, green, blue for
// truecolour.
static const char* WritePcxFiles = R"(import random
from PIL import Image
random.seed(7)
def out(name, im):
    im.save(name)
    back = Image.open(name)
    back.load()
    assert back.format == 'PCX'
    if back.mode == '1':
        pixels = bytes(1 if v else 0 for v in back.getdata())
        colours = bytes([0, 0, 0, 255, 255, 255])
    elif back.mode == 'L':
        pixels = back.tobytes()
        colours = bytes(v for i in range(256) for v in (i, i, i))
    elif back.mode == 'P':
        pixels = back.tobytes()
        colours = bytes(back.getpalette()[:768])
    else:
        pixels = back.convert('RGB').tobytes()
        colours = b''
    print(name, back.mode, back.size[0], back.size[1], colours.hex() or '-', pixels.hex())
for w, h in ((37, 23), (2, 1), (64, 3), (255, 2)):
    p = Image.new('P', (w, h))
    p.putpalette([random.randrange(256) for _ in range(768)])
    p.putdata([(x * 7 + y * 13) % 256 for y in range(h) for x in range(w)])
    out('p%dx%d.pcx' % (w, h), p)
    rgb = Image.new('RGB', (w, h))
    rgb.putdata([(random.randrange(256), random.randrange(256), 200 + x % 56) for y in range(h) for x in range(w)])
    out('rgb%dx%d.pcx' % (w, h), rgb)
    grey = Image.new('L', (w, h))
    grey.putdata([(x * 3 + y) % 256 for y in range(h) for x in range(w)])
    out('l%dx%d.pcx' % (w, h), grey)
    mono = Image.new('1', (w, h))
    mono.putdata([255 * ((x + y * 3) % 5 < 2) for y in range(h) for x in range(w)])
    out('mono%dx%d.pcx' % (w, h), mono)
)";

TEST(PcxPillow, PillowsFilesReadExactly) {
    ScratchDir dir;
    std::string out;
    if (!std::filesystem::exists(Python) || !RunPython("import PIL\n", out))
        GTEST_SKIP() << "no Python imaging library for " << Python;
    ASSERT_TRUE(RunPython(WritePcxFiles, out)) << out;
    std::istringstream lines(out);
    std::string name, mode, colours, pixels;
    uint32_t width, height;
    int files = 0;
    while (lines >> name >> mode >> width >> height >> colours >> pixels) {
        SCOPED_TRACE(name);
        ++files;
        std::ifstream in(name, std::ios::binary);
        const Bytes file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        Image image;
        std::string reason;
        ASSERT_TRUE(Read(file, image, reason)) << reason;
        EXPECT_EQ(image.width, width);
        EXPECT_EQ(image.height, height);
        EXPECT_EQ(image.indexed, mode != "RGB");
        EXPECT_EQ(Hex(image.pixels), pixels);
        EXPECT_EQ(Hex(image.palette), colours == "-" ? "" : colours);
    }
    EXPECT_EQ(files, 16) << out;
}
