// The conversion of frames through the colour table, and the test that lets
// an unchanged screen skip it.
#include <cstring>
#include <vector>

#include "devices/host.h"
#include "devices/pc.h"
#include "tests/support/fixture.h"

// Checks how a frame of colour indices becomes 32-bit pixels and how those are enlarged for the
// window. ConvertFrameIfChanged and ConvertChangedRows compare the screen with one shared record
// of what was converted last, which ForgetConvertedFrame clears. For enlarging, PlanScale gives
// every drawn pixel a source pixel and a weight in 256ths for the next one. ScaleRows draws from
// such plans, and DrawnRowsShowing uses them to find the drawn rows that a changed row affects.
class FrameTest : public ProgramTest {
protected:
    // The record of the last converted frame outlives a test. Without forgetting it, a first
    // conversion could be skipped because an earlier test had shown the same screen.
    void SetUp() override {
        ProgramTest::SetUp();
        ForgetConvertedFrame();
    }
    // Sized for the larger of the two modes, so it serves both. The fill value marks pixels that
    // no conversion has written.
    std::vector<uint32_t> out = std::vector<uint32_t>(VesaBytes, 0x12345678u);
    int width = 0, height = 0;
};

TEST_F(FrameTest, SixBitChannelsScaleToEightBitsRounded) {
    uint8_t dac[256][3] = {};
    // The scaled value is (value * 255 + 31) / 63 in whole numbers: 31 gives 7936 / 63 = 125 and
    // 32 gives 8191 / 63 = 130.
    const struct {
        uint8_t value, scaled;
    } cases[] = {{0, 0}, {1, 4}, {21, 85}, {31, 125}, {32, 130}, {42, 170}, {62, 251}, {63, 255}};
    for (int i = 0; i < 8; i++) {
        // Red rises, green falls and blue runs through the table backwards, so channels put in the
        // wrong order would show.
        dac[i][0] = cases[i].value;
        dac[i][1] = uint8_t(63 - cases[i].value);
        dac[i][2] = cases[7 - i].value;
    }
    const uint8_t indices[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    // The ninth pixel is one more than is converted and must stay 0.
    uint32_t pixels[9] = {};
    ConvertFrame(indices, 8, dac, pixels);
    for (int i = 0; i < 8; i++) {
        uint32_t expected = 0xFF000000u | uint32_t(cases[i].scaled) << 16 |
                            uint32_t((uint8_t(63 - cases[i].value) * 255 + 31) / 63) << 8 | cases[7 - i].scaled;
        EXPECT_EQ(pixels[i], expected) << i;
    }
    EXPECT_EQ(pixels[8], 0u);
}

TEST_F(FrameTest, OnlyAChangedFrameOrColourTableIsConvertedAgain) {
    SetGraphicsMode();
    // The first and the last pixel are used, so a conversion or comparison that stops short is
    // noticed.
    Video.frame[0] = 4;
    Video.frame[ScreenBytes - 1] = 15;
    ASSERT_TRUE(ConvertFrameIfChanged(out.data(), width, height));
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 200);
    EXPECT_EQ(out[0], 0xFFAA0000u);
    EXPECT_EQ(out[ScreenBytes - 1], 0xFFFFFFFFu);
    EXPECT_EQ(out[ScreenBytes], 0x12345678u);
    EXPECT_FALSE(ConvertFrameIfChanged(out.data(), width, height));

    Video.frame[ScreenBytes - 1] = 9;
    EXPECT_TRUE(ConvertFrameIfChanged(out.data(), width, height));
    EXPECT_EQ(out[ScreenBytes - 1], 0xFF5555FFu);
    EXPECT_FALSE(ConvertFrameIfChanged(out.data(), width, height));

    // Three writes set red, green and blue of entry 4. The frame itself is unchanged, so it is the
    // colour table alone that calls for the new conversion.
    DacSetWriteIndex(4);
    DacWriteData(0);
    DacWriteData(63);
    DacWriteData(0);
    EXPECT_TRUE(ConvertFrameIfChanged(out.data(), width, height));
    EXPECT_EQ(out[0], 0xFF00FF00u);

    ForgetConvertedFrame();
    EXPECT_TRUE(ConvertFrameIfChanged(out.data(), width, height));
}

