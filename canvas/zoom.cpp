// Zoom editing: the region chooser, the magnified copy in the ZoomBuffer and
// its write-back into the picture.
#include "canvas/zoom.h"

#include <new>

#include "canvas/picture.h"
#include "canvas/rect.h"
#include "devices/files.h"
#include "devices/pc.h"
#include "editor/state.h"

// The region that each factor magnifies to exactly 320 x 200.
// factor, region width, region height
struct ZoomRegion {
    uint16_t factor, width, height;
};
static const ZoomRegion ZoomRegions[] = {
    {2, 160, 100},
    {4, 80, 50},
    {8, 40, 25},
};

static const ZoomRegion* RegionForFactor(uint16_t factor) {
    for (const ZoomRegion& region : ZoomRegions)
        if (region.factor == factor) return &region;
    return nullptr;
}

constexpr uint8_t RegionFrameColour = 19;

// View points are taken in 32 bits so a region past the picture's right or
// bottom edge reads 0 there and writes nothing, instead of wrapping round.
static bool InsidePicture(uint32_t y, uint32_t x) {
    return ViewOrigin.x + x < uint32_t(VesaWidth) && ViewOrigin.y + y < uint32_t(VesaHeight);
}

static uint8_t SampleViewPixel(uint32_t y, uint32_t x) {
    return InsidePicture(y, x) ? GetPicturePixel(uint16_t(y), uint16_t(x)) : 0;
}

static void WriteViewPixel(uint32_t y, uint32_t x, uint8_t colour) {
    if (InsidePicture(y, x)) PutPicturePixel(uint16_t(y), uint16_t(x), colour);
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

static void EnterZoom(const ZoomRegion& region) {
    uint16_t factor = region.factor, width = region.width, height = region.height;
    CanvasLeft = 50;
    uint8_t* sample = new (std::nothrow) uint8_t[size_t(width) * height];
    if (!sample) RunError(203);
    AnchorX = MouseX();
    AnchorY = MouseY();
    for (uint32_t r = 0; r < height; r++)
        for (uint32_t c = 0; c < width; c++)
            sample[r * width + c] = SampleViewPixel(AnchorY + r, AnchorX + c);
    if (ZoomBuffer)
        for (int y = 0; y < ScreenHeight; y++)
            for (int x = 0; x < ScreenWidth; x++)
                ZoomBuffer[y * ScreenWidth + x] = sample[(y / factor) * width + x / factor];
    ZoomMode = 1;
    delete[] sample;
    ZoomPanelOpen = 0;
    DrawEnabled = 1;
    RedrawPanels = 1;
    WaitForRelease();
}

void ZoomRegionTool() {
    const ZoomRegion* region = RegionForFactor(ZoomFactor);
    if (!region) return;
    int mx = MouseX(), my = MouseY();
    if (mx > CanvasLeft) {
        FillCursorRect(mx, my, mx + region->width, my + region->height, RegionFrameColour);
        FillCursorRect(mx + 1, my + 1, mx + region->width - 1, my + region->height - 1, 0);
    }
    if (MouseButtons() == 1 && MouseX() > CanvasLeft) EnterZoom(*region);
}

// NOTE: columns outer, rows inner: each picture pixel is written once per
// pixel of its block, and the block's bottom-right pixel, written last, stays.
void LeaveZoom() {
    const ZoomRegion* region = RegionForFactor(ZoomFactor);
    if (!region || !ZoomBuffer) return;
    uint16_t factor = region->factor;
    for (uint32_t x = 0; x < uint32_t(ScreenWidth); x++)
        for (uint32_t y = 0; y < uint32_t(ScreenHeight); y++)
            WriteViewPixel(AnchorY + y / factor, AnchorX + x / factor,
                           ZoomBuffer[y * ScreenWidth + x]);
}
