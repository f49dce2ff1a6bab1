// The start picture and splash (not built yet: placeholder bodies so every binary links).
#include "editor/startpic.h"

void LoadStartPicture(const std::string&) {}
void ShowStartPicture() {}
void PutSplash() {}
