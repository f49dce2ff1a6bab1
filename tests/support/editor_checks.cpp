// What must hold of the running editor whatever its input.
#include "tests/support/editor_checks.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "canvas/picture.h"
#include "devices/pc.h"
#include "dialogs/palettes.h"
#include "editor/lettering.h"
#include "editor/state.h"

// Compares the running editor's globals, or the bytes of a BMP file, with what should hold, and
// changes none of them. BrokenInvariant runs all its range tests without stopping, each failure
// overwriting the text, so the last one found is the one reported. SavedFileFault goes from file
// to picture with exact header values and stops at the first difference, while PictureIsFile
// accepts looser headers and also demands colour 0 outside the image. Both compare pixels through
// RowHolds, which works inside one 320-pixel half because the picture is stored as four separate
// quadrants. PictureNow and PaletteNow return copies, so a caller can compare before and after.
std::string BrokenInvariant() {
    std::string broken;
    const uint8_t flags[] = {EditorActive, DialogKind, PanelsVisible, PenPanelOpen, ColourPanelOpen,
                             ZoomPanelOpen, ZoomMode, TextToolActive, EyedropperActive, RectToolActive,
                             RectAnchored, RectOutlineMode, RectFilledMode, DrawEnabled, RedrawPanels};
    for (uint8_t flag : flags)
        if (flag > 1) broken = "a flag holds " + std::to_string(flag);
    if (CanvasLeft != 0 && CanvasLeft != 50 && CanvasLeft != 100)
        broken = "CanvasLeft " + std::to_string(CanvasLeft);
    if (ZoomFactor != 2 && ZoomFactor != 4 && ZoomFactor != 8)
        broken = "ZoomFactor " + std::to_string(ZoomFactor);
    if (PenKind > 8) broken = "PenKind " + std::to_string(PenKind);
    if (ColourScroll > 247) broken = "ColourScroll " + std::to_string(ColourScroll);
    // The limits are inclusive: a 320 x 200 view at (320, 200) ends exactly at the edge of the 640
    // x 400 picture.
    if (ViewOrigin.x > 320 || ViewOrigin.y > 200)
        broken = "ViewOrigin (" + std::to_string(ViewOrigin.x) + ", " + std::to_string(ViewOrigin.y) + ")";
    if (RectOutlineMode == 1 && RectFilledMode == 1) broken = "both rectangle shapes chosen";
    if (ZoomMode == 1 && ZoomPanelOpen == 1) broken = "zoom editing with the zoom panel open";
    if (TextBuffer.size() > 40) broken = "a text line of " + std::to_string(TextBuffer.size()) + " characters";
    // A count equal to KeyBufferSize is a full buffer, which is allowed.
    if (Keyboard.count > KeyBufferSize) broken = "keyboard buffer count " + std::to_string(Keyboard.count);
    if (Video.mode != Mode13h && Video.mode != ModeVesa) broken = "display mode " + std::to_string(Video.mode);
    return broken;
}

// The result is in quadrant order, not picture rows: pixel (320, 0) is at byte 64000, not 320. The
// four quadrants must exist already, since they are copied without a null test.
std::vector<uint8_t> PictureNow() {
    std::vector<uint8_t> all(4 * 64000);
    for (int q = 0; q < 4; q++) std::memcpy(all.data() + q * 64000, Quadrant[q], 64000);
    return all;
}

std::vector<uint8_t> PaletteNow() {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(WorkingPalette);
    return std::vector<uint8_t>(bytes, bytes + sizeof WorkingPalette);
}

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return bytes;
    struct stat info;
    // On Linux a directory can be opened for reading too, so the type is checked before st_size is
    // taken as a length.
    if (fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode)) {
        bytes.resize(size_t(info.st_size));
        // The second resize trims the buffer to what was really read, in case the read came up
        // short.
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    }
    std::fclose(file);
    return bytes;
}

// The top byte is widened to unsigned first, because 0x80 or more shifted by 24 does not fit a
// signed int. Bytes 36 04 00 00 (hex) give 54 + 4 * 256 = 1078.
static uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
static uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Row y of the picture, columns from x0 (within one half).
static const uint8_t* PictureRow(int y, int x0) {
    // For y = 250 and x0 = 320 this is Quadrant[3] plus 50 * 320 + 0 = 16000 bytes.
    return Quadrant[(y >= 200 ? 2 : 0) + (x0 >= 320 ? 1 : 0)] + (y % 200) * 320 + x0 % 320;
}

// The picture's columns x0..x0+count-1 of row y (within one half) hold these bytes.
static bool RowHolds(int y, int x0, int count, const uint8_t* bytes) {
    // An empty run passes before memory is looked at; PictureIsFile needs this when the file fills
    // a half completely or does not reach it.
    return count <= 0 || std::memcmp(PictureRow(y, x0), bytes, size_t(count)) == 0;
}

