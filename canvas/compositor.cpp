// The compositor: every frame is rebuilt whole from the picture seen through
// the view (or the ZoomBuffer), the OverlayLayer and the CursorLayer.
#include "canvas/compositor.h"

#include <cstring>

#include "canvas/picture.h"
#include "devices/host.h"
#include "devices/pc.h"
#include "editor/state.h"

// Gathers picture row (ViewOrigin.y + y) as the view shows it: the one or
// two quadrant row segments it spans, and 0 for any part outside the picture.
static void GatherViewRow(uint16_t y, uint8_t* row) {
    uint16_t py = uint16_t(ViewOrigin.y + y);
    if (py >= 2 * ScreenHeight) {
        std::memset(row, 0, ScreenWidth);
        return;
    }
    int pair = py >= ScreenHeight ? 2 : 0;
    uint32_t offset = uint32_t(py >= ScreenHeight ? py - ScreenHeight : py) * ScreenWidth;
    const uint8_t* left = Quadrant[pair] + offset;
    const uint8_t* right = Quadrant[pair + 1] + offset;
    uint32_t x = 0;
    while (x < uint32_t(ScreenWidth)) {
        uint32_t px = uint16_t(ViewOrigin.x + x);
        uint32_t want = ScreenWidth - x, run;
        if (px < uint32_t(ScreenWidth)) {
            run = ScreenWidth - px < want ? ScreenWidth - px : want;
            std::memcpy(row + x, left + px, run);
        } else if (px < 2u * ScreenWidth) {
            run = 2 * ScreenWidth - px < want ? 2 * ScreenWidth - px : want;
            std::memcpy(row + x, right + (px - ScreenWidth), run);
        } else {
            run = 65536 - px < want ? 65536 - px : want;
            std::memset(row + x, 0, run);
        }
        x += run;
    }
}

// One screen row: cursor over overlay over the base, 0 counting as empty in
// the two upper layers; the cursor row is emptied as it is used.
static void SelectRow(const uint8_t* base, const uint8_t* overlay, uint8_t* cursor,
                      uint8_t* out) {
    for (int x = 0; x < ScreenWidth; x++) {
        uint8_t value = base[x];
        value = overlay[x] ? overlay[x] : value;
        value = cursor[x] ? cursor[x] : value;
        out[x] = value;
    }
    std::memset(cursor, 0, ScreenWidth);
}

void ComposeFrame() {
    if (!CompositorReady || !CursorLayer || !OverlayLayer) return;
    bool zoomed = ZoomMode == 1;
    if (zoomed ? !ZoomBuffer : !(Quadrant[0] && Quadrant[1] && Quadrant[2] && Quadrant[3]))
        return;
    uint8_t row[ScreenWidth];
    for (int y = 0; y < ScreenHeight; y++) {
        uint32_t offset = uint32_t(y) * ScreenWidth;
        const uint8_t* base = row;
        if (zoomed)
            base = ZoomBuffer + offset;
        else
            GatherViewRow(uint16_t(y), row);
        SelectRow(base, OverlayLayer + offset, CursorLayer + offset, Video.frame + offset);
    }
    HostPresent();
}

void FillOverlayRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour) {
    if (!OverlayLayer) return;
    int left = x1 < 0 ? 0 : x1;
    int top = y1 < 0 ? 0 : y1;
    int right = x2 > ScreenWidth - 1 ? ScreenWidth - 1 : x2;
    int bottom = y2 > ScreenHeight - 1 ? ScreenHeight - 1 : y2;
    if (left > right || top > bottom) return;
    for (int y = top; y <= bottom; y++)
        std::memset(OverlayLayer + y * ScreenWidth + left, colour, size_t(right - left + 1));
}
