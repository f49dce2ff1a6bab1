// The interchange converter.
#include "tools/picconv/picconv.h"

#include <libimagequant.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "devices/files.h"
#include "devices/pc.h"
#include "formats/bmp.h"
#include "formats/dat.h"
#include "formats/interchange.h"
#include "formats/png.h"
#include "tools/batch.h"

namespace {

// The command line's settings, and the default colours taken once before
// the workers start.
PicconvSettings Settings;
// Settings.format cannot show whether -t was given, so this flag does; OutputExtension gives null
// while it is false.
bool FormatNamed = false;
Palette DefaultColours;

// -t's words, the formats and their extensions.
struct FormatWord {
    const char* word;
    PicconvFormat format;
};
// One word serves both as the value of -t and as the extension. A new format needs a row here and
// a case in PicconvConvert.
constexpr FormatWord FormatWords[] = {
    {"bmp", PicconvFormat::Bmp},
    {"dat", PicconvFormat::Dat},
    {"png", PicconvFormat::Png},
};

const char* ExtensionOf(PicconvFormat format) {
    for (const FormatWord& f : FormatWords)
        if (f.format == format) return f.word;
    return "png";
}

// Maps three-byte pixels to at most 256 colours and returns an empty string or the reason for
// failure. The image is changed only after the remapping has succeeded, so a failure leaves its
// pixels and palette as they were.
std::string Quantize(Image& image, bool dither) {
    size_t pixels = size_t(image.width) * image.height;
    std::vector<uint8_t> rgba(pixels * 4);
    // The library takes four bytes a pixel, the image has three. Pixel 2 moves from bytes 6..8 to
    // 8..10, and byte 11 gets 255, fully opaque.
    for (size_t i = 0; i < pixels; i++) {
        std::memcpy(&rgba[i * 4], &image.pixels[i * 3], 3);
        rgba[i * 4 + 3] = 255;
    }
    liq_attr* attr = liq_attr_create();
    if (!attr) return "no room to quantize";
    liq_set_max_colors(attr, 256);
    // The library keeps using rgba through this pointer, so the vector must live until the image
    // is destroyed. The final 0 chooses the default gamma.
    liq_image* input = liq_image_create_rgba(attr, rgba.data(), int(image.width), int(image.height), 0);
    liq_result* result = nullptr;
    std::string why;
    std::vector<uint8_t> indices(pixels);
    // The null test comes first, so a failed creation never reaches the quantizer.
    if (!input || liq_image_quantize(input, attr, &result) != LIQ_OK) {
        why = "quantizing failed";
    } else {
        liq_set_dithering_level(result, dither ? 1.0f : 0.0f);
        if (liq_write_remapped_image(result, input, indices.data(), indices.size()) != LIQ_OK) {
            why = "quantizing failed";
        } else {
            // Read after the remapping, which may still refine the colours. The palette belongs to
            // result, so its entries are copied before that is destroyed.
            const liq_palette* palette = liq_get_palette(result);
            image.palette.clear();
            for (unsigned k = 0; k < palette->count && k < 256; k++) {
                image.palette.push_back(palette->entries[k].r);
                image.palette.push_back(palette->entries[k].g);
                image.palette.push_back(palette->entries[k].b);
            }
            image.pixels = std::move(indices);
            image.indexed = true;
        }
    }
    // Success and failure both come through here once attr exists; result and input may still be
    // null.
    if (result) liq_result_destroy(result);
    if (input) liq_image_destroy(input);
    liq_attr_destroy(attr);
    return why;
}

// The picture's 256 palette entries, missing ones black.
void FullPalette(const Image& image, Palette& palette) {
    for (size_t i = 0; i < 256; i++) {
        // An entry counts when all three of its bytes are there. With 48 bytes, entry 15 ends at
        // byte 47 and is held; entry 16 would need byte 50 and becomes black.
        bool held = i * 3 + 2 < image.palette.size();
        // The image stores red first, PaletteEntry blue first, hence the reversed order.
        palette[i] = held ? PaletteEntry{image.palette[i * 3 + 2], image.palette[i * 3 + 1], image.palette[i * 3], 0}
                          : PaletteEntry{0, 0, 0, 0};
    }
}

// True when every index the picture uses shows the default colour.
bool ShowsDefaultColours(const Image& image) {
    // Unused entries may differ without harm to the picture: one that uses indices 0 to 15 passes
    // whatever entry 200 holds.
    bool used[256] = {};
    for (uint8_t index : image.pixels) used[index] = true;
    Palette palette;
    FullPalette(image, palette);
    for (int i = 0; i < 256; i++)
        if (used[i] && (palette[i].red != DefaultColours[i].red || palette[i].green != DefaultColours[i].green ||
                        palette[i].blue != DefaultColours[i].blue))
            return false;
    return true;
}

std::string WritePng(const Image& image, const std::string& output) {
    static std::vector<uint8_t> bytes;   // its room is kept from one file to the next
    // Encoding is finished before the output is begun, so a failure here touches no file.
    if (!EncodePng(image, bytes)) return "cannot make the PNG";
    WholeFile out;
    int error = BeginWholeFile(out, output, ".pngsave.", true, bytes.size());
    if (error == 0) {
        PutWholeFile(out, bytes.data(), bytes.size());
        error = EndWholeFile(out);
    }
    return error == 0 ? "" : BatchWriteFailure(output, error);
}

// Reads the whole input.
std::string ReadInput(FILE* input, std::vector<uint8_t>& bytes) {
    struct stat info;
    if (fstat(fileno(input), &info) != 0) return std::strerror(errno);
    // Tested before the buffer is sized, so an oversized file costs no memory.
    if (uint64_t(info.st_size) > PicconvLargestFile)
        return "a file of " + std::to_string(info.st_size) + " bytes is larger than pictures are read";
    bytes.resize(size_t(info.st_size));
    size_t got = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), input);
    if (std::ferror(input)) return std::strerror(errno);
    // A read may end early without an error; cutting to what came keeps the zeros of resize from
    // passing as file content.
    bytes.resize(got);
    return "";
}

