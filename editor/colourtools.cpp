// The eyedropper and the full-screen 640 x 400 preview.
#include "editor/colourtools.h"

#include <algorithm>
#include <cstring>

#include "canvas/document.h"
#include "canvas/picture.h"
#include "devices/host.h"
#include "devices/pc.h"
#include "dialogs/palettes.h"
#include "editor/modes.h"
#include "editor/state.h"

constexpr uint8_t SwatchFrameColour = 55;

static struct {
    int32_t bank;   // 64 KB bank the display window was last moved to, -1 none
} preview = {-1};

void DrawPickSwatch(uint16_t x, uint16_t y) {
    if (!CursorLayer) return;
    if (x + 6 > 314 || y + 13 > 197) return;
    // NOTE: a box at x 307 or 308 would reach past column 319; those columns
    // are left out.
    int right = std::min(x + 13, ScreenWidth - 1);
    for (int row = y; row <= y + 6; row++)
        for (int column = x; column <= right; column++)
            CursorLayer[row * ScreenWidth + column] = SwatchFrameColour;
    int innerRight = std::min(x + 12, ScreenWidth - 1);
    for (int row = y + 1; row <= y + 5; row++)
        for (int column = x + 1; column <= innerRight; column++)
            CursorLayer[row * ScreenWidth + column] = CurrentColour;
}

void RunEyedropper() {
    uint32_t boxX = MouseX() + 11u, boxY = MouseY() + 7u;
    DrawPickSwatch(uint16_t(std::min<uint32_t>(boxX, 0xFFFF)),
                   uint16_t(std::min<uint32_t>(boxY, 0xFFFF)));
    uint16_t buttons = MouseButtons();
    if (buttons == 1) {
        uint16_t x = MouseX(), y = MouseY();
        if (ZoomMode == 1) {
            if (ZoomBuffer && x < ScreenWidth && y < ScreenHeight)
                CurrentColour = ZoomBuffer[y * ScreenWidth + x];
        } else {
            CurrentColour = GetPicturePixel(y, x);
        }
    } else if (buttons == 2) {
        ApplyToolMode(ModeEyedropperEnds);
    }
}

void EnterPreviewMode() {
    SetVesaMode();
    preview.bank = -1;
    ApplyWorkingPalette();
}

void LeavePreviewMode() {
    SetGraphicsMode();
    ApplyWorkingPalette();
}

void PutPreviewPixel(uint16_t x, uint16_t y, uint8_t colour) {
    uint32_t offset = uint32_t(y) * VesaWidth + x;
    int32_t bank = int32_t(offset >> 16);
    if (bank != preview.bank) {
        SetVesaWindow(uint16_t(bank));
        preview.bank = bank;
    }
    VesaWindowPoke(uint16_t(offset & 0xFFFF), colour);
}

// Waits for Esc or a left or right click; the button that opened the
// preview is let go first so that its click does not end it at once.
static void WaitForPreviewEnd() {
    WaitForRelease();
    for (;;) {
        uint16_t key;
        if (PeekKey(key)) LastKey = key;
        FlushKeys();
        uint16_t buttons = MouseButtons();
        if (LastKey == KeyEsc || buttons == 1 || buttons == 2) return;
        HostIdle(1);
    }
}

void ShowPreview() {
    EnterPreviewMode();
    ViewOrigin = {0, 0};
    for (uint16_t y = 0; y < VesaHeight; y++)
        for (uint16_t x = 0; x < VesaWidth; x++) PutPreviewPixel(x, y, GetPicturePixel(y, x));
    WaitForPreviewEnd();
    LastKey = 0;
    LeavePreviewMode();
    RedrawPanels = 1;
}

void ResetColourTools() {
    preview.bank = -1;
    std::memset(StartPalette, 0, sizeof StartPalette);
}
