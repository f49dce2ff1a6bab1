// The conversion of frames through the colour table, and the test that lets
// an unchanged screen skip it.
#include <cstring>
#include <vector>

#include "devices/host.h"
#include "devices/pc.h"
#include "tests/support/fixture.h"

class FrameTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        ForgetConvertedFrame();
    }
    std::vector<uint32_t> out = std::vector<uint32_t>(VesaBytes, 0x12345678u);
    int width = 0, height = 0;
};

TEST_F(FrameTest, SixBitChannelsScaleToEightBitsRounded) {
    uint8_t dac[256][3] = {};
    const struct {
        uint8_t value, scaled;
    } cases[] = {{0, 0}, {1, 4}, {21, 85}, {31, 125}, {32, 130}, {42, 170}, {62, 251}, {63, 255}};
    for (int i = 0; i < 8; i++) {
        dac[i][0] = cases[i].value;
        dac[i][1] = uint8_t(63 - cases[i].value);
        dac[i][2] = cases[7 - i].value;
    }
    const uint8_t indices[8] = {0, 1, 2, 3, 4, 5, 6, 7};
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
    out[0] = 7;
    EXPECT_FALSE(ConvertFrameIfChanged(out.data(), width, height));
    EXPECT_EQ(out[0], 7u);
}
