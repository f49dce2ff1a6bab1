// The emulated PC: display modes and video memory, the colour look-up table
// with its port protocol, the BIOS keyboard buffer, the mouse driver and the
// ROM character shapes. Everything here is plain data that the programs read
// and write through the operations below, and that tests may set and read.
// The host (host.h) shows this state and fills in the keyboard buffer and
// mouse state; the operations ask it for fresh input, never which one runs.
#pragma once
#include <cstdint>

// Display modes.
enum : uint16_t {
    ModeText = 0x03,   // 80 x 25 colour text
    Mode13h = 0x13,    // 320 x 200, 256 colours
    ModeVesa = 0x100,  // 640 x 400, 256 colours, banked
};

constexpr int ScreenWidth = 320;
constexpr int ScreenHeight = 200;
constexpr int ScreenBytes = ScreenWidth * ScreenHeight;
constexpr int VesaWidth = 640;
constexpr int VesaHeight = 400;
constexpr int VesaBytes = VesaWidth * VesaHeight;

struct VideoState {
    uint16_t mode;                  // current display mode (ModeText at power-on)
    uint8_t frame[ScreenBytes];     // mode 13h frame, byte y * 320 + x
    uint8_t vesaFrame[VesaBytes];   // mode 100h frame, byte y * 640 + x
    uint16_t vesaBank;              // 64 KB bank the window shows
    uint32_t vesaWindowMoves;       // SetVesaWindow calls since the last mode set
    uint8_t dac[256][3];            // colour table: red, green, blue, 6 bits each
    uint8_t dacWriteIndex;          // entry that port 3C9h writes go to
    uint8_t dacWriteStep;           // 0 red, 1 green, 2 blue of that entry
    uint8_t dacReadIndex;           // entry that port 3C9h reads come from
    uint8_t dacReadStep;            // 0 red, 1 green, 2 blue of that entry
};
extern VideoState Video;

constexpr int KeyBufferSize = 15;   // keys the BIOS buffer holds; more are dropped

struct KeyboardState {
    uint16_t words[KeyBufferSize];  // waiting key words, oldest first
    uint8_t count;                  // number of waiting key words
    uint8_t heldScan;               // scan code that the next read-key returns
    uint8_t hasHeldScan;            // 1 while heldScan is waiting
};
extern KeyboardState Keyboard;

// Mouse button bits as the host reports them.
enum : uint8_t { ButtonLeftBit = 1, ButtonRightBit = 2, ButtonMiddleBit = 4 };

struct MouseState {
    uint16_t x, y;                  // pointer in screen pixels, 0..319 and 0..199
    uint8_t buttons;                // bits of the buttons held down
    uint8_t present;                // 1 when a pointing device can answer
};
extern MouseState Mouse;

// The shared Palette type: blue, green, red and a fourth byte, 8 bits each,
// in the order a BMP file stores them. Every palette of the suite is a
// Palette, from the colour table's 8-bit copies to a file's palette block.
struct PaletteEntry {
    uint8_t blue, green, red, reserved;
};
using Palette = PaletteEntry[256];

extern const uint8_t DefaultDac[256][3];   // colour table loaded by mode 13h
extern const uint8_t GlyphTable[128 * 8];  // 8 x 8 shapes, code c at 8c

// Puts the emulated PC into its power-on state (text mode, empty buffers).
void ResetPc();

// Video modes. Setting 13h clears its frame and loads the default colour
// table; setting 100h clears its frame and loads it too; text hides both.
void SetGraphicsMode();
void SetTextMode();
void SetVesaMode();
void SetVesaWindow(uint16_t bank);
// Stores a byte at an offset of the 64 KB window in mode 100h; bytes past
// the 640 x 400 frame are dropped.
void VesaWindowPoke(uint16_t offset, uint8_t value);

// Colour-table ports 3C8h (write index), 3C7h (read index) and 3C9h (data).
void DacSetWriteIndex(uint8_t index);
void DacWriteData(uint8_t value);
void DacSetReadIndex(uint8_t index);
uint8_t DacReadData();
// Whole palettes: each channel >> 2 in, x 4 out; DacRead leaves byte 3 alone.
// These two are the only conversions between 8-bit and 6-bit colours.
void DacWrite(const Palette& palette);
void DacRead(Palette& palette);

// BIOS keyboard service.
bool PeekKey(uint16_t& key);     // true and the oldest key word, which stays
void FlushKeys();                 // drops every waiting key, never waits
void PushKey(uint16_t word);      // the host's keystroke into the buffer
bool KeyWaiting();                // a key word or a held scan code waits
// Takes the next key out of the buffer and gives its character; a key
// without one gives 0 and its scan code on the next call. Returns -1 when
// nothing waits (the console's read-key waits on top of this).
int TakeKeyCharacter();
// The character read-key gives for a key word taken from the buffer: 0 for
// a key without one (the cursor block's E0h included), whose scan code is
// then held back for the next read.
int KeyCharacterOf(uint16_t word);

// Mouse driver. Each call asks the host for the current state afresh.
void MouseReset();
bool MouseDetect();
uint16_t MouseButtons();          // 1 left, 2 right, 4 middle alone; else 0
uint16_t MouseX();
uint16_t MouseY();
// Waits, polling the host (HostIdle(1)) without composing frames, until
// MouseButtons reads 0: the button that was down is let go.
void WaitForRelease();