TEST_F(FrameTest, ThePreviewModeIsConvertedWholeAndTextModeNot) {
    SetVesaMode();
    Video.vesaFrame[VesaBytes - 1] = 1;
    ASSERT_TRUE(ConvertFrameIfChanged(out.data(), width, height));
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 400);
    EXPECT_EQ(out[VesaBytes - 1], 0xFF0000AAu);
    SetGraphicsMode();
    EXPECT_TRUE(ConvertFrameIfChanged(out.data(), width, height));
    SetTextMode();
    // A mark that shows text mode leaves the buffer untouched besides returning false.
    out[0] = 7;
    EXPECT_FALSE(ConvertFrameIfChanged(out.data(), width, height));
    EXPECT_EQ(out[0], 7u);
}

TEST_F(FrameTest, OnlyTheChangedRowsAreConvertedAgain) {
    SetGraphicsMode();
    int first = -1, last = -1;
    ASSERT_TRUE(ConvertChangedRows(out.data(), width, height, first, last));
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 200);
    EXPECT_EQ(first, 0) << "a forgotten frame is converted whole";
    EXPECT_EQ(last, 199);
    EXPECT_EQ(out[ScreenBytes], 0x12345678u) << "nothing beyond the frame";
    EXPECT_FALSE(ConvertChangedRows(out.data(), width, height, first, last));

    // Rows 5 and 17 change; the rows between are converted with them, the
    // others keep what out held.
    out[4 * 320] = out[18 * 320] = 1;
    // The second change is in the last column, 319, so the comparison has to reach the end of a
    // row.
    Video.frame[5 * 320 + 9] = 4;
    Video.frame[17 * 320 + 319] = 9;
    ASSERT_TRUE(ConvertChangedRows(out.data(), width, height, first, last));
    EXPECT_EQ(first, 5);
    EXPECT_EQ(last, 17);
    EXPECT_EQ(out[5 * 320 + 9], 0xFFAA0000u);
    EXPECT_EQ(out[17 * 320 + 319], 0xFF5555FFu);
    EXPECT_EQ(out[4 * 320], 1u);
    EXPECT_EQ(out[18 * 320], 1u);
    EXPECT_FALSE(ConvertFrameIfChanged(out.data(), width, height)) << "both tests see what the other kept";

    // A new colour table or mode: every row.
    DacSetWriteIndex(200);
    // A single write, with no green or blue to follow, already counts as a changed table.
    DacWriteData(1);
    ASSERT_TRUE(ConvertChangedRows(out.data(), width, height, first, last));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 199);
    SetVesaMode();
    ASSERT_TRUE(ConvertChangedRows(out.data(), width, height, first, last));
    EXPECT_EQ(width, 640);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 399);
    SetTextMode();
    EXPECT_FALSE(ConvertChangedRows(out.data(), width, height, first, last));
}

// The plans of the window's enlargement: whole factors, pure copies where
// the drawn size is a multiple, every frame pixel covering the same share
// of the drawn size, and blends only between neighbours inside the frame.
TEST_F(FrameTest, EveryFramePixelCoversTheSameShareOfTheDrawnSize) {
    struct Case {
        int source, drawn, factor;
        bool pure;
    };
    // The factor is drawn / source rounded up, but at most 8: 720 / 200 = 3.6 gives 4, and 3840 /
    // 320 = 12 gives 8. That last row is not pure even though 3840 is a multiple of 320.
    const Case cases[] = {
        {320, 960, 3, true},   {200, 600, 3, true},   {200, 720, 4, false}, {320, 1280, 4, true},
        {200, 1024, 6, false}, {400, 720, 2, false},  {640, 960, 2, false}, {320, 3840, 8, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WholeFactor(c.source, c.drawn), c.factor) << c.source << " -> " << c.drawn;
        auto steps = std::vector<ScaleStep>(size_t(c.drawn));
        PlanScale(c.source, c.drawn, steps.data());
        std::vector<double> cover(size_t(c.source), 0.0);
        for (int i = 0; i < c.drawn; i++) {
            const ScaleStep step = steps[size_t(i)];
            // With a weight the next source pixel is read as well, so from + 1 must also lie
            // inside the frame. At the last pixel the weight must therefore be 0.
            ASSERT_LT(step.from + (step.weight ? 1 : 0), c.source) << c.source << " -> " << c.drawn << " at " << i;
            ASSERT_LT(step.weight, 256);
            if (i > 0) {
                ASSERT_GE(step.from, steps[size_t(i) - 1].from) << "in order";
            }
            if (c.pure) {
                ASSERT_EQ(step.weight, 0) << c.source << " -> " << c.drawn << " at " << i;
            }
            // Adds up how much of the drawn size each source pixel fills. A step with weight 64
            // counts 0.75 for its own pixel and 0.25 for the next.
            cover[step.from] += 1 - step.weight / 256.0;
            if (step.weight) cover[size_t(step.from) + 1] += step.weight / 256.0;
        }
        // For 200 drawn as 720 each pixel should fill 3.6 drawn ones. The tolerance allows for
        // blends that fall unevenly on the pixel grid.
        const double share = double(c.drawn) / c.source;
        for (int p = 0; p < c.source; p++)
            ASSERT_NEAR(cover[size_t(p)], share, 0.15) << c.source << " -> " << c.drawn << " pixel " << p;
    }
    // Below a whole factor of 2 there is nothing to enlarge by whole factors.
    EXPECT_EQ(WholeFactor(320, 320), 1);
    EXPECT_EQ(WholeFactor(200, 150), 1);
}

