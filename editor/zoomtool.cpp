// The zoom tool: the region chooser that follows the pointer, zoom editing
// entered by its click, and the write-back when zoom editing ends.
#include "editor/zoomtool.h"

#include "canvas/compositor.h"
#include "canvas/zoom.h"
#include "devices/pc.h"
#include "editor/modes.h"
#include "editor/recttool.h"
#include "editor/state.h"

constexpr uint8_t RegionFrameColour = 19;

static void EnterZoom(const ZoomRegion& region) {
    AnchorX = MouseX();
    AnchorY = MouseY();
    ZoomCopyIn(AnchorX, AnchorY, region);
    ApplyToolMode(ModeEnterZoom);
    WaitForRelease();
}

void ZoomRegionTool() {
    const ZoomRegion* region = ZoomRegionFor(ZoomFactor);
    if (!region) return;
    int mx = MouseX(), my = MouseY();
    if (mx > CanvasLeft) {
        FillCursorRect(mx, my, mx + region->width, my + region->height, RegionFrameColour);
        FillCursorRect(mx + 1, my + 1, mx + region->width - 1, my + region->height - 1, 0);
    }
    if (MouseButtons() == 1 && MouseX() > CanvasLeft) EnterZoom(*region);
}

void LeaveZoom() {
    const ZoomRegion* region = ZoomRegionFor(ZoomFactor);
    if (region) ZoomCopyOut(AnchorX, AnchorY, *region);
}
