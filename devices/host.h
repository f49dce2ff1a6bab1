// The devices layer is the emulated PC (pc.h: display modes and frames,
// colour table, keyboard buffer, mouse driver), the console over it
// (console.h), DOS file names (files.h), the keyboard map (keymap.h) and the
// standard options (options.h), all plain data and procedures that never ask
// which host runs. The host shows that PC to a person and feeds it their
// input; it only translates: window events into the keyboard buffer and
// mouse state, the frame and colour table into pixels. The layer's waits
// (the console's key waits, WaitForRelease, Delay) are loops over the
// host's polls below, so a new host needs nothing but these procedures.
//
// One host is linked into each binary, and it implements every procedure
// below except the frame conversion (frame.cpp), the exit work and the end
// on a noted signal (exitwork.cpp), which all share:
//   host_sdl.cpp     the programs' host: an SDL window when a display can be
//                    opened at start, else headless (no window, no mouse,
//                    keys only from standard input); a window that fails
//                    later falls back to headless.
//   host_script.cpp  the test binaries' host: mouse states and key words are
//                    given by the test as steps, one applied at every
//                    present and at every poll of a wait (script.h).
#pragma once
#include <cstdint>

// Chooses the host: a window when a display can be opened, else headless.
// The window itself opens when the first graphics frame is presented.
void HostStart(const char* title);

// Shows the current display (mode 13h or 100h frame through the colour
// table; text mode hides the window), paced to at most 70 frames a second.
// The scripted host applies its next step here instead. Like HostIdle, it
// starts with EndOnNotedSignal.
void HostPresent();

// Brings window events into the keyboard buffer and mouse state, without
// waiting. Called by every mouse and keyboard read.
void HostPump();

// One poll of a waiting loop: presents the screen when it changed, pumps
// events and sleeps about the given milliseconds. The scripted host applies
// its next step here instead.
void HostIdle(int milliseconds);

// May the console take the person's terminal: put a terminal on standard
// input into raw mode and read its keys. The programs' host says yes; the
// scripted host says no, so a test never touches the terminal it runs in
// (its standard input is read only when it is not a terminal).
bool HostMayTakeTerminal();

// Can keys still come when standard input is not read: true while the host
// has a keyboard of its own (the window, the script). Headless has none, so
// a read-key there with nothing to read gives Enter (13) at once and a line
// read ends with what was typed so far.
bool HostHasKeyboard();

// One poll of the console's wait for a key; the console calls it again and
// again until a key comes. readInput, given only while standard input is
// read, takes the next key from standard input waiting at most the given
// milliseconds for its first byte, and answers a key word, -1 for none, or
// another negative value that is passed back as it is. The host returns
// that answer, or -1 when no key came from standard input.
//   window:   shows and pumps (HostIdle(0)), then reads waiting up to 10 ms;
//             not reading, it sleeps 5 ms (HostIdle(5)) instead.
//   headless: the same, waiting up to 50 ms.
//   scripted: reads without waiting; when that gave no key, applies the
//             next step (HostIdle(1)).
int HostWaitForKey(int (*readInput)(int waitMilliseconds));

// Ends the program with the exit code: the exit work runs, the terminal is
// restored and the window closed. The scripted host runs the exit work and
// throws ProgramExit instead. Closing the window ends the program here with 0.
[[noreturn]] void ExitProgram(int code);

// Ends the program for a signal the console noted: as ExitProgram, then
// the signal's own death (its default action raised again), as an
// unhandled signal ends it. The scripted host throws ProgramExit with
// 128 + the signal's number.
[[noreturn]] void ExitOnSignal(int signalNumber);

// The work that every end of the program does first (paint keeps an
// unsaved picture there), or nullptr for none, the start value.
// RunExitWork runs it and forgets it, so that it runs once even when it
// is run ahead of ExitProgram or ends the program itself.
void SetExitWork(void (*work)());
void RunExitWork();

// The first step of every HostPresent and HostIdle: ExitOnSignal when the
// console has noted a signal, else nothing.
void EndOnNotedSignal();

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
