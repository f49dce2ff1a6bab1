// The zoom copy: a region of the view magnified into the ZoomBuffer, and
// written back into the picture.
#pragma once
#include <cstdint>

// The region that a factor magnifies to exactly 320 x 200.
struct ZoomRegion {
    uint16_t factor, width, height;
};
// The region of factor 2, 4 or 8; nullptr for any other factor.
const ZoomRegion* ZoomRegionFor(uint16_t factor);

// Fills the ZoomBuffer with the region whose top-left corner is view point
// (x, y), each pixel an F x F block; view points off the picture read 0.
void ZoomCopyIn(uint16_t x, uint16_t y, const ZoomRegion& region);
// Writes the ZoomBuffer back into the region at view point (x, y): every
// pixel of a block is written in turn, so the block's last one stays.
void ZoomCopyOut(uint16_t x, uint16_t y, const ZoomRegion& region);
