// The sprite bank.
#include "sprites/sprites.h"

void ResetSprites() {}
