// paint: the mouse-driven editor.
#include "dialogs/palettes.h"
#include "devices/console.h"
#include "devices/files.h"
#include "devices/host.h"
#include "devices/options.h"
#include "editor/editor.h"

int main(int argc, char** argv) {
    PrepareProgram();
    AnswerStandardOptions(argc, argv, "paint [directory-prefix]",
                          "The Farbix 256-colour bitmap editor. Pictures are opened from and saved\n"
                          "to pho/ below the directory prefix (put in front of pho/ unchanged, so\n"
                          "end a directory with /), or below the working directory without one.\n"
                          "Enter shows the toolbar, Esc ends, F11 toggles full screen.\n");
    if (argc > 1) PictureArgument = argv[1];
    // SIGINT, SIGTERM and SIGHUP end the program at its next poll, so that
    // an unsaved picture is kept first.
    ConsoleNoteSignals();
    HostStart("paint");
    RunEditor();
}
