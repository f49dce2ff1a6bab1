// Whole picture rows, a quadrant row segment at a time.
#include "dialogs/rows.h"

#include <cstring>

#include "canvas/picture.h"
#include "devices/pc.h"

constexpr uint32_t PictureWidth = 2 * ScreenWidth;
constexpr uint32_t PictureHeight = 2 * ScreenHeight;

void ClearWholePicture() {
    for (uint8_t* quadrant : Quadrant)
        if (quadrant) std::memset(quadrant, 0, ScreenBytes);
}

// The quadrant row that holds picture row y, columns 0..319 (left) or
// 320..639 (right); nullptr when the store has no such buffer.
static uint8_t* QuadrantRow(uint32_t y, int right) {
    uint8_t* quadrant = Quadrant[(y >= uint32_t(ScreenHeight) ? 2 : 0) + right];
    if (!quadrant) return nullptr;
    return quadrant + (y % ScreenHeight) * ScreenWidth;
}

void PutPictureRow(uint32_t y, const uint8_t* row, uint32_t width) {
    if (y >= PictureHeight) return;
    if (width > PictureWidth) width = PictureWidth;
    uint32_t left = width < uint32_t(ScreenWidth) ? width : ScreenWidth;
    if (uint8_t* target = QuadrantRow(y, 0)) std::memcpy(target, row, left);
    if (width > left)
        if (uint8_t* target = QuadrantRow(y, 1)) std::memcpy(target, row + left, width - left);
}

void GetPictureRow(uint32_t y, uint8_t* row, uint32_t width) {
    std::memset(row, 0, width);
    if (y >= PictureHeight) return;
    if (width > PictureWidth) width = PictureWidth;
    uint32_t left = width < uint32_t(ScreenWidth) ? width : ScreenWidth;
    if (const uint8_t* source = QuadrantRow(y, 0)) std::memcpy(row, source, left);
    if (width > left)
        if (const uint8_t* source = QuadrantRow(y, 1)) std::memcpy(row + left, source, width - left);
}
