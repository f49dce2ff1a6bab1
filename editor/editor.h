// editor/: the paint program itself, the top layer: start-up and the editor
// loop (this header), the tool-mode table (modes.h), the screen buttons'
// rectangles (areas.h) and handlers (buttons.h), the toolbar art and panels
// (panels.h), and every interactive tool: the rectangle tool, the zoom
// region tool, the text tool, the eyedropper and the preview, and undo and
// redo (undo.h), whose steps the editor ends. It calls down
// into dialogs/, canvas/, sprites/, formats/ and devices/; its state table
// (state.h) is the one header the layers below may share.
#pragma once
#include <cstdint>

// The program entry: start-up, the editor loop until Esc, ShutDown, exit 0.
[[noreturn]] void RunEditor();

// One pass of the editor loop (a dialog pass when EditorActive is 0);
// returns false when the loop ends (LastKey is Esc).
bool RunEditorPass();

// HidePanels: the toolbar hidden, DrawEnabled set to the given value.
void HidePanels(uint8_t drawEnabled);
