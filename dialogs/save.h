// The save dialog.
#pragma once
#include <cstdint>
#include <string>

extern uint8_t MarkerPhase;      // blink colour of the name marker: 1 colour 40, 0 colour 45
extern uint16_t MarkerCounter;   // passes since the marker last changed colour

void SaveDialog();
void SaveBmp(const std::string& name);
void BlinkMarker(int16_t x, int16_t y, uint16_t period);

// True for a name of 1 to 8 characters that DOS accepts as a file name:
// no space, control character or any of " * + , . / : ; < = > ? [ \ ] |.
bool SaveNameAccepted(const std::string& name);

// Puts the marker's blink state back to program start.
void ResetSaveDialog();
