// The picture store: the 640 x 400 Picture in four quadrants, the three
// screen layers, the view onto the picture and its scrolling.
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

// Frees the buffers without a mode change and clears the store's state.
void ResetPictureStore();
