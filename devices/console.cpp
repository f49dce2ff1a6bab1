// The console: text on standard output, keys and lines from the window's
// keyboard buffer and, once a tool has taken it, from standard input.
#include "devices/console.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "devices/files.h"
#include "devices/host.h"
#include "devices/keymap.h"
#include "devices/pc.h"

static struct {
    bool inputTaken;         // ConsoleTakeInput was called
    bool rawTerminal;        // standard input is a terminal we put into raw mode
    bool colourShown;        // an ANSI colour is in force on the terminal
    bool handlersInstalled;  // signal handlers and atexit are in place
    bool skipLineFeed;       // a carriage return came last: a line feed after it is the same Enter
    struct termios saved;    // the terminal as we found it
    struct termios raw;      // the terminal as the tools read it
    int pushedBack;          // a byte read ahead that is read again next, or -1
} console = {false, false, false, false, false, {}, {}, -1};

// DOS text colour 0..15: ANSI foreground code
static const uint8_t AnsiColour[16] = {30, 34, 32, 36, 31, 35, 33, 37,
                                       90, 94, 92, 96, 91, 95, 93, 97};

static bool OutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

static void WriteRaw(const char* text) {
    size_t left = std::strlen(text);
    while (left > 0) {
        ssize_t done = write(STDOUT_FILENO, text, left);
        if (done <= 0) return;
        text += done;
        left -= size_t(done);
    }
}

// Only async-signal-safe calls here: it also runs inside the signal handler.
static void RestoreTerminal() {
    if (console.rawTerminal) {
        tcsetattr(STDIN_FILENO, TCSANOW, &console.saved);
        console.rawTerminal = false;
    }
    if (console.colourShown) {
        WriteRaw("\033[0m");
        console.colourShown = false;
    }
}

// The signals whose default action ends the program without a core file,
// which a person or a script sends to end it: the tools stop on them, paint
// notes them and ends in order. (SIGPIPE is ignored from the start,
// PrepareProgram: a write into a closed pipe fails with EPIPE instead.)
static const int EndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM};
constexpr int EndingSignalCount = int(sizeof EndingSignals / sizeof EndingSignals[0]);

// A signal that ends the program: the terminal as it was, no temporary file
// of a write left behind, then the signal's own ending.
static void StopOnSignal(int signalNumber) {
    RestoreTerminal();
    RemoveNotedTempFile();
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

// Ctrl+Z: the shell gets its terminal back as it was; on continuing, the
// raw mode comes back.
static void SuspendOnSignal(int) {
    bool wasRaw = console.rawTerminal;
    RestoreTerminal();
    std::signal(SIGTSTP, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);  // blocked while its handler runs
    std::raise(SIGTSTP);
    std::signal(SIGTSTP, SuspendOnSignal);
    if (wasRaw && tcsetattr(STDIN_FILENO, TCSANOW, &console.raw) == 0) console.rawTerminal = true;
}

void ConsoleStopOnSignals() {
    if (console.handlersInstalled) return;
    console.handlersInstalled = true;
    std::atexit(ConsoleRestore);
    for (int signalNumber : EndingSignals) std::signal(signalNumber, StopOnSignal);
    std::signal(SIGTSTP, SuspendOnSignal);
}

// The signal noted for the host's next poll; only this is touched in the handler.
static volatile sig_atomic_t notedSignal = 0;

static void NoteSignal(int signalNumber) {
    if (notedSignal == 0) notedSignal = signalNumber;
}

void ConsoleNoteSignals() {
    // A signal ignored from the start (nohup, a background job) stays ignored.
    bool ignored[EndingSignalCount] = {};
    for (int i = 0; i < EndingSignalCount; i++) {
        struct sigaction now = {};
        ignored[i] = sigaction(EndingSignals[i], nullptr, &now) == 0 && now.sa_handler == SIG_IGN;
    }
    ConsoleStopOnSignals();
    // A system call that the signal interrupts goes on (SA_RESTART), so a
    // file being written when it comes is finished before the program ends.
    struct sigaction noting = {};
    noting.sa_handler = NoteSignal;
    noting.sa_flags = SA_RESTART;
    sigemptyset(&noting.sa_mask);
    for (int i = 0; i < EndingSignalCount; i++) {
        if (ignored[i])
            std::signal(EndingSignals[i], SIG_IGN);
        else
            sigaction(EndingSignals[i], &noting, nullptr);
    }
}

int ConsoleTakeNotedSignal() {
    int signalNumber = notedSignal;
    notedSignal = 0;
    return signalNumber;
}

void ConsoleTakeInput() {
    console.inputTaken = true;
    console.skipLineFeed = false;
    console.pushedBack = -1;
    if (!HostMayTakeTerminal()) return;
    ConsoleStopOnSignals();
    if (console.rawTerminal || isatty(STDIN_FILENO) != 1) return;
    if (tcgetattr(STDIN_FILENO, &console.saved) != 0) return;
    console.raw = console.saved;
    console.raw.c_lflag &= ~tcflag_t(ICANON | ECHO);
    console.raw.c_cc[VMIN] = 1;
    console.raw.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &console.raw) == 0) console.rawTerminal = true;
}

