// DAT pictures: a 4-byte header of the highest column and row index, then
// the pixels row by row.
#include "formats/dat.h"

#include <sys/stat.h>

#include <cstdio>
#include <new>

#include "devices/files.h"

constexpr int DatHeaderBytes = 4;

bool FileExists(const std::string& dosName) {
    if (dosName.empty()) return false;
    FILE* file = DosOpenRead(dosName);
    if (!file) return false;
    struct stat info;
    bool plainFile = fstat(fileno(file), &info) == 0 && !S_ISDIR(info.st_mode);
    std::fclose(file);
    return plainFile;
}

// Bytes in the file, or -1 when the size cannot be told (a pipe).
static long long FileBytes(FILE* file) {
    struct stat info;
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
    return info.st_size;
}

void ReadDat(const std::string& dosName, DatPicture& picture) {
    FILE* file = OpenReadOrStop(dosName);
    uint8_t header[DatHeaderBytes];
    ReadOrStop(file, header, DatHeaderBytes);
    picture.maxX = uint16_t(header[0] | header[1] << 8);
    picture.maxY = uint16_t(header[2] | header[3] << 8);
    uint64_t count = uint64_t(picture.maxX + 1) * uint64_t(picture.maxY + 1);
    // A header that promises more pixels than the file holds would end in
    // error 100 while reading anyway; stop before reserving room for them.
    long long bytes = FileBytes(file);
    if (bytes >= 0 && uint64_t(bytes) < DatHeaderBytes + count) RunError(100);
    // Where the size cannot be told, the pixels grow with what arrives.
    constexpr uint64_t Chunk = 1 << 20;
    picture.pixels.clear();
    try {
        if (bytes >= 0) picture.pixels.reserve(count);
        for (uint64_t done = 0; done < count;) {
            uint64_t step = count - done < Chunk ? count - done : Chunk;
            picture.pixels.resize(done + step);
            ReadOrStop(file, picture.pixels.data() + done, step);
            done += step;
        }
    } catch (const std::bad_alloc&) {
        RunError(203);
    }
    CloseOrStop(file);
}

void WriteDat(const std::string& dosName, const DatPicture& picture) {
    FILE* file = CreateOrStop(dosName);
    const uint8_t header[DatHeaderBytes] = {uint8_t(picture.maxX), uint8_t(picture.maxX >> 8),
                                            uint8_t(picture.maxY), uint8_t(picture.maxY >> 8)};
    WriteOrStop(file, header, DatHeaderBytes);
    uint64_t count = uint64_t(picture.maxX + 1) * uint64_t(picture.maxY + 1);
    uint64_t held = picture.pixels.size() < count ? picture.pixels.size() : count;
    WriteOrStop(file, picture.pixels.data(), held);
    // Pixels the caller did not supply are written as index 0.
    static const uint8_t zeros[4096] = {};
    for (uint64_t left = count - held; left > 0;) {
        uint64_t step = left < sizeof zeros ? left : sizeof zeros;
        WriteOrStop(file, zeros, step);
        left -= step;
    }
    CloseOrStop(file);
}
