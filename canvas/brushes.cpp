// Freehand drawing: the integer line between two mouse samples, the nine
// pens, the spray cans' generator and zoom painting.
#include "canvas/brushes.h"

#include <algorithm>
#include <chrono>
#include <random>

#include "canvas/picture.h"
#include "devices/pc.h"
#include "editor/state.h"

// The spray generator: a Mersenne twister, drawn from without bias.
static std::mt19937 SprayGenerator(5489u);

void SeedRandomWith(uint64_t seed) {
    std::seed_seq sequence{uint32_t(seed), uint32_t(seed >> 32)};
    SprayGenerator.seed(sequence);
}

// Seeds from the time of day, once at start-up.
void SeedRandom() {
    auto now = std::chrono::system_clock::now().time_since_epoch();
    SeedRandomWith(uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(now).count()));
}

// Uniform 0..n-1: draws that fall in the incomplete last block of n are
// thrown away, so every value has the same chance.
uint16_t Random(uint16_t n) {
    if (n == 0) return 0;
    const uint64_t range = uint64_t(SprayGenerator.max()) + 1;
    const uint64_t limit = range - range % n;
    uint64_t draw;
    do draw = SprayGenerator();
    while (draw >= limit);
    return uint16_t(draw % n);
}

// The canvas clip: right of CanvasLeft (a negative column never passes),
// inside the 320 x 200 screen.
static int ClipLeft(int x1) { return std::max(x1, int(CanvasLeft) + 1); }
static int ClipRight(int x2) { return std::min(x2, ScreenWidth - 1); }
static int ClipTop(int y1) { return std::max(y1, 0); }
static int ClipBottom(int y2) { return std::min(y2, ScreenHeight - 1); }

void FillPictureRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour) {
    const int left = ClipLeft(x1), right = ClipRight(x2);
    const int top = ClipTop(y1), bottom = ClipBottom(y2);
    for (int y = top; y <= bottom; y++)
        for (int x = left; x <= right; x++) PutPicturePixel(uint16_t(y), uint16_t(x), colour);
}

void FillZoomRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour) {
    if (!ZoomBuffer) return;
    const int left = ClipLeft(x1), right = ClipRight(x2);
    const int top = ClipTop(y1), bottom = ClipBottom(y2);
    for (int y = top; y <= bottom; y++)
        for (int x = left; x <= right; x++) ZoomBuffer[y * ScreenWidth + x] = colour;
}

// One spray dot to the right of and below the sample point.
static void SprayDot(int x, int y) {
    if (x > ScreenWidth - 1 || y > ScreenHeight - 1 || x <= int(CanvasLeft)) return;
    const uint16_t range = PenKind == 5 ? 6 : uint16_t(2 * PenKind);
    const int r1 = Random(range);
    const int r2 = Random(range);
    const int dotX = x + r1, dotY = y + r2;
    if (dotX <= ScreenWidth - 1 && dotY <= ScreenHeight - 1 && dotY >= 0)
        PutPicturePixel(uint16_t(dotY), uint16_t(dotX), CurrentColour);
}

void StampPen(int16_t y, int16_t x, uint8_t colour) {
    if (DrawEnabled != 1) return;
    if (ZoomMode == 1) {
        // One magnified picture pixel: the F x F block that holds (x, y).
        const int f = ZoomFactor;
        if (f == 0) return;
        const int bx = x - ((x % f) + f) % f;
        const int by = y - ((y % f) + f) % f;
        FillZoomRect(int16_t(bx), int16_t(by), int16_t(bx + f - 1), int16_t(by + f - 1),
                     CurrentColour);
        return;
    }
    if (PenKind <= 4) {
        FillPictureRect(x, y, int16_t(std::min(x + PenKind, 32767)),
                        int16_t(std::min(y + PenKind, 32767)), colour);
    } else if (PenKind == 8) {
        FillPictureRect(x, y, int16_t(std::min(x + 8, 32767)), int16_t(std::min(y + 8, 32767)),
                        BackgroundColour);
    } else if (PenKind <= 7) {
        SprayDot(x, y);
    }
}

// Both ends included; the minor coordinate steps only when the error term
// is strictly positive, so a line and its reverse may differ.
void DrawBrushLine(int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint8_t colour) {
    int x = x0, y = y0;
    int dx = int(x1) - x, dy = int(y1) - y;
    const int sx = (dx > 0) - (dx < 0), sy = (dy > 0) - (dy < 0);
    dx = dx < 0 ? -dx : dx;
    dy = dy < 0 ? -dy : dy;
    StampPen(int16_t(y), int16_t(x), colour);
    if (dx > dy) {
        int err = -(dx / 2);
        while (x != x1) {
            err += dy;
            x += sx;
            if (err > 0) {
                y += sy;
                err -= dx;
            }
            StampPen(int16_t(y), int16_t(x), colour);
        }
    } else {
        int err = -(dy / 2);
        while (y != y1) {
            err += dx;
            y += sy;
            if (err > 0) {
                x += sx;
                err -= dy;
            }
            StampPen(int16_t(y), int16_t(x), colour);
        }
    }
}

void DrawStroke() {
    DrawBrushLine(int16_t(PrevMouse.x), int16_t(PrevMouse.y), int16_t(CurMouse.x),
                  int16_t(CurMouse.y), CurrentColour);
}
