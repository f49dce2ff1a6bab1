// paint: the mouse-driven editor.
#include "dialogs/palettes.h"
#include "devices/host.h"
#include "editor/editor.h"

int main(int argc, char** argv) {
    if (argc > 1) PictureArgument = argv[1];
    HostStart("paint");
    RunEditor();
}
