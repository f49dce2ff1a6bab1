// The IFF reader: ILBM and PBM files built byte by byte, plain and in
// ByteRun1, and the files it must refuse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/iff.h"

using Bytes = std::vector<uint8_t>;

// Appends the most significant byte first, the order of all IFF numbers: 20 goes out as 0 0 0 20.
static void Long(Bytes& out, uint32_t value) {
    out.insert(out.end(), {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)});
}

// A chunk: name, length, bytes, and the pad byte after an odd length.
static Bytes Chunk(const char* name, const Bytes& bytes) {
    // Exactly four characters are read from the name, so shorter names carry their own spaces, as
    // "DPI " does.
    Bytes out(name, name + 4);
    // The length leaves out the pad byte: three bytes of text give length 3 but take up four, and
    // the next chunk starts on an even offset.
    Long(out, uint32_t(bytes.size()));
    out.insert(out.end(), bytes.begin(), bytes.end());
    if (bytes.size() % 2) out.push_back(0);
    return out;
}

// A FORM of the type around the chunks, its length as it should be.
static Bytes Form(const char* type, const std::vector<Bytes>& chunks) {
    Bytes inner(type, type + 4);
    for (const Bytes& chunk : chunks) inner.insert(inner.end(), chunk.begin(), chunk.end());
    Bytes out{'F', 'O', 'R', 'M'};
    // Counts the type and the chunks, but not the eight bytes of "FORM" and the length itself. The
    // 3 x 2 picture used below has 4 + 28 + 16 = 48 here, in a file of 56 bytes.
    Long(out, uint32_t(inner.size()));
    out.insert(out.end(), inner.begin(), inner.end());
    return out;
}

// The twenty bytes hold width at 0, height at 2, planes at 8, masking at 9 and compression at 10.
// Masking comes before compression in the bytes but after it in the arguments. The refusal tests
// patch these fields by offset, so the order must stay.
static Bytes Bmhd(uint16_t width, uint16_t height, uint8_t planes, uint8_t compression, uint8_t masking = 0) {
    return Chunk("BMHD", {uint8_t(width >> 8), uint8_t(width), uint8_t(height >> 8), uint8_t(height), 0, 0, 0, 0,
                          planes, masking, compression, 0, 0, 0, 10, 11, 1, 64, 0, 200});
}

// Lines in ByteRun1, each by itself: a repeat for three or more equal
// bytes, literals otherwise.
static Bytes ByteRun(const Bytes& lines, size_t lineLength) {
    Bytes out;
    for (size_t start = 0; start < lines.size(); start += lineLength) {
        // Nothing clips this to the size of the input, so the lines must fill a whole number of
        // lineLength bytes.
        const size_t end = start + lineLength;
        size_t at = start;
        while (at < end) {
            size_t same = 1;
            while (at + same < end && same < 128 && lines[at + same] == lines[at]) ++same;
            if (same >= 3) {
                // A repeat is stored as one minus its count, in a signed byte: 3 gives 0xFE and
                // 128 gives 0x81. The limit of 128 keeps 0x80, the no-op, from ever coming out.
                out.insert(out.end(), {uint8_t(1 - int(same)), lines[at]});
                at += same;
                continue;
            }
            size_t literal = 1;
            while (at + literal < end && literal < 128 &&
                   !(at + literal + 2 < end && lines[at + literal] == lines[at + literal + 1] &&
                     lines[at + literal] == lines[at + literal + 2]))
                ++literal;
            // Literals store their count minus one, so 1 to 128 bytes give 0 to 127.
            out.push_back(uint8_t(literal - 1));
            out.insert(out.end(), lines.begin() + long(at), lines.begin() + long(at + literal));
            at += literal;
        }
    }
    return out;
}

