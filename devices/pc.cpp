// The emulated PC's state and its BIOS, port and driver operations.
#include "devices/pc.h"

#include <cstring>

#include "devices/console.h"
#include "devices/host.h"

// Keeps the emulated PC in three shared globals that the host and these operations both work on.
// Input queries call HostPump before they look at the buffer or pointer, so they see fresh state.
// Key words leave the buffer oldest first, and one without a character takes two reads, linked by
// heldScan. Colours go through an index and a step, so an index is set before its run of red,
// green and blue bytes.
VideoState Video = {};
KeyboardState Keyboard = {};
MouseState Mouse = {};

void ResetPc() {
    std::memset(&Video, 0, sizeof Video);
    Video.mode = ModeText;
    std::memset(&Keyboard, 0, sizeof Keyboard);
    Mouse = {};
    ConsoleReset();
}

static void LoadDefaultDac() {
    std::memcpy(Video.dac, DefaultDac, sizeof Video.dac);
    // A half-finished triple must not carry over, or the next data byte would land on the wrong
    // channel; both indices keep their values.
    Video.dacWriteStep = Video.dacReadStep = 0;
}

void SetGraphicsMode() {
    Video.mode = Mode13h;
    std::memset(Video.frame, 0, sizeof Video.frame);
    LoadDefaultDac();
}

void SetTextMode() { Video.mode = ModeText; }

void SetVesaMode() {
    Video.mode = ModeVesa;
    std::memset(Video.vesaFrame, 0, sizeof Video.vesaFrame);
    Video.vesaBank = 0;
    Video.vesaWindowMoves = 0;
    LoadDefaultDac();
}

void SetVesaWindow(uint16_t bank) {
    Video.vesaBank = bank;
    Video.vesaWindowMoves++;
}

void VesaWindowPoke(uint16_t offset, uint8_t value) {
    // Bank 3 starts at 196608, so its last stored offset is 59391; 32-bit arithmetic holds even
    // bank 65535 without wrapping back into the frame.
    uint32_t linear = uint32_t(Video.vesaBank) * 65536u + offset;
    if (linear < uint32_t(VesaBytes)) Video.vesaFrame[linear] = value;
}

void DacSetWriteIndex(uint8_t index) {
    Video.dacWriteIndex = index;
    Video.dacWriteStep = 0;
}

// NOTE: after the blue of an entry the index moves on, as the VGA's does.
void DacWriteData(uint8_t value) {
    Video.dac[Video.dacWriteIndex][Video.dacWriteStep] = value & 63;
    if (++Video.dacWriteStep == 3) {
        Video.dacWriteStep = 0;
        // The 8-bit index wraps from 255 to 0, which keeps long runs of writes inside the table.
        Video.dacWriteIndex++;
    }
}

void DacSetReadIndex(uint8_t index) {
    Video.dacReadIndex = index;
    Video.dacReadStep = 0;
}

uint8_t DacReadData() {
    uint8_t value = Video.dac[Video.dacReadIndex][Video.dacReadStep];
    if (++Video.dacReadStep == 3) {
        Video.dacReadStep = 0;
        Video.dacReadIndex++;
    }
    return value;
}

void DacWrite(const Palette& palette) {
    for (int i = 0; i < 256; i++) {
        DacSetWriteIndex(uint8_t(i));
        DacWriteData(palette[i].red >> 2);
        DacWriteData(palette[i].green >> 2);
        DacWriteData(palette[i].blue >> 2);
    }
}

void DacRead(Palette& palette) {
    for (int i = 0; i < 256; i++) {
        DacSetReadIndex(uint8_t(i));
        // The two bits dropped by DacWrite don't come back: 255 is stored as 63 and read as 252.
        palette[i].red = uint8_t(DacReadData() * 4);
        palette[i].green = uint8_t(DacReadData() * 4);
        palette[i].blue = uint8_t(DacReadData() * 4);
    }
}

bool PeekKey(uint16_t& key) {
    HostPump();
    if (Keyboard.count == 0) return false;
    key = Keyboard.words[0];
    return true;
}

// Needs count to be at least 1, since count - 1 sizes the move.
static void DropOldestKey() {
    std::memmove(Keyboard.words, Keyboard.words + 1,
                 (Keyboard.count - 1) * sizeof Keyboard.words[0]);
    Keyboard.count--;
}

void FlushKeys() {
    // Pumping first lets keystrokes the host still has pending be dropped too.
    HostPump();
    Keyboard.count = 0;
}

void PushKey(uint16_t word) {
    if (Keyboard.count < KeyBufferSize) Keyboard.words[Keyboard.count++] = word;
}

bool KeyWaiting() {
    HostPump();
    return Keyboard.count > 0 || Keyboard.hasHeldScan;
}

int TakeKeyCharacter() {
    // The held scan code goes ahead of the buffer, so it directly follows its 0: word 0x3B00 gives
    // 0, then 0x3B.
    if (Keyboard.hasHeldScan) {
        Keyboard.hasHeldScan = 0;
        return Keyboard.heldScan;
    }
    HostPump();
    if (Keyboard.count == 0) return -1;
    uint16_t word = Keyboard.words[0];
    DropOldestKey();
    return KeyCharacterOf(word);
}

int KeyCharacterOf(uint16_t word) {
    uint8_t character = uint8_t(word & 0xFF);
    // The cursor block's E0h counts as no character, as the standard read gave it.
    if (character == 0 || character == 0xE0) {
        Keyboard.heldScan = uint8_t(word >> 8);
        Keyboard.hasHeldScan = 1;
        return 0;
    }
    return character;
}

void MouseReset() { HostPump(); }

bool MouseDetect() {
    HostPump();
    return HostHasMouse();
}

uint16_t MouseButtons() {
    HostPump();
    // Compares the whole mask, so left and right together (3) read as 0.
    switch (Mouse.buttons) {
        case ButtonLeftBit: return 1;
        case ButtonRightBit: return 2;
        case ButtonMiddleBit: return 4;
        default: return 0;
    }
}

uint16_t MouseX() {
    HostPump();
    return Mouse.x;
}

uint16_t MouseY() {
    HostPump();
    return Mouse.y;
}

void WaitForRelease() {
    while (MouseButtons() != 0) HostIdle(1);
}
