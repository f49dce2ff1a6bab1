// The paint program's start-up and main loop (first cut: start-up only).
#include "editor/editor.h"

#include "devices/console.h"
#include "devices/host.h"
#include "devices/pc.h"

[[noreturn]] void RunEditor() {
    MouseReset();
    ConsoleTextColour(TextLightBlue);
    ConsoleWriteLine("Loading...");
    if (!MouseDetect()) {
        ConsoleWriteLine("loading...Error: Brak zainstalowanej myszki !!!");
        ConsoleNormalAttribute();
        ExitProgram(0);
    }
    ConsoleWriteLine("- Mouse = OK ");
    ExitProgram(0);
}
