// hostprobe: a small program over the programs' own host, for the tests
// that run real binaries (a window under Xvfb, pipes, a terminal).
//   hostprobe window        shows eight known colour bands and reports each
//                           key typed in the window with the mouse state:
//                           "key 1C0D mouse 160 100 buttons 1"; v shows the
//                           640 x 400 mode, t text mode, g the bands again,
//                           Esc ends with 0
//   hostprobe console OPS   takes standard input and runs each op in turn:
//                           line (prints "line [text]"), key ("key N"),
//                           colour (a light blue word), bands (shows the
//                           bands, as a tool shows its picture), text
//   hostprobe open NAME     opens NAME for reading or stops (RunError)
//   hostprobe path NAME     prints the Linux path of a DOS name
#include <cstdio>
#include <cstring>
#include <string>

#include "devices/console.h"
#include "devices/files.h"
#include "devices/host.h"
#include "devices/pc.h"

// index: red, green, blue (6-bit), the bands of the probe's screen
static const uint8_t BandColours[9][3] = {
    {0, 0, 0}, {63, 0, 0}, {0, 63, 0}, {0, 0, 63}, {63, 63, 63},
    {21, 42, 63}, {63, 42, 21}, {42, 21, 63}, {63, 63, 0},
};

// Four upright bands 80 pixels wide over rows 0..99 (colours 1..4) and
// four more over rows 100..199 (colours 5..8).
static void ShowBands() {
    SetGraphicsMode();
    for (int i = 1; i <= 8; i++) {
        DacSetWriteIndex(uint8_t(i));
        for (int c = 0; c < 3; c++) DacWriteData(BandColours[i][c]);
    }
    for (int y = 0; y < ScreenHeight; y++)
        for (int x = 0; x < ScreenWidth; x++) Video.frame[y * ScreenWidth + x] = uint8_t(1 + x / 80 + (y >= 100 ? 4 : 0));
}

// The 640 x 400 mode: left half colour 1, right half colour 3.
static void ShowVesaHalves() {
    SetVesaMode();
    for (int i = 1; i <= 8; i++) {
        DacSetWriteIndex(uint8_t(i));
        for (int c = 0; c < 3; c++) DacWriteData(BandColours[i][c]);
    }
    for (int y = 0; y < VesaHeight; y++)
        for (int x = 0; x < VesaWidth; x++) Video.vesaFrame[y * VesaWidth + x] = uint8_t(x < 320 ? 1 : 3);
}

static int RunWindow() {
    ShowBands();
    HostPresent();
    std::printf("shown\n");
    std::fflush(stdout);
    for (;;) {
        HostPresent();
        while (Keyboard.count > 0) {
            uint16_t word = Keyboard.words[0];
            TakeKeyCharacter();
            Keyboard.hasHeldScan = 0;
            std::printf("key %04X mouse %d %d buttons %d\n", word, MouseX(), MouseY(), MouseButtons());
            std::fflush(stdout);
            if (word == 0x011B) ExitProgram(0);
            if ((word & 0xFF) == 'v') ShowVesaHalves();
            if ((word & 0xFF) == 't') SetTextMode();
            if ((word & 0xFF) == 'g') ShowBands();
        }
    }
}

static int RunConsole(int count, char** ops) {
    ConsoleTakeInput();
    for (int i = 0; i < count; i++) {
        if (std::strcmp(ops[i], "line") == 0) {
            std::string line = ConsoleReadLine();
            ConsoleWriteLine("line [" + line + "]");
        } else if (std::strcmp(ops[i], "key") == 0) {
            int key = ConsoleReadKey();
            ConsoleWriteLine("key " + std::to_string(key));
        } else if (std::strcmp(ops[i], "bands") == 0) {
            ShowBands();
        } else if (std::strcmp(ops[i], "text") == 0) {
            SetTextMode();
        } else if (std::strcmp(ops[i], "colour") == 0) {
            ConsoleTextColour(TextLightBlue);
            ConsoleWrite("blue");
            ConsoleNormalAttribute();
            ConsoleWriteLine();
        }
    }
    ExitProgram(0);
}

int main(int argc, char** argv) {
    HostStart("hostprobe");
    std::string what = argc > 1 ? argv[1] : "";
    if (what == "window") return RunWindow();
    if (what == "console") return RunConsole(argc - 2, argv + 2);
    if (what == "open" && argc > 2) {
        ConsoleTakeInput();
        FILE* file = OpenReadOrStop(argv[2]);
        CloseOrStop(file);
        ConsoleWriteLine("opened");
        ExitProgram(0);
    }
    if (what == "path" && argc > 2) {
        ConsoleWriteLine(DosPath(argv[2]));
        ExitProgram(0);
    }
    std::fprintf(stderr, "usage: hostprobe window | console OPS | open NAME | path NAME\n");
    return 2;
}
