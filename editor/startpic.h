// The start picture with its blinking palette, and the splash.
#pragma once
#include <cstdint>
#include <string>

void LoadStartPicture(const std::string& name);
void ShowStartPicture();
// Start-up step 11: the view filled with colour 31 and the credit lines.
void PutSplash();

// One line of the splash: where it is lettered, in which colour.
struct SplashLine {
    int16_t x, y;
    uint8_t colour;
    const char* text;
};
constexpr int SplashLineCount = 5;
extern const SplashLine SplashLines[SplashLineCount];  // in lettering order
