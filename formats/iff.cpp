// The IFF reader: the FORM's chunks found first (every length checked
// against the bytes there are), then BMHD's size checked against what the
// BODY could possibly hold, then the rows one at a time into the picture.
#include "formats/iff.h"

#include <algorithm>
#include <cstring>
#include <vector>

// ByteRun1's two bytes give at most 128.
constexpr uint64_t IffLargestRun = 64;
constexpr uint32_t IffCamgHam = 0x800, IffCamgHalfBrite = 0x80;

// Reads big-endian byte by byte, so the host's byte order and the address's alignment do not
// matter. Each byte is widened before its shift, as a promoted int could not hold 0x80 << 24.
static uint32_t IffLong(const uint8_t* bytes) {
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}
static uint16_t IffWord(const uint8_t* bytes) { return uint16_t(bytes[0] << 8 | bytes[1]); }

bool LooksLikeIff(const uint8_t* data, size_t size) {
    // Name, length and type take 12 bytes, and the size is tested first so that neither compare
    // reads past the end. FindIffChunks relies on this test when it takes 8 from the size.
    return size >= 12 && std::memcmp(data, "FORM", 4) == 0 &&
           (std::memcmp(data + 8, "ILBM", 4) == 0 || std::memcmp(data + 8, "PBM ", 4) == 0);
}

namespace {
// A chunk's bytes inside the file.
struct IffChunk {
    // Points into the caller's bytes. Null means the chunk was not found, which differs from a
    // chunk found with length 0.
    const uint8_t* bytes = nullptr;
    size_t length = 0;
};
// The coded BODY being read.
struct IffBody {
    const uint8_t* data;
    // Offsets from data. at never passes end, so end - at cannot wrap.
    size_t at, end;
    bool byteRun;
};
}  // namespace

// Fills one line from the BODY: "" or why not.
static const char* ReadIffLine(IffBody& body, uint8_t* line, size_t count) {
    if (!body.byteRun) {
        if (body.end - body.at < count) return "cut short";
        std::copy(body.data + body.at, body.data + body.at + count, line);
        body.at += count;
        return "";
    }
    size_t filled = 0;
    while (filled < count) {
        if (body.at >= body.end) return "cut short";
        // The code byte is signed: 02h copies the next 3 bytes, while FEh is -2 and repeats the
        // next byte 3 times.
        const int8_t n = int8_t(body.data[body.at++]);
        // Must be caught before the repeat branch, where 1 - n would make it a run of 129.
        if (n == -128) continue;
        if (n >= 0) {
            const size_t take = size_t(n) + 1;
            if (take > count - filled) return "run crosses a row's end";
            if (body.end - body.at < take) return "cut short";
            std::copy(body.data + body.at, body.data + body.at + take, line + filled);
            body.at += take;
            filled += take;
        } else {
            const size_t take = size_t(1 - n);
            if (take > count - filled) return "run crosses a row's end";
            if (body.at >= body.end) return "cut short";
            std::fill(line + filled, line + filled + take, body.data[body.at++]);
            filled += take;
        }
    }
    return "";
}

// Finds the chunks this reader wants; "" or why the FORM is refused.
static const char* FindIffChunks(const uint8_t* data, size_t size, IffChunk& bmhd, IffChunk& cmap, IffChunk& camg,
                                 IffChunk& body) {
    const uint32_t formLength = IffLong(data + 4);
    // The length counts the 4-letter type, so less than 4 is impossible. This also makes end at
    // least 12, so end - at starts without wrapping.
    if (formLength < 4) return "bad chunk length";
    if (formLength > size - 8) return "cut short";
    const size_t end = size_t(formLength) + 8;
    size_t at = 12;
    while (end - at >= 8) {
        const uint8_t* name = data + at;
        const uint32_t length = IffLong(data + at + 4);
        at += 8;
        // Compared with what is left rather than added to at, so a huge length cannot overflow the
        // sum.
        if (length > end - at) return "bad chunk length";
        const IffChunk chunk{data + at, length};
        // The order of the chunks is not checked, and where a name comes twice the later chunk
        // replaces the earlier.
        if (std::memcmp(name, "BMHD", 4) == 0) bmhd = chunk;
        else if (std::memcmp(name, "CMAP", 4) == 0) cmap = chunk;
        else if (std::memcmp(name, "CAMG", 4) == 0) camg = chunk;
        else if (std::memcmp(name, "BODY", 4) == 0) body = chunk;
        // The pad byte after an odd length may be missing at the FORM's end.
        at += length;
        at += std::min<size_t>(length & 1, end - at);
    }
    if (!bmhd.bytes) return "no BMHD chunk";
    if (bmhd.length < 20) return "bad chunk length";
    if (!body.bytes) return "no BODY chunk";
    return "";
}

