// Pixel and palette patterns the tests fill pictures and files with. Each is
// a plain value with a call operator, so it serves both as a function
// `pattern(x, y)` and wherever a std::function of (x, y) is taken.
#pragma once
#include <concepts>
#include <cstdint>
#include <string>

#include "devices/pc.h"

// Pixel (x, y) = lowest + (x * xStep + y * yStep + offset [+ x >> bandShift])
// mod span. With odd steps neighbours differ in both directions,
// so swapped, mirrored or skipped pixels show; the band term tells apart
// columns that the steps alone would repeat (x and x + 256); a span below
// 256 with lowest 1 keeps index 0 (transparent to sprites and cursors) out.
struct PixelPattern {
    uint32_t xStep, yStep, offset = 0;
    uint32_t bandShift = 0;  // 0: no band term
    uint32_t span = 256;
    uint32_t lowest = 0;

    // Any integer coordinates (screen ints, picture uint16_t, file
    // uint32_t), taken as unsigned.
    template <std::integral X, std::integral Y>
    constexpr uint8_t operator()(X x, Y y) const {
        const uint32_t ux = uint32_t(x), uy = uint32_t(y);
        const uint32_t value = ux * xStep + uy * yStep + offset + (bandShift ? ux >> bandShift : 0);
        return uint8_t(lowest + value % span);
    }
};

// The picture tests' pattern (pictures loaded, saved and picked from).
inline constexpr PixelPattern PicturePattern{3, 17, 1};
// The file tests' pattern (the companion programs' DAT and BMP files).
inline constexpr PixelPattern FilePattern{7, 31, 1};

// A palette ramp: entry i is blue i * blueStep, green 255 - i and red
// i * redStep + redBase, each mod 256, reserved 0. The defaults give every
// channel of every entry its own value, so swapped channels or entries show.
struct PaletteRamp {
    uint32_t blueStep = 1, redStep = 5, redBase = 0;

    constexpr PaletteEntry Entry(uint32_t i) const {
        return {uint8_t(i * blueStep), uint8_t(255 - i), uint8_t(i * redStep + redBase), 0};
    }
};

// The 1024 palette bytes of a ramp in file order (blue, green, red, 0).
inline std::string RampPalette(PaletteRamp ramp = {}) {
    std::string bytes;
    for (uint32_t i = 0; i < 256; i++) {
        PaletteEntry e = ramp.Entry(i);
        bytes += {char(e.blue), char(e.green), char(e.red), char(e.reserved)};
    }
    return bytes;
}

// The companion programs' test files carry this one, red offset by 3.
inline std::string TestPalette() { return RampPalette({.redBase = 3}); }
