// canvas/: the picture and its layers, as pure pixels and view state. The
// picture store keeps the 640 x 400 Picture in four quadrants, the three
// screen layers, the view onto the picture and its scrolling; beside it the
// compositor, the drawing routines (pens and lines, rectangles, the zoom
// copy, lettering) and whole picture rows. Nothing here tests a click,
// waits, or knows the toolbar: the editor above calls in with the points
// and colours it chose. Below: sprites/, formats/ and devices/.
#pragma once
#include <cstdint>

struct ScreenPoint {
    uint16_t x, y;
};

extern uint8_t* CursorLayer;    // 320 x 200, emptied by every ComposeFrame
extern uint8_t* OverlayLayer;   // 320 x 200, toolbar, panels and dialogs
extern uint8_t* ZoomBuffer;     // 320 x 200, magnified region while zooming
extern uint8_t* Quadrant[4];    // top-left, top-right, bottom-left, bottom-right
extern ScreenPoint ViewOrigin;  // picture point at the screen's top-left, x 0..320, y 0..200
extern uint8_t CompositorReady; // 1 once the buffers exist
extern uint8_t ZoomMode;        // 1 while the screen shows the ZoomBuffer instead of the view

// The picture rows written since the history last took the picture's change
// (canvas/history.h): WrittenTop..WrittenBottom, none while WrittenTop is
// greater. Every write below marks its rows; StartUp marks them all.
extern uint16_t WrittenTop, WrittenBottom;
// Grows with every write to the picture (a pixel, a row, a clearing), so
// that a poll tells at a glance whether the picture may have changed.
extern uint64_t PictureWrites;

void StartUp(uint16_t pageCount);
void ShutDown();

// View coordinates, row first; a picture point outside 640 x 400 reads 0
// and is not written.
void PutPicturePixel(uint16_t y, uint16_t x, uint8_t colour);
uint8_t GetPicturePixel(uint16_t y, uint16_t x);

void ScrollViewLeft();
void ScrollViewRight();
void ScrollViewUp();
void ScrollViewDown();

// Whole picture rows for the BMP reader and writer: the same bytes that
// PutPicturePixel and GetPicturePixel reach with the ViewOrigin at (0, 0),
// moved a quadrant row segment at a time.
//
// Sets every pixel outside the top-left width x height to colour 0 (the
// part that the rows of a loaded picture do not cover).
void ClearPictureOutside(uint32_t width, uint32_t height);
// Picture row y, columns 0 to width - 1 (rows past 399 and columns past 639
// are dropped; missing pixels read as 0).
void PutPictureRow(uint32_t y, const uint8_t* row, uint32_t width);
void GetPictureRow(uint32_t y, uint8_t* row, uint32_t width);

// Frees the buffers without a mode change and clears the store's state.
void ResetPictureStore();
