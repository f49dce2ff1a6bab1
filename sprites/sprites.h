// sprites/: the expanded-memory page store (ems.h) and the sprite bank over
// it: interface art in numbered slots, one page each, pasted into a 320 x 200
// layer that the caller hands in. Below: formats/ and devices/.
#pragma once
#include <cstdint>
#include <string>

constexpr int SpriteSlots = 50;

extern uint16_t SpriteMaxX[SpriteSlots + 1];  // header words per slot, 1..50
extern uint16_t SpriteMaxY[SpriteSlots + 1];

void LoadSprite(const std::string& name, uint16_t id);
void LoadInterfaceSprites();
// Copies a slot's page into a 320 x 200 layer with its top-left corner at
// (x, y), skipping pixels off the layer and pixels of the transparent index
// (-1: none); never reads past the page.
void PasteSprite(uint8_t* layer, uint16_t id, uint16_t x, uint16_t y, int transparent);

// The key-text conversion of DrawSprite: true and the number's low 16 bits
// when the text is a number (blanks, sign, decimal or $hex), else false.
bool SpriteKeyValue(const std::string& key, uint16_t& value);

void ResetSprites();
