// The sprite bank: interface art in numbered slots, one page each.
#pragma once
#include <cstdint>
#include <string>

constexpr int SpriteSlots = 50;

extern uint16_t SpriteMaxX[SpriteSlots + 1];  // header words per slot, 1..50
extern uint16_t SpriteMaxY[SpriteSlots + 1];

void LoadSprite(const std::string& name, uint16_t id);
void LoadInterfaceSprites();
// Copies a slot into the OverlayLayer at (x, y); pixels equal to the index
// the key text names are transparent (no index when it names none).
void DrawSprite(uint16_t id, uint16_t x, uint16_t y, const std::string& key);
// Copies a slot into the CursorLayer, index 0 transparent.
void DrawCursorSprite(uint16_t id, uint16_t x, uint16_t y);

// The key-text conversion of DrawSprite: true and the number's low 16 bits
// when the text is a number (blanks, sign, decimal or $hex), else false.
bool SpriteKeyValue(const std::string& key, uint16_t& value);

void ResetSprites();
