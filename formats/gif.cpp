// GIF's first image through giflib.
#include "formats/gif.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Decodes the first image of an in-memory GIF onto a canvas of palette indices. ReadGif hands
// giflib a Source, the unread rest of the data, which ReadBytes advances as the library asks for
// more; it must live as long as the giflib handle. Records are skipped up to the first image, its
// sizes are checked, and its rows are then decoded in file order and clipped onto the canvas. Once
// the handle is open, each failure goes through Fail, which closes it.
struct Source {
    const uint8_t* at;
    size_t left;
};

// At the end of the data this returns fewer bytes than asked, which giflib reports as a failed
// read.
int ReadBytes(GifFileType* gif, GifByteType* out, int count) {
    auto* source = static_cast<Source*>(gif->UserData);
    size_t n = count < 0 ? 0 : std::min(size_t(count), source->left);
    std::memcpy(out, source->at, n);
    source->at += n;
    source->left -= n;
    return int(n);
}

// Both ways giflib reports missing data become one message; GifErrorString can return null for a
// code it does not know.
std::string GifReason(int error) {
    if (error == D_GIF_ERR_READ_FAILED || error == D_GIF_ERR_EOF_TOO_SOON) return "not a GIF picture (cut short)";
    const char* text = GifErrorString(error);
    return std::string("bad GIF: ") + (text ? text : "unknown error");
}

// The text must be built before the call, as the arguments here are, because closing frees the
// handle that holds the error code.
bool Fail(GifFileType* gif, std::string& reason, const std::string& why) {
    reason = why;
    int ignored;
    DGifCloseFile(gif, &ignored);
    return false;
}

}  // namespace

bool LooksLikeGif(const uint8_t* data, size_t size) {
    return size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0);
}

bool ReadGif(const uint8_t* data, size_t size, Image& image, std::string& reason) {
    // Cleared first, and again if a row fails, so a false result leaves an empty image.
    image = Image{};
    if (!LooksLikeGif(data, size)) {
        reason = "not a GIF picture";
        return false;
    }
    Source source{data, size};
    int error = 0;
    GifFileType* gif = DGifOpen(&source, ReadBytes, &error);
    if (!gif) {
        reason = GifReason(error);
        return false;
    }
    for (;;) {
        GifRecordType record;
        if (DGifGetRecordType(gif, &record) == GIF_ERROR) return Fail(gif, reason, GifReason(gif->Error));
        if (record == TERMINATE_RECORD_TYPE) return Fail(gif, reason, "GIF without an image");
        if (record == EXTENSION_RECORD_TYPE) {
            int code;
            GifByteType* block;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return Fail(gif, reason, GifReason(gif->Error));
            // An extension's blocks must be read up to the null one before the next record can be
            // read.
            while (block)
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return Fail(gif, reason, GifReason(gif->Error));
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE) continue;
        if (DGifGetImageDesc(gif) == GIF_ERROR) return Fail(gif, reason, GifReason(gif->Error));
        break;
    }
    const GifImageDesc& frame = gif->Image;
    uint32_t width = uint32_t(gif->SWidth), height = uint32_t(gif->SHeight);
    // A screen without a size takes that of the image.
    if (width == 0 || height == 0) width = uint32_t(frame.Width), height = uint32_t(frame.Height);
    if (width == 0 || height == 0 || frame.Width <= 0 || frame.Height <= 0)
        return Fail(gif, reason, "GIF picture of no size");
    // The image may be larger than the screen, and its width sizes the line buffer, so both are
    // limited.
    if (width > ImageLargestSide || height > ImageLargestSide || uint32_t(frame.Width) > ImageLargestSide ||
        uint32_t(frame.Height) > ImageLargestSide)
        return Fail(gif, reason, "GIF picture larger than " + std::to_string(ImageLargestSide) + " x " +
                                     std::to_string(ImageLargestSide));
    // Taking the larger of each side counts the decoding work as well as the canvas.
    uint64_t largest = uint64_t(std::max(width, uint32_t(frame.Width))) * std::max(height, uint32_t(frame.Height));
    if (largest > GifLargestPixels && largest / GifLargestRatio > size)
        return Fail(gif, reason, "GIF picture of " + std::to_string(width) + " x " + std::to_string(height) +
                                     " in " + std::to_string(size) + " bytes");
    // The image's own colour table wins over the shared one.
    const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (!map || map->ColorCount <= 0) return Fail(gif, reason, "GIF without a colour table");
    image.width = width;
    image.height = height;
    image.indexed = true;
    for (int i = 0; i < map->ColorCount && i < 256; i++) {
        image.palette.push_back(map->Colors[i].Red);
        image.palette.push_back(map->Colors[i].Green);
        image.palette.push_back(map->Colors[i].Blue);
    }
    // Pixels the image does not cover keep the background index.
    image.pixels.assign(size_t(width) * height, uint8_t(gif->SBackGroundColor));

    // The image's rows in the order the file has them, then placed.
    uint32_t fw = uint32_t(frame.Width), fh = uint32_t(frame.Height);
    std::vector<GifPixelType> line(fw);
    std::vector<uint32_t> order;
    if (frame.Interlace) {
        // Interlaced rows come in four passes: with 10 rows the order is 0, 8, then 4, then 2, 6,
        // then 1, 3, 5, 7, 9.
        static const uint32_t Start[4] = {0, 4, 2, 1}, Step[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; pass++)
            for (uint32_t y = Start[pass]; y < fh; y += Step[pass]) order.push_back(y);
    } else {
        for (uint32_t y = 0; y < fh; y++) order.push_back(y);
    }
    uint32_t left = uint32_t(frame.Left), top = uint32_t(frame.Top);
    for (uint32_t y : order) {
        // Rows off the canvas are decoded too, because the compressed data can only be read in
        // sequence.
        if (DGifGetLine(gif, line.data(), int(fw)) == GIF_ERROR) {
            std::string why = GifReason(gif->Error);
            image = Image{};
            return Fail(gif, reason, why);
        }
        uint32_t row = top + y;
        if (row >= height || left >= width) continue;
        // The test above keeps width - left from wrapping; a 20-pixel row at left 90 on a canvas
        // 100 wide copies 10.
        uint32_t count = std::min(fw, width - left);
        std::memcpy(image.pixels.data() + size_t(row) * width + left, line.data(), count);
    }
    int ignored;
    // The palette and pixels are already copied, so nothing in image depends on the handle.
    DGifCloseFile(gif, &ignored);
    return true;
}
