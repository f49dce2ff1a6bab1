// The picture store: four 320 x 200 quadrants of the 640 x 400 picture, the
// three screen layers, the view origin and its scrolling.
#include "canvas/picture.h"

#include <cstdlib>
#include <cstring>

#include "canvas/document.h"
#include "devices/console.h"
#include "devices/files.h"
#include "devices/host.h"
#include "devices/pc.h"
#include "sprites/ems.h"

uint8_t* CursorLayer = nullptr;
uint8_t* OverlayLayer = nullptr;
uint8_t* ZoomBuffer = nullptr;
uint8_t* Quadrant[4] = {};
ScreenPoint ViewOrigin = {};
uint8_t CompositorReady = 0;
uint8_t ZoomMode = 0;

static_assert(PictureWidth == 2 * ScreenWidth && PictureHeight == 2 * ScreenHeight,
              "the picture is four quadrants of the screen's size");
constexpr uint16_t ViewMaxX = 320;
constexpr uint16_t ViewMaxY = 200;
constexpr int ScrollSteps = 16;

uint16_t WrittenTop = PictureHeight, WrittenBottom = 0;
uint64_t PictureWrites = 0;

static void MarkRowWritten(uint32_t y) {
    PictureWrites++;
    if (y < WrittenTop) WrittenTop = uint16_t(y);
    if (y > WrittenBottom) WrittenBottom = uint16_t(y);
}

static void FreeBuffer(uint8_t*& buffer) {
    std::free(buffer);
    buffer = nullptr;
}

static void AllocateBuffer(uint8_t*& buffer) {
    FreeBuffer(buffer);
    buffer = static_cast<uint8_t*>(std::malloc(ScreenBytes));
    if (!buffer) RunError(203);
}

void StartUp(uint16_t pageCount) {
    if (!EmsDetect()) {
        ConsoleWriteLine("Loading...ERROR: Brak zainstalowanej pamieci EMS !!!!");
        ExitProgram(0);
    }
    ConsoleWriteLine("- EMS = OK ");
    ConsoleWriteLine();
    ConsoleWriteLine(" ALL OK");
    EmsOpen(pageCount);
    SetGraphicsMode();
    CompositorReady = 1;
    ViewOrigin = {0, 0};
    AllocateBuffer(CursorLayer);
    AllocateBuffer(OverlayLayer);
    AllocateBuffer(ZoomBuffer);
    for (uint8_t*& quadrant : Quadrant) AllocateBuffer(quadrant);
    std::memset(CursorLayer, 0, ScreenBytes);
    std::memset(OverlayLayer, 0, ScreenBytes);
    std::memset(ZoomBuffer, 0, ScreenBytes);
    for (uint8_t* quadrant : Quadrant) std::memset(quadrant, 0, ScreenBytes);
    WrittenTop = 0;
    WrittenBottom = PictureHeight - 1;
}

static void FreeCanvasBuffers() {
    FreeBuffer(CursorLayer);
    FreeBuffer(ZoomBuffer);
    FreeBuffer(OverlayLayer);
    for (uint8_t*& quadrant : Quadrant) FreeBuffer(quadrant);
}

void ShutDown() {
    EmsRelease();
    FreeCanvasBuffers();
    SetTextMode();
}

// The quadrant row that holds picture row y (below 400), columns 0..319
// (left) or 320..639 (right); nullptr when the store has no such buffer.
static uint8_t* QuadrantRow(uint32_t y, int right) {
    uint8_t* quadrant = Quadrant[(y >= uint32_t(ScreenHeight) ? 2 : 0) + right];
    if (!quadrant) return nullptr;
    return quadrant + (y % ScreenHeight) * ScreenWidth;
}

