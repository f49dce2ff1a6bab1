// The save dialog.
#pragma once
#include <cstdint>
#include <string>

extern uint8_t MarkerPhase;      // blink colour of the name marker: 1 colour 40, 0 colour 45
extern uint16_t MarkerCounter;   // passes since the marker last changed colour

void SaveDialog();
void SaveBmp(const std::string& name);

// Writes the top-left width x height of the Picture with the colour table
// as its palette to a Linux path, as a save does (WriteBmpFile: a new file
// put in place only when complete; with mayReplace false never over
// anything that stands under the name); 0 or the errno of the failure.
int WritePictureFile(const std::string& linuxPath, uint32_t width, uint32_t height,
                     bool mayReplace = true);

void BlinkMarker(int16_t x, int16_t y, uint16_t period);

// True for a name of 1 to 8 characters that DOS accepts as a file name:
// no space, control character or any of " * + , . / : ; < = > ? [ \ ] |.
bool SaveNameAccepted(const std::string& name);

// Puts the marker's blink state back to program start.
void ResetSaveDialog();