// The ILBM lines of indexed pixels: each row, plane 0 first, each plane's
// line padded to a word.
static Bytes Planes(const Bytes& pixels, uint32_t width, uint32_t height, unsigned planes) {
    // Rounds up to whole 16-bit words: 3 and 16 pixels take 2 bytes, 17 pixels take 4.
    const size_t lineBytes = (width + 15) / 16 * 2;
    Bytes out(lineBytes * planes * height, 0);
    // The leftmost pixel is the highest bit: pixel 9 of a row lands in byte 1 of its line as 0x40.
    // Only set bits are written, so the buffer has to start out as zeros, and the padding stays
    // zero.
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            for (unsigned p = 0; p < planes; ++p)
                if (pixels[y * width + x] >> p & 1) out[(y * planes + p) * lineBytes + x / 8] |= uint8_t(0x80 >> x % 8);
    return out;
}

// The step of 5 makes neighbouring bytes differ, starting 1, 6, 11, so swapped channels or shifted
// entries would show.
static Bytes Colours(size_t entries) {
    Bytes out;
    for (size_t i = 0; i < entries * 3; ++i) out.push_back(uint8_t(i * 5 + 1));
    return out;
}

// Neighbours in a row are 7 apart modulo a power of two, so they always differ, and the row number
// shifts each row. The modulo keeps each index within the planes: 5 planes allow 0 to 31.
static Bytes Distinct(uint32_t width, uint32_t height, unsigned modulo) {
    Bytes out;
    for (uint32_t i = 0; i < width * height; ++i) out.push_back(uint8_t((i * 7 + i / width) % modulo));
    return out;
}

static bool Read(const Bytes& file, Image& image, std::string& reason) {
    return ReadIff(file.data(), file.size(), image, reason);
}