// The byte of picture point (view origin + (x, y)), or nullptr when that
// point lies outside the picture or the buffers do not exist.
static uint8_t* PicturePixelAddress(uint16_t y, uint16_t x) {
    uint16_t px = uint16_t(ViewOrigin.x + x);
    uint16_t py = uint16_t(ViewOrigin.y + y);
    if (px >= PictureWidth || py >= PictureHeight) return nullptr;
    int right = px >= ScreenWidth ? 1 : 0;
    uint8_t* row = QuadrantRow(py, right);
    return row ? row + (px - right * ScreenWidth) : nullptr;
}

void PutPicturePixel(uint16_t y, uint16_t x, uint8_t colour) {
    if (uint8_t* pixel = PicturePixelAddress(y, x)) {
        *pixel = colour;
        MarkRowWritten(uint16_t(ViewOrigin.y + y));  // the row PicturePixelAddress chose
    }
}

uint8_t GetPicturePixel(uint16_t y, uint16_t x) {
    const uint8_t* pixel = PicturePixelAddress(y, x);
    return pixel ? *pixel : 0;
}

// Each scroll is 16 single steps that stop at the bound, so the vertical
// positions going down (..., 192, 200) differ from those going up (184, ...).
static void ScrollBack(uint16_t& origin) {
    for (int i = 0; i < ScrollSteps; i++)
        if (origin != 0) origin--;
}

static void ScrollOn(uint16_t& origin, uint16_t bound) {
    for (int i = 0; i < ScrollSteps; i++)
        if (origin < bound) origin++;
}

void ScrollViewLeft() { ScrollBack(ViewOrigin.x); }
void ScrollViewRight() { ScrollOn(ViewOrigin.x, ViewMaxX); }
void ScrollViewUp() { ScrollBack(ViewOrigin.y); }
void ScrollViewDown() { ScrollOn(ViewOrigin.y, ViewMaxY); }

void ClearPictureOutside(uint32_t width, uint32_t height) {
    if (width > PictureWidth) width = PictureWidth;
    for (uint32_t y = 0; y < PictureHeight; y++) {
        uint32_t keep = y < height ? width : 0;
        if (keep == PictureWidth) continue;
        MarkRowWritten(y);
        uint32_t leftKeep = keep < uint32_t(ScreenWidth) ? keep : ScreenWidth;
        if (uint8_t* left = QuadrantRow(y, 0)) std::memset(left + leftKeep, 0, ScreenWidth - leftKeep);
        uint32_t rightKeep = keep - leftKeep;
        if (uint8_t* right = QuadrantRow(y, 1)) std::memset(right + rightKeep, 0, ScreenWidth - rightKeep);
    }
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
    MarkRowWritten(y);
    uint32_t left = width < uint32_t(ScreenWidth) ? width : ScreenWidth;
    if (uint8_t* target = QuadrantRow(y, 0)) CopySegment(target, row, left);
    if (width > left)
        if (uint8_t* target = QuadrantRow(y, 1)) CopySegment(target, row + left, width - left);
}

// Each part of the row is either copied from its quadrant or cleared, so
// the bytes are written once.
static void CopyOrClear(uint8_t* to, const uint8_t* from, uint32_t count) {
    if (from)
        CopySegment(to, from, count);
    else
        std::memset(to, 0, count);
}

void GetPictureRow(uint32_t y, uint8_t* row, uint32_t width) {
    uint32_t held = y < PictureHeight ? (width < uint32_t(PictureWidth) ? width : PictureWidth) : 0;
    uint32_t left = held < uint32_t(ScreenWidth) ? held : ScreenWidth;
    if (left > 0) CopyOrClear(row, QuadrantRow(y, 0), left);
    if (held > left) CopyOrClear(row + left, QuadrantRow(y, 1), held - left);
    if (width > held) std::memset(row + held, 0, width - held);
}

void ResetPictureStore() {
    FreeCanvasBuffers();
    ViewOrigin = {0, 0};
    CompositorReady = 0;
    ZoomMode = 0;
    WrittenTop = PictureHeight;
    WrittenBottom = 0;
}
