// The compositor: every frame is rebuilt whole from the picture seen through
// the view (or the ZoomBuffer), the OverlayLayer and the CursorLayer.
#include "canvas/compositor.h"

#include <cstring>

#include "canvas/picture.h"
#include "devices/host.h"
#include "devices/pc.h"
#include "sprites/sprites.h"

// Picture row (ViewOrigin.y + y) as the view shows it, gathered into the
// scratch row: the one or two quadrant row segments it spans, 0 for points
// off the picture (only origins past the scroll range reach those).
static void GatherViewRow(uint16_t y, uint8_t* scratch) {
    uint16_t py = uint16_t(ViewOrigin.y + y);
    if (py >= 2 * ScreenHeight) {
        std::memset(scratch, 0, ScreenWidth);
        return;
    }
    int pair = py >= ScreenHeight ? 2 : 0;
    uint32_t offset = uint32_t(py >= ScreenHeight ? py - ScreenHeight : py) * ScreenWidth;
    const uint8_t* left = Quadrant[pair] + offset;
    const uint8_t* right = Quadrant[pair + 1] + offset;
    for (uint32_t x = 0; x < uint32_t(ScreenWidth);) {
        uint32_t at = uint16_t(ViewOrigin.x + x);
        uint32_t want = ScreenWidth - x, run;
        if (at < uint32_t(ScreenWidth)) {
            run = ScreenWidth - at < want ? ScreenWidth - at : want;
            std::memcpy(scratch + x, left + at, run);
        } else if (at < 2u * ScreenWidth) {
            run = 2 * ScreenWidth - at < want ? 2 * ScreenWidth - at : want;
            std::memcpy(scratch + x, right + (at - ScreenWidth), run);
        } else {
            run = 65536 - at < want ? 65536 - at : want;
            std::memset(scratch + x, 0, run);
        }
        x += run;
    }
}

// The select of one pixel: cursor over overlay over the base, 0 counting
// as empty in the two upper layers.
static inline uint8_t SelectPixel(uint8_t base, uint8_t over, uint8_t mark) {
    uint8_t value = over ? over : base;
    return mark ? mark : value;
}

// The same select on 16 pixels at once (the compiler's vector extension:
// one compare and blend per layer instead of two branches per pixel).
typedef uint8_t Pixels16 __attribute__((vector_size(16)));
constexpr int Lane = 16;

static inline Pixels16 Load16(const uint8_t* at) {
    Pixels16 v;
    std::memcpy(&v, at, Lane);
    return v;
}

static inline void Select16(const uint8_t* base, const uint8_t* overlay, const uint8_t* cursor,
                            uint8_t* out) {
    const Pixels16 empty = {};
    Pixels16 over = Load16(overlay), mark = Load16(cursor);
    Pixels16 value = over != empty ? over : Load16(base);
    value = mark != empty ? mark : value;
    std::memcpy(out, &value, Lane);
}

// The same, emptying the 16 cursor bytes once they are read.
static inline void SelectAndClear16(const uint8_t* base, const uint8_t* overlay, uint8_t* cursor,
                                    uint8_t* out) {
    Select16(base, overlay, cursor, out);
    std::memset(cursor, 0, Lane);
}

// Selects n pixels and empties their cursor bytes. When n is not a whole
// number of groups, the last group is done first, overlapping the one
// before it, and before any cursor byte of it is emptied.
static void SelectSpan(const uint8_t* base, const uint8_t* overlay, uint8_t* cursor,
                       uint8_t* out, int n) {
    if (n < Lane) {
        for (int x = 0; x < n; x++) {
            out[x] = SelectPixel(base[x], overlay[x], cursor[x]);
            cursor[x] = 0;
        }
        return;
    }
    int whole = n - n % Lane;
    if (whole < n) Select16(base + n - Lane, overlay + n - Lane, cursor + n - Lane, out + n - Lane);
    for (int x = 0; x < whole; x += Lane)
        SelectAndClear16(base + x, overlay + x, cursor + x, out + x);
    std::memset(cursor + whole, 0, size_t(n - whole));
}

// A whole screen row over one base row.
static void SelectRow(const uint8_t* base, const uint8_t* overlay, uint8_t* cursor,
                      uint8_t* out) {
    for (int x = 0; x < ScreenWidth; x += Lane)
        SelectAndClear16(base + x, overlay + x, cursor + x, out + x);
}

// One row of the picture through the view: in place when it lies in one
// quadrant, as its two segments when the view spans the quadrant edge.
static void ComposeViewRow(uint16_t y, const uint8_t* overlay, uint8_t* cursor, uint8_t* out) {
    uint16_t px = ViewOrigin.x;
    uint16_t py = uint16_t(ViewOrigin.y + y);
    if (py < 2 * ScreenHeight && px <= ScreenWidth) {
        int pair = py >= ScreenHeight ? 2 : 0;
        uint32_t offset = uint32_t(py >= ScreenHeight ? py - ScreenHeight : py) * ScreenWidth;
        const uint8_t* left = Quadrant[pair] + offset;
        const uint8_t* right = Quadrant[pair + 1] + offset;
        if (px == 0 || px == ScreenWidth) {
            SelectRow(px == 0 ? left : right, overlay, cursor, out);
            return;
        }
        int leftRun = ScreenWidth - px;
        SelectSpan(left + px, overlay, cursor, out, leftRun);
        SelectSpan(right, overlay + leftRun, cursor + leftRun, out + leftRun, px);
        return;
    }
    uint8_t scratch[ScreenWidth];
    GatherViewRow(y, scratch);
    SelectRow(scratch, overlay, cursor, out);
}

void ComposeFrame() {
    if (!CompositorReady || !CursorLayer || !OverlayLayer) return;
    bool zoomed = ZoomMode == 1;
    if (zoomed ? !ZoomBuffer : !(Quadrant[0] && Quadrant[1] && Quadrant[2] && Quadrant[3]))
        return;
    for (int y = 0; y < ScreenHeight; y++) {
        uint32_t offset = uint32_t(y) * ScreenWidth;
        uint8_t* out = Video.frame + offset;
        if (zoomed)
            SelectRow(ZoomBuffer + offset, OverlayLayer + offset, CursorLayer + offset, out);
        else
            ComposeViewRow(uint16_t(y), OverlayLayer + offset, CursorLayer + offset, out);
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

void FillCursorRect(int x1, int y1, int x2, int y2, uint8_t colour) {
    if (!CursorLayer) return;
    if (x1 < 0) x1 = 0;
    if (y1 < 0) y1 = 0;
    if (x2 > ScreenWidth - 1) x2 = ScreenWidth - 1;
    if (y2 > ScreenHeight - 1) y2 = ScreenHeight - 1;
    for (int y = y1; y <= y2; y++)
        for (int x = x1; x <= x2; x++) CursorLayer[y * ScreenWidth + x] = colour;
}

void DrawSprite(uint16_t id, uint16_t x, uint16_t y, const std::string& key) {
    if (!OverlayLayer) return;
    uint16_t value = 0;
    int transparent = SpriteKeyValue(key, value) ? value : -1;
    PasteSprite(OverlayLayer, id, x, y, transparent);
}

void DrawCursorSprite(uint16_t id, uint16_t x, uint16_t y) {
    if (!CursorLayer) return;
    PasteSprite(CursorLayer, id, x, y, 0);
}
