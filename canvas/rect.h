// Rectangles on the CursorLayer: the outline and the filled box between two
// corners, as the rectangle tool's rubber band shows them.
#pragma once
#include <cstdint>

// Corners may lie past the screen; only screen pixels are drawn. Each drawn
// pixel gets the colour in the CursorLayer and a 1 in marks (320 x 200, may
// be null), so a commit can tell what was drawn even in colour 0.
// The outline: the two rows when the corners differ in x, the two columns
// when they differ in y.
void PlotRectOutline(uint16_t ax, uint16_t ay, uint16_t ex, uint16_t ey, uint8_t colour,
                     uint8_t* marks);
void PlotRectFilled(uint16_t ax, uint16_t ay, uint16_t ex, uint16_t ey, uint8_t colour,
                    uint8_t* marks);