std::string ConvertFile(FILE* input, const std::string& inputName, const std::string& output) {
    static std::vector<uint8_t> bytes;
    std::string why = ReadInput(input, bytes);
    if (!why.empty()) return why;
    std::string note;
    why = PicconvConvert(bytes.data(), bytes.size(), output, Settings, note);
    // A note goes with a finished conversion; a failed one gives just its reason.
    if (why.empty() && !note.empty()) BatchNote(inputName, note);
    return why;
}

// Stands outside RunPicconv because the option functions need it for their usage errors. The null
// is the converter without an input name; ConvertFile, set later, takes the name for its notes.
BatchConverter Converter{"picconv", "png", nullptr};

// Returns false for an option that is not its own. With "-t png" it moves i on to the value, with
// "-tpng" i stays. The code counts on BatchUsageError not coming back.
bool TakeOption(int argc, char** argv, int& i) {
    std::string arg = argv[i];
    if (arg == "--quantize") {
        Settings.quantize = true;
        return true;
    }
    if (arg == "--dither") {
        Settings.dither = true;
        return true;
    }
    if (arg.rfind("-t", 0) != 0 || arg.rfind("--", 0) == 0) return false;
    std::string value = arg.substr(2);
    if (value.empty()) {
        if (i + 1 >= argc) BatchUsageError(Converter, "option -t needs a format: bmp, dat or png");
        value = argv[++i];
    }
    for (const FormatWord& f : FormatWords)
        if (value == f.word) {
            Settings.format = f.format;
            FormatNamed = true;
            return true;
        }
    BatchUsageError(Converter, "-t takes bmp, dat or png, not " + value);
}

