// The conversion of an indexed frame into the window's pixels, the test
// that lets an unchanged screen skip it, and the enlargement of the
// converted frame to the window's size.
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

// The frame of the current display and its size; false in text mode.
static bool DisplayedFrame(const uint8_t*& frame, int& width, int& height) {
    if (Video.mode == Mode13h) {
        frame = Video.frame;
        width = ScreenWidth;
        height = ScreenHeight;
    } else if (Video.mode == ModeVesa) {
        frame = Video.vesaFrame;
        width = VesaWidth;
        height = VesaHeight;
    } else {
        return false;
    }
    return true;
}

// Rows firstRow..lastRow of the frame are shown from now on.
static void KeepShownRows(const uint8_t* frame, int width, int firstRow, int lastRow) {
    shown.valid = true;
    shown.mode = Video.mode;
    std::memcpy(shown.dac, Video.dac, sizeof shown.dac);
    const size_t from = size_t(firstRow) * size_t(width);
    std::memcpy(shown.frame + from, frame + from, size_t(lastRow - firstRow + 1) * size_t(width));
}

bool ConvertFrameIfChanged(uint32_t* out, int& width, int& height) {
    const uint8_t* frame;
    if (!DisplayedFrame(frame, width, height)) return false;
    const size_t count = size_t(width) * size_t(height);
    if (shown.valid && shown.mode == Video.mode && std::memcmp(shown.dac, Video.dac, sizeof shown.dac) == 0 &&
        std::memcmp(shown.frame, frame, count) == 0)
        return false;
    KeepShownRows(frame, width, 0, height - 1);
    ConvertFrame(frame, int(count), Video.dac, out);
    return true;
}

bool ConvertChangedRows(uint32_t* out, int& width, int& height, int& firstRow, int& lastRow) {
    const uint8_t* frame;
    if (!DisplayedFrame(frame, width, height)) return false;
    firstRow = 0;
    lastRow = height - 1;
    if (shown.valid && shown.mode == Video.mode && std::memcmp(shown.dac, Video.dac, sizeof shown.dac) == 0) {
        const size_t rowBytes = size_t(width);
        while (firstRow <= lastRow &&
               std::memcmp(shown.frame + firstRow * rowBytes, frame + firstRow * rowBytes, rowBytes) == 0)
            firstRow++;
        if (firstRow > lastRow) return false;
        while (std::memcmp(shown.frame + lastRow * rowBytes, frame + lastRow * rowBytes, rowBytes) == 0) lastRow--;
    }
    KeepShownRows(frame, width, firstRow, lastRow);
    const size_t from = size_t(firstRow) * size_t(width);
    ConvertFrame(frame + from, (lastRow - firstRow + 1) * width, Video.dac, out + from);
    return true;
}

void ForgetConvertedFrame() { shown.valid = false; }

// --- the enlargement -----------------------------------------------------------

int WholeFactor(int source, int drawn) {
    int factor = source > 0 ? (drawn + source - 1) / source : 1;
    return factor < 1 ? 1 : factor > 8 ? 8 : factor;
}

// Drawn pixel i samples the enlarged frame (source x factor pixels) at
// (i + 1/2) x enlarged / drawn - 1/2, linearly between its two nearest
// pixels; those are copies of one frame pixel except across the edge of two.
void PlanScale(int source, int drawn, ScaleStep* steps) {
    const int64_t enlarged = int64_t(source) * WholeFactor(source, drawn);
    const int64_t denominator = 2 * int64_t(drawn);
    for (int i = 0; i < drawn; i++) {
        const int64_t numerator = (2 * int64_t(i) + 1) * enlarged - drawn;
        int64_t at = 0, weight = 0;
        if (numerator > 0) {
            at = numerator / denominator;
            weight = (numerator % denominator * 256 + drawn) / denominator;
            if (weight == 256) {
                at++;
                weight = 0;
            }
        }
        if (at >= enlarged - 1) {
            at = enlarged - 1;
            weight = 0;
        }
        const int64_t factor = enlarged / source;
        const int64_t from = at / factor;
        if ((at + 1) / factor == from) weight = 0;  // both samples inside one frame pixel
        steps[i] = {uint16_t(from), uint16_t(weight)};
    }
}

void DrawnRowsShowing(const ScaleStep* rows, int drawnHeight, int firstRow, int lastRow, int& first, int& last) {
    first = 0;
    last = drawnHeight - 1;
    while (first <= last && rows[first].from + (rows[first].weight ? 1 : 0) < firstRow) first++;
    while (last >= first && rows[last].from > lastRow) last--;
}

// a and b mixed, b by weight / 256 (each 8-bit channel).
static inline uint32_t Blend(uint32_t a, uint32_t b, uint32_t weight) {
    const uint32_t keep = 256 - weight;
    const uint32_t redBlue = ((a & 0xFF00FFu) * keep + (b & 0xFF00FFu) * weight) >> 8 & 0xFF00FFu;
    const uint32_t green = ((a & 0x00FF00u) * keep + (b & 0x00FF00u) * weight) >> 8 & 0x00FF00u;
    return 0xFF000000u | redBlue | green;
}

static void ScaleLine(const uint32_t* row, const ScaleStep* columns, int drawnWidth, uint32_t* out) {
    for (int x = 0; x < drawnWidth; x++) {
        const ScaleStep step = columns[x];
        out[x] = step.weight ? Blend(row[step.from], row[step.from + 1], step.weight) : row[step.from];
    }
}

void ScaleRows(const uint32_t* frame, int frameWidth, const ScaleStep* columns, int drawnWidth,
               const ScaleStep* rows, int firstRow, int lastRow, uint32_t* out, size_t outPitch,
               uint32_t* lines) {
    // Two frame rows enlarged across, in the slot of their row's parity: a
    // blended row needs one of each, and the rows come in order.
    int lineRow[2] = {-1, -1};
    auto line = [&](int row) -> const uint32_t* {
        uint32_t* slot = lines + size_t(row & 1) * size_t(drawnWidth);
        if (lineRow[row & 1] != row) {
            ScaleLine(frame + size_t(row) * size_t(frameWidth), columns, drawnWidth, slot);
            lineRow[row & 1] = row;
        }
        return slot;
    };
    for (int y = firstRow; y <= lastRow; y++) {
        const ScaleStep step = rows[y];
        uint32_t* to = out + size_t(y) * outPitch;
        const uint32_t* upper = line(step.from);
        if (!step.weight) {
            std::memcpy(to, upper, size_t(drawnWidth) * sizeof *to);
            continue;
        }
        const uint32_t* lower = line(step.from + 1);
        for (int x = 0; x < drawnWidth; x++) to[x] = Blend(upper[x], lower[x], step.weight);
    }
}
