// The BMP subset: header and palette bytes, the readers' checks and places,
// and the writer that never leaves a half-written file.
#include "formats/bmp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

#include "devices/files.h"
#include "formats/fileio.h"

// Visits the header's fields in file order with the offset of each; the
// field's type gives its width (2 or 4 bytes), so the offsets follow.
template <class Header, class Visit>
static void EachHeaderField(Header& h, Visit visit) {
    unsigned at = 0;
    auto field = [&](auto& value) {
        visit(at, value);
        at += sizeof value;
    };
    field(h.bfType);
    field(h.bfSize);
    field(h.bfReserved1);
    field(h.bfReserved2);
    field(h.bfOffBits);
    field(h.biSize);
    field(h.biWidth);
    field(h.biHeight);
    field(h.biPlanes);
    field(h.biBitCount);
    field(h.biCompression);
    field(h.biSizeImage);
    field(h.biXPelsPerMeter);
    field(h.biYPelsPerMeter);
    field(h.biClrUsed);
    field(h.biClrImportant);
}

void BmpHeaderFromBytes(const uint8_t* b, BmpHeader& h) {
    EachHeaderField(h, [b](unsigned at, auto& value) {
        uint32_t v = 0;
        for (unsigned i = 0; i < sizeof value; i++) v |= uint32_t(b[at + i]) << (8 * i);
        value = std::remove_reference_t<decltype(value)>(v);
    });
}

void BmpHeaderToBytes(const BmpHeader& h, uint8_t* b) {
    EachHeaderField(h, [b](unsigned at, const auto& value) {
        uint32_t v = uint32_t(value);
        for (unsigned i = 0; i < sizeof value; i++) b[at + i] = uint8_t(v >> (8 * i));
    });
}

int ReadBmpHeaderFrom(FILE* file, BmpHeader& header) {
    uint8_t bytes[BmpHeaderBytes];
    if (int result = ReadFileBytes(file, bytes, sizeof bytes)) return result;
    BmpHeaderFromBytes(bytes, header);
    return 0;
}

void ReadBmpHeader(FILE* file, BmpHeader& header) {
    if (!file) RunError(103);
    StopOnReadFailure(ReadBmpHeaderFrom(file, header));
}

void BmpPaletteFromBytes(const uint8_t* bytes, Palette& palette) {
    for (int i = 0; i < 256; i++) {
        const uint8_t* entry = bytes + 4 * i;
        palette[i] = {entry[0], entry[1], entry[2], entry[3]};
    }
}

void BmpPaletteToBytes(const Palette& palette, uint8_t* bytes) {
    for (int i = 0; i < 256; i++) {
        uint8_t* entry = bytes + 4 * i;
        entry[0] = palette[i].blue;
        entry[1] = palette[i].green;
        entry[2] = palette[i].red;
        entry[3] = palette[i].reserved;
    }
}

int ReadBmpPaletteFrom(FILE* file, Palette& palette) {
    uint8_t bytes[BmpPaletteBytes];
    if (int result = ReadFileBytes(file, bytes, sizeof bytes)) return result;
    BmpPaletteFromBytes(bytes, palette);
    return 0;
}

void ReadBmpPalette(FILE* file, Palette& palette) {
    if (!file) RunError(103);
    StopOnReadFailure(ReadBmpPaletteFrom(file, palette));
}

BmpHeader MakeBmpHeader(uint32_t width, uint32_t height) {
    uint32_t image = (width + BmpRowPadding(width)) * height;
    BmpHeader h = {};
    h.bfType = BmpSignature;
    h.bfSize = BmpPixelOffset + image;
    h.bfOffBits = BmpPixelOffset;
    h.biSize = 40;
    h.biWidth = int32_t(width);
    h.biHeight = int32_t(height);
    h.biPlanes = 1;
    h.biBitCount = 8;
    h.biCompression = 0;
    h.biSizeImage = image;
    h.biXPelsPerMeter = 3937;
    h.biYPelsPerMeter = 3937;
    return h;
}

int BmpFirstFailedCheck(const BmpHeader& h, int32_t maxWidth, int32_t maxHeight) {
    if (h.bfType != BmpSignature || h.bfReserved1 != 0 || h.bfReserved2 != 0 || h.biPlanes != 1 ||
        h.biCompression != 0)
        return BmpCheckFormat;
    if (h.biBitCount != 8) return BmpCheckBits;
    if (h.biWidth > maxWidth) return BmpCheckWidth;
    if (h.biHeight > maxHeight) return BmpCheckHeight;
    return BmpCheckPassed;
}

BmpPlaces BmpPlacesOf(const BmpHeader& h, bool paletteAsHeaderSays, bool rowsAsHeaderSays) {
    BmpPlaces places = {BmpHeaderBytes, 256, BmpPixelOffset};
    if (paletteAsHeaderSays) {
        places.palette = h.biSize >= 40 ? 14 + uint64_t(h.biSize) : BmpHeaderBytes;
        if (h.biClrUsed >= 1 && h.biClrUsed <= 256) places.paletteEntries = h.biClrUsed;
    }
    if (rowsAsHeaderSays) places.rows = h.bfOffBits;
    return places;
}

