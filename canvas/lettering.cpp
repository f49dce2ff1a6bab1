// Lettering with the 8 x 8 character shapes into the picture and the layers.
#include "canvas/lettering.h"

#include "canvas/picture.h"
#include "devices/pc.h"

// Where a lettered pixel goes.
enum LetterTarget { IntoPicture, IntoOverlay, IntoCursor };

// Byte r of the shape of a character; codes from 128 up are blank cells.
static uint8_t GlyphRow(unsigned char code, int r) {
    return code < 128 ? GlyphTable[code * 8 + r] : 0;
}

// Clips pixel by pixel, so text may start or end off the screen. The glyph begins one column right
// of x: with x = 10 the first character covers columns 11 to 18.
static void Letter(LetterTarget target, int x, int y, uint8_t colour, uint8_t background,
                   const std::string& text) {
    uint8_t* layer = target == IntoOverlay ? OverlayLayer : target == IntoCursor ? CursorLayer : nullptr;
    if (target != IntoPicture && !layer) return;
    for (size_t i = 1; i <= text.size(); i++) {
        const int cellLeft = x + 8 * int(i - 1);
        // The cell's last column is cellLeft + 8: at -8 column 0 still shows, at -9 nothing does.
        if (cellLeft + 8 < 0) continue;
        // Later cells lie further right, so the whole loop can end here.
        if (cellLeft + 1 > ScreenWidth - 1) break;
        for (int r = 0; r < 8; r++) {
            const int row = y + r;
            if (row < 0 || row > ScreenHeight - 1) continue;
            const uint8_t bits = GlyphRow(static_cast<unsigned char>(text[i - 1]), r);
            for (int b = 7; b >= 0; b--) {
                // Bit 7 is the leftmost pixel, at cellLeft + 1; bit 0 lands at cellLeft + 8.
                const int column = cellLeft + (8 - b);
                if (column < 0 || column > ScreenWidth - 1) continue;
                const bool set = (bits >> b) & 1;
                if (target == IntoPicture) {
                    if (set) PutPicturePixel(uint16_t(row), uint16_t(column), colour);
                } else if (set) {
                    layer[row * ScreenWidth + column] = colour;
                } else if (background != 0) {
                    // With background 0 the unset pixels keep what the layer held, so new text
                    // does not erase older text beneath it.
                    layer[row * ScreenWidth + column] = background;
                }
            }
        }
    }
}

void LetterPicture(int16_t x, int16_t y, uint8_t colour, const std::string& text) {
    Letter(IntoPicture, x, y, colour, 0, text);
}

void LetterIntoOverlay(int16_t x, int16_t y, uint8_t colour, uint8_t background,
                       const std::string& text) {
    Letter(IntoOverlay, x, y, colour, background, text);
}

void LetterIntoCursor(int16_t x, int16_t y, uint8_t colour, const std::string& text) {
    Letter(IntoCursor, x, y, colour, 0, text);
}

// The caller owns phase and counter and calls this once per step. Drawing comes before the flip,
// so a new phase shows from the next call: with period 3 and counter 0, calls 1 to 3 use one
// colour and 4 to 6 the other.
void BlinkUnderscore(int16_t x, int16_t y, uint16_t period, uint8_t& phase, uint16_t& counter) {
    counter++;
    LetterIntoCursor(x, y, phase == 1 ? 40 : 45, "_");
    if (counter == period) {
        phase = phase ? 0 : 1;
        counter = 0;
    }
}
