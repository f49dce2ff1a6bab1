// The editor's global state, the one table that every layer of paint may
// read and write. Flags are bytes holding 0 or 1; a tool mode is nothing but
// a combination of them (editor/modes.h). Each variable is declared once in
// EDITOR_STATE as type, name, value at program start and meaning; the
// declarations, the definitions and ResetEditorState all come from it.
// State that belongs to a lower layer lives there: the view, the layers and
// ZoomMode in canvas/picture.h.
#pragma once
#include <array>
#include <cstdint>

#include "canvas/picture.h"

constexpr int ButtonLatchCount = 48;
using ButtonLatches = std::array<uint8_t, ButtonLatchCount>;

//      type            name              start  meaning
#define EDITOR_STATE(X)                                                                      \
    X(uint8_t,       EditorActive,     0,  "1 editor pass next; 0 the dialog of DialogKind") \
    X(uint8_t,       DialogKind,       0,  "1 open dialog, 0 save dialog")                   \
    X(uint8_t,       PanelsVisible,    0,  "toolbar shown and answering clicks")             \
    X(uint16_t,      CanvasLeft,       0,  "toolbar area is x <= CanvasLeft: 0, 50 or 100")  \
    X(uint8_t,       PenPanelOpen,     0,  "pen panel beside the toolbar")                   \
    X(uint8_t,       ColourPanelOpen,  0,  "colour panel beside the toolbar")                \
    X(uint8_t,       ZoomPanelOpen,    0,  "a canvas click chooses the zoom region")         \
    X(uint16_t,      ZoomFactor,       0,  "2, 4 or 8")                                      \
    X(uint8_t,       TextToolActive,   0,  "text entry on")                                  \
    X(uint8_t,       EyedropperActive, 0,  "a left click picks the colour under it")         \
    X(uint8_t,       RectToolActive,   0,  "rectangle panel open")                           \
    X(uint8_t,       RectAnchored,     0,  "the first corner is fixed")                      \
    X(uint8_t,       RectOutlineMode,  0,  "outline shape chosen")                           \
    X(uint8_t,       RectFilledMode,   0,  "filled shape chosen")                            \
    X(uint8_t,       DrawEnabled,      0,  "a held left button paints")                      \
    X(uint8_t,       RedrawPanels,     0,  "redraw the toolbar art at the end of the pass")  \
    X(uint16_t,      PenKind,          0,  "pen 0..8")                                       \
    X(uint8_t,       CurrentColour,    0,  "colour of the pens, text and rectangles")        \
    X(uint8_t,       BackgroundColour, 0,  "eraser colour and colour of a filled view")      \
    X(uint16_t,      ColourScroll,     0,  "first colour-panel swatch, 0..247")              \
    X(uint16_t,      StrokeActive,     0,  "passes the left button has been held, 0 none")   \
    X(ScreenPoint,   PrevMouse,        {}, "pointer at the pass before")                     \
    X(ScreenPoint,   CurMouse,         {}, "pointer at this pass")                           \
    X(uint16_t,      LastKey,          0,  "last key word PeekKey reported")                 \
    X(ButtonLatches, ButtonLatch,      {}, "armed state per button id")

#define EDITOR_STATE_DECLARE(type, name, start, meaning) extern type name;
EDITOR_STATE(EDITOR_STATE_DECLARE)
#undef EDITOR_STATE_DECLARE

// Latch ids of the rectangle panel's buttons (the rectangle tool tests them itself).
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
    KeyCtrlZ = 0x2C1A,
    KeyCtrlY = 0x1519,
};

// Puts every editor variable back to its value at program start.
void ResetEditorState();