// The order of the checks matters: the length test covers the header and palette reads (54 + 256 *
// 4 = 1078), and the later exact length test covers the pixel rows.
std::string SavedFileFault(const std::string& name, const std::vector<uint8_t>& bytes, bool matchPicture) {
    if (bytes.size() < 1078)
        return name + ": " + std::to_string(bytes.size()) + " bytes, shorter than header and palette";
    const uint8_t* h = bytes.data();
    const uint32_t width = Le32(h + 18), height = Le32(h + 22);
    // Limiting the sizes first keeps width * height small, at most 256000. Both widths are
    // multiples of 4, so the rows need no padding and the stride is the width.
    const bool sizeKnown = (width == 640 && (height == 400 || height == 200)) ||
                           (width == 320 && (height == 200 || height == 400));
    if (!sizeKnown) return name + ": size " + std::to_string(width) + " x " + std::to_string(height);
    const uint32_t pixels = width * height;
    //  offset  value            field
    const struct { int offset, bytes; uint32_t value; } fields[] = {
        {0, 2, 0x4D42},          // bfType
        {2, 4, 1078 + pixels},   // bfSize
        {6, 2, 0},  {8, 2, 0},   // reserved
        {10, 4, 1078},           // bfOffBits
        {14, 4, 40},             // biSize
        {26, 2, 1}, {28, 2, 8},  // biPlanes, biBitCount
        {30, 4, 0},              // biCompression
        {34, 4, pixels},         // biSizeImage
        {38, 4, 3937}, {42, 4, 3937},
        {46, 4, 0}, {50, 4, 0},  // colour counts
    };
    for (const auto& field : fields) {
        const uint32_t value = field.bytes == 2 ? Le16(h + field.offset) : Le32(h + field.offset);
        if (value != field.value)
            return name + ": header offset " + std::to_string(field.offset) + " holds " + std::to_string(value) +
                   ", not " + std::to_string(field.value);
    }
    // Extra bytes at the end are a fault as well as missing ones: 640 x 400 must give exactly
    // 257078.
    if (bytes.size() != 1078 + pixels)
        return name + ": " + std::to_string(bytes.size()) + " bytes, not " + std::to_string(1078 + pixels);
    for (int i = 0; i < 256; i++) {
        const uint8_t* entry = h + 54 + 4 * i;
        if (entry[3] != 0 || entry[0] % 4 || entry[1] % 4 || entry[2] % 4)
            return name + ": palette entry " + std::to_string(i) + " is not a colour-table colour";
        // The file stores blue, green, red, but the colour table stores red, green, blue, so the
        // indices run in opposite directions.
        if (matchPicture && (entry[2] != Video.dac[i][0] * 4 || entry[1] != Video.dac[i][1] * 4 ||
                             entry[0] != Video.dac[i][2] * 4))
            return name + ": palette entry " + std::to_string(i) + " differs from the colour table";
    }
    if (!matchPicture) return "";
    for (uint32_t k = 0; k < height; k++) {
        // BMP rows run from the bottom up: with height 400, k = 0 is picture row 399. A smaller
        // file is compared with the top-left part of the picture.
        const int y = int(height - 1 - k);
        const uint8_t* row = h + 1078 + size_t(k) * width;
        for (int x0 = 0; x0 < int(width); x0 += 320)
            if (!RowHolds(y, x0, 320, row + x0)) return name + ": row " + std::to_string(y) + " differs from the picture";
    }
    return "";
}

// Padding, other pixel offsets and sizes up to 640 x 400 are accepted here, so pictures from other
// writers can be checked too.
bool PictureIsFile(const std::vector<uint8_t>& bytes) {
    static const std::vector<uint8_t> zeros(640, 0);
    if (bytes.size() < 1078 || Le16(bytes.data()) != 0x4D42 || Le16(bytes.data() + 28) != 8) return false;
    // Read as signed, a top-down file's negative height is turned away by the next test.
    const int32_t width = int32_t(Le32(bytes.data() + 18)), height = int32_t(Le32(bytes.data() + 22));
    if (width <= 0 || height <= 0 || width > 640 || height > 400) return false;
    // Rows are padded to a multiple of 4: width 318 gives 321 / 4 * 4 = 320.
    const size_t stride = size_t(width + 3) / 4 * 4, offset = Le32(bytes.data() + 10);
    if (offset + stride * size_t(height) > bytes.size()) return false;
    for (int i = 0; i < 256; i++) {
        const uint8_t* entry = bytes.data() + 54 + 4 * i;
        // WorkingPalette keeps the file's full bytes, but the colour table only their upper six
        // bits, so 255 there becomes 63.
        if (WorkingPalette[i].blue != entry[0] || WorkingPalette[i].green != entry[1] ||
            WorkingPalette[i].red != entry[2] || Video.dac[i][0] != entry[2] >> 2 ||
            Video.dac[i][1] != entry[1] >> 2 || Video.dac[i][2] != entry[0] >> 2)
            return false;
    }
    for (int y = 0; y < 400; y++) {
        // Rows below the image borrow the 640 zeros, so that row + x0 stays a valid pointer
        // although no file pixels are compared.
        const uint8_t* row = y < height ? bytes.data() + offset + size_t(height - 1 - y) * stride : zeros.data();
        const int used = y < height ? width : 0;
        // Left half, then right half: the file's pixels, then colour 0.
        for (int half = 0; half < 2; half++) {
            // For width 500 the left half has 320 file pixels; the right half has 180, then 140 of
            // colour 0.
            const int x0 = half * 320, inFile = std::clamp(used - x0, 0, 320);
            if (!RowHolds(y, x0, inFile, row + x0) || !RowHolds(y, x0 + inFile, 320 - inFile, zeros.data()))
                return false;
        }
    }
    return true;
}
