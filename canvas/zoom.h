// Zoom editing: the region chooser, the magnified ZoomBuffer and write-back.
#pragma once
#include <cstdint>

void ZoomRegionTool();
void LeaveZoom();
// Fills an inclusive rectangle of the CursorLayer, clipped to 320 x 200.
void FillCursorRect(int x1, int y1, int x2, int y2, uint8_t colour);