TEST(IffRead, IlbmAndPbmGiveTheirIndicesAndColours) {
    struct Case {
        const char* name;
        bool chunky;
        uint32_t width, height;
        unsigned planes, colours;
        bool byteRun;
        bool bands = false;  // wide bands of one index: long repeats
    } cases[] = {
        {"ILBM 1 plane, odd width", false, 3, 2, 1, 2, false},
        {"ILBM 2 planes", false, 17, 3, 2, 4, false},
        {"ILBM 5 planes in ByteRun1", false, 17, 3, 5, 32, true},
        {"ILBM 5 planes, plain", false, 33, 5, 5, 32, false},
        {"ILBM 8 planes in ByteRun1, odd width", false, 301, 7, 8, 256, true},
        {"ILBM 4 planes, a row of one word", false, 16, 4, 4, 16, true},
        {"PBM plain, odd width", true, 3, 2, 8, 256, false},
        {"PBM in ByteRun1, odd width", true, 257, 5, 8, 256, true},
        {"ILBM 3 planes in ByteRun1, bands", false, 641, 3, 3, 8, true, true},
        {"PBM in ByteRun1, bands", true, 641, 3, 8, 256, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes pixels = Distinct(c.width, c.height, 1u << c.planes);
        // Bands of 200 equal pixels exceed the longest repeat of 128, so a PBM row needs 128 and
        // then 72 for each full band. Without bands its neighbours differ, and 258 bytes go out as
        // literals of 128, 128 and 2.
        if (c.bands)
            for (uint32_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t((i % c.width / 200 + i / c.width) % (1u << c.planes));
        Bytes lines;
        size_t lineBytes;
        if (c.chunky) {
            lineBytes = (c.width + 1) / 2 * 2;
            for (uint32_t y = 0; y < c.height; ++y) {
                lines.insert(lines.end(), pixels.begin() + long(y * c.width), pixels.begin() + long((y + 1) * c.width));
                // The pad is not zero, so a reader that took it for a pixel would give a visibly
                // wrong picture.
                if (c.width % 2) lines.push_back(0xEE);
            }
        } else {
            // Has to match the line length inside Planes, because ByteRun cuts the lines by it.
            lineBytes = (c.width + 15) / 16 * 2;
            lines = Planes(pixels, c.width, c.height, c.planes);
        }
        const Bytes body = c.byteRun ? ByteRun(lines, lineBytes) : lines;
        // The byteRun flag goes in as the compression field: false is 0, plain, and true is 1,
        // ByteRun1.
        const Bytes file = Form(c.chunky ? "PBM " : "ILBM", {Bmhd(uint16_t(c.width), uint16_t(c.height), uint8_t(c.planes),
                                                                  c.byteRun),
                                                             Chunk("CMAP", Colours(c.colours)), Chunk("BODY", body)});
        EXPECT_TRUE(LooksLikeIff(file.data(), file.size()));
        Image image;
        std::string reason;
        ASSERT_TRUE(Read(file, image, reason)) << reason;
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        EXPECT_TRUE(image.indexed);
        // The pixels come back without line padding, width times height of them.
        EXPECT_EQ(image.pixels, pixels);
        EXPECT_EQ(image.palette, Colours(c.colours));
    }
}

// A small picture of 3 x 2 in 2 planes: indices 0 1 2 / 3 2 1.
static const Bytes SmallPixels{0, 1, 2, 3, 2, 1};
// Comes to 40 00 20 00 A0 00 C0 00 in hex: planes 0 and 1 of the first row, then of the second.
static Bytes SmallLines() { return Planes(SmallPixels, 3, 2, 2); }

TEST(IffRead, ChunksAroundThePictureAreTakenOrSkipped) {
    struct Case {
        const char* name;
        std::vector<Bytes> chunks;
        // What the palette must become. Only whole entries count, so five CMAP bytes leave one
        // colour. Without a CMAP the grey levels spread evenly: 2 planes give four levels, 255 / 3
        // = 85 apart. A CMAP after the BODY still counts, so reading must not end at the BODY.
        Bytes palette;
    } cases[] = {
        {"odd-length chunks padded, unknown ones skipped",
         {Chunk("ANNO", {'h', 'i', '!'}), Bmhd(3, 2, 2, 0), Chunk("DPI ", {0, 72, 0}), Chunk("CMAP", Colours(4)),
          Chunk("BODY", SmallLines())},
         Colours(4)},
        {"a short CMAP kept as it stands", {Bmhd(3, 2, 2, 0), Chunk("CMAP", Colours(2)), Chunk("BODY", SmallLines())},
         Colours(2)},
        {"a CMAP of a part entry", {Bmhd(3, 2, 2, 0), Chunk("CMAP", {1, 2, 3, 4, 5}), Chunk("BODY", SmallLines())},
         {1, 2, 3}},
        {"a CMAP behind the BODY", {Bmhd(3, 2, 2, 0), Chunk("BODY", SmallLines()), Chunk("CMAP", Colours(4))},
         Colours(4)},
        {"no CMAP: grey levels", {Bmhd(3, 2, 2, 0), Chunk("BODY", SmallLines())},
         {0, 0, 0, 85, 85, 85, 170, 170, 170, 255, 255, 255}},
        {"a CAMG of no special mode",
         {Bmhd(3, 2, 2, 0), Chunk("CAMG", {0, 0, 0x80, 0x04}), Chunk("CMAP", Colours(4)), Chunk("BODY", SmallLines())},
         Colours(4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image image;
        std::string reason;
        ASSERT_TRUE(Read(Form("ILBM", c.chunks), image, reason)) << reason;
        EXPECT_EQ(image.pixels, SmallPixels);
        EXPECT_EQ(image.palette, c.palette);
    }
}

TEST(IffRead, AMaskPlaneIsSkipped) {
    // Each row: plane 0, plane 1, then the mask, all ones.
    const Bytes lines = SmallLines();
    Bytes masked;
    for (int y = 0; y < 2; ++y) {
        // A row is four bytes here, two planes of two bytes each; with its mask line it becomes
        // six.
        masked.insert(masked.end(), lines.begin() + y * 4, lines.begin() + y * 4 + 4);
        masked.insert(masked.end(), {0xFF, 0xFF});
    }
    for (bool byteRun : {false, true}) {
        SCOPED_TRACE(byteRun ? "ByteRun1" : "plain");
        const Bytes body = byteRun ? ByteRun(masked, 2) : masked;
        Image image;
        std::string reason;
        ASSERT_TRUE(Read(Form("ILBM", {Bmhd(3, 2, 2, byteRun, 1), Chunk("BODY", body)}), image, reason)) << reason;
        // A mask read as a third plane would add 4 to every index, and one left in the stream
        // would shift the second row.
        EXPECT_EQ(image.pixels, SmallPixels);
    }
}

TEST(IffRead, ByteRunsNoOpIsNothing) {
    // Row 0 plane 0: 0x40 0x00 as a repeat; -128 between every line.
    const Bytes lines = SmallLines();
    Bytes body;
    // Each line is a literal of two bytes, control 1, between two no-ops. So no-ops come at the
    // very start, in pairs between lines, and after the last line.
    for (size_t at = 0; at < lines.size(); at += 2) body.insert(body.end(), {0x80, 0x01, lines[at], lines[at + 1], 0x80});
    Image image;
    std::string reason;
    ASSERT_TRUE(Read(Form("ILBM", {Bmhd(3, 2, 2, 1), Chunk("BODY", body)}), image, reason)) << reason;
    EXPECT_EQ(image.pixels, SmallPixels);
}

TEST(IffRead, TwentyFourPlanesAreTruecolour) {
    // Two pixels: red 0x81 green 0x02 blue 0xFF, and red 0x00 green 0x80 blue 0x01.
    const uint8_t colour[2][3] = {{0x81, 0x02, 0xFF}, {0x00, 0x80, 0x01}};
    Bytes lines;
    // Planes 0 to 7 are red, 8 to 15 green and 16 to 23 blue, each from the lowest bit up. The
    // first pixel is bit 7 and the second bit 6: plane 1 of green is 0x80, for the 0x02 of the
    // first pixel, and plane 7 of green is 0x40, for the 0x80 of the second. The zero byte fills
    // the word.
    for (int channel = 0; channel < 3; ++channel)
        for (int bit = 0; bit < 8; ++bit)
            lines.insert(lines.end(), {uint8_t((colour[0][channel] >> bit & 1) << 7 | (colour[1][channel] >> bit & 1) << 6), 0});
    Image image;
    std::string reason;
    ASSERT_TRUE(Read(Form("ILBM", {Bmhd(2, 1, 24, 1), Chunk("BODY", ByteRun(lines, 2))}), image, reason)) << reason;
    EXPECT_FALSE(image.indexed);
    // Truecolour pixels are three bytes each, red, green, blue, and there is no palette.
    EXPECT_EQ(image.pixels, (Bytes{0x81, 0x02, 0xFF, 0x00, 0x80, 0x01}));
    EXPECT_TRUE(image.palette.empty());
}

TEST(IffRead, ExtraHalfBriteGetsItsUpperColours) {
    // Indices run over all 64 values, not just the 32 in the CMAP: pixel 5 is 5 * 7 + 1 = 36.
    const Bytes pixels = Distinct(5, 3, 64);
    Image image;
    std::string reason;
    ASSERT_TRUE(Read(Form("ILBM", {Bmhd(5, 3, 6, 0), Chunk("CAMG", {0, 0, 0, 0x80}), Chunk("CMAP", Colours(32)),
                                   Chunk("BODY", Planes(pixels, 5, 3, 6))}),
                     image, reason))
        << reason;
    EXPECT_EQ(image.pixels, pixels);
    Bytes palette = Colours(32);
    // Entries 32 to 63 are the first 32 at half strength, rounded down: 1 becomes 0 and 6 becomes
    // 3. The index stays below 96, so only the original bytes are halved.
    for (size_t i = 0; i < 96; ++i) palette.push_back(uint8_t(palette[i] / 2));
    EXPECT_EQ(image.palette, palette);
}

TEST(IffRead, HostileFilesAreRefusedWithTheirReason) {
    const Bytes bmhd = Bmhd(3, 2, 2, 0), body = Chunk("BODY", SmallLines());
    const Bytes good = Form("ILBM", {bmhd, body});
    // Takes the file by value, so the good one stays untouched and calls can be nested to patch
    // several fields. The patch must lie inside the file, as it overwrites and does not extend.
    auto with = [](Bytes file, size_t at, std::initializer_list<uint8_t> bytes) {
        std::copy(bytes.begin(), bytes.end(), file.begin() + long(at));
        return file;
    };
    // At 12 the BMHD: its fields from 20; the BODY's length at 44.
    Bytes trailing = good;
    // These bytes follow the FORM, which ends at 56. A BODY length of 12 then runs to 60, inside
    // the file but outside the FORM, and must still be refused.
    trailing.insert(trailing.end(), {'J', 'U', 'N', 'K'});
    struct Case {
        const char* name;
        Bytes file;
        // The text is compared whole, with the numbers in it: 0x4001 in the width field reads
        // "16385 x 2", one past the largest side of 16384. At that largest size with 8 planes the
        // lines need 268435456 bytes, while the BODY's 8 bytes could unpack to 512 at most.
        const char* reason;
    } cases[] = {
        {"empty", {}, "not an IFF ILBM or PBM picture"},
        {"another FORM", with(good, 8, {'8', 'S', 'V', 'X'}), "not an IFF ILBM or PBM picture"},
        {"a LIST", with(good, 0, {'L', 'I', 'S', 'T'}), "not an IFF ILBM or PBM picture"},
        {"the FORM longer than the file", with(good, 4, {0, 0, 1, 0}), "cut short"},
        {"the FORM of 4 gigabytes", with(good, 4, {0xFF, 0xFF, 0xFF, 0xFF}), "cut short"},
        {"the FORM shorter than its type", with(good, 4, {0, 0, 0, 3}), "bad chunk length"},
        {"a chunk longer than the FORM", with(good, 44, {0, 0, 0, 9}), "bad chunk length"},
        {"a chunk of 4 gigabytes", with(good, 44, {0xFF, 0xFF, 0xFF, 0xF0}), "bad chunk length"},
        {"the BODY past a FORM cut short", with(good, 4, {0, 0, 0, 40}), "bad chunk length"},
        {"no BMHD", Form("ILBM", {body}), "no BMHD chunk"},
        {"no BODY", Form("ILBM", {bmhd, Chunk("CMAP", Colours(4))}), "no BODY chunk"},
        {"a BMHD too short", Form("ILBM", {Chunk("BMHD", Bytes(19, 1)), body}), "bad chunk length"},
        {"no width", with(good, 20, {0, 0}), "bad picture size"},
        {"no height", with(good, 22, {0, 0}), "bad picture size"},
        {"wider than the largest", with(good, 20, {0x40, 0x01}), "too large (16385 x 2)"},
        {"taller than the largest", with(good, 22, {0xFF, 0xFF}), "too large (3 x 65535)"},
        {"no planes", with(good, 28, {0}), "unsupported depth (0 planes)"},
        {"9 planes", with(good, 28, {9}), "unsupported depth (9 planes)"},
        {"a PBM of 4 planes", Form("PBM ", {Bmhd(3, 2, 4, 0), body}), "unsupported depth (4 planes)"},
        {"compression 2", with(good, 30, {2}), "unknown compression 2"},
        {"hold-and-modify", Form("ILBM", {Bmhd(3, 2, 6, 0), Chunk("CAMG", {0, 0, 0x08, 0}), body}),
         "hold-and-modify pictures are not taken"},
        {"the BODY cut short", Form("ILBM", {bmhd, Chunk("BODY", Bytes(7, 0))}), "cut short"},
        // 16384 x 16384 of 8 planes behind 8 bytes: refused before the picture exists.
        {"the largest size in no bytes", with(with(good, 20, {0x40, 0, 0x40, 0}), 28, {8}), "cut short"},
        {"the largest size in ByteRun1", with(with(with(good, 20, {0x40, 0, 0x40, 0}), 28, {8}), 30, {1}), "cut short"},
        {"ByteRun1 cut short in a literal", Form("ILBM", {Bmhd(3, 2, 2, 1), Chunk("BODY", {1, 0, 0, 1, 0})}),
         "cut short"},
        {"ByteRun1 cut short in a repeat",
         Form("ILBM", {Bmhd(3, 2, 2, 1), Chunk("BODY", {1, 0, 0, 1, 0, 0, 0xFF})}), "cut short"},
        {"ByteRun1 ending between lines", Form("ILBM", {Bmhd(3, 2, 2, 1), Chunk("BODY", {0xFF, 0, 0xFF, 0})}),
         "cut short"},
        {"a chunk past the FORM's end, though the file goes on", with(trailing, 44, {0, 0, 0, 12}),
         "bad chunk length"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image image;
        std::string reason;
        EXPECT_FALSE(Read(c.file, image, reason));
        EXPECT_EQ(reason, c.reason);
    }
}

TEST(IffRead, RunsCrossingALinesEndAreRefused) {
    // Lines of 2 bytes (3 pixels a plane): a run of 3 would fill into the
    // next line, in a repeat and in a literal, in ILBM and PBM, and in the
    // mask plane.
    struct Case {
        const char* name;
        // In "across planes in the second row" the runs add up to exactly the 8 bytes of the
        // picture, yet 0xFD repeats four times over two lines of two bytes. So the total alone is
        // not enough; every plane's line must end with a run. In the PBM row 0xFB repeats six
        // times where a padded row has four bytes.
        Bytes file;
    } cases[] = {
        {"a repeat of 3", Form("ILBM", {Bmhd(3, 2, 2, 1), Chunk("BODY", {0xFE, 0x40, 0xFF, 0, 0xFF, 0, 0xFF, 0})})},
        {"a repeat of 128", Form("ILBM", {Bmhd(3, 2, 2, 1), Chunk("BODY", {0x81, 0x40})})},
        {"a literal of 3", Form("ILBM", {Bmhd(3, 2, 2, 1), Chunk("BODY", {2, 1, 2, 3, 0xFF, 0, 0xFF, 0, 0xFF, 0})})},
        {"across planes in the second row",
         Form("ILBM", {Bmhd(3, 2, 2, 1), Chunk("BODY", {0xFF, 0, 0xFF, 0, 0xFD, 0, 0xFF, 0})})},
        {"in the mask plane",
         Form("ILBM", {Bmhd(3, 1, 2, 1, 1), Chunk("BODY", {0xFF, 0, 0xFF, 0, 0xFD, 0xFF})})},
        {"a PBM row", Form("PBM ", {Bmhd(3, 2, 8, 1), Chunk("BODY", {0xFB, 7})})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image image;
        std::string reason;
        EXPECT_FALSE(Read(c.file, image, reason));
        EXPECT_EQ(reason, "run crosses a row's end");
    }
}

TEST(IffRead, ALastOddChunkMayLackItsPad) {
    // A PBM of 3 x 1: BODY of 3 bytes ... padded row of 4 bytes; a last
    // chunk of odd length with no pad byte behind it.
    Bytes file = Form("PBM ", {Bmhd(3, 1, 8, 0), Chunk("BODY", {7, 8, 9, 0}), Chunk("ANNO", {'x'})});
    // Drops the pad byte, leaving the file to end on the chunk's single data byte.
    file.pop_back();
    // The lowest byte of the FORM's length goes down too, from 54 to 53; otherwise the FORM would
    // claim one byte more than the file has and be refused as cut short.
    file[7] = uint8_t(file[7] - 1);
    Image image;
    std::string reason;
    ASSERT_TRUE(Read(file, image, reason)) << reason;
    // The fourth BODY byte pads the row to an even length and must not appear as a pixel.
    EXPECT_EQ(image.pixels, (Bytes{7, 8, 9}));
}
