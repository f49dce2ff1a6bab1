// The text tool, and the lettering of a line into the picture as the
// editor does it (the text tool ends and the toolbar is redrawn).
#pragma once
#include <cstdint>
#include <string>

#include "canvas/lettering.h"

extern std::string TextBuffer;  // the line being typed, at most 255 characters
extern int16_t TextX;           // left edge; first glyph column TextX + 1
extern uint16_t TextY;          // top row, 0..192
extern uint8_t TextPlaced;      // set by the first click of the text tool
extern uint8_t BlinkPhase;      // 1 colour 40, 0 colour 45
extern uint16_t BlinkCounter;

void LetterIntoPicture(int16_t x, int16_t y, uint8_t colour, const std::string& text);
void BlinkTextCursor(int16_t x, int16_t y, uint16_t period);
void RunTextTool();
// The text-entry step for the one key of a pass.
void TextEntryKey();

// After a read-key gave 0: takes the scan code that the key left waiting.
void DropHeldScanCode(int character);

void ResetLettering();
