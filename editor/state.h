// The editor's global state. Flags are bytes holding 0 or 1; a tool mode is
// nothing but a combination of them.
#pragma once
#include <cstdint>

#include "canvas/picture.h"

extern uint8_t EditorActive;      // 1 editor pass next; 0 the dialog of DialogKind
extern uint8_t DialogKind;        // 1 open dialog, 0 save dialog
extern uint8_t PanelsVisible;     // toolbar shown and answering clicks
extern uint16_t CanvasLeft;       // toolbar area is x <= CanvasLeft: 0, 50 or 100
extern uint8_t PenPanelOpen;
extern uint8_t ColourPanelOpen;
extern uint8_t ZoomPanelOpen;     // a canvas click chooses the zoom region
extern uint8_t ZoomMode;          // zoom editing on
extern uint16_t ZoomFactor;       // 2, 4 or 8
extern uint8_t TextToolActive;
extern uint8_t EyedropperActive;
extern uint8_t RectToolActive;
extern uint8_t RectAnchored;
extern uint8_t RectOutlineMode;
extern uint8_t RectFilledMode;
extern uint8_t DrawEnabled;       // a held left button paints
extern uint8_t RedrawPanels;      // redraw the toolbar art at the end of the pass
extern uint16_t PenKind;          // pen 0..8
extern uint8_t CurrentColour;
extern uint8_t BackgroundColour;  // eraser colour and colour of a filled view
extern uint16_t ColourScroll;     // first colour-panel swatch, 0..247
extern uint16_t StrokeActive;     // passes the left button has been held, 0 none
extern ScreenPoint PrevMouse, CurMouse;
extern uint16_t LastKey;          // last key word PeekKey reported

constexpr int ButtonLatchCount = 48;
extern uint8_t ButtonLatch[ButtonLatchCount];  // armed state per button id

// Latch ids of the rectangle panel's buttons (Part of the rectangle tool).
constexpr int LatchRectOutline = 36;
constexpr int LatchRectFilled = 35;

// Key words the editor compares.
enum : uint16_t {
    KeyEsc = 0x011B,
    KeyEnter = 0x1C0D,
    KeyUp = 0x48E0,
    KeyDown = 0x50E0,
    KeyLeft = 0x4BE0,
    KeyRight = 0x4DE0,
    KeyDigit1 = 0x0231,
    KeyDigit2 = 0x0332,
    KeyDigit3 = 0x0433,
};

// Puts every editor variable back to its value at program start.
void ResetEditorState();
