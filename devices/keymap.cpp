// The keyboard map of the emulated PC: one table from physical key to the
// BIOS key word (set-1 scan code high, character low).
#include "devices/keymap.h"

#include <cstring>

namespace {

enum : uint8_t {
    Typing,     // character from the layout; Ctrl+letter 1..26, Alt gives 0
    Fixed,      // always the table's character (Enter, Esc, F keys, E0h keys)
    Keypad,     // table's character with Num Lock on, 0 with it off
};

struct KeyEntry {
    uint8_t usage;
    uint8_t scan;
    char plain;
    char shifted;
    uint8_t kind;
};

// usage, set-1 scan, character, with Shift, kind
const KeyEntry KeyTable[] = {
    {4, 0x1E, 'a', 'A', Typing},   {5, 0x30, 'b', 'B', Typing},
    {6, 0x2E, 'c', 'C', Typing},   {7, 0x20, 'd', 'D', Typing},
    {8, 0x12, 'e', 'E', Typing},   {9, 0x21, 'f', 'F', Typing},
    {10, 0x22, 'g', 'G', Typing},  {11, 0x23, 'h', 'H', Typing},
    {12, 0x17, 'i', 'I', Typing},  {13, 0x24, 'j', 'J', Typing},
    {14, 0x25, 'k', 'K', Typing},  {15, 0x26, 'l', 'L', Typing},
    {16, 0x32, 'm', 'M', Typing},  {17, 0x31, 'n', 'N', Typing},
    {18, 0x18, 'o', 'O', Typing},  {19, 0x19, 'p', 'P', Typing},
    {20, 0x10, 'q', 'Q', Typing},  {21, 0x13, 'r', 'R', Typing},
    {22, 0x1F, 's', 'S', Typing},  {23, 0x14, 't', 'T', Typing},
    {24, 0x16, 'u', 'U', Typing},  {25, 0x2F, 'v', 'V', Typing},
    {26, 0x11, 'w', 'W', Typing},  {27, 0x2D, 'x', 'X', Typing},
    {28, 0x15, 'y', 'Y', Typing},  {29, 0x2C, 'z', 'Z', Typing},
    {30, 0x02, '1', '!', Typing},  {31, 0x03, '2', '@', Typing},
    {32, 0x04, '3', '#', Typing},  {33, 0x05, '4', '$', Typing},
    {34, 0x06, '5', '%', Typing},  {35, 0x07, '6', '^', Typing},
    {36, 0x08, '7', '&', Typing},  {37, 0x09, '8', '*', Typing},
    {38, 0x0A, '9', '(', Typing},  {39, 0x0B, '0', ')', Typing},
    {40, 0x1C, '\r', '\r', Fixed},     // Enter
    {41, 0x01, '\x1b', '\x1b', Fixed}, // Esc
    {42, 0x0E, '\b', '\b', Fixed},     // Backspace
    {43, 0x0F, '\t', '\t', Fixed},     // Tab
    {44, 0x39, ' ', ' ', Typing},
    {45, 0x0C, '-', '_', Typing},  {46, 0x0D, '=', '+', Typing},
    {47, 0x1A, '[', '{', Typing},  {48, 0x1B, ']', '}', Typing},
    {49, 0x2B, '\\', '|', Typing}, {50, 0x2B, '\\', '|', Typing},
    {51, 0x27, ';', ':', Typing},  {52, 0x28, '\'', '"', Typing},
    {53, 0x29, '`', '~', Typing},  {54, 0x33, ',', '<', Typing},
    {55, 0x34, '.', '>', Typing},  {56, 0x35, '/', '?', Typing},
    {58, 0x3B, 0, 0, Fixed},   {59, 0x3C, 0, 0, Fixed},   // F1, F2
    {60, 0x3D, 0, 0, Fixed},   {61, 0x3E, 0, 0, Fixed},   // F3, F4
    {62, 0x3F, 0, 0, Fixed},   {63, 0x40, 0, 0, Fixed},   // F5, F6
    {64, 0x41, 0, 0, Fixed},   {65, 0x42, 0, 0, Fixed},   // F7, F8
    {66, 0x43, 0, 0, Fixed},   {67, 0x44, 0, 0, Fixed},   // F9, F10
    {68, 0x85, 0, 0, Fixed},   {69, 0x86, 0, 0, Fixed},   // F11, F12
    {73, 0x52, '\xe0', '\xe0', Fixed}, // Insert (cursor block)
    {74, 0x47, '\xe0', '\xe0', Fixed}, // Home
    {75, 0x49, '\xe0', '\xe0', Fixed}, // Page Up
    {76, 0x53, '\xe0', '\xe0', Fixed}, // Delete
    {77, 0x4F, '\xe0', '\xe0', Fixed}, // End
    {78, 0x51, '\xe0', '\xe0', Fixed}, // Page Down
    {79, 0x4D, '\xe0', '\xe0', Fixed}, // Right
    {80, 0x4B, '\xe0', '\xe0', Fixed}, // Left
    {81, 0x50, '\xe0', '\xe0', Fixed}, // Down
    {82, 0x48, '\xe0', '\xe0', Fixed}, // Up
    {84, 0xE0, '/', '/', Fixed},       // keypad /
    {85, 0x37, '*', '*', Fixed},       // keypad *
    {86, 0x4A, '-', '-', Fixed},       // keypad -
    {87, 0x4E, '+', '+', Fixed},       // keypad +
    {88, 0xE0, '\r', '\r', Fixed},     // keypad Enter
    {89, 0x4F, '1', '1', Keypad},  {90, 0x50, '2', '2', Keypad},
    {91, 0x51, '3', '3', Keypad},  {92, 0x4B, '4', '4', Keypad},
    {93, 0x4C, '5', '5', Keypad},  {94, 0x4D, '6', '6', Keypad},
    {95, 0x47, '7', '7', Keypad},  {96, 0x48, '8', '8', Keypad},
    {97, 0x49, '9', '9', Keypad},  {98, 0x52, '0', '0', Keypad},
    {99, 0x53, '.', '.', Keypad},
    {100, 0x56, '\\', '|', Typing},    // the 102nd key beside left Shift
};

// Keys whose word changes with Shift, Ctrl or Alt as the enhanced keyboard
// service reports them (Alt counts first, then Ctrl, then Shift); 0 where
// the BIOS reports no key.
struct ModifiedEntry {
    uint8_t usage;
    uint16_t shifted, ctrl, alt;
};

// usage, with Shift, with Ctrl, with Alt
const ModifiedEntry ModifiedTable[] = {
    {40, 0x1C0D, 0x1C0A, 0x1C00},  // Enter
    {41, 0x011B, 0x011B, 0x0100},  // Esc
    {42, 0x0E08, 0x0E7F, 0x0E00},  // Backspace
    {43, 0x0F00, 0x9400, 0xA500},  // Tab
    {58, 0x5400, 0x5E00, 0x6800},  {59, 0x5500, 0x5F00, 0x6900},  // F1, F2
    {60, 0x5600, 0x6000, 0x6A00},  {61, 0x5700, 0x6100, 0x6B00},  // F3, F4
    {62, 0x5800, 0x6200, 0x6C00},  {63, 0x5900, 0x6300, 0x6D00},  // F5, F6
    {64, 0x5A00, 0x6400, 0x6E00},  {65, 0x5B00, 0x6500, 0x6F00},  // F7, F8
    {66, 0x5C00, 0x6600, 0x7000},  {67, 0x5D00, 0x6700, 0x7100},  // F9, F10
    {68, 0x8700, 0x8900, 0x8B00},  {69, 0x8800, 0x8A00, 0x8C00},  // F11, F12
    {73, 0x52E0, 0x92E0, 0xA200},  // Insert (cursor block)
    {74, 0x47E0, 0x77E0, 0x9700},  // Home
    {75, 0x49E0, 0x84E0, 0x9900},  // Page Up
    {76, 0x53E0, 0x93E0, 0xA300},  // Delete
    {77, 0x4FE0, 0x75E0, 0x9F00},  // End
    {78, 0x51E0, 0x76E0, 0xA100},  // Page Down
    {79, 0x4DE0, 0x74E0, 0x9D00},  // Right
    {80, 0x4BE0, 0x73E0, 0x9B00},  // Left
    {81, 0x50E0, 0x91E0, 0xA000},  // Down
    {82, 0x48E0, 0x8DE0, 0x9800},  // Up
    {84, 0xE02F, 0x9500, 0xA400},  // keypad /
    {85, 0x372A, 0x9600, 0x3700},  // keypad *
    {86, 0x4A2D, 0x8E00, 0x4A00},  // keypad -
    {87, 0x4E2B, 0x9000, 0x4E00},  // keypad +
    {88, 0xE00D, 0xE00A, 0xA600},  // keypad Enter
};

const KeyEntry* FindKey(int usage) {
    for (const KeyEntry& entry : KeyTable)
        if (entry.usage == usage) return &entry;
    return nullptr;
}

}  // namespace

