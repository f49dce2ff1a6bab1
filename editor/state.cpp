// The editor's global state and its values at program start.
#include "editor/state.h"

#include <cstring>

uint8_t EditorActive = 0;
uint8_t DialogKind = 0;
uint8_t PanelsVisible = 0;
uint16_t CanvasLeft = 0;
uint8_t PenPanelOpen = 0;
uint8_t ColourPanelOpen = 0;
uint8_t ZoomPanelOpen = 0;
uint8_t ZoomMode = 0;
uint16_t ZoomFactor = 0;
uint8_t TextToolActive = 0;
uint8_t EyedropperActive = 0;
uint8_t RectToolActive = 0;
uint8_t RectAnchored = 0;
uint8_t RectOutlineMode = 0;
uint8_t RectFilledMode = 0;
uint8_t DrawEnabled = 0;
uint8_t RedrawPanels = 0;
uint16_t PenKind = 0;
uint8_t CurrentColour = 0;
uint8_t BackgroundColour = 0;
uint16_t ColourScroll = 0;
uint16_t StrokeActive = 0;
ScreenPoint PrevMouse = {}, CurMouse = {};
uint16_t LastKey = 0;
uint8_t ButtonLatch[ButtonLatchCount] = {};

void ResetEditorState() {
    EditorActive = DialogKind = PanelsVisible = 0;
    CanvasLeft = 0;
    PenPanelOpen = ColourPanelOpen = ZoomPanelOpen = ZoomMode = 0;
    ZoomFactor = 0;
    TextToolActive = EyedropperActive = RectToolActive = 0;
    RectAnchored = RectOutlineMode = RectFilledMode = 0;
    DrawEnabled = RedrawPanels = 0;
    PenKind = 0;
    CurrentColour = BackgroundColour = 0;
    ColourScroll = StrokeActive = 0;
    PrevMouse = CurMouse = {};
    LastKey = 0;
    std::memset(ButtonLatch, 0, sizeof ButtonLatch);
}
