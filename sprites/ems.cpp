// The expanded-memory page store over ordinary memory (not built yet: placeholder bodies so every binary links).
#include "sprites/ems.h"

uint16_t EmsStatus = 0;
uint16_t EmsHandle = 0;
uint16_t EmsFrame = 0;
uint16_t EmsPageCount = 0;
uint8_t* EmsWindow = nullptr;

bool EmsDetect() { return true; }
void EmsOpen(uint16_t) {}
void EmsMapPage(uint16_t, uint16_t) {}
void EmsRelease() {}
void EmsCheck() {}
void ResetEms() {}
