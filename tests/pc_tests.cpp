// The emulated PC: colour-table ports, keyboard buffer and mouse buttons.
#include "devices/pc.h"

#include "devices/script.h"
#include "tests/support/fixture.h"

// The tests drive the emulated devices through shared globals (Video, Keyboard, Mouse) and check
// what the reading calls make of them. Colours go in by whole table or port by port and come back
// at six bits a channel. Keys are queued as 16-bit words and taken out in order, and a loaded
// script changes the mouse buttons while code waits.
class PcTest : public ProgramTest {};

TEST_F(PcTest, DacLosesTheLowTwoBitsOfEachChannel) {
    PaletteEntry in[256] = {}, out[256] = {};
    // Entries are listed blue, green, red, reserved, but Video.dac keeps red first. The 255 in
    // third place therefore becomes dac[7][0]: 255 >> 2 = 63, and reads back as 63 << 2 = 252.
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
    // A second, different key is queued so that a peek that removed the first would give 0x011B
    // next time.
    PushKey(0x011B);
    ASSERT_TRUE(PeekKey(key));
    EXPECT_EQ(key, 0x1C0D);
    ASSERT_TRUE(PeekKey(key));
    EXPECT_EQ(key, 0x1C0D);
    FlushKeys();
    EXPECT_FALSE(PeekKey(key));
}

TEST_F(PcTest, ReadKeyGivesZeroThenTheScanCodeForCursorKeys) {
    // The high byte is the scan code, and a low byte of E0h marks a key without a character. Such
    // a key takes two calls to read, and the next key must wait until both are done.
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

TEST_F(PcTest, WaitForReleasePollsUntilTheButtonIsLetGo) {
    ScriptStep held, letGo;
    held.buttons = ButtonLeftBit;
    letGo.buttons = 0;
    // Each idle takes one step, so the third brings the release and the last step stays unread.
    ScriptLoad({held, held, letGo, held});
    Mouse.buttons = ButtonLeftBit;
    WaitForRelease();
    EXPECT_EQ(ScriptIdles(), 3u);
    EXPECT_EQ(ScriptFrames(), 0u);
    EXPECT_EQ(ScriptStepsLeft(), 1u);
}

TEST_F(PcTest, WaitForReleaseDoesNotWaitWhenNoButtonIsDown) {
    ScriptLoad({});
    WaitForRelease();
    EXPECT_EQ(ScriptIdles(), 0u);
}

TEST_F(PcTest, DacWriteAndReadKeepTheSixBitsOfEachChannel) {
    const struct {
        uint8_t written, readBack;
    } cases[] = {{255, 252}, {3, 0}, {4, 4}, {128, 128}, {0, 0}, {253, 252}};
    PaletteEntry in[256] = {}, out[256] = {};
    // Green takes the cases in reverse order, so a mix-up with another channel shows.
    for (int i = 0; i < 6; i++) in[i] = {cases[i].written, cases[5 - i].written, cases[i].written, 0};
    // The reserved bytes are numbered beforehand because DacRead must leave them as they were.
    for (int i = 0; i < 256; i++) out[i].reserved = uint8_t(i);
    DacWrite(in);
    DacRead(out);
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(out[i].blue, cases[i].readBack) << i;
        EXPECT_EQ(out[i].green, cases[5 - i].readBack) << i;
        EXPECT_EQ(out[i].red, cases[i].readBack) << i;
    }
    for (int i = 0; i < 256; i++) EXPECT_EQ(out[i].reserved, i);
}

TEST_F(PcTest, DacPortsWriteRedGreenBlueAndMoveOn) {
    DacSetWriteIndex(255);
    // Three bytes fill entry 255, then the index wraps and 4, 5, 6 go to entry 0.
    for (uint8_t v : {1, 2, 3, 4, 5, 6}) DacWriteData(v);
    EXPECT_EQ(Video.dac[255][0], 1);
    EXPECT_EQ(Video.dac[255][2], 3);
    EXPECT_EQ(Video.dac[0][0], 4);
    EXPECT_EQ(Video.dac[0][2], 6);
    DacSetReadIndex(0);
    EXPECT_EQ(DacReadData(), 4);
    // Only the red of entry 0 has been read here. Setting the index must also start again at red,
    // or the next read would give green.
    DacSetReadIndex(255);
    EXPECT_EQ(DacReadData(), 1);
    EXPECT_EQ(DacReadData(), 2);
    EXPECT_EQ(DacReadData(), 3);
    EXPECT_EQ(DacReadData(), 4);
}

TEST_F(PcTest, PeekKeyLeavesTheKeyAloneWhenNoneWaitsAndFlushNeverWaits) {
    uint16_t key = 0x1234;
    FlushKeys();
    FlushKeys();
    EXPECT_FALSE(PeekKey(key));
    EXPECT_EQ(key, 0x1234);
    EXPECT_FALSE(KeyWaiting());
}

TEST_F(PcTest, ReadKeyGivesZeroThenTheScanForKeysWithoutCharacter) {
    const struct {
        uint16_t word;
        int first, second;
    } cases[] = {
        {0x3B00, 0, 0x3B}, {0x4800, 0, 0x48}, {0x50E0, 0, 0x50}, {0x4DE0, 0, 0x4D},
        {0x011B, 27, -1},  {0x1C0D, 13, -1},  {0xE00D, 13, -1},  {0x0231, '1', -1},
    };
    for (const auto& c : cases) {
        PushKey(c.word);
        EXPECT_EQ(TakeKeyCharacter(), c.first) << std::hex << c.word;
        EXPECT_EQ(TakeKeyCharacter(), c.second) << std::hex << c.word;
    }
}

TEST_F(PcTest, VesaPokesPastTheFrameAreDropped) {
    SetVesaMode();
    SetVesaWindow(3);
    // Windows are 64 KB apart: 3 * 65536 + 0xE7FF = 255999, the last byte of the frame. The next
    // offset, 0xE800, is already outside.
    VesaWindowPoke(0xE7FF, 5);
    EXPECT_EQ(Video.vesaFrame[VesaBytes - 1], 5);
    VesaWindowPoke(0xE800, 6);
    SetVesaWindow(200);
    VesaWindowPoke(0xFFFF, 7);
    // Window 200 lies wholly outside the frame, yet choosing it still counts as a move.
    EXPECT_EQ(Video.vesaWindowMoves, 2u);
}
