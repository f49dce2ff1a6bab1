// The zoom tool: the region chooser, zoom editing and its write-back.
#pragma once

// The region frame at the pointer; a left click on the canvas magnifies it.
void ZoomRegionTool();
// Writes the zoom copy back where it was taken from.
void LeaveZoom();
