// The keyboard map: physical keys (USB HID usage numbers, which are also
// SDL's scancode numbers) to the PC's key words, and typed characters back
// to the key word of the key that types them on a US keyboard.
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