TEST_F(FrameTest, TheCentreOfEachScreenPixelShowsThatPixelAlone) {
    // Where the window tests read their colours: screen pixel (x, y) at
    // drawn point ((2x + 1) w / 640, (2y + 1) h / 400).
    for (int drawn : {720, 1024, 750}) {
        auto steps = std::vector<ScaleStep>(size_t(drawn));
        PlanScale(200, drawn, steps.data());
        for (int y = 0; y < 200; y++) {
            // For 720 drawn rows, screen row 1 is looked up at 3 * 720 / 400 = 5. That drawn row
            // must be a plain copy of row 1, or colours read there would be mixed with a
            // neighbour's.
            const ScaleStep step = steps[size_t((2 * y + 1) * drawn / 400)];
            ASSERT_EQ(step.from, y) << drawn;
            ASSERT_EQ(step.weight, 0) << drawn << " row " << y;
        }
    }
}

TEST_F(FrameTest, AChangedRowIsRedrawnWhereverItShows) {
    for (int drawn : {720, 1024, 240, 600}) {
        auto steps = std::vector<ScaleStep>(size_t(drawn));
        PlanScale(200, drawn, steps.data());
        for (int row = 0; row < 200; row += 7) {
            int first, last;
            // Both ranges include their last row. The answer can be one unbroken range because the
            // plan's source rows never go backwards.
            DrawnRowsShowing(steps.data(), drawn, row, row + 2, first, last);
            for (int y = 0; y < drawn; y++) {
                const ScaleStep step = steps[size_t(y)];
                // A source row shows either as a step's own row or, when there is a weight, as the
                // row after it. Leaving out the second case would keep old colours in the blended
                // rows.
                const bool shows = (step.from >= row && step.from <= row + 2) ||
                                   (step.weight && step.from + 1 >= row && step.from + 1 <= row + 2);
                ASSERT_EQ(shows, y >= first && y <= last) << drawn << ": rows " << row << ".." << row + 2
                                                          << ", drawn row " << y;
            }
        }
    }
}

// The one pass against the two it stands for: the frame enlarged by whole
// factors with nearest-neighbour sampling, then sampled linearly at each
// drawn pixel's centre.
static uint32_t TwoPassPixel(const std::vector<uint32_t>& frame, int frameWidth, int frameHeight, int drawnWidth,
                             int drawnHeight, int x, int y) {
    // The two frame pixels that are blended along one axis, with t the share of the second.
    struct Taps {
        int a, b;
        double t;
    };
    auto taps = [](int i, int source, int drawn) {
        const int factor = WholeFactor(source, drawn), enlarged = source * factor;
        // Maps the centre of drawn pixel i into the enlarged picture. For 5 pixels drawn as 13 the
        // factor is 3 and the enlarged size 15, so i = 2 gives 2.5 * 15 / 13 - 0.5 = 2.38:
        // enlarged pixels 2 and 3, which are frame pixels 0 and 1, with t = 0.38.
        double u = (i + 0.5) * enlarged / drawn - 0.5;
        // When the drawn size exceeds the enlarged one, the outermost centres fall outside the
        // picture. Clamping keeps both pixels inside the frame.
        u = u < 0 ? 0 : u > enlarged - 1 ? enlarged - 1 : u;
        const int at = int(u), next = at + 1 < enlarged ? at + 1 : at;
        return Taps{at / factor, next / factor, u - at};
    };
    const Taps across = taps(x, frameWidth, drawnWidth), down = taps(y, frameHeight, drawnHeight);
    uint32_t pixel = 0xFF000000u;
    for (int shift : {0, 8, 16}) {
        auto channel = [&](int px, int py) { return double(frame[size_t(py * frameWidth + px)] >> shift & 0xFF); };
        const double top = channel(across.a, down.a) * (1 - across.t) + channel(across.b, down.a) * across.t;
        const double bottom = channel(across.a, down.b) * (1 - across.t) + channel(across.b, down.b) * across.t;
        pixel |= uint32_t(top * (1 - down.t) + bottom * down.t + 0.5) << shift;
    }
    return pixel;
}

