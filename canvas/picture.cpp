// The picture store and view (not built yet: placeholder bodies so every binary links).
#include "canvas/picture.h"

uint8_t* CursorLayer = nullptr;
uint8_t* OverlayLayer = nullptr;
uint8_t* ZoomBuffer = nullptr;
uint8_t* Quadrant[4] = {};
ScreenPoint ViewOrigin = {};
uint8_t CompositorReady = 0;

void StartUp(uint16_t) {}
void ShutDown() {}
void PutPicturePixel(uint16_t, uint16_t, uint8_t) {}
uint8_t GetPicturePixel(uint16_t, uint16_t) { return 0; }
void ScrollViewLeft() {}
void ScrollViewRight() {}
void ScrollViewUp() {}
void ScrollViewDown() {}
void ResetPictureStore() {}
