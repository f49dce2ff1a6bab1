// The zoom copy between the view and the magnified ZoomBuffer.
#include "canvas/zoom.h"

#include <new>

#include "canvas/document.h"
#include "canvas/picture.h"
#include "devices/files.h"
#include "devices/pc.h"

// factor, region width, region height
static const ZoomRegion ZoomRegions[] = {
    {2, 160, 100},
    {4, 80, 50},
    {8, 40, 25},
};

const ZoomRegion* ZoomRegionFor(uint16_t factor) {
    for (const ZoomRegion& region : ZoomRegions)
        if (region.factor == factor) return &region;
    return nullptr;
}

// View points are taken in 32 bits so a region past the picture's right or
// bottom edge reads 0 there and writes nothing, instead of wrapping round.
static bool InsidePicture(uint32_t y, uint32_t x) {
    return ViewOrigin.x + x < PictureWidth && ViewOrigin.y + y < PictureHeight;
}

static uint8_t SampleViewPixel(uint32_t y, uint32_t x) {
    return InsidePicture(y, x) ? GetPicturePixel(uint16_t(y), uint16_t(x)) : 0;
}

static void WriteViewPixel(uint32_t y, uint32_t x, uint8_t colour) {
    if (InsidePicture(y, x)) PutPicturePixel(uint16_t(y), uint16_t(x), colour);
}

void ZoomCopyIn(uint16_t x, uint16_t y, const ZoomRegion& region) {
    uint16_t factor = region.factor, width = region.width, height = region.height;
    uint8_t* sample = new (std::nothrow) uint8_t[size_t(width) * height];
    if (!sample) RunError(203);
    for (uint32_t r = 0; r < height; r++)
        for (uint32_t c = 0; c < width; c++) sample[r * width + c] = SampleViewPixel(y + r, x + c);
    if (ZoomBuffer)
        for (int sy = 0; sy < ScreenHeight; sy++)
            for (int sx = 0; sx < ScreenWidth; sx++)
                ZoomBuffer[sy * ScreenWidth + sx] = sample[(sy / factor) * width + sx / factor];
    delete[] sample;
}

// NOTE: columns outer, rows inner: each picture pixel is written once per
// pixel of its block, and the block's bottom-right pixel, written last, stays.
void ZoomCopyOut(uint16_t x, uint16_t y, const ZoomRegion& region) {
    if (!ZoomBuffer) return;
    uint16_t factor = region.factor;
    for (uint32_t sx = 0; sx < uint32_t(ScreenWidth); sx++)
        for (uint32_t sy = 0; sy < uint32_t(ScreenHeight); sy++)
            WriteViewPixel(y + sy / factor, x + sx / factor, ZoomBuffer[sy * ScreenWidth + sx]);
}
