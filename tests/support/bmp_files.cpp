// Test helpers for BMP files and the dialogs' screens.
#include "tests/support/bmp_files.h"

#include "canvas/picture.h"
#include "devices/pc.h"
#include "formats/bmp.h"

// Builds BMP files in memory and checks what the program left in its layers and in the Picture.
// One pixel formula, the low 8 bits of x * 3 + y * 17 + 1, serves both as the default file
// contents and as the pattern that is filled in and compared. The two text checks share one
// routine that compares a layer with the glyph table bit by bit. Filling and comparing the Picture
// move ViewOrigin to its corner for the duration and then put it back.
uint8_t PatternPixel(uint32_t x, uint32_t y) { return uint8_t(x * 3 + y * 17 + 1); }

// Each of the three channels takes 256 different values, as 5 is odd, so a shifted entry changes
// all of them.
std::vector<uint8_t> DistinctPalette() {
    std::vector<uint8_t> p(1024);
    for (int i = 0; i < 256; i++) {
        p[4 * i + 0] = uint8_t(i);
        p[4 * i + 1] = uint8_t(255 - i);
        p[4 * i + 2] = uint8_t(i * 5);
        p[4 * i + 3] = 0;
    }
    return p;
}

std::string BmpFileBytes(const BmpSpec& spec) {
    // Negative sizes go into the header as given, while the buffer is laid out by their absolute
    // values. The rows stay bottom-up even then.
    uint32_t w = uint32_t(spec.width < 0 ? -spec.width : spec.width);
    uint32_t h = uint32_t(spec.height < 0 ? -spec.height : spec.height);
    uint32_t entries = spec.colourCount ? spec.colourCount : 256;
    uint32_t paletteAt = 14 + spec.infoSize;
    uint32_t rowsAt = paletteAt + 4 * entries;
    uint32_t rowBytes = w + BmpRowPadding(w);
    BmpHeader header = MakeBmpHeader(w, h);
    // The fields are overwritten after MakeBmpHeader so that a spec can describe files other than
    // the ones it makes.
    header.biWidth = spec.width;
    header.biHeight = spec.height;
    header.biBitCount = spec.bitCount;
    header.biSize = spec.infoSize;
    header.biClrUsed = spec.colourCount;
    header.bfOffBits = rowsAt;
    header.bfSize = rowsAt + rowBytes * h;
    std::string bytes(rowsAt + size_t(rowBytes) * h, '\0');
    uint8_t head[BmpHeaderBytes];
    BmpHeaderToBytes(header, head);
    bytes.replace(0, BmpHeaderBytes, reinterpret_cast<const char*>(head), BmpHeaderBytes);
    for (uint32_t i = 0; i < 4 * entries && i < spec.palette.size(); i++) bytes[paletteAt + i] = char(spec.palette[i]);
    for (uint32_t k = 0; k < h; k++) {
        uint32_t y = h - 1 - k;
        for (uint32_t x = 0; x < w; x++) {
            // Pixels missing at the end of spec.pixels come from the pattern, so a short or empty
            // vector is allowed.
            size_t at = size_t(y) * w + x;
            uint8_t v = at < spec.pixels.size() ? spec.pixels[at] : PatternPixel(x, y);
            bytes[rowsAt + size_t(k) * rowBytes + x] = char(v);
        }
        // The padding is not 0, so a reader that takes it for pixels gives a visible difference.
        for (uint32_t p = w; p < rowBytes; p++) bytes[rowsAt + size_t(k) * rowBytes + p] = char(0xAA);
    }
    return bytes;
}

static bool LayerShowsText(const uint8_t* layer, int x, int y, uint8_t colour, uint8_t background,
                           const std::string& text) {
    // A layer that does not exist shows no text, not even an empty one.
    if (!layer) return false;
    for (size_t i = 0; i < text.size(); i++) {
        unsigned char code = static_cast<unsigned char>(text[i]);
        for (int r = 0; r < 8; r++)
            for (int b = 7; b >= 0; b--) {
                int px = x + 8 * int(i) + (8 - b), py = y + r;
                // Lettering is clipped at the layer's edge.
                if (px < 0 || px >= ScreenWidth || py < 0 || py >= ScreenHeight) continue;
                // Codes from 128 on count as blank cells, which also keeps the index within the
                // first 128 glyphs.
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

void FillPictureWithPattern(uint8_t offset) {
    ScreenPoint view = ViewOrigin;
    ViewOrigin = {0, 0};
    for (uint16_t y = 0; y < 400; y++)
        for (uint16_t x = 0; x < 640; x++) PutPicturePixel(y, x, uint8_t(PatternPixel(x, y) + offset));
    ViewOrigin = view;
}

bool PictureHoldsPattern(uint8_t offset) {
    ScreenPoint view = ViewOrigin;
    ViewOrigin = {0, 0};
    bool same = true;
    // A mismatch ends both loops through same instead of returning, so that ViewOrigin is restored
    // on every path.
    for (uint16_t y = 0; y < 400 && same; y++)
        for (uint16_t x = 0; x < 640 && same; x++)
            same = GetPicturePixel(y, x) == uint8_t(PatternPixel(x, y) + offset);
    ViewOrigin = view;
    return same;
}
