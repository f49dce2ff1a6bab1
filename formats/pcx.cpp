// The PCX reader: the header checked against what the file's bytes could
// possibly hold before anything is allocated, then the rows one line at a
// time into the picture.
#include "formats/pcx.h"

#include <algorithm>
#include <vector>

constexpr size_t PcxHeaderBytes = 128;
constexpr size_t PcxTailPaletteBytes = 769;
// A run of two bytes gives at most 63.
constexpr uint64_t PcxLargestRun = 63;

static uint16_t PcxWord(const uint8_t* bytes) { return uint16_t(bytes[0] | bytes[1] << 8); }

bool LooksLikePcx(const uint8_t* data, size_t size) {
    if (size < PcxHeaderBytes || data[0] != 0x0A || data[2] > 1) return false;
    const uint8_t version = data[1];
    const uint8_t bits = data[3];
    return (version == 0 || version == 2 || version == 3 || version == 4 || version == 5) &&
           (bits == 1 || bits == 2 || bits == 4 || bits == 8);
}

// Whether bits a pixel and planes make a kind of picture this reader takes.
static bool PcxKindTaken(uint8_t bits, uint8_t planes) {
    if (planes == 1) return bits == 1 || bits == 2 || bits == 4 || bits == 8;
    if (bits == 1) return planes >= 2 && planes <= 4;
    return bits == 8 && (planes == 3 || planes == 4);
}

namespace {
// The coded rows being read: where the next byte is, and a run's rest.
struct PcxRows {
    const uint8_t* data;
    size_t at, end;
    bool runs;
    uint8_t repeat = 0, left = 0;
};
}  // namespace

// Fills one whole line (all planes) from the coded rows; false when the
// file ends first. Runs may go on from one line into the next, as some
// writers let them.
static bool ReadPcxLine(PcxRows& rows, uint8_t* line, size_t count) {
    size_t filled = 0;
    while (filled < count) {
        if (rows.left > 0) {
            const size_t take = std::min<size_t>(rows.left, count - filled);
            std::fill(line + filled, line + filled + take, rows.repeat);
            filled += take;
            rows.left = uint8_t(rows.left - take);
            continue;
        }
        if (rows.at >= rows.end) return false;
        const uint8_t byte = rows.data[rows.at++];
        if (rows.runs && (byte & 0xC0) == 0xC0) {
            if (rows.at >= rows.end) return false;
            rows.repeat = rows.data[rows.at++];
            rows.left = byte & 0x3F;
        } else {
            line[filled++] = byte;
        }
    }
    return true;
}

// One decoded line to the picture's row: indices or red, green, blue.
static void PcxLineToRow(const uint8_t* line, uint32_t width, uint8_t bits, uint8_t planes, size_t lineBytes,
                         uint8_t* row) {
    if (bits == 8) {
        if (planes == 1) {
            std::copy(line, line + width, row);
            return;
        }
        for (uint32_t x = 0; x < width; ++x)
            for (int channel = 0; channel < 3; ++channel) row[x * 3 + channel] = line[channel * lineBytes + x];
        return;
    }
    const unsigned mask = (1u << bits) - 1;
    for (uint32_t x = 0; x < width; ++x) {
        const size_t bit = size_t(x) * bits;
        const unsigned shift = unsigned(8 - bits - bit % 8);
        unsigned index = 0;
        for (unsigned plane = 0; plane < planes; ++plane)
            index |= ((line[plane * lineBytes + bit / 8] >> shift) & mask) << (plane * bits);
        row[x] = uint8_t(index);
    }
}

bool ReadPcx(const uint8_t* data, size_t size, Image& image, std::string& reason) {
    if (!LooksLikePcx(data, size)) {
        reason = "not a PCX picture";
        return false;
    }
    const uint8_t bits = data[3];
    const uint8_t planes = data[65];
    const uint16_t xmin = PcxWord(data + 4), ymin = PcxWord(data + 6);
    const uint16_t xmax = PcxWord(data + 8), ymax = PcxWord(data + 10);
    const size_t lineBytes = PcxWord(data + 66);
    if (!PcxKindTaken(bits, planes)) {
        reason = "unsupported depth (" + std::to_string(bits) + " bits, " + std::to_string(planes) + " planes)";
        return false;
    }
    if (xmax < xmin || ymax < ymin) {
        reason = "bad picture size";
        return false;
    }
    const uint32_t width = uint32_t(xmax - xmin) + 1, height = uint32_t(ymax - ymin) + 1;
    if (width > ImageLargestSide || height > ImageLargestSide) {
        reason = "too large (" + std::to_string(width) + " x " + std::to_string(height) + ")";
        return false;
    }
    if (lineBytes * 8 < uint64_t(width) * bits) {
        reason = "bad line length";
        return false;
    }
    // Every line must be there: the coded bytes could hold at most this.
    const bool runs = data[2] == 1;
    const uint64_t lineTotal = uint64_t(lineBytes) * planes;
    const uint64_t held = uint64_t(size - PcxHeaderBytes) * (runs ? PcxLargestRun : 1);
    if (lineTotal * height > held) {
        reason = "cut short";
        return false;
    }

    const bool truecolour = bits == 8 && planes > 1;
    std::vector<uint8_t> pixels(size_t(width) * height * (truecolour ? 3 : 1));
    std::vector<uint8_t> line(lineTotal);
    PcxRows rows{data, PcxHeaderBytes, size, runs};
    for (uint32_t y = 0; y < height; ++y) {
        if (!ReadPcxLine(rows, line.data(), line.size())) {
            reason = "cut short";
            return false;
        }
        PcxLineToRow(line.data(), width, bits, planes, lineBytes, pixels.data() + size_t(y) * width * (truecolour ? 3 : 1));
    }

    std::vector<uint8_t> palette;
    if (truecolour) {
        // No palette: the colours stand in the pixels.
    } else if (bits == 8) {
        // The colours at the end count only behind the last row's bytes.
        if (size >= PcxHeaderBytes + PcxTailPaletteBytes && rows.at <= size - PcxTailPaletteBytes &&
            data[size - PcxTailPaletteBytes] == 0x0C) {
            palette.assign(data + size - 768, data + size);
        } else {
            for (int level = 0; level < 256; ++level) palette.insert(palette.end(), 3, uint8_t(level));
        }
    } else if (bits == 1 && planes == 1) {
        palette = {0, 0, 0, 255, 255, 255};
    } else {
        const size_t entries = size_t(1) << (bits * planes);
        palette.assign(data + 16, data + 16 + 3 * entries);
    }
    image.width = width;
    image.height = height;
    image.indexed = !truecolour;
    image.pixels = std::move(pixels);
    image.palette = std::move(palette);
    return true;
}
