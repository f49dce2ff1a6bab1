// DAT pictures: a 4-byte header of the highest column and row index, then
// the pixels row by row; the header's one reader and one writer.
#include "formats/dat.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <new>

#include "devices/files.h"
#include "formats/fileio.h"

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

int ReadDatFrom(FILE* file, DatPicture& picture) {
    uint8_t header[DatHeaderBytes];
    if (int result = ReadFileBytes(file, header, sizeof header)) return result;
    DatHeaderFromBytes(header, picture.maxX, picture.maxY);
    uint64_t count = uint64_t(picture.maxX + 1) * uint64_t(picture.maxY + 1);
    // A header that promises more pixels than the file holds would end cut
    // short while reading anyway; say so before reserving room for them.
    long long held = DatPixelBytesHeld(file);
    if (held >= 0 && uint64_t(held) < count) return FileCutShort;
    // Whatever the file holds (a sparse file holds any size on a few
    // blocks), no program takes more pixels than the largest picture.
    if (count > DatLargestPixels) return FileTooLarge;
    // Where the size cannot be told, the pixels grow with what arrives.
    constexpr uint64_t Chunk = 1 << 20;
    picture.pixels.clear();
    try {
        if (held >= 0) picture.pixels.reserve(count);
        for (uint64_t done = 0; done < count;) {
            uint64_t step = count - done < Chunk ? count - done : Chunk;
            picture.pixels.resize(done + step);
            if (int result = ReadFileBytes(file, picture.pixels.data() + done, step)) return result;
            done += step;
        }
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    }
    return 0;
}

void ReadDat(const std::string& dosName, DatPicture& picture) {
    FILE* file = OpenReadOrStop(dosName);
    StopOnReadFailure(ReadDatFrom(file, picture));
    CloseOrStop(file);
}

// Begins the file at the Linux path and writes the header: 0 or the errno.
static int BeginDatFile(const std::string& linuxPath, const DatPicture& picture, WholeFile& out) {
    uint64_t count = uint64_t(picture.maxX + 1) * uint64_t(picture.maxY + 1);
    if (int error = BeginWholeFile(out, linuxPath, ".datsave.", true, DatHeaderBytes + count)) return error;
    uint8_t header[DatHeaderBytes];
    DatHeaderToBytes(picture.maxX, picture.maxY, header);
    PutWholeFile(out, header, sizeof header);
    return 0;
}

// Writes the pixels after the header and puts the file in place: 0 or the errno.
static int EndDatFile(const DatPicture& picture, WholeFile& out) {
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
    return EndWholeFile(out);
}

int WriteDatFile(const std::string& linuxPath, const DatPicture& picture) {
    WholeFile out;
    if (int error = BeginDatFile(linuxPath, picture, out)) return error;
    return EndDatFile(picture, out);
}

void WriteDat(const std::string& dosName, const DatPicture& picture) {
    int error = WriteDatFile(DosCreatePath(dosName), picture);
    if (error != 0) RunError(CreateErrorCode(dosName, error));
}

void StartDatFile(const std::string& dosName, const DatPicture& picture, WholeFile& out) {
    int error = BeginDatFile(DosCreatePath(dosName), picture, out);
    if (error != 0) RunError(CreateErrorCode(dosName, error));
}

void FinishDatFile(const std::string& dosName, const DatPicture& picture, WholeFile& out) {
    int error = EndDatFile(picture, out);
    if (error != 0) RunError(CreateErrorCode(dosName, error));
}
