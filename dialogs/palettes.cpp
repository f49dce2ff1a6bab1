// Palette tables and the picture directory.
#include "dialogs/palettes.h"

std::string PictureArgument;

void ResetPalettes() {}
