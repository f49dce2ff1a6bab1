// The conversion of an indexed frame into the window's pixels, and the test
// that lets an unchanged screen skip it.
#include <cstdint>
#include <cstring>

#include "devices/host.h"
#include "devices/pc.h"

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

// What the last conversion showed.
static struct {
    bool valid;
    uint16_t mode;
    uint8_t dac[256][3];
    uint8_t frame[VesaBytes];
} shown = {};

bool ConvertFrameIfChanged(uint32_t* out, int& width, int& height) {
    const uint8_t* frame;
    int count;
    if (Video.mode == Mode13h) {
        frame = Video.frame;
        count = ScreenBytes;
        width = ScreenWidth;
        height = ScreenHeight;
    } else if (Video.mode == ModeVesa) {
        frame = Video.vesaFrame;
        count = VesaBytes;
        width = VesaWidth;
        height = VesaHeight;
    } else {
        return false;
    }
    if (shown.valid && shown.mode == Video.mode && std::memcmp(shown.dac, Video.dac, sizeof shown.dac) == 0 &&
        std::memcmp(shown.frame, frame, size_t(count)) == 0)
        return false;
    shown.valid = true;
    shown.mode = Video.mode;
    std::memcpy(shown.dac, Video.dac, sizeof shown.dac);
    std::memcpy(shown.frame, frame, size_t(count));
    ConvertFrame(frame, count, Video.dac, out);
    return true;
}

void ForgetConvertedFrame() { shown.valid = false; }
