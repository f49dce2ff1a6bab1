// The host shows the emulated PC to a person and feeds it their input. One
// host is linked into each binary: the window host (with its headless
// fallback, chosen at start) into the programs, the scripted host into the
// test binaries. The host only translates: window events into the keyboard
// buffer and mouse state, the frame and colour table into pixels.
#pragma once
#include <cstdint>

enum HostKind : uint8_t { HostWindow, HostHeadless, HostScripted };
extern HostKind ActiveHost;

// Chooses the host: a window when a display can be opened, else headless.
// The window itself opens when the first graphics frame is presented.
void HostStart(const char* title);

// Shows the current display (mode 13h or 100h frame through the colour
// table; text mode hides the window), paced to at most 70 frames a second.
// The scripted host applies its next step here instead.
void HostPresent();

// Brings window events into the keyboard buffer and mouse state, without
// waiting. Called by every mouse and keyboard read.
void HostPump();

// One poll of a waiting loop: presents the screen when it changed, pumps
// events and sleeps about the given milliseconds. The scripted host applies
// its next step here instead.
void HostIdle(int milliseconds);

// Ends the program with the exit code: the terminal is restored and the
// window closed. The scripted host throws ProgramExit instead.
[[noreturn]] void ExitProgram(int code);

// Converts an indexed frame into 32-bit XRGB pixels through the colour
// table (6-bit values scaled to 8 bits, v * 255 / 63 rounded).
void ConvertFrame(const uint8_t* indices, int count, const uint8_t dac[256][3],
                  uint32_t* out);

// The present path's test for a new picture: when the display is a
// graphics mode whose mode, frame or colour table differ from the last
// call's, converts its frame into out (room for 640 x 400 pixels), gives
// its size and returns true; otherwise returns false and leaves out alone.
bool ConvertFrameIfChanged(uint32_t* out, int& width, int& height);
// Makes the next ConvertFrameIfChanged convert whatever is shown.
void ForgetConvertedFrame();

// Thrown by the scripted host's ExitProgram.
struct ProgramExit {
    int code;
};
