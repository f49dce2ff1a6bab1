// The tests' BMP and DAT files, built byte by byte.
#include "tests/support/test_files.h"

#include <filesystem>
#include <fstream>
#include <sstream>

// Builds BMP and DAT files as byte strings in memory and moves such strings to and from disk. The
// 16-bit and 32-bit puts lay down the header fields, low byte first. For a BMP the rows and the
// palette part are made before the header, because the header's default sizes and offset come from
// their lengths. A DAT is simpler: four header bytes, then the pixels without padding.
void PutLe16(std::string& bytes, uint32_t value) {
    bytes += char(value & 0xFF);
    // Bits above the low 16 are dropped: 65536 is stored as 00 00.
    bytes += char(value >> 8 & 0xFF);
}

// The low half goes first, so 1078 (0x436) becomes 36 04 00 00.
void PutLe32(std::string& bytes, uint32_t value) {
    PutLe16(bytes, value & 0xFFFF);
    PutLe16(bytes, value >> 16);
}

// ByteAt checks its index, so reading past the end throws std::out_of_range.
uint32_t Le16At(const std::string& bytes, size_t at) {
    return uint32_t(ByteAt(bytes, at)) | uint32_t(ByteAt(bytes, at + 1)) << 8;
}

uint32_t Le32At(const std::string& bytes, size_t at) { return Le16At(bytes, at) | Le16At(bytes, at + 2) << 16; }

//  offset  field                  value
const uint8_t KnownHeader320x200[54] = {
    0x42, 0x4D,              // 0   bfType           "BM"
    0x36, 0xFE, 0x00, 0x00,  // 2   bfSize           1078 + 64000
    0x00, 0x00, 0x00, 0x00,  // 6   both reserved    0
    0x36, 0x04, 0x00, 0x00,  // 10  bfOffBits        1078
    0x28, 0x00, 0x00, 0x00,  // 14  biSize           40
    0x40, 0x01, 0x00, 0x00,  // 18  biWidth          320
    0xC8, 0x00, 0x00, 0x00,  // 22  biHeight         200
    0x01, 0x00,              // 26  biPlanes         1
    0x08, 0x00,              // 28  biBitCount       8
    0x00, 0x00, 0x00, 0x00,  // 30  biCompression    0
    0x00, 0xFA, 0x00, 0x00,  // 34  biSizeImage      64000
    0x61, 0x0F, 0x00, 0x00,  // 38  biXPelsPerMeter  3937
    0x61, 0x0F, 0x00, 0x00,  // 42  biYPelsPerMeter  3937
    0x00, 0x00, 0x00, 0x00,  // 46  biClrUsed        0
    0x00, 0x00, 0x00, 0x00,  // 50  biClrImportant   0
};

// Negating as unsigned avoids signed overflow: even the lowest int32_t gives its true size,
// 2147483648.
static uint32_t Magnitude(int32_t value) { return value < 0 ? 0u - uint32_t(value) : uint32_t(value); }

static std::string BuiltRows(const BmpFile& f) {
    const uint32_t width = Magnitude(f.width), height = Magnitude(f.height);
    // Width 5 needs 3 bytes. The outer % 4 turns the 4 that a width of 4 would give into 0.
    const uint32_t padding = (4 - width % 4) % 4;
    std::string rows;
    rows.reserve(size_t(width + padding) * height);
    for (uint32_t k = 0; k < height; k++) {
        // With height 3 the rows are stored as y = 2, 1, 0; with height -3 as y = 0, 1, 2.
        const uint32_t y = f.height < 0 ? k : height - 1 - k;
        for (uint32_t x = 0; x < width; x++) {
            const size_t at = size_t(y) * width + x;
            // A pixel list shorter than the picture is no error: the function supplies the rest.
            rows += char(at < f.pixels.size() ? f.pixels[at] : f.pixel(x, y));
        }
        rows.append(padding, char(f.padByte));
    }
    return rows;
}

std::string BmpFileBytes(const BmpFile& f) {
    const std::string rows = f.rows ? *f.rows : BuiltRows(f);
    // The header put below is 54 bytes whatever infoSize says, so a value under 40 changes the
    // field but removes nothing.
    std::string tail(f.infoSize > 40 ? f.infoSize - 40 : 0, '\0');
    tail += f.palette;
    const uint32_t paletteEnd = uint32_t(54 + tail.size());
    const uint32_t offBits = f.offBits.value_or(paletteEnd);
    // With a 1024-byte palette the end is 1078, so offBits 1200 adds 122 pad bytes. An offBits
    // before the palette's end is stored as given, but the rows still follow the palette.
    if (offBits > paletteEnd) tail.append(offBits - paletteEnd, char(f.padByte));
    const uint32_t length = uint32_t(54 + tail.size() + rows.size());

    std::string bytes;
    PutLe16(bytes, f.type);
    PutLe32(bytes, f.fileSize.value_or(length));
    PutLe16(bytes, f.reserved1);
    PutLe16(bytes, f.reserved2);
    PutLe32(bytes, offBits);
    PutLe32(bytes, f.infoSize);
    // The sign survives as two's complement: -2 is stored as FE FF FF FF.
    PutLe32(bytes, uint32_t(f.width));
    PutLe32(bytes, uint32_t(f.height));
    PutLe16(bytes, f.planes);
    PutLe16(bytes, f.bitCount);
    PutLe32(bytes, f.compression);
    PutLe32(bytes, f.sizeImage.value_or(uint32_t(rows.size())));
    PutLe32(bytes, uint32_t(f.xPels));
    PutLe32(bytes, uint32_t(f.yPels));
    PutLe32(bytes, f.clrUsed);
    PutLe32(bytes, f.clrImportant);
    return bytes + tail + rows;
}

std::vector<uint8_t> PatternPixels(uint32_t width, uint32_t height, const PixelFunction& pixel) {
    std::vector<uint8_t> pixels(size_t(width) * height);
    for (uint32_t y = 0; y < height; y++)
        for (uint32_t x = 0; x < width; x++) pixels[size_t(y) * width + x] = pixel(x, y);
    return pixels;
}

std::string DatHeader(uint32_t maxX, uint32_t maxY) {
    std::string bytes;
    PutLe16(bytes, maxX);
    PutLe16(bytes, maxY);
    return bytes;
}

std::string DatFileBytes(uint32_t width, uint32_t height, const PixelFunction& pixel) {
    // Both sizes must be at least 1, as 0 - 1 wraps and is stored as 65535.
    std::string bytes = DatHeader(width - 1, height - 1);
    bytes.reserve(4 + size_t(width) * height);
    for (uint32_t y = 0; y < height; y++)
        for (uint32_t x = 0; x < width; x++) bytes += char(pixel(x, y));
    return bytes;
}

std::string DatFileBytes(uint32_t width, uint32_t height, uint8_t colour) {
    return DatHeader(width - 1, height - 1) + std::string(size_t(width) * height, char(colour));
}

static std::filesystem::path LinuxPath(std::string name) {
    for (char& c : name)
        if (c == '\\') c = '/';
    return name;
}

bool WriteTestFile(const std::string& name, const std::string& bytes) {
    const std::filesystem::path file = LinuxPath(name);
    std::error_code error;
    // The error code only keeps this call from throwing. If the directory is not made, opening the
    // file fails and the result is false.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), error);
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

std::string ReadTestFile(const std::string& name) {
    std::ifstream in(LinuxPath(name), std::ios::binary);
    std::stringstream all;
    // An empty or unopened file puts nothing in and sets a fail bit on the string stream, but
    // str() still gives an empty string.
    all << in.rdbuf();
    return all.str();
}