uint16_t KeyWordForUsage(int usage, uint8_t modifiers) {
    const KeyEntry* entry = FindKey(usage);
    if (!entry) return 0;
    if (modifiers & (KeyShift | KeyCtrl | KeyAlt))
        for (const ModifiedEntry& modified : ModifiedTable)
            if (modified.usage == usage)
                return modifiers & KeyAlt ? modified.alt : modifiers & KeyCtrl ? modified.ctrl : modified.shifted;
    uint8_t character = uint8_t(modifiers & KeyShift ? entry->shifted : entry->plain);
    if (entry->kind == Keypad && !(modifiers & KeyNumLock)) character = 0;
    if (entry->kind == Typing) {
        if (modifiers & KeyAlt)
            character = 0;
        else if (modifiers & KeyCtrl)
            character = entry->plain >= 'a' && entry->plain <= 'z' ? uint8_t(entry->plain - 'a' + 1) : 0;
    }
    return uint16_t(entry->scan << 8 | character);
}

bool KeyTypesText(int usage) {
    const KeyEntry* entry = FindKey(usage);
    return entry && entry->kind == Typing;
}

uint16_t KeyWordForCharacter(uint8_t character) {
    switch (character) {
        case '\r': case '\n': return 0x1C0D;
        case 0x1B: return 0x011B;
        case '\b': case 0x7F: return 0x0E08;
        case '\t': return 0x0F09;
        default: break;
    }
    if (character >= 1 && character <= 26)
        for (const KeyEntry& entry : KeyTable)
            if (entry.kind == Typing && entry.plain == char('a' + character - 1))
                return uint16_t(entry.scan << 8 | character);
    for (const KeyEntry& entry : KeyTable)
        if (entry.kind == Typing && (uint8_t(entry.plain) == character || uint8_t(entry.shifted) == character))
            return uint16_t(entry.scan << 8 | character);
    return character;
}

