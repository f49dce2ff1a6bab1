// The palette variants, computed from the start palette.
#include <cstring>

#include "devices/pc.h"
#include "editor/colourtools.h"
#include "tests/support/fixture.h"

// The tests load StartPalette with known values, call ApplyPaletteVariant and read the result from
// Video.dac. Entry 17, for example, holds 75, 238 and 17, which become 18, 59 and 4 in the table,
// so a swapped channel shows.
class VariantTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        // Distinct channels per entry, with low bits that the table drops.
        for (int i = 0; i < 256; i++)
            StartPalette[i] = {uint8_t(i ^ 0x5A), uint8_t(255 - i), uint8_t(i), 0x77};
    }
    void TearDown() override {
        // StartPalette is global, so it is cleared to keep these values out of later tests.
        std::memset(StartPalette, 0, sizeof StartPalette);
        ProgramTest::TearDown();
    }
};

// Colour-table (red, green, blue) of each variant from StartPalette (R, G, B).
struct VariantCase {
    int variant;
    char red, green, blue;
};
static const VariantCase VariantCases[] = {
    {0, 'R', 'G', 'B'},
    {1, 'B', 'G', 'R'},
    {2, 'G', 'B', 'R'},
};

// Any letter other than R or G selects blue.
static uint8_t Channel(const PaletteEntry& e, char which) {
    return which == 'R' ? e.red : which == 'G' ? e.green : e.blue;
}

TEST_F(VariantTest, EachVariantLoadsItsChannelOrderDividedByFour) {
    for (const VariantCase& c : VariantCases) {
        // The table is not cleared between variants, so an entry that one of them failed to load
        // would keep the previous variant's colours.
        ApplyPaletteVariant(c.variant);
        for (int i = 0; i < 256; i++) {
            const PaletteEntry& e = StartPalette[i];
            ASSERT_EQ(Video.dac[i][0], Channel(e, c.red) / 4) << "variant " << c.variant << " entry " << i;
            ASSERT_EQ(Video.dac[i][1], Channel(e, c.green) / 4) << "variant " << c.variant << " entry " << i;
            ASSERT_EQ(Video.dac[i][2], Channel(e, c.blue) / 4) << "variant " << c.variant << " entry " << i;
        }
    }
}

TEST_F(VariantTest, ApplyingTheSameVariantTwiceEqualsOnce) {
    ApplyPaletteVariant(1);
    uint8_t once[256][3];
    std::memcpy(once, Video.dac, sizeof once);
    // Variant 1 exchanges red and blue. If it worked on the table instead of StartPalette, the
    // second call would swap them back.
    ApplyPaletteVariant(1);
    EXPECT_EQ(std::memcmp(once, Video.dac, sizeof once), 0);
}

TEST_F(VariantTest, ThePlainVariantRestoresTheStartColoursWhateverTheTableHeld) {
    ApplyPaletteVariant(2);
    Video.dac[17][0] = 1;  // as a loaded picture's palette would leave it
    ApplyPaletteVariant(0);
    for (int i = 0; i < 256; i++) {
        EXPECT_EQ(Video.dac[i][0], StartPalette[i].red / 4);
        EXPECT_EQ(Video.dac[i][1], StartPalette[i].green / 4);
        EXPECT_EQ(Video.dac[i][2], StartPalette[i].blue / 4);
    }
}

TEST_F(VariantTest, AnyOtherVariantLoadsNothing) {
    for (int variant : {3, -1, 7, 255}) {
        // No start entry gives 9 in all three channels, as blue and green cannot both be near 36,
        // so any load would show.
        for (int i = 0; i < 256; i++) Video.dac[i][0] = Video.dac[i][1] = Video.dac[i][2] = 9;
        ApplyPaletteVariant(variant);
        for (int i = 0; i < 256; i++)
            ASSERT_TRUE(Video.dac[i][0] == 9 && Video.dac[i][1] == 9 && Video.dac[i][2] == 9)
                << "variant " << variant;
    }
}

TEST_F(VariantTest, TheStartPaletteItselfIsNotChanged) {
    PaletteEntry before[256];
    std::memcpy(before, StartPalette, sizeof before);
    for (int v : {1, 2, 0}) ApplyPaletteVariant(v);
    // The comparison covers whole entries, including the fourth byte that no variant test reads.
    EXPECT_EQ(std::memcmp(before, StartPalette, sizeof before), 0);
}
