// The save dialog (not built yet: placeholder bodies so every binary links).
#include "dialogs/save.h"

uint8_t MarkerPhase = 0;
uint16_t MarkerCounter = 0;

void SaveDialog() {}
void SaveBmp(const std::string&) {}
void BlinkMarker(int16_t, int16_t, uint16_t) {}
