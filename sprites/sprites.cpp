// The sprite bank (not built yet: placeholder bodies so every binary links).
#include "sprites/sprites.h"

uint16_t SpriteMaxX[SpriteSlots + 1] = {};
uint16_t SpriteMaxY[SpriteSlots + 1] = {};

void LoadSprite(const std::string&, uint16_t) {}
void LoadInterfaceSprites() {}
void DrawSprite(uint16_t, uint16_t, uint16_t, const std::string&) {}
void DrawCursorSprite(uint16_t, uint16_t, uint16_t) {}
bool SpriteKeyValue(const std::string&, uint16_t&) { return false; }
void ResetSprites() {}