TEST_F(FrameTest, TheEnlargementIsTheTwoPassPictureAndStaysInItsArea) {
    // The largest case, 36 by 27, placed at (3, 2) ends one column and one row short of the 40 by
    // 30 buffer, so writing past any side hits a pixel that is checked.
    constexpr int FrameWidth = 5, FrameHeight = 4, Pitch = 40, Rows = 30, Left = 3, Top = 2;
    std::vector<uint32_t> frame(FrameWidth * FrameHeight);
    for (size_t i = 0; i < frame.size(); i++)
        frame[i] = 0xFF000000u | uint32_t(i * 53 % 256) << 16 | uint32_t(i * 97 % 256) << 8 | uint32_t(255 - i * 13);
    struct Case {
        int width, height;
    };
    // In turn: exact multiples, uneven sizes, the largest area, the frame's own size, a smaller
    // one, and one whose two directions use different factors.
    const Case cases[] = {{15, 12}, {13, 11}, {36, 27}, {5, 4}, {4, 3}, {7, 26}};
    for (const Case& c : cases) {
        std::vector<ScaleStep> columns(size_t(c.width)), rows(size_t(c.height));
        PlanScale(FrameWidth, c.width, columns.data());
        PlanScale(FrameHeight, c.height, rows.data());
        // lines is working space for two drawn rows and has to be as wide as the area, not as the
        // frame.
        std::vector<uint32_t> out(Pitch * Rows, 0x12345678u), lines(2 * size_t(c.width));
        ScaleRows(frame.data(), FrameWidth, columns.data(), c.width, rows.data(), 0, c.height - 1,
                  out.data() + Top * Pitch + Left, Pitch, lines.data());
        for (int y = 0; y < Rows; y++)
            for (int x = 0; x < Pitch; x++) {
                const uint32_t got = out[size_t(y * Pitch + x)];
                const int dx = x - Left, dy = y - Top;
                if (dx < 0 || dy < 0 || dx >= c.width || dy >= c.height) {
                    ASSERT_EQ(got, 0x12345678u) << c.width << "x" << c.height << " wrote (" << x << "," << y << ")";
                    continue;
                }
                const uint32_t want = TwoPassPixel(frame, FrameWidth, FrameHeight, c.width, c.height, dx, dy);
                // Weights in 256ths and rounding to whole values put the single pass slightly off
                // the exact sum, so a difference of up to 2 is accepted.
                for (int shift : {0, 8, 16, 24})
                    ASSERT_NEAR(int(got >> shift & 0xFF), int(want >> shift & 0xFF), 2)
                        << c.width << "x" << c.height << " at (" << dx << "," << dy << ")";
            }
        // Drawing some rows again touches those rows only.
        std::vector<uint32_t> again(out);
        // Marks the first pixel of each drawn row, so that a row drawn again loses its mark and
        // the others keep it.
        for (int y = 0; y < c.height; y++) again[size_t((Top + y) * Pitch + Left)] = 7;
        // lines still holds what the full drawing left in it. Row 1 must come out the same as
        // before whatever is there.
        ScaleRows(frame.data(), FrameWidth, columns.data(), c.width, rows.data(), 1, 1,
                  again.data() + Top * Pitch + Left, Pitch, lines.data());
        for (int y = 0; y < c.height; y++)
            EXPECT_EQ(again[size_t((Top + y) * Pitch + Left)], y == 1 ? out[size_t((Top + 1) * Pitch + Left)] : 7u);
    }
}
