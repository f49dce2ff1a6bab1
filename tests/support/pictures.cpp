// Test helpers for the picture and the dialogs' screens.
#include "tests/support/pictures.h"

#include "canvas/picture.h"
#include "devices/pc.h"

// Fills the picture through the editor's own pixel routine and reads it back either through
// GetPicturePixel or straight from the quadrants. The pixel routines work relative to the view, so
// ViewOrigin is set to (0, 0) around the loops and then restored. The text checks rebuild the
// expected pixels from GlyphTable and compare them with a layer.
void FillPicture(const std::function<uint8_t(int x, int y)>& picture) {
    ScreenPoint saved = ViewOrigin;
    ViewOrigin = {0, 0};
    for (int y = 0; y < 400; y++)
        for (int x = 0; x < 640; x++) PutPicturePixel(uint16_t(y), uint16_t(x), picture(x, y));
    ViewOrigin = saved;
}

void FillPicture(uint8_t colour) {
    FillPicture([colour](int, int) { return colour; });
}

// Pixel (330, 210) is byte 10 * 320 + 10 = 3210 of Quadrant[3]. A quadrant that does not exist
// reads as 0.
uint8_t PicturePixelAt(int x, int y) {
    const uint8_t* quadrant = Quadrant[(x >= 320 ? 1 : 0) + (y >= 200 ? 2 : 0)];
    return quadrant ? quadrant[(y % 200) * 320 + x % 320] : 0;
}

int CountNonZero(const uint8_t* layer) {
    int count = 0;
    for (int i = 0; i < ScreenBytes; i++) count += layer[i] != 0;
    return count;
}

// The sum wraps at 256: pixel (1, 1) has pattern 21, so offset 240 gives 5. PictureHoldsPattern
// wraps the same way.
void FillPictureWithPattern(uint8_t offset) {
    FillPicture([offset](int x, int y) { return uint8_t(PicturePattern(x, y) + offset); });
}

bool PictureHoldsPattern(uint8_t offset) {
    ScreenPoint view = ViewOrigin;
    ViewOrigin = {0, 0};
    bool same = true;
    for (uint16_t y = 0; y < 400 && same; y++)
        for (uint16_t x = 0; x < 640 && same; x++)
            same = GetPicturePixel(y, x) == uint8_t(PicturePattern(x, y) + offset);
    ViewOrigin = view;
    return same;
}

// Empty text, or text wholly outside the layer, counts as shown; a null layer does not.
static bool LayerShowsText(const uint8_t* layer, int x, int y, uint8_t colour, uint8_t background,
                           const std::string& text) {
    if (!layer) return false;
    for (size_t i = 0; i < text.size(); i++) {
        unsigned char code = static_cast<unsigned char>(text[i]);
        for (int r = 0; r < 8; r++)
            for (int b = 7; b >= 0; b--) {
                // Bit 7, the leftmost, falls at x + 1 and bit 0 at x + 8, so the cell starts one
                // pixel right of x.
                int px = x + 8 * int(i) + (8 - b), py = y + r;
                // Lettering is clipped at the layer's edge.
                if (px < 0 || px >= ScreenWidth || py < 0 || py >= ScreenHeight) continue;
                // Codes from 128 up are expected blank, and the table is not read for them.
                bool ink = code < 128 && ((GlyphTable[code * 8 + r] >> b) & 1);
                uint8_t value = layer[py * ScreenWidth + px];
                if (ink && value != colour) return false;
                if (!ink && background != 0 && value != background) return false;
            }
    }
    return true;
}

bool OverlayShowsText(int x, int y, uint8_t colour, uint8_t background, const std::string& text) {
    return LayerShowsText(OverlayLayer, x, y, colour, background, text);
}

bool CursorShowsText(int x, int y, uint8_t colour, const std::string& text) {
    return LayerShowsText(CursorLayer, x, y, colour, 0, text);
}