// The directory part of a path, with its final "/", or "" for a bare name.
static std::string DirectoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The mode a newly created file gets: what the process's umask allows of rw-rw-rw-.
static mode_t NewFileMode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Puts the finished temporary file in place under a name that must not
// exist yet: the check and the move are one step, so a file that appears
// meanwhile is kept and the answer is EEXIST. A file system that cannot
// rename so gets a hard link, which fails the same way.
static int MoveToNewName(const char* temp, const char* target) {
#ifdef __EMSCRIPTEN__
    // The browser's file system has neither; the page runs one thread, so
    // nothing can come between the check and the move.
    struct stat existing;
    if (lstat(target, &existing) == 0) return EEXIST;
    return std::rename(temp, target) == 0 ? 0 : errno;
#else
    if (renameat2(AT_FDCWD, temp, AT_FDCWD, target, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    if (link(temp, target) != 0) return errno;
    unlink(temp);
    return 0;
#endif
}

namespace {

// What WriteBmpFile is asked to write.
struct BmpImage {
    uint32_t width, height;
    const PaletteEntry* palette;
    const uint8_t* pixels;
    size_t stride;
    bool padWithRowStart;
};

// Writes the whole file through the descriptor, which it takes over and
// closes; with every byte written, `name(fd)` runs before the close (it
// links the file in, or sets its permissions). 0 or the errno of the
// failing step; `naming` tells whether it was `name` that failed.
template <class Name>
int WriteAndName(int fd, const BmpImage& image, Name name, bool& naming) {
    naming = false;
    FILE* file = fdopen(fd, "wb");
    if (!file) {
        int error = errno;
        close(fd);
        return error;
    }
    uint32_t padding = BmpRowPadding(image.width);
    WholeWrite out = StartWholeWrite(file, BmpPixelOffset + uint64_t(image.width + padding) * image.height);

    uint8_t header[BmpHeaderBytes];
    BmpHeaderToBytes(MakeBmpHeader(image.width, image.height), header);
    PutBytes(out, header, sizeof header);

    Palette entries = {};
    if (image.palette) std::copy(image.palette, image.palette + 256, entries);
    uint8_t paletteBytes[BmpPaletteBytes];
    BmpPaletteToBytes(entries, paletteBytes);
    PutBytes(out, paletteBytes, sizeof paletteBytes);

    const uint8_t zeros[4] = {};
    for (uint32_t k = 0; k < image.height && out.error == 0; k++) {
        const uint8_t* row = image.pixels + size_t(image.height - 1 - k) * image.stride;
        PutBytes(out, row, image.width);
        // The first P bytes of a row shorter than P are what the row has,
        // then zeros: nothing is read past the row.
        uint32_t fromRow = image.padWithRowStart ? (padding < image.width ? padding : image.width) : 0;
        PutBytes(out, row, fromRow);
        PutBytes(out, zeros, padding - fromRow);
    }

    int error = out.error;
    if (error == 0 && std::fflush(file) != 0) error = errno ? errno : EIO;
    if (error == 0) {
        error = name(fd);
        naming = error != 0;
    }
    if (std::fclose(file) != 0 && error == 0) error = errno ? errno : EIO;
    return error;
}

}  // namespace

int WriteBmpFile(const std::string& linuxPath, uint32_t width, uint32_t height,
                 const PaletteEntry* palette, const uint8_t* pixels, size_t stride,
                 bool padWithRowStart, bool mayReplace) {
    const BmpImage image = {width, height, palette, pixels, stride, padWithRowStart};
    // An existing target decides the new file's permissions; one without any
    // write permission is a read-only file, which is never replaced.
    mode_t mode = NewFileMode();
    struct stat existing;
    if (!mayReplace && lstat(linuxPath.c_str(), &existing) == 0) return EEXIST;
    bool exists = stat(linuxPath.c_str(), &existing) == 0;
    if (exists) {
        if (S_ISDIR(existing.st_mode)) return EISDIR;
        if (!S_ISREG(existing.st_mode)) return EACCES;
        if ((existing.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return EACCES;
        mode = existing.st_mode & 07777;
    } else if (errno != ENOENT) {
        return errno;
    }
    std::string directory = DirectoryOf(linuxPath);
    bool naming = false;

    // A new target: the bytes go to an unnamed file in the directory, which
    // is linked in under the target's name once complete, so the directory
    // gains one entry and a program ended half-way leaves nothing behind.
    // Where the file system or /proc does not allow it (or the name was
    // taken meanwhile), the temporary file below is written instead.
    if (!exists) {
        int fd = open(directory.empty() ? "." : directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
        if (fd >= 0) {
            int error = WriteAndName(fd, image, [&](int written) {
                std::string self = "/proc/self/fd/" + std::to_string(written);
                return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, linuxPath.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
            }, naming);
            // A name taken meanwhile is never replaced where that is asked.
            if (error == 0 || !naming || (!mayReplace && error == EEXIST)) return error;
        }
    }

    // A named temporary file beside the target, renamed over it when complete.
    std::string temp = directory + ".bmpsave.XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) return errno;
    int error = WriteAndName(fd, image, [&](int written) { return fchmod(written, mode) == 0 ? 0 : errno; },
                             naming);
    if (error == 0) error = mayReplace ? (std::rename(name.data(), linuxPath.c_str()) == 0 ? 0 : errno)
                                       : MoveToNewName(name.data(), linuxPath.c_str());
    if (error != 0) unlink(name.data());
    return error;
}