bool ConsoleInputTaken() { return console.inputTaken; }

void ConsoleReset() {
    console.inputTaken = false;
    console.skipLineFeed = false;
    console.pushedBack = -1;
}

void ConsoleTextColour(int colour) {
    if (!OutputIsTerminal()) return;
    ConsoleStopOnSignals();
    std::fflush(stdout);
    char code[16];
    std::snprintf(code, sizeof code, "\033[%dm", AnsiColour[colour & 15]);
    WriteRaw(code);
    console.colourShown = true;
}

void ConsoleNormalAttribute() {
    if (!OutputIsTerminal()) return;
    std::fflush(stdout);
    WriteRaw("\033[0m");
    console.colourShown = false;
}

// The errno of the first write to standard output that failed, or 0.
static int outputError = 0;

void ConsoleWrite(const std::string& text) {
    errno = 0;
    if ((std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) &&
        outputError == 0)
        outputError = errno ? errno : EIO;
}

int ConsoleFinishOutput(int code) {
    errno = 0;
    if ((std::fflush(stdout) != 0 || std::ferror(stdout)) && outputError == 0) outputError = errno ? errno : EIO;
    if (outputError == 0) return code;
#ifdef __EMSCRIPTEN__
    const char* program = "farbix";
#else
    const char* program = program_invocation_short_name;
#endif
    std::fprintf(stderr, "%s: cannot write standard output: %s\n", program, std::strerror(outputError));
    std::fflush(stderr);
    outputError = 0;
    return code == 0 ? 1 : code;
}

void ConsoleWriteLine(const std::string& text) { ConsoleWrite(text + "\n"); }

void ConsoleClearScreen() {
    if (!OutputIsTerminal()) return;
    std::fflush(stdout);
    WriteRaw("\033[2J\033[H");
}

// --- standard input as a keyboard -------------------------------------------

// InputNone is the -1 that HostWaitForKey gives when no key came.
enum : int { InputNone = -1, InputEnded = -2 };

// Standard input is worth reading: taken, and not a terminal the host may not take.
static bool InputReadable() {
    return console.inputTaken && (HostMayTakeTerminal() || isatty(STDIN_FILENO) != 1);
}

// One byte of standard input within the wait (ms, 0 = only what is there);
// InputNone when none came, InputEnded at its end (or an error).
static int ReadInputByte(int waitMilliseconds) {
    if (console.pushedBack >= 0) {
        int byte = console.pushedBack;
        console.pushedBack = -1;
        return byte;
    }
    struct pollfd wanted = {STDIN_FILENO, POLLIN, 0};
    int ready = poll(&wanted, 1, waitMilliseconds);
    if (ready <= 0) return InputNone;
    uint8_t byte;
    ssize_t got = read(STDIN_FILENO, &byte, 1);
    if (got == 1) return byte;
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return InputNone;
    return InputEnded;
}

// The key word of an escape sequence's final part: ESC [ <number> ~ or
// ESC [ / O <letter>, modifiers (";5") ignored.
static uint16_t EscapeKeyWord(int number, int final) {
    switch (final) {
        case 'A': return 0x48E0;
        case 'B': return 0x50E0;
        case 'C': return 0x4DE0;
        case 'D': return 0x4BE0;
        case 'H': return 0x47E0;
        case 'F': return 0x4FE0;
        case 'P': return 0x3B00;
        case 'Q': return 0x3C00;
        case 'R': return 0x3D00;
        case 'S': return 0x3E00;
        case '~': break;
        default: return 0;
    }
    // number of ESC [ n ~: key word
    static const struct { uint8_t number; uint16_t word; } Tilde[] = {
        {1, 0x47E0},  {2, 0x52E0},  {3, 0x53E0},  {4, 0x4FE0},  {5, 0x49E0},
        {6, 0x51E0},  {7, 0x47E0},  {8, 0x4FE0},  {11, 0x3B00}, {12, 0x3C00},
        {13, 0x3D00}, {14, 0x3E00}, {15, 0x3F00}, {17, 0x4000}, {18, 0x4100},
        {19, 0x4200}, {20, 0x4300}, {21, 0x4400}, {23, 0x8500}, {24, 0x8600},
    };
    for (const auto& entry : Tilde)
        if (entry.number == number) return entry.word;
    return 0;
}

