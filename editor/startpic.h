// The start picture with its blinking palette, and the splash.
#pragma once
#include <string>

void LoadStartPicture(const std::string& name);
void ShowStartPicture();
// Start-up step 11: the view filled with colour 31 and the credit lines.
void PutSplash();
