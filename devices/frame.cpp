// The conversion of an indexed frame into the window's pixels.
#include <cstdint>

#include "devices/host.h"

void ConvertFrame(const uint8_t* indices, int count, const uint8_t dac[256][3],
                  uint32_t* out) {
    uint32_t colours[256];
    for (int i = 0; i < 256; i++) {
        uint32_t r = (dac[i][0] * 255u + 31) / 63, g = (dac[i][1] * 255u + 31) / 63,
                 b = (dac[i][2] * 255u + 31) / 63;
        colours[i] = 0xFF000000u | r << 16 | g << 8 | b;
    }
    for (int i = 0; i < count; i++) out[i] = colours[indices[i]];
}