// Reads the rest of a sequence after ESC; an ESC alone is the Esc key (a
// byte after it that starts no sequence is read next on its own).
static uint16_t ReadEscape() {
    const int follow = console.rawTerminal ? 30 : 0;
    int second = ReadInputByte(follow);
    if (second == 'O') {
        int final = ReadInputByte(follow);
        return final < 0 ? 0 : EscapeKeyWord(0, final);
    }
    if (second != '[') {
        if (second >= 0) console.pushedBack = second;
        return 0x011B;
    }
    // ESC [ parameters (0x30..0x3F) intermediates (0x20..0x2F) final (0x40..0x7E);
    // only the first parameter counts (ESC [ 3 ; 5 ~ is Delete with Ctrl).
    int number = 0;
    bool firstParameter = true;
    for (int length = 0; length < 64; length++) {
        int next = ReadInputByte(follow);
        if (next < 0) return 0;
        if (next >= '0' && next <= '9') {
            if (firstParameter && number < 1000) number = number * 10 + (next - '0');
        } else if (next >= 0x3A && next <= 0x3F) {
            firstParameter = false;
        } else if (next >= 0x20 && next <= 0x2F) {
            firstParameter = false;
        } else if (next >= 0x40 && next <= 0x7E) {
            return EscapeKeyWord(number, next);
        } else {
            console.pushedBack = next;  // not part of a sequence: a key of its own
            return 0;
        }
    }
    return 0;
}

// The next key word typed on standard input, InputNone, or InputEnded.
static int TakeInputKey(int waitMilliseconds) {
    for (;;) {
        int byte = ReadInputByte(waitMilliseconds);
        if (byte < 0) return byte;
        if (byte == '\n' && console.skipLineFeed) {
            console.skipLineFeed = false;
            waitMilliseconds = 0;
            continue;
        }
        console.skipLineFeed = byte == '\r';
        if (byte == 0x1B) {
            uint16_t word = ReadEscape();
            if (word != 0) return word;
            continue;  // a sequence we do not know is dropped
        }
        return KeyWordForCharacter(uint8_t(byte));
    }
}

// One poll of a wait for input: the host shows and pumps its window and
// waits a little, on standard input (when read) instead of a plain sleep.
static int WaitForInputKey() { return HostWaitForKey(InputReadable() ? TakeInputKey : nullptr); }

bool ConsoleKeyPressed() {
    if (KeyWaiting()) return true;
    if (!InputReadable()) return false;
    struct pollfd wanted = {STDIN_FILENO, POLLIN, 0};
    return poll(&wanted, 1, 0) > 0;  // the end of input counts: read-key gives 13 there
}

void WaitForKeyPress() {
    while (!ConsoleKeyPressed()) HostIdle(1);
}

int ConsoleReadKey() {
    for (;;) {
        int character = TakeKeyCharacter();
        if (character >= 0) return character;
        // Nothing can ever come: no keyboard of the host's, and standard input
        // not ours (asked first: the host may open its display to answer).
        if (!InputReadable() && !HostHasKeyboard()) return 13;
        int key = WaitForInputKey();
        if (key == InputEnded) return 13;
        if (key >= 0) return KeyCharacterOf(uint16_t(key));
    }
}

std::string ConsoleReadLine() {
    std::string line;
    const bool echo = console.rawTerminal;
    for (;;) {
        int key;
        uint16_t word;
        if (Keyboard.hasHeldScan) {
            Keyboard.hasHeldScan = 0;  // the scan half of a key read before: not text
            continue;
        }
        if (PeekKey(word)) {
            TakeKeyCharacter();
            if (Keyboard.hasHeldScan) Keyboard.hasHeldScan = 0;
            key = word;
        } else if (!InputReadable() && !HostHasKeyboard()) {
            return line;
        } else {
            key = WaitForInputKey();
            if (key == InputEnded) return line;
            if (key == InputNone) continue;
        }
        uint8_t character = uint8_t(key & 0xFF);
        if (character == '\r') {
            if (echo) WriteRaw("\n");
            return line;
        }
        if (character == '\b') {
            if (!line.empty()) {
                line.pop_back();
                if (echo) WriteRaw("\b \b");
            }
            continue;
        }
        if (character == 0 || character == 0xE0 || character == 0x1B) continue;
        if (line.size() < 255) {
            line += char(character);
            if (echo) {
                char typed[2] = {char(character), 0};
                WriteRaw(typed);
            }
        }
    }
}

void Delay(int milliseconds) { HostIdle(milliseconds); }

void ConsoleRestore() {
    std::fflush(stdout);
    RestoreTerminal();
}
