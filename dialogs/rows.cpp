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

static uint8_t* QuadrantRow(uint32_t y, int right);

void ClearPictureOutside(uint32_t width, uint32_t height) {
    if (width > PictureWidth) width = PictureWidth;
    for (uint32_t y = 0; y < PictureHeight; y++) {
        uint32_t keep = y < height ? width : 0;
        if (keep == PictureWidth) continue;
        uint32_t leftKeep = keep < uint32_t(ScreenWidth) ? keep : ScreenWidth;
        if (uint8_t* left = QuadrantRow(y, 0)) std::memset(left + leftKeep, 0, ScreenWidth - leftKeep);
        uint32_t rightKeep = keep - leftKeep;
        if (uint8_t* right = QuadrantRow(y, 1)) std::memset(right + rightKeep, 0, ScreenWidth - rightKeep);
    }
}

// The quadrant row that holds picture row y, columns 0..319 (left) or
// 320..639 (right); nullptr when the store has no such buffer.
static uint8_t* QuadrantRow(uint32_t y, int right) {
    uint8_t* quadrant = Quadrant[(y >= uint32_t(ScreenHeight) ? 2 : 0) + right];
    if (!quadrant) return nullptr;
    return quadrant + (y % ScreenHeight) * ScreenWidth;
}

// Copies count bytes through the library's copy. Kept out of line: where the
// compiler can see that a count is small it expands the copy into a string
// instruction, which is several times slower for quadrant rows.
[[gnu::noinline]] static void CopySegment(uint8_t* to, const uint8_t* from, uint32_t count) {
    std::memcpy(to, from, count);
}

void PutPictureRow(uint32_t y, const uint8_t* row, uint32_t width) {
    if (y >= PictureHeight) return;
    if (width > PictureWidth) width = PictureWidth;
    uint32_t left = width < uint32_t(ScreenWidth) ? width : ScreenWidth;
    if (uint8_t* target = QuadrantRow(y, 0)) CopySegment(target, row, left);
    if (width > left)
        if (uint8_t* target = QuadrantRow(y, 1)) CopySegment(target, row + left, width - left);
}

void GetPictureRow(uint32_t y, uint8_t* row, uint32_t width) {
    std::memset(row, 0, width);
    if (y >= PictureHeight) return;
    if (width > PictureWidth) width = PictureWidth;
    uint32_t left = width < uint32_t(ScreenWidth) ? width : ScreenWidth;
    if (const uint8_t* source = QuadrantRow(y, 0)) CopySegment(row, source, left);
    if (width > left)
        if (const uint8_t* source = QuadrantRow(y, 1)) CopySegment(row + left, source, width - left);
}
