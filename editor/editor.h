// The paint program's start-up and main loop.
#pragma once
#include <cstdint>

// The program entry: start-up, the editor loop until Esc, ShutDown, exit 0.
[[noreturn]] void RunEditor();

// One pass of the editor loop (a dialog pass when EditorActive is 0);
// returns false when the loop ends (LastKey is Esc).
bool RunEditorPass();

// HidePanels: the toolbar hidden, DrawEnabled set to the given value.
void HidePanels(uint8_t drawEnabled);
