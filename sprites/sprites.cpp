// The sprite bank: each slot keeps a DAT picture's pixels in the page of its
// number and its header words in the size tables.
#include "sprites/sprites.h"

#include <cstdio>

#include "devices/files.h"
#include "devices/pc.h"
#include "formats/dat.h"
#include "sprites/ems.h"

// These hold the largest coordinates, one less than the size: 19 means 20 pixels across. Slot
// numbers index directly, so entry 0 exists as well.
uint16_t SpriteMaxX[SpriteSlots + 1] = {};
uint16_t SpriteMaxY[SpriteSlots + 1] = {};

constexpr size_t LongestSpriteName = 30;

// File                 SpriteId, in loading order
static const struct {
    const char* file;
    uint16_t id;
} InterfaceSprites[] = {
    {"dat\\kursor.dat", 2},   {"dat\\kursor1.dat", 7}, {"dat\\menu.dat", 3},
    {"dat\\butext.dat", 4},   {"dat\\button2.dat", 24}, {"dat\\pobut.dat", 25},
    {"dat\\buttge.dat", 26},  {"dat\\buttok.dat", 27}, {"dat\\butkf.dat", 28},
    {"dat\\eye.dat", 29},     {"dat\\saveb.dat", 31},  {"dat\\butpal.dat", 32},
    {"dat\\loadb.dat", 30},   {"dat\\right.dat", 5},   {"dat\\left.dat", 6},
    {"dat\\up.dat", 8},       {"dat\\down.dat", 9},    {"dat\\far.dat", 10},
    {"dat\\pedz.dat", 11},    {"dat\\spr.dat", 17},    {"dat\\clr.dat", 20},
    {"dat\\l0.dat", 12},      {"dat\\l1.dat", 13},     {"dat\\l2.dat", 14},
    {"dat\\l3.dat", 15},      {"dat\\l4.dat", 16},     {"dat\\p1.dat", 17},
    {"dat\\p2.dat", 18},      {"dat\\p3.dat", 19},     {"dat\\gom.dat", 21},
    {"dat\\bup.dat", 22},     {"dat\\bdow.dat", 23},
};

// A missing file or an overlong name leaves the slot as it was. The page is mapped before the slot
// number is checked, so an id past the open store ends the program, while one above 50 that has a
// page just returns.
void LoadSprite(const std::string& name, uint16_t id) {
    if (!FileExists(name)) return;
    if (name.size() > LongestSpriteName) return;
    EmsMapPage(id, 1);
    // A page beyond the size tables has nowhere to keep its sizes.
    if (id > SpriteSlots) return;
    uint8_t* window = EmsWindow;

    FILE* file = OpenReadOrStop(name);
    uint16_t maxX, maxY;
    ReadDatHeader(file, maxX, maxY);
    SpriteMaxX[id] = maxX;
    SpriteMaxY[id] = maxY;

    // A picture larger than a page is cut to the page; the rest of its
    // pixels must still be in the file, as reading them all would demand.
    uint64_t count = uint64_t(maxX + 1) * uint64_t(maxY + 1);
    // A 200 by 100 picture has 20000 pixels, of which 16384 are kept: 81 full rows and 184 pixels
    // of the next. The size tables still hold the full size, so PasteSprite has to stop at the
    // page end itself.
    uint64_t kept = count < EmsPageBytes ? count : EmsPageBytes;
    ReadOrStop(file, window, kept);
    if (count > kept) {
        long long held = DatPixelBytesHeld(file);
        if (held >= 0 && uint64_t(held) < count) RunError(100);
    }
    CloseOrStop(file);
}

// Order counts where two rows share a slot: spr.dat and p1.dat both go to 17, and p1.dat, loaded
// later, replaces the other.
void LoadInterfaceSprites() {
    for (const auto& sprite : InterfaceSprites) LoadSprite(sprite.file, sprite.id);
}

static bool IsBlank(char c) { return c == ' ' || c == '\t'; }

static int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The parts must come in this order, and a blank after the digits makes the text no number. The
// value is written only on success. "-1" gives 65535 and "-$10" gives 65520.
bool SpriteKeyValue(const std::string& key, uint16_t& value) {
    size_t i = 0;
    while (i < key.size() && IsBlank(key[i])) i++;
    bool negative = false;
    if (i < key.size() && (key[i] == '+' || key[i] == '-')) negative = key[i++] == '-';
    unsigned base = 10;
    if (i < key.size() && key[i] == '$') {
        base = 16;
        i++;
    }
    // Nothing is left for digits here, as in an empty text, "-" or "$".
    if (i == key.size()) return false;
    // Only the low 16 bits matter, so the sum is kept modulo 65536.
    uint16_t number = 0;
    for (; i < key.size(); i++) {
        int digit = base == 16 ? HexDigit(key[i]) : (key[i] >= '0' && key[i] <= '9' ? key[i] - '0' : -1);
        if (digit < 0) return false;
        // "70000" runs through 7, 70, 700 and 7000 and ends as 4464, which is 70000 - 65536.
        number = uint16_t(number * base + unsigned(digit));
    }
    value = negative ? uint16_t(0u - number) : number;
    return true;
}

void PasteSprite(uint8_t* layer, uint16_t id, uint16_t x, uint16_t y, int transparent) {
    if (!layer) return;
    EmsMapPage(id, 1);
    if (id > SpriteSlots) return;
    const uint8_t* page = EmsWindow;
    uint32_t width = uint32_t(SpriteMaxX[id]) + 1;
    uint32_t height = uint32_t(SpriteMaxY[id]) + 1;
    for (uint32_t row = 0; row < height; row++) {
        uint32_t rowStart = row * width;
        // With a width of 200, row 81 starts at 16200 and has 184 pixels left in the page; row 82
        // would start at 16400 and ends the loop.
        if (rowStart >= EmsPageBytes) break;
        uint16_t sy = uint16_t(y + row);
        if (sy >= ScreenHeight) continue;
        uint32_t columns = width < EmsPageBytes - rowStart ? width : EmsPageBytes - rowStart;
        const uint8_t* source = page + rowStart;
        uint8_t* target = layer + sy * ScreenWidth;
        for (uint32_t column = 0; column < columns; column++) {
            // Columns wrap the same way, so x = 65533 drops the first three and draws the fourth
            // at 0.
            uint16_t sx = uint16_t(x + column);
            if (sx >= ScreenWidth) continue;
            uint8_t p = source[column];
            // The pixel is compared as an int from 0 to 255, so -1 matches none and everything is
            // drawn.
            if (p != transparent) target[sx] = p;
        }
    }
}

// The pages keep their pixels; ResetEms is what frees them.
void ResetSprites() {
    for (int i = 0; i <= SpriteSlots; i++) SpriteMaxX[i] = SpriteMaxY[i] = 0;
}