uint16_t KeyWordWithText(int usage, uint8_t modifiers, const char* text) {
    uint16_t word = KeyWordForUsage(usage, modifiers);
    const bool oneAscii = text && text[0] > 0 && text[1] == 0;
    if (word != 0 && oneAscii && KeyTypesText(usage) && !(modifiers & (KeyCtrl | KeyAlt)))
        word = uint16_t((word & 0xFF00) | uint8_t(text[0]));
    return word;
}

namespace {

// A browser's names of the keys of the table that are not in a numbered row.
const struct {
    const char* code;
    uint8_t usage;
} KeyCodeNames[] = {
    {"Enter", 40},        {"Escape", 41},       {"Backspace", 42},    {"Tab", 43},
    {"Space", 44},        {"Minus", 45},        {"Equal", 46},        {"BracketLeft", 47},
    {"BracketRight", 48}, {"Backslash", 49},    {"Semicolon", 51},    {"Quote", 52},
    {"Backquote", 53},    {"Comma", 54},        {"Period", 55},       {"Slash", 56},
    {"Insert", 73},       {"Home", 74},         {"PageUp", 75},       {"Delete", 76},
    {"End", 77},          {"PageDown", 78},     {"ArrowRight", 79},   {"ArrowLeft", 80},
    {"ArrowDown", 81},    {"ArrowUp", 82},      {"NumpadDivide", 84}, {"NumpadMultiply", 85},
    {"NumpadSubtract", 86}, {"NumpadAdd", 87},  {"NumpadEnter", 88},  {"NumpadDecimal", 99},
    {"IntlBackslash", 100},
};

// The rest of code after prefix, or nullptr when code does not start with it.
const char* After(const char* code, const char* prefix) {
    for (; *prefix; prefix++, code++)
        if (*code != *prefix) return nullptr;
    return code;
}

// The number of one or two digits (no leading zero) that rest is, else -1.
int SmallNumber(const char* rest) {
    if (!rest || rest[0] < '0' || rest[0] > '9') return -1;
    if (rest[1] == 0) return rest[0] - '0';
    if (rest[0] == '0' || rest[1] < '0' || rest[1] > '9' || rest[2] != 0) return -1;
    return (rest[0] - '0') * 10 + (rest[1] - '0');
}

}  // namespace

int UsageForKeyCode(const char* code) {
    if (!code) return 0;
    // The numbered rows: letters, the digits (1..9 then 0, as the usages
    // run), the keypad's digits, the function keys.
    if (const char* letter = After(code, "Key"); letter && letter[0] >= 'A' && letter[0] <= 'Z' && !letter[1])
        return 4 + (letter[0] - 'A');
    if (int digit = SmallNumber(After(code, "Digit")); digit >= 0 && digit <= 9) return digit == 0 ? 39 : 29 + digit;
    if (int digit = SmallNumber(After(code, "Numpad")); digit >= 0 && digit <= 9) return digit == 0 ? 98 : 88 + digit;
    if (int number = SmallNumber(After(code, "F")); number >= 1 && number <= 12) return 57 + number;
    for (const auto& name : KeyCodeNames)
        if (std::strcmp(name.code, code) == 0) return name.usage;
    return 0;
}
