// The DAT to BMP converter.
#include "tools/dat2bmp/dat2bmp.h"

#include <algorithm>
#include <cstdint>

#include "devices/console.h"
#include "devices/files.h"
#include "devices/host.h"
#include "devices/pc.h"
#include "formats/bmp.h"
#include "tools/batch.h"
#include "tools/toolsteps.h"

// Gives DAT pictures, which hold no colours of their own, the default palette and writes them as
// 8-bit BMP files. The dialogue goes through WriteDat2BmpFile, which fetches the palette for its
// one picture and stops the program on failure. The batch fills BatchPalette before RunBatch and
// hands failures back as text. Both meet in WriteDat2BmpPath, which relies on its callers for a
// complete picture.
void Dat2BmpPalette(Palette& palette) {
    // The default colours are those the mode switch loads.
    SetGraphicsMode();
    // Gives all 256 entries a defined value, whatever DacRead may leave alone.
    std::fill(palette, palette + 256, PaletteEntry{});
    DacRead(palette);
    SetTextMode();
}

int WriteDat2BmpPath(const std::string& linuxPath, const DatPicture& picture, const Palette& palette) {
    // maxX and maxY are the last column and row, so 319 means 320 pixels. Widening before the
    // addition lets 65535 become 65536 instead of 0.
    uint32_t width = uint32_t(picture.maxX) + 1, height = uint32_t(picture.maxY) + 1;
    return WriteBmpFile(linuxPath, width, height, palette, picture.pixels.data(), width, true);
}

void WriteDat2BmpFile(const std::string& dosName, const DatPicture& picture) {
    uint32_t width = uint32_t(picture.maxX) + 1, height = uint32_t(picture.maxY) + 1;
    // The writer gets a bare pointer without a length, so a picture with too few pixels must stop
    // here; 320 x 200 needs 64000.
    if (picture.pixels.size() < size_t(width) * height) RunError(100);
    Palette palette;
    Dat2BmpPalette(palette);
    int error = WriteDat2BmpPath(DosCreatePath(dosName), picture, palette);
    if (error != 0) RunError(CreateErrorCode(dosName, error));
}

// The batch form's palette, taken once before the workers start.
static Palette BatchPalette;

static std::string ConvertDatFile(FILE* input, const std::string& output) {
    static DatPicture picture;   // its room is kept from one file to the next
    if (int result = ReadDatFrom(input, picture)) return BatchReadFailure(result, "DAT");
    int error = WriteDat2BmpPath(output, picture, BatchPalette);
    return error == 0 ? "" : BatchWriteFailure(output, error);
}

int RunDat2BmpBatch(int argc, char** argv) {
    Dat2BmpPalette(BatchPalette);
    return RunBatch({"dat2bmp", "bmp", ConvertDatFile}, argc, argv);
}

void RunDat2Bmp() {
    WriteToolTitle("                       Konwerter plikow DAT do Plikow BMP ");
    DatPicture picture;
    AskForDatPicture(Dat2BmpNameLength, picture);

    ConsoleWrite("Podaj nazwe pliku BMP do zapisu :");
    std::string bmpName = ReadAnswer(Dat2BmpNameLength);
    WriteDat2BmpFile(bmpName, picture);

    ShowDatPictureUntilEnter(picture);
    ExitProgram(0);
}
