// DAT pictures: a 4-byte header of the highest column and row index, then
// the pixels row by row; the header's one reader and one writer.
#include "formats/dat.h"

#include <sys/stat.h>

#include <cstdio>
#include <new>

#include "devices/files.h"

void DatHeaderFromBytes(const uint8_t* bytes, uint16_t& maxX, uint16_t& maxY) {
    maxX = uint16_t(bytes[0] | bytes[1] << 8);
    maxY = uint16_t(bytes[2] | bytes[3] << 8);
}

void DatHeaderToBytes(uint16_t maxX, uint16_t maxY, uint8_t* bytes) {
    bytes[0] = uint8_t(maxX);
    bytes[1] = uint8_t(maxX >> 8);
    bytes[2] = uint8_t(maxY);
    bytes[3] = uint8_t(maxY >> 8);
}

void ReadDatHeader(FILE* file, uint16_t& maxX, uint16_t& maxY) {
    uint8_t bytes[DatHeaderBytes];
    ReadOrStop(file, bytes, sizeof bytes);
    DatHeaderFromBytes(bytes, maxX, maxY);
}

long long DatPixelBytesHeld(FILE* file) {
    struct stat info;
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
    return info.st_size < DatHeaderBytes ? 0 : info.st_size - DatHeaderBytes;
}

bool FileExists(const std::string& dosName) {
    if (dosName.empty()) return false;
    FILE* file = DosOpenRead(dosName);   // a regular file only
    if (!file) return false;
    std::fclose(file);
    return true;
}

void ReadDat(const std::string& dosName, DatPicture& picture) {
    FILE* file = OpenReadOrStop(dosName);
    ReadDatHeader(file, picture.maxX, picture.maxY);
    uint64_t count = uint64_t(picture.maxX + 1) * uint64_t(picture.maxY + 1);
    // A header that promises more pixels than the file holds would end in
    // error 100 while reading anyway; stop before reserving room for them.
    long long held = DatPixelBytesHeld(file);
    if (held >= 0 && uint64_t(held) < count) RunError(100);
    // Where the size cannot be told, the pixels grow with what arrives.
    constexpr uint64_t Chunk = 1 << 20;
    picture.pixels.clear();
    try {
        if (held >= 0) picture.pixels.reserve(count);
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

void StartDatFile(const std::string& dosName, uint16_t maxX, uint16_t maxY, WholeFile& out) {
    int error = BeginWholeFile(out, DosCreatePath(dosName), ".datsave.");
    if (error != 0) RunError(CreateErrorCode(dosName, error));
    uint8_t bytes[DatHeaderBytes];
    DatHeaderToBytes(maxX, maxY, bytes);
    PutWholeFile(out, bytes, sizeof bytes);
}

void FinishDatFile(WholeFile& out, const DatPicture& picture) {
    uint64_t count = uint64_t(picture.maxX + 1) * uint64_t(picture.maxY + 1);
    uint64_t held = picture.pixels.size() < count ? picture.pixels.size() : count;
    PutWholeFile(out, picture.pixels.data(), held);
    // Pixels the caller did not supply are written as index 0.
    static const uint8_t zeros[4096] = {};
    for (uint64_t left = count - held; left > 0 && out.error == 0;) {
        uint64_t step = left < sizeof zeros ? left : sizeof zeros;
        PutWholeFile(out, zeros, step);
        left -= step;
    }
    int error = EndWholeFile(out);
    if (error != 0) RunError(RunErrorCode(error, true));
}

void WriteDat(const std::string& dosName, const DatPicture& picture) {
    WholeFile out;
    StartDatFile(dosName, picture.maxX, picture.maxY, out);
    FinishDatFile(out, picture);
}