// One ILBM row's plane lines to the picture's row: indices, or red, green,
// blue for 24 planes.
static void IlbmLinesToRow(const uint8_t* lines, size_t lineBytes, uint32_t width, unsigned planes, uint8_t* row) {
    // The leftmost pixel is a byte's highest bit: x = 10 lies in byte 1 at shift 5. Plane 0 gives
    // the value's lowest bit, so ones in planes 0 and 2 alone make index 5. Only the first planes
    // lines are looked at, which leaves a mask line behind them unused.
    for (uint32_t x = 0; x < width; ++x) {
        const size_t byte = x / 8;
        const unsigned shift = 7 - x % 8;
        uint32_t value = 0;
        for (unsigned plane = 0; plane < planes; ++plane)
            value |= uint32_t((lines[plane * lineBytes + byte] >> shift) & 1) << plane;
        if (planes == 24) {
            row[x * 3] = uint8_t(value);
            row[x * 3 + 1] = uint8_t(value >> 8);
            row[x * 3 + 2] = uint8_t(value >> 16);
        } else {
            row[x] = uint8_t(value);
        }
    }
}

// The picture is written only after every row has been decoded, so a refusal leaves image as it
// was.
bool ReadIff(const uint8_t* data, size_t size, Image& image, std::string& reason) {
    if (!LooksLikeIff(data, size)) {
        reason = "not an IFF ILBM or PBM picture";
        return false;
    }
    const bool chunky = std::memcmp(data + 8, "PBM ", 4) == 0;
    IffChunk bmhd, cmap, camg, bodyChunk;
    const char* problem = FindIffChunks(data, size, bmhd, cmap, camg, bodyChunk);
    if (*problem) {
        reason = problem;
        return false;
    }
    const uint32_t width = IffWord(bmhd.bytes), height = IffWord(bmhd.bytes + 2);
    const unsigned planes = bmhd.bytes[8], masking = bmhd.bytes[9], compression = bmhd.bytes[10];
    // Without a CAMG of at least 4 bytes no mode bit counts as set.
    const uint32_t mode = camg.length >= 4 ? IffLong(camg.bytes) : 0;
    if (width == 0 || height == 0) {
        reason = "bad picture size";
        return false;
    }
    if (width > ImageLargestSide || height > ImageLargestSide) {
        reason = "too large (" + std::to_string(width) + " x " + std::to_string(height) + ")";
        return false;
    }
    if (chunky ? planes != 8 : !((planes >= 1 && planes <= 8) || planes == 24)) {
        reason = "unsupported depth (" + std::to_string(planes) + " planes)";
        return false;
    }
    if (compression > 1) {
        reason = "unknown compression " + std::to_string(compression);
        return false;
    }
    if (!chunky && (mode & IffCamgHam)) {
        reason = "hold-and-modify pictures are not taken";
        return false;
    }

    // A line of one plane (ILBM) or of the row's bytes (PBM), padded to even.
    const size_t lineBytes = chunky ? (size_t(width) + 1) / 2 * 2 : (size_t(width) + 15) / 16 * 2;
    // A mask line has to be read although it is not used, or the next row would start at the wrong
    // byte.
    const unsigned lines = chunky ? 1 : planes + (masking == 1 ? 1 : 0);
    const uint64_t rowTotal = uint64_t(lineBytes) * lines;
    const uint64_t held = uint64_t(bodyChunk.length) * (compression == 1 ? IffLargestRun : 1);
    // Refused before the rows are allocated: a ByteRun1 BODY of 100 bytes can give at most 6400,
    // so a header that asks for more cannot be true.
    if (rowTotal * height > held) {
        reason = "cut short";
        return false;
    }

    const bool truecolour = planes == 24;
    const size_t rowPixels = size_t(width) * (truecolour ? 3 : 1);
    std::vector<uint8_t> pixels(rowPixels * height);
    std::vector<uint8_t> row(rowTotal);
    IffBody body{bodyChunk.bytes, 0, bodyChunk.length, compression == 1};
    for (uint32_t y = 0; y < height; ++y) {
        for (unsigned line = 0; line < lines; ++line) {
            problem = ReadIffLine(body, row.data() + line * lineBytes, lineBytes);
            if (*problem) {
                reason = problem;
                return false;
            }
        }
        uint8_t* out = pixels.data() + y * rowPixels;
        if (chunky) std::copy(row.begin(), row.begin() + width, out);
        else IlbmLinesToRow(row.data(), lineBytes, width, planes, out);
    }

    std::vector<uint8_t> palette;
    if (truecolour) {
        // No palette: the colours stand in the pixels.
    } else if (cmap.bytes) {
        // A trailing part of a colour is dropped, and so are colours past 256.
        palette.assign(cmap.bytes, cmap.bytes + std::min<size_t>(cmap.length / 3, 256) * 3);
        // Only a full set of 32 colours is doubled, so that index 32 + i is the half-bright form
        // of colour i.
        if ((mode & IffCamgHalfBrite) && planes == 6 && palette.size() == 32 * 3)
            for (size_t i = 0; i < 32 * 3; ++i) palette.push_back(uint8_t(palette[i] >> 1));
    } else {
        // The levels are spread evenly from black to white: 2 planes give 0, 85, 170 and 255.
        const unsigned levels = 1u << planes;
        for (unsigned level = 0; level < levels; ++level)
            palette.insert(palette.end(), 3, uint8_t(level * 255 / (levels - 1)));
    }
    image.width = width;
    image.height = height;
    image.indexed = !truecolour;
    image.pixels = std::move(pixels);
    image.palette = std::move(palette);
    return true;
}
