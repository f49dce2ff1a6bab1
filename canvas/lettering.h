// Lettering with the 8 x 8 character shapes into the picture and the two
// screen layers. Character i (from 1) covers columns x + 8(i - 1) + 1 ..
// x + 8i and rows y .. y + 7; pixels off the 320 x 200 view or layer are
// not drawn.
#pragma once
#include <cstdint>
#include <string>

// The set bits of each shape into the picture through the view.
void LetterPicture(int16_t x, int16_t y, uint8_t colour, const std::string& text);
// The set bits in colour, the clear bits in background (0: left alone).
void LetterIntoOverlay(int16_t x, int16_t y, uint8_t colour, uint8_t background,
                       const std::string& text);
void LetterIntoCursor(int16_t x, int16_t y, uint8_t colour, const std::string& text);

// A blinking underscore in the CursorLayer at (x, y): colour 40 while phase
// is 1, 45 while it is 0; the phase turns every period calls, counted in
// counter.
void BlinkUnderscore(int16_t x, int16_t y, uint16_t period, uint8_t& phase, uint16_t& counter);
