// Lettering with the 8 x 8 shapes, and the text tool.
#pragma once
#include <cstdint>
#include <string>

extern std::string TextBuffer;  // the line being typed, at most 255 characters
extern int16_t TextX;           // left edge; first glyph column TextX + 1
extern uint16_t TextY;          // top row, 0..192
extern uint8_t TextPlaced;      // set by the first click of the text tool
extern uint8_t BlinkPhase;      // 1 colour 40, 0 colour 45
extern uint16_t BlinkCounter;

void LetterIntoPicture(int16_t x, int16_t y, uint8_t colour, const std::string& text);
void LetterIntoOverlay(int16_t x, int16_t y, uint8_t colour, uint8_t background,
                       const std::string& text);
void LetterIntoCursor(int16_t x, int16_t y, uint8_t colour, const std::string& text);
void BlinkTextCursor(int16_t x, int16_t y, uint16_t period);
void RunTextTool();
// The text-entry step for the one key of a pass.
void TextEntryKey();

// After a read-key gave 0: takes the scan code that the key left waiting.
void DropHeldScanCode(int character);

void ResetLettering();
