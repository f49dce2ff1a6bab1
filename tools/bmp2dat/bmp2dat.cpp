// The BMP to DAT converter.
#include "tools/bmp2dat/bmp2dat.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "devices/console.h"
#include "devices/files.h"
#include "devices/host.h"
#include "devices/pc.h"
#include "formats/fileio.h"
#include "tools/batch.h"
#include "tools/toolsteps.h"

// Turns an 8-bit BMP into a DAT picture held in memory and then in a file, one at a time by
// questions or many in a batch. Both ways go through ReadBmp2DatFrom, which reads the header, has
// it judged here and touches palette and rows only if it passes. Its result keeps a refused header
// apart from a failed read: the dialogue prints a message or stops the program, while the batch
// turns the result into a reason, empty for success.
bool Bmp2DatAccepts(const BmpHeader& h) {
    bool checks = BmpFirstFailedCheck(h, Bmp2DatMaxWidth, Bmp2DatMaxHeight) == BmpCheckPassed;
    return checks && h.biWidth >= 1 && h.biHeight >= 1;
}

int ReadBmp2DatFrom(FILE* file, BmpHeader& header, DatPicture& picture) {
    if (int result = ReadBmpHeaderFrom(file, header)) return result;
    if (!Bmp2DatAccepts(header)) return Bmp2DatRefused;
    // The palette right behind the header is read and dropped; the rows are
    // where bfOffBits says.
    Palette palette;
    if (int result = ReadBmpPaletteFrom(file, palette)) return result;
    // Most files have their rows right there, and the bytes read so far stay.
    long rows = long(BmpPlacesOf(header, false, true).rows);
    if (std::ftell(file) != rows && std::fseek(file, rows, SEEK_SET) != 0) return errno;

    // Bmp2DatAccepts has held the sizes to 1..320 and 1..200, so the casts change nothing and the
    // subtractions below cannot wrap. A 320 x 200 picture gets maxX 319 and maxY 199.
    uint32_t width = uint32_t(header.biWidth), height = uint32_t(header.biHeight);
    uint32_t padding = BmpRowPadding(width);
    picture.maxX = uint16_t(width - 1);
    picture.maxY = uint16_t(height - 1);
    picture.pixels.assign(size_t(width) * height, 0);
    // BMP rows are filled up to a multiple of four bytes, and the buffer takes the filling too so
    // that the next read starts on a row. At width 318 a read takes 320 bytes and the copy leaves
    // out the last two.
    std::vector<uint8_t> row(width + padding);
    // A BMP stores its bottom row first: with height 200 the first row read goes to y 199, the
    // last to y 0.
    for (uint32_t y = height; y-- > 0;) {
        if (int result = ReadFileBytes(file, row.data(), row.size())) return result;
        std::copy(row.begin(), row.begin() + width, picture.pixels.begin() + ptrdiff_t(size_t(y) * width));
    }
    return 0;
}

bool ReadBmp2DatFile(const std::string& dosName, DatPicture& picture) {
    FILE* file = OpenReadOrStop(dosName);
    BmpHeader header;
    int result = ReadBmp2DatFrom(file, header, picture);
    // A refusal is no read failure, so it is sorted out before StopOnReadFailure sees the result.
    if (result == Bmp2DatRefused) {
        CloseOrStop(file);
        return false;
    }
    StopOnReadFailure(result);
    CloseOrStop(file);
    return true;
}

const char* Bmp2DatRefusal(const BmpHeader& h) {
    switch (BmpFirstFailedCheck(h, Bmp2DatMaxWidth, Bmp2DatMaxHeight)) {
        case BmpCheckFormat: return "not an uncompressed BMP picture";
        case BmpCheckBits: return "not 8 bits per pixel";
        case BmpCheckWidth: return "wider than 320 pixels";
        case BmpCheckHeight: return "taller than 200 pixels";
        // Reached when the shared checks pass and the refusal came from the size test in
        // Bmp2DatAccepts, as with a width of 0.
        default: return "no pixels (a width or height below 1)";
    }
}

static std::string ConvertBmpFile(FILE* input, const std::string& output) {
    static DatPicture picture;   // its room is kept from one file to the next
    BmpHeader header;
    int result = ReadBmp2DatFrom(input, header, picture);
    if (result == Bmp2DatRefused) return Bmp2DatRefusal(header);
    if (result != 0) return BatchReadFailure(result, "BMP");
    // The output is not touched until all rows have been read, so a refused or broken BMP leaves
    // no new DAT behind.
    int error = WriteDatFile(output, picture);
    return error == 0 ? "" : BatchWriteFailure(output, error);
}

int RunBmp2DatBatch(int argc, char** argv) { return RunBatch({"bmp2dat", "dat", ConvertBmpFile}, argc, argv); }

void RunBmp2Dat() {
    WriteToolTitle("                       Konwerter plikow BMP do Plikow DAT ");
    ConsoleWrite("Podaj nazwe pliku :");
    std::string bmpName = ReadAnswer(Bmp2DatBmpNameLength);
    DatPicture picture;
    if (!ReadBmp2DatFile(bmpName, picture)) {
        ConsoleWriteLine("Error: Niewlasciwy plik BMP !!!");
        ExitProgram(1);
    }

    ConsoleWrite("Podaj nawa nazwe pliku :");
    std::string datName = ReadAnswer(Bmp2DatDatNameLength);
    // The file is begun with its size record before the line, so that a
    // name the file system refuses stops the program before it.
    WholeFile out;
    StartDatFile(datName, picture, out);
    ConsoleWriteLine("x " + std::to_string(picture.maxX) + " y " + std::to_string(picture.maxY) +
                     " size 4");
    FinishDatFile(datName, picture, out);

    ShowDatPictureUntilEnter(picture);
    SetTextMode();
    ExitProgram(0);
}
