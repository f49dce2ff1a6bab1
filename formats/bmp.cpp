// The BMP subset: header bytes, the readers' checks, palette against the
// colour table, and the writer that never leaves a half-written file.
#include "formats/bmp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

static uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
static uint32_t Get32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
static void Put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
static void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; i++) p[i] = uint8_t(v >> (8 * i));
}

void BmpHeaderFromBytes(const uint8_t* b, BmpHeader& h) {
    h.bfType = Get16(b + 0);
    h.bfSize = Get32(b + 2);
    h.bfReserved1 = Get16(b + 6);
    h.bfReserved2 = Get16(b + 8);
    h.bfOffBits = Get32(b + 10);
    h.biSize = Get32(b + 14);
    h.biWidth = int32_t(Get32(b + 18));
    h.biHeight = int32_t(Get32(b + 22));
    h.biPlanes = Get16(b + 26);
    h.biBitCount = Get16(b + 28);
    h.biCompression = Get32(b + 30);
    h.biSizeImage = Get32(b + 34);
    h.biXPelsPerMeter = int32_t(Get32(b + 38));
    h.biYPelsPerMeter = int32_t(Get32(b + 42));
    h.biClrUsed = Get32(b + 46);
    h.biClrImportant = Get32(b + 50);
}

void BmpHeaderToBytes(const BmpHeader& h, uint8_t* b) {
    Put16(b + 0, h.bfType);
    Put32(b + 2, h.bfSize);
    Put16(b + 6, h.bfReserved1);
    Put16(b + 8, h.bfReserved2);
    Put32(b + 10, h.bfOffBits);
    Put32(b + 14, h.biSize);
    Put32(b + 18, uint32_t(h.biWidth));
    Put32(b + 22, uint32_t(h.biHeight));
    Put16(b + 26, h.biPlanes);
    Put16(b + 28, h.biBitCount);
    Put32(b + 30, h.biCompression);
    Put32(b + 34, h.biSizeImage);
    Put32(b + 38, uint32_t(h.biXPelsPerMeter));
    Put32(b + 42, uint32_t(h.biYPelsPerMeter));
    Put32(b + 46, h.biClrUsed);
    Put32(b + 50, h.biClrImportant);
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

void BmpPaletteFromDac(uint8_t* paletteBytes) {
    for (int i = 0; i < 256; i++) {
        DacSetReadIndex(uint8_t(i));
        uint8_t* entry = paletteBytes + 4 * i;
        entry[2] = uint8_t(DacReadData() * 4);
        entry[1] = uint8_t(DacReadData() * 4);
        entry[0] = uint8_t(DacReadData() * 4);
        entry[3] = 0;
    }
}

void BmpPaletteToDac(const uint8_t* paletteBytes) {
    for (int i = 0; i < 256; i++) {
        const uint8_t* entry = paletteBytes + 4 * i;
        DacSetWriteIndex(uint8_t(i));
        DacWriteData(entry[2] >> 2);
        DacWriteData(entry[1] >> 2);
        DacWriteData(entry[0] >> 2);
    }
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

int WriteBmpFile(const std::string& linuxPath, uint32_t width, uint32_t height,
                 const PaletteEntry* palette, const uint8_t* pixels, size_t stride,
                 bool padWithRowStart) {
    // An existing target decides the new file's permissions; one without any
    // write permission is a read-only file, which is never replaced.
    mode_t mode = NewFileMode();
    struct stat existing;
    if (stat(linuxPath.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode)) return EISDIR;
        if (!S_ISREG(existing.st_mode)) return EACCES;
        if ((existing.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return EACCES;
        mode = existing.st_mode & 07777;
    } else if (errno != ENOENT) {
        return errno;
    }

    std::string temp = DirectoryOf(linuxPath) + ".bmpsave.XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) return errno;
    FILE* file = fdopen(fd, "wb");
    if (!file) {
        int error = errno;
        close(fd);
        unlink(name.data());
        return error;
    }

    int error = 0;
    auto put = [&](const void* bytes, size_t count) {
        if (error == 0 && count > 0 && std::fwrite(bytes, 1, count, file) != count)
            error = errno ? errno : EIO;
    };

    uint8_t header[BmpHeaderBytes];
    BmpHeaderToBytes(MakeBmpHeader(width, height), header);
    put(header, sizeof header);

    uint8_t paletteBytes[BmpPaletteBytes] = {};
    if (palette)
        for (int i = 0; i < 256; i++) {
            paletteBytes[4 * i + 0] = palette[i].blue;
            paletteBytes[4 * i + 1] = palette[i].green;
            paletteBytes[4 * i + 2] = palette[i].red;
            paletteBytes[4 * i + 3] = palette[i].reserved;
        }
    put(paletteBytes, sizeof paletteBytes);

    uint32_t padding = BmpRowPadding(width);
    const uint8_t zeros[4] = {};
    for (uint32_t k = 0; k < height && error == 0; k++) {
        const uint8_t* row = pixels + size_t(height - 1 - k) * stride;
        put(row, width);
        // The first P bytes of a row shorter than P are what the row has,
        // then zeros: nothing is read past the row.
        uint32_t fromRow = padWithRowStart ? (padding < width ? padding : width) : 0;
        put(row, fromRow);
        put(zeros, padding - fromRow);
    }

    if (error == 0 && fchmod(fd, mode) != 0) error = errno;
    if (std::fclose(file) != 0 && error == 0) error = errno ? errno : EIO;
    if (error == 0 && std::rename(name.data(), linuxPath.c_str()) != 0) error = errno;
    if (error != 0) unlink(name.data());
    return error;
}
