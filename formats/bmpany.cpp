// The BMP reader of every depth and header.
#include "formats/bmpany.h"

#include <algorithm>
#include <bit>
#include <vector>

namespace {

// Turns a BMP held in memory into an Image of palette indices or of red, green and blue bytes,
// rows from the top. ReadAnyBmp reads the header by its size, refuses what it cannot handle, fills
// the palette and then takes one of two paths: DecodeRle for run-length data, or fixed-length rows
// unpacked by bit depth. Channel carries a mask's shift and width from ChannelOf to ChannelValue.
// Sizes are bounded before the pixel buffers are allocated, and a refusal returns false with its
// text in reason.
constexpr uint32_t FileHeaderBytes = 14;

uint16_t Word(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
// Each byte is widened before its shift, since p[3] << 24 as a signed int could reach the sign
// bit.
uint32_t Long(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

bool KnownHeaderSize(uint32_t size) {
    return size == 12 || size == 16 || size == 40 || size == 52 || size == 56 || size == 64 || size == 108 ||
           size == 124;
}

// The compressions read here (the numbers the header stores).
enum : uint32_t { Plain = 0, Rle8 = 1, Rle4 = 2, BitFields = 3, AlphaBitFields = 6 };

// One channel of a bit-field pixel: where its mask starts and how many
// bits it has, and the value scaled to 8 bits.
struct Channel {
    uint32_t mask = 0;
    int shift = 0, bits = 0;
};

Channel ChannelOf(uint32_t mask) {
    Channel c;
    c.mask = mask;
    // An absent channel keeps shift 0: countr_zero(0) is 32, and shifting a 32-bit value that far
    // is undefined.
    if (mask == 0) return c;
    c.shift = std::countr_zero(mask);
    c.bits = std::popcount(mask);
    return c;
}

uint8_t ChannelValue(const Channel& c, uint32_t pixel) {
    if (c.bits == 0) return 0;
    uint32_t value = (pixel & c.mask) >> c.shift;
    // Wide channels keep their top 8 bits: a 10-bit 1023 shifts by 2 to 255.
    if (c.bits >= 8) return uint8_t(value >> (c.bits - 8));
    // Scaled so that the largest value is 255, as the bits repeated.
    uint32_t largest = (uint32_t(1) << c.bits) - 1;
    // Adding half the divisor rounds to the nearest value: a 5-bit 16 gives (4080 + 15) / 31 =
    // 132.
    return uint8_t((value * 255 + largest / 2) / largest);
}

// Decodes RLE8 or RLE4 data into rows stored bottom-up (row 0 of `rows` is
// the file's first, the picture's bottom row); "" or why not.
std::string DecodeRle(const uint8_t* at, const uint8_t* end, bool four, uint32_t width, uint32_t height,
                      uint8_t* rows) {
    // x stays at or below width and y at or below height throughout, so width - x and height - y
    // below cannot wrap.
    uint32_t x = 0, y = 0;
    while (true) {
        // The end marker is the one successful way out, so data that runs out without it is
        // refused.
        if (end - at < 2) return "cut short";
        uint8_t count = at[0], value = at[1];
        at += 2;
        if (count > 0) {
            if (y >= height) return "RLE data past the picture's end";
            if (count > width - x) return "RLE run crosses its row's end";
            uint8_t* out = rows + size_t(y) * width + x;
            // RLE4 alternates the two halves of the value byte, high half first: count 5 with 0x3A
            // writes 3, 10, 3, 10, 3.
            for (uint32_t k = 0; k < count; k++) out[k] = four ? (k % 2 == 0 ? value >> 4 : value & 15) : value;
            x += count;
        } else if (value == 0) {
            // Ending the last row leaves y equal to height, after which nothing but the end marker
            // is accepted.
            if (y >= height) return "RLE data past the picture's end";
            x = 0;
            y++;
        } else if (value == 1) {
            return "";
        } else if (value == 2) {
            if (end - at < 2) return "cut short";
            uint32_t dx = at[0], dy = at[1];
            at += 2;
            // dx may reach the row's end exactly, but dy must land on an existing row; once y
            // equals height even a dy of 0 is refused.
            if (dx > width - x || dy >= height - y)
                return "RLE jump out of the picture";
            x += dx;
            y += dy;
        } else {
            uint32_t n = value;
            size_t bytes = four ? (n + 1) / 2 : n;
            // Literal data is padded to an even number of bytes: 5 RLE4 pixels take 3 bytes, and
            // the reader steps over 4.
            size_t padded = bytes + (bytes & 1);
            if (size_t(end - at) < padded) return "cut short";
            if (y >= height) return "RLE data past the picture's end";
            if (n > width - x) return "RLE run crosses its row's end";
            uint8_t* out = rows + size_t(y) * width + x;
            for (uint32_t k = 0; k < n; k++) out[k] = four ? (k % 2 == 0 ? at[k / 2] >> 4 : at[k / 2] & 15) : at[k];
            x += n;
            at += padded;
        }
    }
}

}  // namespace

bool LooksLikeAnyBmp(const uint8_t* data, size_t size) {
    // The size test comes first because the header size is read from bytes 14 to 17.
    return size >= FileHeaderBytes + 4 && data[0] == 'B' && data[1] == 'M' && KnownHeaderSize(Long(data + 14));
}

bool ReadAnyBmp(const uint8_t* data, size_t size, Image& image, std::string& reason) {
    if (!LooksLikeAnyBmp(data, size)) {
        reason = "not a BMP picture";
        return false;
    }
    uint32_t headerSize = Long(data + 14);
    if (size < FileHeaderBytes + headerSize) {
        reason = "not a BMP picture (cut short)";
        return false;
    }
    const uint8_t* h = data + FileHeaderBytes;
    uint32_t offBits = Long(data + 10);
    // 64 bits let the most negative 32-bit height be negated below without overflow.
    int64_t width, height;
    uint32_t bits, compression = Plain, colours = 0;
    bool core = headerSize == 12;
    if (core) {
        width = Word(h + 4);
        // The height is read as signed, so 0xFFFE becomes -2 and means two top-down rows.
        height = int16_t(Word(h + 6));
        bits = Word(h + 10);
    } else {
        width = int32_t(Long(h + 4));
        height = int32_t(Long(h + 8));
        bits = Word(h + 14);
        // A 16-byte header ends after the bit depth, so it keeps the defaults: uncompressed, with
        // a full palette.
        if (headerSize >= 20) compression = Long(h + 16);
        if (headerSize >= 36) colours = Long(h + 32);
    }
    // The OS/2 2.x header numbers its Huffman and RLE24 compressions 3 and 4.
    bool os2Long = headerSize == 16 || headerSize == 64;
    // This must come before the general checks, which would take a 3 for BitFields.
    if (os2Long && compression >= BitFields) {
        reason = "OS/2 BMP compression " + std::to_string(compression) + " is not read";
        return false;
    }
    bool topDown = height < 0;
    if (topDown) height = -height;
    if (width <= 0 || height <= 0) {
        reason = "BMP picture of no size";
        return false;
    }
    if (width > ImageLargestSide || height > ImageLargestSide) {
        reason = "BMP picture of " + std::to_string(width) + " x " + std::to_string(height) +
                 " is larger than " + std::to_string(ImageLargestSide) + " x " + std::to_string(ImageLargestSide);
        return false;
    }
    bool indexed = bits == 1 || bits == 2 || bits == 4 || bits == 8;
    if (!indexed && bits != 16 && bits != 24 && bits != 32) {
        reason = "BMP of " + std::to_string(bits) + " bits a pixel";
        return false;
    }
    bool rle = compression == Rle8 || compression == Rle4;
    bool fields = compression == BitFields || compression == AlphaBitFields;
    bool fits = compression == Plain || (compression == Rle8 && bits == 8) || (compression == Rle4 && bits == 4) ||
                (fields && (bits == 16 || bits == 32));
    if (!fits) {
        reason = "BMP compression " + std::to_string(compression) + " with " + std::to_string(bits) +
                 " bits a pixel is not read";
        return false;
    }
    if (rle && topDown) {
        reason = "top-down RLE BMP";
        return false;
    }
    // Both sides now lie between 1 and ImageLargestSide, so the narrowing loses nothing.
    uint32_t w = uint32_t(width), hgt = uint32_t(height);

    // Bit fields stand behind the 40-byte header, or inside a longer one.
    Channel red, green, blue;
    uint64_t palettePlace = FileHeaderBytes + uint64_t(headerSize);
    if (fields) {
        // Bit fields get this far only with headers of 40 bytes or more, so the masks start at
        // offset 54 in either layout.
        uint64_t masks = FileHeaderBytes + 40;
        if (size < masks + 12) {
            reason = "not a BMP picture (cut short)";
            return false;
        }
        red = ChannelOf(Long(data + masks));
        green = ChannelOf(Long(data + masks + 4));
        blue = ChannelOf(Long(data + masks + 8));
        if (headerSize == 40) palettePlace += compression == AlphaBitFields ? 16 : 12;
    } else if (bits == 16) {
        // Without stored masks a 16-bit pixel is split 5-5-5 and its top bit ignored.
        red = ChannelOf(0x7C00), green = ChannelOf(0x03E0), blue = ChannelOf(0x001F);
    } else if (bits == 32) {
        red = ChannelOf(0xFF0000), green = ChannelOf(0xFF00), blue = ChannelOf(0xFF);
    }

    // Every refusal above leaves the caller's image untouched; one from here on can leave it
    // partly filled.
    image = Image{};
    image.width = w;
    image.height = hgt;
    image.indexed = indexed;
    if (indexed) {
        // A count of 0, or one larger than the depth can index, means the full table: 256 entries
        // at 8 bits.
        uint32_t entries = colours == 0 || colours > (1u << bits) ? 1u << bits : colours;
        uint32_t entryBytes = core ? 3 : 4;
        // A palette may not run into the rows, nor past the file's end: the
        // entries that stand there are taken.
        uint64_t limit = offBits >= palettePlace && offBits < size ? offBits : size;
        // With the palette at 54 and the rows at 118 there are 64 bytes between, room for 16
        // four-byte entries whatever count the header gives.
        uint64_t room = limit > palettePlace ? limit - palettePlace : 0;
        if (entries > room / entryBytes) entries = uint32_t(room / entryBytes);
        if (entries == 0) {
            reason = "BMP without a palette";
            return false;
        }
        image.palette.resize(size_t(entries) * 3);
        for (uint32_t i = 0; i < entries; i++) {
            // The file stores blue, green, red, so the order is reversed; the fourth byte of the
            // longer entries is skipped.
            const uint8_t* e = data + palettePlace + size_t(i) * entryBytes;
            image.palette[i * 3] = e[2];
            image.palette[i * 3 + 1] = e[1];
            image.palette[i * 3 + 2] = e[0];
        }
    }
    // Past this test start lies inside the data and at least one byte follows it.
    if (offBits >= size) {
        reason = "not a BMP picture (cut short)";
        return false;
    }
    const uint8_t* start = data + offBits;
    const uint8_t* end = data + size;

    if (rle) {
        uint64_t pixels = uint64_t(w) * hgt;
        // A few bytes of RLE can claim a huge picture, so this runs before the buffers are
        // allocated: 8192 x 8192 pixels need a file of at least 65536 bytes.
        if (pixels > BmpRleLargestPixels && pixels / BmpRleLargestRatio > size) {
            reason = "RLE BMP of " + std::to_string(w) + " x " + std::to_string(hgt) + " in " +
                     std::to_string(size) + " bytes";
            return false;
        }
        // Zero-filled because DecodeRle writes only the pixels its data names.
        std::vector<uint8_t> rows(pixels, 0);
        std::string why = DecodeRle(start, end, compression == Rle4, w, hgt, rows.data());
        if (!why.empty()) {
            reason = why;
            return false;
        }
        image.pixels.resize(pixels);
        // DecodeRle leaves the bottom row first, so the rows are copied in reverse.
        for (uint32_t y = 0; y < hgt; y++)
            std::copy_n(rows.data() + size_t(hgt - 1 - y) * w, w, image.pixels.data() + size_t(y) * w);
        return true;
    }

    // Rows are padded to 4 bytes: 3 pixels of 24 bits make 72 bits, rounded up to 96, which is 12
    // bytes.
    uint64_t stride = (uint64_t(w) * bits + 31) / 32 * 4;
    // Dividing counts the complete rows present, so the last row must have its padding too.
    if (uint64_t(end - start) / stride < hgt) {
        reason = "not a BMP picture (cut short)";
        return false;
    }
    size_t channels = indexed ? 1 : 3;
    image.pixels.resize(size_t(w) * hgt * channels);
    for (uint32_t row = 0; row < hgt; row++) {
        const uint8_t* in = start + row * stride;
        uint32_t y = topDown ? row : hgt - 1 - row;
        uint8_t* out = image.pixels.data() + size_t(y) * w * channels;
        switch (bits) {
        case 1: case 2: case 4: {
            // The leftmost pixel sits in the highest bits: at 2 bits a pixel, x = 1 shifts by 8 -
            // 2 * 2 = 4.
            uint32_t perByte = 8 / bits, mask = (1u << bits) - 1;
            for (uint32_t x = 0; x < w; x++)
                out[x] = uint8_t(in[x / perByte] >> (8 - bits * (x % perByte + 1)) & mask);
            break;
        }
        case 8:
            std::copy_n(in, w, out);
            break;
        case 24:
            for (uint32_t x = 0; x < w; x++) {
                out[x * 3] = in[x * 3 + 2];
                out[x * 3 + 1] = in[x * 3 + 1];
                out[x * 3 + 2] = in[x * 3];
            }
            break;
        // Only 16 and 32 bits remain here, and both had their channels set above.
        default:
            for (uint32_t x = 0; x < w; x++) {
                uint32_t p = bits == 16 ? Word(in + x * 2) : Long(in + x * 4);
                out[x * 3] = ChannelValue(red, p);
                out[x * 3 + 1] = ChannelValue(green, p);
                out[x * 3 + 2] = ChannelValue(blue, p);
            }
        }
    }
    return true;
}
