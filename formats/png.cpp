// PNG through libpng (reading) and libdeflate (writing).
#include "formats/png.h"

#include <libdeflate.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

namespace {

constexpr uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Measured on painted 640 x 400 palette pictures: level 6 takes about 60%
// of level 7's time for 3% more bytes, still some 6% below ImageMagick's
// PNG8; unfiltered rows were 7 to 10% smaller than rows filtered by the
// usual least-sum choice among the filters.
constexpr int CompressionLevel = 6;

// The read state that libpng's callbacks share through its io pointer. reason is the caller's
// string, so a callback can say what went wrong before it jumps out.
struct Source {
    const uint8_t* at;
    size_t left;
    std::string* reason;
};

void ReadBytes(png_structp png, png_bytep out, png_size_t count) {
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    // Leaves by a jump of its own rather than through Failed, so the reason set here stands
    // without the "bad PNG: " prefix.
    if (count > source->left) {
        *source->reason = "not a PNG picture (cut short)";
        png_longjmp(png, 1);
    }
    std::memcpy(out, source->at, count);
    source->at += count;
    source->left -= count;
}

// libpng does not allow its error handler to return, so this ends in the jump back to ReadPng. A
// reason already given is kept, as it is the more exact one, and source is null until
// png_set_read_fn has run.
void Failed(png_structp png, png_const_charp message) {
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    if (source && source->reason->empty()) *source->reason = std::string("bad PNG: ") + message;
    png_longjmp(png, 1);
}

void Warned(png_structp, png_const_charp) {}

void PutLong(std::vector<uint8_t>& out, uint32_t value) {
    uint8_t bytes[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
    out.insert(out.end(), bytes, bytes + 4);
}

// Appends a chunk whose data already stands at the end of `out` behind
// room left for its length and type.
void CloseChunk(std::vector<uint8_t>& out, size_t start) {
    uint32_t length = uint32_t(out.size() - start - 8);
    for (int k = 0; k < 4; k++) out[start + k] = uint8_t(length >> (24 - 8 * k));
    // The CRC covers the type and the data but not the length field, hence start + 4 and length +
    // 4.
    PutLong(out, uint32_t(libdeflate_crc32(0, out.data() + start + 4, length + 4)));
}

// Leaves four zero bytes for the length, which is not known yet, and returns the chunk's start for
// CloseChunk to fill them in.
size_t OpenChunk(std::vector<uint8_t>& out, const char* type) {
    size_t start = out.size();
    out.insert(out.end(), 4, 0);
    out.insert(out.end(), type, type + 4);
    return start;
}

// The compressor, kept from one picture to the next (one per process).
libdeflate_compressor* Compressor() {
    static libdeflate_compressor* compressor = libdeflate_alloc_compressor(CompressionLevel);
    return compressor;
}

uint32_t BigLong(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// Picks whichever of left (a), up (b) and upper left (c) is nearest to a + b - c; ties go to a,
// then b, an order the PNG format fixes. With 50, 60 and 50 the estimate is 60, so b is taken.
uint8_t Paeth(int a, int b, int c) {
    int p = a + b - c, pa = p > a ? p - a : a - p, pb = p > b ? p - b : b - p, pc = p > c ? p - c : c - p;
    return uint8_t(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// The common case, read without libpng: an 8-bit palette picture without
// interlace whose chunks are all whole with good CRCs, inflated by
// libdeflate straight into its rows. False for anything else (libpng
// then reads it, and says what is wrong).
bool ReadPlainPalettePng(const uint8_t* data, size_t size, Image& image) {
    // The caller must have checked the signature, or size - at could wrap below.
    size_t at = sizeof Signature;
    uint32_t width = 0, height = 0;
    bool header = false, ended = false;
    std::vector<uint8_t> palette;
    static thread_local std::vector<uint8_t> packed;
    packed.clear();
    const uint8_t* single = nullptr;   // the only IDAT's data, read in place
    size_t singleSize = 0, idats = 0;
    while (!ended) {
        // A chunk takes 12 bytes besides its data: length, type and CRC. With these known to be
        // there, the next test can subtract them without wrapping.
        if (size - at < 12) return false;
        uint32_t length = BigLong(data + at);
        if (length > size - at - 12) return false;
        const uint8_t* type = data + at + 4;
        const uint8_t* body = type + 4;
        if (uint32_t(libdeflate_crc32(0, type, length + 4)) != BigLong(body + length)) return false;
        // Bit 5 of the type's first letter marks an ancillary chunk (a lower-case letter). Those
        // are skipped once their CRC holds, while an unknown critical chunk sends the file to
        // libpng.
        bool critical = !(type[0] & 0x20);
        if (std::memcmp(type, "IHDR", 4) == 0) {
            if (header || length != 13) return false;
            width = BigLong(body);
            height = BigLong(body + 4);
            // Depth 8, colour type 3 (palette), the standard compression and filter methods, and
            // no interlace.
            if (body[8] != 8 || body[9] != 3 || body[10] != 0 || body[11] != 0 || body[12] != 0) return false;
            if (width == 0 || height == 0 || width > ImageLargestSide || height > ImageLargestSide) return false;
            header = true;
        } else if (!header) {
            return false;
        } else if (std::memcmp(type, "PLTE", 4) == 0) {
            // The palette must come once, before the picture data, in whole colours and at most
            // 256 of them.
            if (!palette.empty() || idats || length == 0 || length % 3 || length > 768) return false;
            palette.assign(body, body + length);
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            if (palette.empty()) return false;
            // A single IDAT is inflated where it lies. The second one starts the joined copy with
            // the first one's bytes, and later ones are appended, since all of them form one zlib
            // stream.
            if (idats++ == 0) {
                single = body;
                singleSize = length;
            } else {
                if (idats == 2) packed.assign(single, single + singleSize);
                packed.insert(packed.end(), body, body + length);
            }
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            ended = true;
        } else if (critical) {
            return false;
        }
        at += size_t(length) + 12;
    }
    if (!idats) return false;
    if (idats > 1) single = packed.data(), singleSize = packed.size();
    static libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    if (!decompressor) return false;
    size_t stride = size_t(width) + 1;
    // Tested before the rows are allocated, so a small file cannot ask for a huge buffer.
    if (uint64_t(stride) * height / PngLargestRatio > size) return false;
    static thread_local std::vector<uint8_t> raw;
    raw.resize(stride * height);
    // With no place given for the actual length, libdeflate succeeds only when the output fills
    // the buffer exactly, so data too short or too long for the picture fails here.
    if (libdeflate_zlib_decompress(decompressor, single, singleSize, raw.data(), raw.size(), nullptr) !=
        LIBDEFLATE_SUCCESS)
        return false;
    image = Image{};
    image.width = width;
    image.height = height;
    image.palette = std::move(palette);
    image.pixels.resize(size_t(width) * height);
    uint8_t* out = image.pixels.data();
    for (uint32_t y = 0; y < height; y++) {
        // in stands behind the row's filter byte, so in[-1] is the filter. Filters work on the
        // rows already restored, so the rows must be done from the top. Neighbours outside the
        // picture count as 0.
        const uint8_t* in = raw.data() + size_t(y) * stride + 1;
        uint8_t* row = out + size_t(y) * width;
        const uint8_t* up = y ? row - width : nullptr;
        switch (in[-1]) {
        case 0: std::memcpy(row, in, width); break;
        case 1:
            row[0] = in[0];
            for (uint32_t x = 1; x < width; x++) row[x] = uint8_t(in[x] + row[x - 1]);
            break;
        case 2:
            for (uint32_t x = 0; x < width; x++) row[x] = uint8_t(in[x] + (up ? up[x] : 0));
            break;
        // The sum is taken as an int before it is halved: 200 and 100 give 150, where a sum cut to
        // a byte would give 22.
        case 3:
            for (uint32_t x = 0; x < width; x++)
                row[x] = uint8_t(in[x] + ((x ? row[x - 1] : 0) + (up ? up[x] : 0)) / 2);
            break;
        case 4:
            for (uint32_t x = 0; x < width; x++)
                row[x] = uint8_t(in[x] + Paeth(x ? row[x - 1] : 0, up ? up[x] : 0, x && up ? up[x - 1] : 0));
            break;
        // Drops the half-filled picture; libpng then meets the same filter byte and gives the
        // reason.
        default: image = Image{}; return false;
        }
    }
    return true;
}

}  // namespace

bool LooksLikePng(const uint8_t* data, size_t size) {
    return size >= sizeof Signature && std::memcmp(data, Signature, sizeof Signature) == 0;
}

bool ReadPng(const uint8_t* data, size_t size, Image& image, std::string& reason) {
    // Failed and the jump's landing below write a reason only into an empty string, so an old text
    // would hide the new one.
    reason.clear();
    if (!LooksLikePng(data, size)) {
        reason = "not a PNG picture";
        return false;
    }
    if (ReadPlainPalettePng(data, size, image)) return true;
    Source source{data, size, &reason};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Failed, Warned);
    if (!png) {
        reason = "no room to read the PNG";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // Nothing this function owns changes between the jump's setting and a
    // jump back to it: the row pointers live beyond it.
    static thread_local std::vector<png_bytep> rows;
    image = Image{};
    // Every failure after this point lands here by a jump, which frees libpng's structures and
    // empties the picture in one place.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        if (reason.empty()) reason = "bad PNG";
        image = Image{};
        return false;
    }
    png_set_read_fn(png, &source, ReadBytes);
    png_set_user_limits(png, ImageLargestSide, ImageLargestSide);
    png_set_chunk_malloc_max(png, 8 << 20);
    // A bad CRC in an ancillary chunk drops that chunk; in a critical one it
    // refuses the file (libpng's default, stated here).
    png_set_crc_action(png, PNG_CRC_ERROR_QUIT, PNG_CRC_WARN_DISCARD);
    png_read_info(png, info);
    png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    int depth = png_get_bit_depth(png, info), type = png_get_color_type(png, info);
    int channels = png_get_channels(png, info);
    // The bytes of one row as the file codes it, with its filter byte: 100 pixels of 4 bits make
    // 50 + 1. It has to be worked out before the transformations below change the row's layout.
    uint64_t rawRow = (uint64_t(width) * channels * depth + 7) / 8 + 1;
    if (width > ImageLargestSide || height > ImageLargestSide) {
        reason = "PNG picture larger than " + std::to_string(ImageLargestSide) + " x " + std::to_string(ImageLargestSide);
        png_longjmp(png, 1);
    }
    if (rawRow * height / PngLargestRatio > size) {
        reason = "PNG picture of " + std::to_string(width) + " x " + std::to_string(height) +
                 " cannot be held in " + std::to_string(size) + " bytes";
        png_longjmp(png, 1);
    }
    bool indexed = type == PNG_COLOR_TYPE_PALETTE;
    if (indexed) {
        png_colorp entries = nullptr;
        int count = 0;
        if (png_get_PLTE(png, info, &entries, &count) == 0 || count <= 0) {
            reason = "PNG palette picture without a PLTE";
            png_longjmp(png, 1);
        }
        image.palette.resize(size_t(count) * 3);
        for (int i = 0; i < count; i++) {
            image.palette[i * 3] = entries[i].red;
            image.palette[i * 3 + 1] = entries[i].green;
            image.palette[i * 3 + 2] = entries[i].blue;
        }
        // Spreads indices of 1, 2 or 4 bits to a byte each without scaling them, so they still
        // point at the same palette entries.
        if (depth < 8) png_set_packing(png);
    } else {
        // These bring every other kind to 8-bit red, green and blue. Grey of few bits is scaled to
        // the full range (a 1-bit 1 becomes 255), and alpha is dropped, not blended with a
        // background.
        if (depth == 16) png_set_strip_16(png);
        if (type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
        if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
        if (type & PNG_COLOR_MASK_ALPHA) png_set_strip_alpha(png);
    }
    png_set_interlace_handling(png);
    // The transformations must all be asked for before this call; after it png_get_rowbytes tells
    // the length of the rows as they will be delivered.
    png_read_update_info(png, info);
    size_t rowBytes = png_get_rowbytes(png, info);
    size_t want = indexed ? width : size_t(width) * 3;
    // libpng writes rowBytes into each row pointer, so any other length would not fit the rows
    // laid out in pixels.
    if (rowBytes != want) {
        reason = "PNG rows of an unexpected length";
        png_longjmp(png, 1);
    }
    image.width = width;
    image.height = height;
    image.indexed = indexed;
    image.pixels.resize(want * height);
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; y++) rows[y] = image.pixels.data() + y * want;
    png_read_image(png, rows.data());
    // Reads on to IEND, so a file that breaks off behind its pixels is refused too.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// Writes an 8-bit palette picture only; a truecolour one must be made indexed first. Each refusal
// comes before the first byte is appended, so file is then empty.
bool EncodePng(const Image& image, std::vector<uint8_t>& file) {
    file.clear();
    uint32_t w = image.width, h = image.height;
    if (!image.indexed || w == 0 || h == 0 || w > ImageLargestSide || h > ImageLargestSide ||
        image.pixels.size() < size_t(w) * h)
        return false;
    libdeflate_compressor* compressor = Compressor();
    if (!compressor) return false;
    // The PLTE is as long as the palette, or as the highest index used
    // where that is higher (never to be looked for behind 256 entries).
    size_t entries = std::min<size_t>(image.palette.size() / 3, 256);
    // With 16 colours and a highest index of 20, entries becomes 21.
    if (entries < 256) {
        uint8_t highest = 0;
        for (size_t i = 0, n = size_t(w) * h; i < n; i++) highest = std::max(highest, image.pixels[i]);
        entries = std::max(entries, size_t(highest) + 1);
    }

    // The rows, each behind its filter byte (0: none), and the room for
    // their deflate stream; both kept from one picture to the next.
    static thread_local std::vector<uint8_t> raw, packed;
    raw.resize(size_t(w + 1) * h);
    for (uint32_t y = 0; y < h; y++) {
        raw[size_t(y) * (w + 1)] = 0;
        std::memcpy(&raw[size_t(y) * (w + 1) + 1], image.pixels.data() + size_t(y) * w, w);
    }
    size_t bound = libdeflate_zlib_compress_bound(compressor, raw.size());
    // The buffer only grows, so it may be longer than this picture needs; length, not its size,
    // tells where the stream ends.
    if (packed.size() < bound) packed.resize(bound);
    size_t length = libdeflate_zlib_compress(compressor, raw.data(), raw.size(), packed.data(), bound);
    // libdeflate returns 0 when the stream does not fit the room given.
    if (length == 0) return false;
    // The signature, IHDR with its 13 bytes, PLTE, IDAT and IEND, each chunk with 12 bytes around
    // its data.
    file.reserve(8 + 25 + 12 + entries * 3 + 12 + length + 12);
    file.insert(file.end(), Signature, Signature + 8);
    size_t chunk = OpenChunk(file, "IHDR");
    PutLong(file, w);
    PutLong(file, h);
    // The same five values that ReadPlainPalettePng asks for, so pictures written here can be read
    // back by the short way.
    const uint8_t ihdr[5] = {8, 3, 0, 0, 0};
    file.insert(file.end(), ihdr, ihdr + 5);
    CloseChunk(file, chunk);
    chunk = OpenChunk(file, "PLTE");
    // The palette may be shorter than the entries or longer than 256 colours. For 21 entries and
    // 16 colours, 48 bytes are copied and 15 zeros follow, so the added colours are black.
    size_t held = std::min(entries * 3, image.palette.size());
    file.insert(file.end(), image.palette.begin(), image.palette.begin() + held);
    file.insert(file.end(), entries * 3 - held, 0);
    CloseChunk(file, chunk);
    chunk = OpenChunk(file, "IDAT");
    file.insert(file.end(), packed.begin(), packed.begin() + length);
    CloseChunk(file, chunk);
    chunk = OpenChunk(file, "IEND");
    CloseChunk(file, chunk);
    return true;
}
