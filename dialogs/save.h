// The save dialog.
#pragma once
#include <cstdint>
#include <string>

extern uint8_t MarkerPhase;
extern uint16_t MarkerCounter;

void SaveDialog();
void SaveBmp(const std::string& name);
void BlinkMarker(int16_t x, int16_t y, uint16_t period);
