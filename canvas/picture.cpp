// The picture store: four 320 x 200 quadrants of the 640 x 400 picture, the
// three screen layers, the view origin and its scrolling.
#include "canvas/picture.h"

#include <cstdlib>
#include <cstring>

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

constexpr uint16_t ViewMaxX = 320;
constexpr uint16_t ViewMaxY = 200;
constexpr int ScrollSteps = 16;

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

// The byte of picture point (view origin + (x, y)), or nullptr when that
// point lies outside the picture or the buffers do not exist.
static uint8_t* PicturePixelAddress(uint16_t y, uint16_t x) {
    uint16_t px = uint16_t(ViewOrigin.x + x);
    uint16_t py = uint16_t(ViewOrigin.y + y);
    if (px >= 2 * ScreenWidth || py >= 2 * ScreenHeight) return nullptr;
    int index = 0;
    if (px >= ScreenWidth) {
        index += 1;
        px = uint16_t(px - ScreenWidth);
    }
    if (py >= ScreenHeight) {
        index += 2;
        py = uint16_t(py - ScreenHeight);
    }
    uint8_t* quadrant = Quadrant[index];
    return quadrant ? quadrant + py * ScreenWidth + px : nullptr;
}

void PutPicturePixel(uint16_t y, uint16_t x, uint8_t colour) {
    if (uint8_t* pixel = PicturePixelAddress(y, x)) *pixel = colour;
}

uint8_t GetPicturePixel(uint16_t y, uint16_t x) {
    const uint8_t* pixel = PicturePixelAddress(y, x);
    return pixel ? *pixel : 0;
}

// Each scroll is 16 single steps that stop at the bound, so the vertical
// positions going down (..., 192, 200) differ from those going up (184, ...).
void ScrollViewLeft() {
    for (int i = 0; i < ScrollSteps; i++)
        if (ViewOrigin.x != 0) ViewOrigin.x--;
}

void ScrollViewRight() {
    for (int i = 0; i < ScrollSteps; i++)
        if (ViewOrigin.x < ViewMaxX) ViewOrigin.x++;
}

void ScrollViewUp() {
    for (int i = 0; i < ScrollSteps; i++)
        if (ViewOrigin.y != 0) ViewOrigin.y--;
}

void ScrollViewDown() {
    for (int i = 0; i < ScrollSteps; i++)
        if (ViewOrigin.y < ViewMaxY) ViewOrigin.y++;
}

void ResetPictureStore() {
    FreeCanvasBuffers();
    ViewOrigin = {0, 0};
    CompositorReady = 0;
}