const char* OutputExtension() {
    // The two options may come in either order, so the pair cannot be judged while TakeOption is
    // still reading them.
    if (Settings.dither && !Settings.quantize) BatchUsageError(Converter, "--dither goes with --quantize");
    return FormatNamed ? ExtensionOf(Settings.format) : nullptr;
}

}  // namespace

std::string PicconvIndexed(Image& image, const PicconvSettings& settings) {
    if (image.indexed) return "";
    size_t colours;
    // A picture of few colours keeps them exactly, quantizing or not.
    if (IndexExactly(image, colours)) return "";
    if (settings.quantize) return Quantize(image, settings.dither);
    return std::to_string(colours) + " colours, more than 256 (--quantize maps them to 256)";
}

// Decodes, makes the picture indexed, supplies missing colours and writes, returning an empty
// string or the reason it stopped. The note is for a picture that was written but will show other
// colours.
std::string PicconvConvert(const uint8_t* data, size_t size, const std::string& output,
                           const PicconvSettings& settings, std::string& note) {
    note.clear();
    static Image image;   // its room is kept from one file to the next
    std::string reason;
    if (!ReadAnyImage(data, size, image, reason)) return reason;
    std::string why = PicconvIndexed(image, settings);
    if (!why.empty()) return why;
    // An indexed picture without a palette is treated as a DAT. This has to be noted before the
    // default colours are filled in, after which it would look like the others.
    bool fromDat = image.palette.empty();
    if (fromDat)
        for (const PaletteEntry& e : DefaultColours) {
            image.palette.push_back(e.red);
            image.palette.push_back(e.green);
            image.palette.push_back(e.blue);
        }
    uint32_t w = image.width, h = image.height;
    switch (settings.format) {
    case PicconvFormat::Bmp: {
        if (!BmpSizeFits(w, h)) return "too large for a BMP file";
        Palette palette;
        FullPalette(image, palette);
        int error = WriteBmpFile(output, w, h, palette, image.pixels.data(), w, false);
        return error == 0 ? "" : BatchWriteFailure(output, error);
    }
    case PicconvFormat::Dat: {
        // The DAT holds the size less one in 16 bits, so 65536 is stored as 65535 and is the
        // largest that fits.
        if (w > 65536 || h > 65536) return "too large for a DAT picture (65536 x 65536 at most)";
        if (!fromDat && !ShowsDefaultColours(image))
            note = "its colours are not the default ones, which the DAT picture shows (DAT holds no palette)";
        // The pixels are lent to the DAT picture without a copy and moved back after writing, so
        // the static image keeps its room. ShowsDefaultColours reads them and must therefore run
        // before this.
        DatPicture picture{uint16_t(w - 1), uint16_t(h - 1), std::move(image.pixels)};
        int error = WriteDatFile(output, picture);
        image.pixels = std::move(picture.pixels);
        if (error != 0) {
            // Nothing was written, so a remark about the picture's colours would mislead.
            note.clear();
            return BatchWriteFailure(output, error);
        }
        return "";
    }
    case PicconvFormat::Png:
        if (w > ImageLargestSide || h > ImageLargestSide) return "too large for a PNG picture here";
        return WritePng(image, output);
    }
    return "no such format";
}

int RunPicconv(int argc, char** argv) {
    SetGraphicsMode();
    std::fill(DefaultColours, DefaultColours + 256, PaletteEntry{});
    // Must stand between the two mode calls, while the colours loaded by the graphics mode are in
    // place. PicconvConvert reads this table for DAT input and for the colour note.
    DacRead(DefaultColours);
    SetTextMode();
    BatchConverter& converter = Converter;
    converter.option = TakeOption;
    converter.outputExtension = OutputExtension;
    converter.missing = "-t names the output format: bmp, dat or png";
    converter.namesFromFile = true;
    converter.usage = "-t bmp|dat|png [-o DIR] [-j N] [--quantize [--dither]] [--files-from FILE|- [-0]] FILE...";
    converter.convertNamed = ConvertFile;
    return RunBatch(converter, argc, argv);
}
