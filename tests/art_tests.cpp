// The interface art: the shipped DAT files are what the sources make, and
// every piece fits the place where the editor draws it.
//
// The generator is a program of its own; its routines are compiled into
// this test so that it can run them into a scratch directory.
#include "art/generate.cpp"
#include "art/pixmap.cpp"
#include "art/scene.cpp"

#include <gtest/gtest.h>

#include "tests/support/fixture.h"
#include "tests/support/test_files.h"

namespace {

// A width of 0 marks a file too short for its header. The pixels are whatever follows the header,
// row by row, and may be fewer or more than width times height.
struct Sprite {
    int width = 0, height = 0;
    std::string pixels;
};

// The header is two little-endian words with the largest x and y, so 49 and 199 give a picture of
// 50 by 200. The length is not compared with the size here; EveryFileHasTheLengthItsHeaderGives
// does that.
Sprite ShippedSprite(const std::string& name) {
    std::string bytes = ReadTestFile(SourceDir() + "/dat/" + name + ".dat");
    Sprite sprite;
    if (bytes.size() < 4) return sprite;
    sprite.width = int(Le16At(bytes, 0)) + 1;
    sprite.height = int(Le16At(bytes, 2)) + 1;
    sprite.pixels = bytes.substr(4);
    return sprite;
}

// The point must lie inside the picture, as nothing is checked here. The cast keeps indices above
// 127 from coming out negative where char is signed.
uint8_t PixelOf(const Sprite& sprite, int x, int y) {
    return uint8_t(sprite.pixels[size_t(y) * sprite.width + x]);
}

// The start picture is added by hand because it is no sprite: it may be as large as 640 by 400 and
// so is not held to the one-page limit.
std::vector<std::string> AllArtFiles() {
    std::vector<std::string> names(SpriteArtNames, SpriteArtNames + SpriteArtCount);
    names.push_back("new");
    return names;
}

// The whole set is generated afresh into a scratch directory and compared byte for byte, so a
// change to a source without new DAT files fails here, and so does a DAT file edited by hand.
TEST(ShippedArt, IsExactlyWhatTheSourcesGenerate) {
    ScratchDir dir;
    std::string error;
    ASSERT_TRUE(GenerateArt(SourceDir() + "/art/src", dir.path(), error)) << error;
    for (const std::string& name : AllArtFiles()) {
        std::string made = dir.Read(name + ".dat");
        std::string shipped = ReadTestFile(SourceDir() + "/dat/" + name + ".dat");
        // Two empty strings would compare equal below, so an output that was not made has to stop
        // the test first.
        ASSERT_FALSE(made.empty()) << name;
        // Comparing inside EXPECT_TRUE keeps a failure from printing both binary files.
        EXPECT_TRUE(made == shipped) << "dat/" << name << ".dat differs from what art/src makes; run "
                                     << "build/artgen art/src dat";
    }
}

TEST(ShippedArt, EveryFileHasTheLengthItsHeaderGives) {
    for (const std::string& name : AllArtFiles()) {
        std::string bytes = ReadTestFile(SourceDir() + "/dat/" + name + ".dat");
        // Four header bytes and one pixel are the least a picture can have, since header words of
        // 0 and 0 mean 1 by 1.
        ASSERT_GE(bytes.size(), 5u) << name;
        Sprite sprite = ShippedSprite(name);
        EXPECT_EQ(bytes.size(), 4u + size_t(sprite.width) * sprite.height) << name;
    }
}

// LoadSprite keeps only the first page of a picture, so a larger piece would lose its last rows on
// screen without any error.
TEST(ShippedArt, EverySpriteFitsOnePage) {
    for (int i = 0; i < SpriteArtCount; i++) {
        Sprite sprite = ShippedSprite(SpriteArtNames[i]);
        EXPECT_LE(sprite.width * sprite.height, SpritePageBytes) << SpriteArtNames[i];
    }
}

// Where the editor draws each piece, and the rectangle its visible pixels
// must keep to: the button's hit rectangle (corners inclusive), narrowed
// where live drawing or a neighbouring button begins.
struct Placement {
    const char* name;
    int x, y;            // drawn position of the top-left pixel
    // The visible area may start inside the picture. The eye is drawn from y = 50 but may show
    // only from 51, so its top row must be index 0.
    int x1, x2, y1, y2;  // the visible pixels stay inside
};

// A piece drawn in several places has a row for each, as menu and right do, and every row is
// checked on its own. The rectangles are in screen coordinates, not relative to the piece.
const Placement Placements[] = {
    // name       x    y    x1   x2   y1   y2
    {"menu",      0,   0,   0,  49,   0, 199},
    {"menu",     50,   0,  50,  99,   0, 199},
    {"pedz",      3,   5,   3,  23,   5,  19},
    {"far",      27,   5,  24,  43,   5,  19},
    {"button2",   3,  20,   3,  23,  20,  34},
    {"butext",   27,  20,  26,  47,  20,  34},
    {"pobut",     3,  35,   3,  23,  35,  49},
    {"buttge",   27,  35,  27,  40,  35,  49},
    {"eye",       3,  50,   3,  23,  51,  65},
    {"butpal",   27,  50,  27,  40,  51,  65},
    {"loadb",     3, 170,   1,  22, 170, 184},
    {"saveb",    27, 170,  23,  45, 169, 183},
    {"l0",       59,  10,  59,  74,  10,  17},
    {"l1",       79,  10,  79,  94,  10,  17},
    {"l2",       59,  20,  59,  74,  20,  27},
    {"l3",       79,  20,  79,  94,  20,  27},
    {"l4",       69,  30,  69,  84,  30,  37},
    {"spr",      58,  50,  58,  76,  50,  64},
    {"p1",       58,  50,  58,  76,  50,  64},
    {"p2",       78,  50,  78,  96,  50,  64},
    {"p3",       69,  65,  66,  84,  65,  80},
    {"gom",      58,  85,  58,  74,  85, 100},
    {"clr",      68, 187,  68,  83, 187, 197},
    {"buttok",   55,  40,  55,  75,  40,  55},
    {"butkf",    78,  40,  78,  93,  40,  55},
    {"up",       71,   2,  71,  86,   2,  13},
    {"down",     71, 180,  71,  86, 179, 195},
    {"right",     3, 190,   0,  11, 190, 199},
    {"right",    53, 190,  50,  61, 190, 199},
    {"right",   103, 190, 100, 111, 190, 199},
    {"left",    298, 190, 295, 309, 190, 199},
    {"bup",     309,   0, 309, 319,   0,  11},
    {"bdow",    309, 181, 309, 319, 181, 191},
};

// Two limits apply to each placement: the whole picture, transparent border included, must fit the
// 320 by 200 screen, and its visible pixels must also keep to the narrower rectangle.
TEST(ShippedArt, EveryPieceStaysInsideItsRectangle) {
    for (const Placement& place : Placements) {
        Sprite sprite = ShippedSprite(place.name);
        ASSERT_GT(sprite.width, 0) << place.name;
        // The position plus the width is one past the last column, so 320 itself is allowed: bup
        // at x = 309 may be 11 pixels wide.
        EXPECT_LE(place.x + sprite.width, 320) << place.name << " runs off the screen";
        EXPECT_LE(place.y + sprite.height, 200) << place.name << " runs off the screen";
        bool anyVisible = false;
        for (int y = 0; y < sprite.height; y++)
            for (int x = 0; x < sprite.width; x++) {
                // Index 0 counts as transparent in this art, so it may lie outside the rectangle.
                if (PixelOf(sprite, x, y) == 0) continue;
                anyVisible = true;
                int sx = place.x + x, sy = place.y + y;
                EXPECT_TRUE(sx >= place.x1 && sx <= place.x2 && sy >= place.y1 && sy <= place.y2)
                    << place.name << " at (" << place.x << ", " << place.y << ") shows pixel " << x
                    << ", " << y << " at screen (" << sx << ", " << sy << ")";
            }
        // A picture of nothing but index 0 would pass the loop above without a single check.
        EXPECT_TRUE(anyVisible) << place.name;
    }
}

// The pieces drawn together on one screen: buttons of one toolbar or panel
// never cover one another.
TEST(ShippedArt, PiecesOfOnePanelDoNotOverlap) {
    // Each group is judged by itself, so pieces of different groups may share a spot. The piece
    // spr is left out because its place is the same as that of p1.
    const std::vector<std::vector<std::string>> groups = {
        {"pedz", "far", "button2", "butext", "pobut", "buttge", "eye", "butpal", "loadb", "saveb"},
        {"l0", "l1", "l2", "l3", "l4", "p1", "p2", "p3", "gom", "clr"},
        {"buttok", "butkf"},
        {"up", "down"},
        {"left", "bup", "bdow"},
    };
    for (const auto& group : groups) {
        // One entry for each screen pixel: -1 while it is free, then the position in the group of
        // the piece that last drew there.
        std::vector<int> owner(320 * 200, -1);
        for (size_t i = 0; i < group.size(); i++) {
            const Placement* place = nullptr;
            // The first row of that name is the one used.
            for (const Placement& candidate : Placements)
                if (group[i] == candidate.name && !place) place = &candidate;
            ASSERT_NE(place, nullptr) << group[i];
            Sprite sprite = ShippedSprite(group[i]);
            for (int y = 0; y < sprite.height; y++)
                for (int x = 0; x < sprite.width; x++) {
                    int sx = place->x + x, sy = place->y + y;
                    // Transparent pixels cover nothing, so the borders of two pictures may
                    // overlap. The screen limits keep the index below inside the owner table.
                    if (PixelOf(sprite, x, y) == 0 || sx >= 320 || sy >= 200) continue;
                    int& cell = owner[sy * 320 + sx];
                    // The message is built only when the check fails, and then the entry is not
                    // -1, so it can be used to look up the other piece's name.
                    EXPECT_EQ(cell, -1) << group[i] << " covers " << group[cell] << " at (" << sx
                                        << ", " << sy << ")";
                    cell = int(i);
                }
        }
    }
}

TEST(ShippedArt, ToolbarStripLeavesTheColourIndicatorSpotPlain) {
    Sprite strip = ShippedSprite("menu");
    // The size is asserted before any pixel is read, because the fixed positions below are valid
    // only in a strip of 50 by 200.
    ASSERT_EQ(strip.width, 50);
    ASSERT_EQ(strip.height, 200);
    // One corner of the spot gives the reference colour, and the other pixels of the 20 by 7 area
    // must equal it. The colour itself is left open, except that it may not be 0.
    uint8_t ground = PixelOf(strip, 2, 191);
    EXPECT_NE(ground, 0);
    for (int y = 191; y <= 197; y++)
        for (int x = 2; x <= 21; x++) EXPECT_EQ(PixelOf(strip, x, y), ground) << x << ", " << y;
    // The strip is the ground under the toolbar: no pixel lets the picture through.
    for (char p : strip.pixels) EXPECT_NE(uint8_t(p), 0);
}

// The top-left pixel has to be visible because it is the one that points; a transparent one would
// put the visible tip beside the spot meant.
TEST(ShippedArt, CursorsHaveTheirPointAtTheTopLeftPixel) {
    for (const char* name : {"kursor", "kursor1"}) {
        Sprite cursor = ShippedSprite(name);
        EXPECT_NE(PixelOf(cursor, 0, 0), 0) << name;
        EXPECT_LE(cursor.width, 16) << name;
        EXPECT_LE(cursor.height, 16) << name;
        // Black and a light colour together show on any picture.
        bool dark = false, light = false;
        for (char p : cursor.pixels) {
            // Index 16 counts as dark and either 31 or 15 as light. Both flags only ever turn on,
            // so one pixel of each kind anywhere in the cursor is enough.
            dark |= uint8_t(p) == 16;
            light |= uint8_t(p) == 31 || uint8_t(p) == 15;
        }
        EXPECT_TRUE(dark && light) << name;
    }
}

TEST(ShippedArt, StartPictureFillsTheScreenWithManyColours) {
    Sprite start = ShippedSprite("new");
    // The picture must cover the whole screen, and the upper limits of 640 by 400 are the largest
    // size that RenderScene accepts.
    EXPECT_GE(start.width, 320);
    EXPECT_GE(start.height, 200);
    EXPECT_LE(start.width, 640);
    EXPECT_LE(start.height, 400);
    std::vector<int> counts(256, 0);
    // Without the cast, a byte above 127 could become a negative index where char is signed.
    for (char p : start.pixels) counts[uint8_t(p)]++;
    int used = 0;
    for (int count : counts) used += count > 0;
    EXPECT_GE(used, 16);
    // Less than one percent may be index 0: a picture of 320 by 200 has 64000 pixels, so at most
    // 639 of them.
    EXPECT_LT(counts[0], start.width * start.height / 100) << "the picture should not be mostly index 0";
}

// --- the pixel-map reader ---

TEST(PixelMap, MapsLegendCharactersAndPadsShortRows) {
    Legend shared;
    ClearLegend(shared);
    // The map below gives the same character the index 9, and its own line must win over this
    // shared one.
    shared.index[uint8_t('a')] = 7;
    DatPicture picture;
    std::string error;
    ASSERT_TRUE(ParsePixelMap("; a comment\nb 200\na 9\npixels\nab.\nb\n a\n\n", shared, picture, error)) << error;
    EXPECT_EQ(picture.maxX, 2);
    EXPECT_EQ(picture.maxY, 2);
    // The rows are "ab.", "b" and " a", each filled up with 0 to the longest width of 3. The dot
    // and the blank also give 0, and the empty line at the end adds no row, which is why maxY is
    // 2.
    const std::vector<uint8_t> expected = {9, 200, 0, 200, 0, 0, 0, 9, 0};
    EXPECT_EQ(picture.pixels, expected);
}

TEST(PixelMap, RefusesWrongInput) {
    const struct {
        const char* text;
        const char* why;
    } cases[] = {
        {"pixels\nxyz\n", "a character outside the legend"},
        {"a 256\npixels\na\n", "an index above 255"},
        {"a\npixels\na\n", "a legend line without an index"},
        {"a 1 2\npixels\na\n", "two indices"},
        {"a 1\n", "no pixel rows"},
        {"a 1\npixels\n\n\n", "only blank rows"},
    };
    for (const auto& c : cases) {
        // Legend, picture and error are new for each case, so a message left by an earlier refusal
        // cannot pass for this one's.
        Legend shared;
        ClearLegend(shared);
        DatPicture picture;
        std::string error;
        EXPECT_FALSE(ParsePixelMap(c.text, shared, picture, error)) << c.why;
        EXPECT_FALSE(error.empty()) << c.why;
    }
}

// --- the scene renderer ---

TEST(Scene, DrawsShapesInOrderAndClipsAtTheEdges) {
    DatPicture picture;
    std::string error;
    // Each shape lies over those before it, with the fill at the bottom. The rectangle is cut to
    // columns 4 and 5 of rows 2 and 3, the disc around the corner keeps three of its pixels, and
    // the line includes both its ends.
    ASSERT_TRUE(RenderScene("size 6 4\nfill 3\nrect 4 2 100 100 9\ndisc 0 0 1 5\nline 0 3 2 3 7\n", picture,
                            error))
        << error;
    EXPECT_EQ(picture.maxX, 5);
    EXPECT_EQ(picture.maxY, 3);
    const std::vector<uint8_t> expected = {
        5, 5, 3, 3, 3, 3,  //
        5, 3, 3, 3, 3, 3,  //
        3, 3, 3, 3, 9, 9,  //
        7, 7, 7, 3, 9, 9,  //
    };
    EXPECT_EQ(picture.pixels, expected);
}

TEST(Scene, MixesTwoIndicesInAnOrderedPattern) {
    DatPicture picture;
    std::string error;
    // The level counts sixteenths of the second index, so level 8 gives it 8 of the 16 pixels in a
    // 4 by 4 picture. Levels 0 and 16 are the pure colours.
    ASSERT_TRUE(RenderScene("size 4 4\nfill 1/2:8\n", picture, error)) << error;
    int second = 0;
    for (uint8_t p : picture.pixels) second += p == 2;
    EXPECT_EQ(second, 8);
    EXPECT_EQ(picture.pixels[0], 2);  // threshold 0 is below every level above 0
    ASSERT_TRUE(RenderScene("size 4 4\nfill 1/2:0\n", picture, error)) << error;
    for (uint8_t p : picture.pixels) EXPECT_EQ(p, 1);
    ASSERT_TRUE(RenderScene("size 4 4\nfill 1/2:16\n", picture, error)) << error;
    for (uint8_t p : picture.pixels) EXPECT_EQ(p, 2);
}

TEST(Scene, LettersTheCharacterShapes) {
    DatPicture picture;
    std::string error;
    ASSERT_TRUE(RenderScene("size 8 8\ntext 0 0 1 4 \"I\"\n", picture, error)) << error;
    for (int row = 0; row < 8; row++)
        for (int column = 0; column < 8; column++) {
            // A character takes eight bytes of the table, one per row, with the highest bit
            // leftmost. The top row of 'I', code 73, is therefore byte 584.
            bool dot = GlyphTable['I' * 8 + row] & (0x80 >> column);
            EXPECT_EQ(picture.pixels[row * 8 + column], dot ? 4 : 0) << row << ", " << column;
        }
}

TEST(Scene, FarAwayShapesWriteNothingOutsideThePicture) {
    DatPicture picture;
    std::string error;
    // The coordinates are huge but still accepted, as is the radius of 2000; RefusesWrongInput
    // shows 1000000 and 2001 being turned down. The shapes therefore get as far as the drawing
    // code, where clipping has to hold.
    ASSERT_TRUE(RenderScene("size 3 2\n"
                            "disc 100000 -100000 2000 5\n"
                            "ellipse -99999 5 2000 2000 5\n"
                            "poly 6 -100000 -100000 100000 -100000 100000 -99990\n"
                            "line -100000 100000 100000 -100000 7\n"
                            "textframe -100000 100000 16 8 Farbix\n"
                            "scatter -5 -5 -1 -1 9 1000 1\n"
                            "reflect 1 100000 2 8\n",
                            picture, error))
        << error;
    // Only the size is compared, 3 times 2, because the long line passes through (0, 0) and may
    // colour pixels of the picture.
    EXPECT_EQ(picture.pixels.size(), 6u);
}

// Several cases lie just one past a limit: 641 columns, 401 rows, index 256, level 17 and radius
// 2001. Moving a limit in the renderer means moving its case here.
TEST(Scene, RefusesWrongInput) {
    const struct {
        const char* text;
        const char* why;
    } cases[] = {
        {"fill 3\n", "drawing before size"},
        {"size 641 10\n", "wider than the picture"},
        {"size 10 401\n", "taller than the picture"},
        {"size 0 10\n", "no columns"},
        {"size 4 4\nfill 256\n", "an index above 255"},
        {"size 4 4\nfill 1/2:17\n", "a mix level above 16"},
        {"size 4 4\nfill 1/2\n", "a mix without a level"},
        {"size 4 4\nrect 0 0 1\n", "too few numbers"},
        {"size 4 4\nrect 0 0 1 x 3\n", "a word for a number"},
        {"size 4 4\nrect 0 0 1000000 1 3\n", "a number beyond the coordinate range"},
        {"size 4 4\ndisc 1 1 2001 3\n", "a radius beyond its range"},
        {"size 4 4\npoly 3 0 0 1 1\n", "a polygon of two corners"},
        {"size 4 4\nsparkle 1 1\n", "an unknown command"},
        {"; only a comment\n", "no size"},
    };
    for (const auto& c : cases) {
        DatPicture picture;
        std::string error;
        EXPECT_FALSE(RenderScene(c.text, picture, error)) << c.why;
        EXPECT_FALSE(error.empty()) << c.why;
    }
}

TEST(Generator, ReportsAMissingSource) {
    ScratchDir dir;
    // Only the legend is there, so the generator has to fail on a missing picture source, and its
    // message must name that file.
    dir.Write("src/legend.txt", "a 1\n");
    std::string error;
    EXPECT_FALSE(GenerateArt(dir.path() + "/src", dir.path(), error));
    EXPECT_NE(error.find("kursor.txt"), std::string::npos) << error;
}

TEST(Generator, RefusesASpriteLargerThanAPage) {
    ScratchDir dir;
    // The real sources are copied so that the file replaced below is the only one at fault. The
    // quotes keep paths with blanks whole.
    ASSERT_EQ(std::system(("cp -r '" + SourceDir() + "/art/src' '" + dir.path() + "/src'").c_str()), 0);
    std::string big = "pixels\n";
    // 129 rows of 128 make 16512 pixels, a single row more than the 16384 of a page.
    for (int row = 0; row < 129; row++) big += std::string(128, 'k') + "\n";
    dir.Write("src/l0.txt", big);
    std::string error;
    EXPECT_FALSE(GenerateArt(dir.path() + "/src", dir.path(), error));
    EXPECT_NE(error.find("l0.txt"), std::string::npos) << error;
}

}  // namespace
