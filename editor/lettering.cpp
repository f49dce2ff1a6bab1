// Lettering and the text tool (not built yet: placeholder bodies so every binary links).
#include "editor/lettering.h"

std::string TextBuffer;
int16_t TextX = 0;
uint16_t TextY = 0;
uint8_t TextPlaced = 0;
uint8_t BlinkPhase = 0;
uint16_t BlinkCounter = 0;

void LetterIntoPicture(int16_t, int16_t, uint8_t, const std::string&) {}
void LetterIntoOverlay(int16_t, int16_t, uint8_t, uint8_t, const std::string&) {}
void LetterIntoCursor(int16_t, int16_t, uint8_t, const std::string&) {}
void BlinkTextCursor(int16_t, int16_t, uint16_t) {}
void RunTextTool() {}
void TextEntryKey() {}
void ResetLettering() {}
