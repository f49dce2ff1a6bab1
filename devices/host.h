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
// below except the frame conversion and enlargement (frame.cpp), the exit
// work and the end on a noted signal (exitwork.cpp), which all share:
//   host_sdl.cpp     the programs' host: an SDL window when a display can be
//                    opened, else headless (no window, no mouse, keys only
//                    from standard input); a window that fails later falls
//                    back to headless. SDL is loaded only when the display
//                    is first needed (a graphics frame, the mouse, the
//                    window's keyboard), so a program that shows no window
//                    never loads a display library.
//   host_script.cpp  the test binaries' host: mouse states and key words are
//                    given by the test as steps, one applied at every
//                    present and at every poll of a wait (script.h).
#pragma once
#include <cstddef>
#include <cstdint>

// Chooses the host: a window when a display is named (DISPLAY or
// WAYLAND_DISPLAY), else headless. The display is opened when it is first
// needed; one that cannot be opened says why on standard error (one line)
// and the program goes on headless. The window itself opens when the first
// graphics frame is presented.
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

// Is there a pointing device: the window's pointer when the display can be
// opened (the programs' host opens it here), the script's always.
bool HostHasMouse();

// The host's clock in milliseconds, for waits that count time: real time in
// the programs' host; in the scripted host one millisecond per wait that
// applied a step, so a test's steps are the clock's ticks.
uint64_t HostMilliseconds();

// One poll of a waiting loop that counts time: presents the screen when it
// changed, then sleeps until HostMilliseconds() reaches the moment or
// window input comes (pumped before it returns), whichever is first; a
// host may return sooner (the window host after 100 ms at most, so that a
// noted signal ends the program soon), and the caller polls again. The
// scripted host applies its next step instead.
void HostIdleUntil(uint64_t moment);

// A directory of pictures is about to be listed (paint's open dialog): the
// page's host first brings into it the pictures the browser's storage holds
// (saved meanwhile by the page in another tab); on the desktop the
// directory is the storage itself and nothing is done.
void HostRefreshDirectory(const char* linuxPath);

// The person saved a picture, written whole at linuxPath: the page's host
// offers it as a download (once, and says so); the others do nothing.
void HostPictureSaved(const char* linuxPath);

// One poll of the console's wait for a key; the console calls it again and
// again until a key comes. readInput, given only while standard input is
// read, takes the next key from standard input waiting at most the given
// milliseconds for its first byte, and answers a key word, -1 for none, or
// another negative value that is passed back as it is. The host returns
// that answer, or -1 when no key came from standard input.
//   window:   shows and pumps (HostIdle(0)), then reads waiting up to 10 ms
//             (50 ms while no window is open yet); not reading, it sleeps
//             5 ms (HostIdle(5)) instead.
//   headless: the same, waiting up to 50 ms.
//   scripted: reads without waiting; when that gave no key, applies the
//             next step (HostIdle(1)).
int HostWaitForKey(int (*readInput)(int waitMilliseconds));

// Ends the program with the exit code: the exit work runs, the terminal is
// restored and the window closed. When the exit work failed (a changed
// picture that could not be kept) or standard output could not be written
// (ConsoleFinishOutput), the code 0 becomes 1. The scripted host runs the exit work and
// throws ProgramExit instead. Closing the window ends the program here with 0.
[[noreturn]] void ExitProgram(int code);

// Ends the program for a signal the console noted: as ExitProgram, then
// the signal's own death (its default action raised again), as an
// unhandled signal ends it. The scripted host throws ProgramExit with
// 128 + the signal's number.
[[noreturn]] void ExitOnSignal(int signalNumber);

// The work that every end of the program does first (paint keeps an
// unsaved picture there), or nullptr for none, the start value; it gives
// false when it failed. RunExitWork runs it and forgets it, so that it runs
// once even when it is run ahead of ExitProgram or ends the program
// itself; true when there was none or it did its work.
void SetExitWork(bool (*work)());
bool RunExitWork();
// RunExitWork for an end with the exit code: the code, or 1 for a 0 when
// the exit work failed.
int ExitCodeAfterWork(int code);

// The work of every poll (paint keeps its picture there), or nullptr for
// none, the start value: run by EndOnNotedSignal, so at every present and
// every wait of every host. It must not present or wait itself.
void SetPollWork(void (*work)());

// The first step of every HostPresent and HostIdle: ExitOnSignal when the
// console has noted a signal, else the poll work.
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
// The same test, converting only the rows that differ from what the last
// call (of either) saw: rows firstRow..lastRow of out are new, the others
// keep what out held. Every row when the mode or colour table changed.
bool ConvertChangedRows(uint32_t* out, int& width, int& height, int& firstRow, int& lastRow);
// Makes the next ConvertFrameIfChanged or ConvertChangedRows convert
// whatever is shown.
void ForgetConvertedFrame();

// The enlargement of a converted frame to a drawn area, in one pass: the
// same picture as enlarging by whole factors with nearest-neighbour
// sampling and drawing that with linear filtering to the drawn size, so
// every row (and column) comes out the same size. Per axis, a plan says
// for each drawn pixel which frame pixel it shows and how much of the next
// one is mixed in.
struct ScaleStep {
    uint16_t from;    // the frame pixel
    uint16_t weight;  // of frame pixel from + 1, in 256ths (0: from alone)
};
// The whole factor of the nearest-neighbour step: the least that reaches
// the drawn size, 1 to 8.
int WholeFactor(int source, int drawn);
// Fills steps[0 .. drawn - 1] for an axis of source pixels drawn over drawn.
void PlanScale(int source, int drawn, ScaleStep* steps);
// The drawn rows first..last that show any of frame rows firstRow..lastRow
// (first > last when none), the rows to draw again when those changed.
void DrawnRowsShowing(const ScaleStep* rows, int drawnHeight, int firstRow, int lastRow, int& first, int& last);
// Draws rows firstRow..lastRow of the drawn area (their plans in rows, the
// columns' in columns) from the converted frame into out, whose rows are
// outPitch pixels apart; lines is room for 2 x drawnWidth pixels.
void ScaleRows(const uint32_t* frame, int frameWidth, const ScaleStep* columns, int drawnWidth,
               const ScaleStep* rows, int firstRow, int lastRow, uint32_t* out, size_t outPitch,
               uint32_t* lines);

// Thrown by the scripted host's ExitProgram.
struct ProgramExit {
    int code;
};
