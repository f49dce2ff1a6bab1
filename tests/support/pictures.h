// Test helpers for the picture and the dialogs' screens: filling the
// 640 x 400 picture and reading it back, and lettering on the layers.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "tests/support/patterns.h"

// Sets every picture pixel (x, y) to picture(x, y), or to one colour,
// wherever the view stands.
void FillPicture(const std::function<uint8_t(int x, int y)>& picture);
void FillPicture(uint8_t colour);
// Picture pixel (x, y) of the whole picture, read from its quadrants.
uint8_t PicturePixelAt(int x, int y);

// How many of the 64000 bytes of a screen-sized layer are not 0.
int CountNonZero(const uint8_t* layer);

// Fills the whole picture with PicturePattern, plus an offset.
void FillPictureWithPattern(uint8_t offset);
// True when every picture pixel still holds PicturePattern with that offset.
bool PictureHoldsPattern(uint8_t offset);

// True when the OverlayLayer shows the text lettered at (x, y) in colour,
// with background colour in the cells' 0 bits (background 0: not checked).
bool OverlayShowsText(int x, int y, uint8_t colour, uint8_t background, const std::string& text);
// The same for the CursorLayer, glyph bits only.
bool CursorShowsText(int x, int y, uint8_t colour, const std::string& text);
