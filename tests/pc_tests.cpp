// The emulated PC: colour-table ports, keyboard buffer and mouse buttons.
#include "devices/pc.h"

#include "devices/script.h"
#include "tests/support/fixture.h"

class PcTest : public ProgramTest {};

TEST_F(PcTest, DacLosesTheLowTwoBitsOfEachChannel) {
    PaletteEntry in[256] = {}, out[256] = {};
    in[7] = {3, 128, 255, 0};
    DacWrite(in);
    EXPECT_EQ(Video.dac[7][0], 63);
    EXPECT_EQ(Video.dac[7][1], 32);
    EXPECT_EQ(Video.dac[7][2], 0);
    DacRead(out);
    EXPECT_EQ(out[7].red, 252);
    EXPECT_EQ(out[7].green, 128);
    EXPECT_EQ(out[7].blue, 0);
}

TEST_F(PcTest, GraphicsModeLoadsTheDefaultColoursAndClearsTheFrame) {
    Video.frame[100] = 9;
    SetGraphicsMode();
    EXPECT_EQ(Video.mode, Mode13h);
    EXPECT_EQ(Video.frame[100], 0);
    EXPECT_EQ(Video.dac[9][0], 21);
    EXPECT_EQ(Video.dac[9][2], 63);
}

TEST_F(PcTest, PeekKeyTwiceGivesTheSameKeyAndFlushEmpties) {
    uint16_t key = 0;
    FlushKeys();
    EXPECT_FALSE(PeekKey(key));
    PushKey(0x1C0D);
    PushKey(0x011B);
    ASSERT_TRUE(PeekKey(key));
    EXPECT_EQ(key, 0x1C0D);
    ASSERT_TRUE(PeekKey(key));
    EXPECT_EQ(key, 0x1C0D);
    FlushKeys();
    EXPECT_FALSE(PeekKey(key));
}

TEST_F(PcTest, ReadKeyGivesZeroThenTheScanCodeForCursorKeys) {
    PushKey(0x48E0);
    PushKey(0x1E61);
    EXPECT_EQ(TakeKeyCharacter(), 0);
    EXPECT_EQ(TakeKeyCharacter(), 0x48);
    EXPECT_EQ(TakeKeyCharacter(), 'a');
    EXPECT_EQ(TakeKeyCharacter(), -1);
}

TEST_F(PcTest, TheBufferHoldsFifteenKeys) {
    for (int i = 0; i < 20; i++) PushKey(uint16_t(0x1E61 + i));
    EXPECT_EQ(Keyboard.count, 15);
}

TEST_F(PcTest, TwoButtonsTogetherReadAsNone) {
    Mouse.buttons = ButtonLeftBit | ButtonRightBit;
    EXPECT_EQ(MouseButtons(), 0);
    Mouse.buttons = ButtonRightBit;
    EXPECT_EQ(MouseButtons(), 2);
    Mouse.buttons = ButtonMiddleBit;
    EXPECT_EQ(MouseButtons(), 4);
}
