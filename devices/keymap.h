// The keyboard map: physical keys (USB HID usage numbers, which are also
// SDL's scancode numbers; a browser's key names map to them too) to the PC's
// key words, and typed characters back to the key word of the key that types
// them on a US keyboard. Every host with a keyboard goes through it.
#pragma once
#include <cstdint>

// Modifier state that changes a key word.
enum : uint8_t { KeyShift = 1, KeyCtrl = 2, KeyAlt = 4, KeyNumLock = 8 };

// The key word of a physical key with the layout's US character; 0 for keys
// the PC keyboard does not report (modifiers, unknown usages).
uint16_t KeyWordForUsage(int usage, uint8_t modifiers);

// True when the layout's own text for this key (the host's text input)
// should replace the table's character: the main block's typing keys.
bool KeyTypesText(int usage);

// The key word a typed character comes from: its key's scan code with the
// character (Ctrl+letter codes 1..26 included); scan 0 for characters that
// no US key types.
uint16_t KeyWordForCharacter(uint8_t character);

// The key word of a key press with the text the layout typed for it (null
// or empty when none came): the table's word, whose character is the typed
// one where the key types text (KeyTypesText, neither Ctrl nor Alt held)
// and the text is a single ASCII character. 0 as KeyWordForUsage gives 0.
uint16_t KeyWordWithText(int usage, uint8_t modifiers, const char* text);

// The usage of a key by the name a browser gives its physical place
// (KeyboardEvent.code: "KeyA", "Digit1", "Enter", "ArrowUp", "Numpad4",
// "F11", ...); 0 for names of keys the table has no row for.
int UsageForKeyCode(const char* code);
