// The DAT to BMP converter.
#include "tools/dat2bmp/dat2bmp.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "devices/console.h"
#include "devices/files.h"
#include "devices/host.h"
#include "devices/pc.h"
#include "formats/bmp.h"
#include "tools/toolsteps.h"

void WriteDat2BmpFile(const std::string& dosName, const DatPicture& picture) {
    uint32_t width = uint32_t(picture.maxX) + 1, height = uint32_t(picture.maxY) + 1;
    uint32_t padding = BmpRowPadding(width);
    uint8_t bytes[BmpHeaderBytes];
    BmpHeaderToBytes(MakeBmpHeader(width, height), bytes);
    FILE* file = CreateOrStop(dosName);
    WriteOrStop(file, bytes, sizeof bytes);

    // The default colours are those the mode switch loads.
    SetGraphicsMode();
    PaletteEntry palette[256] = {};
    DacRead(palette);
    WriteOrStop(file, palette, sizeof palette);
    SetTextMode();

    // The row buffer has room for the padding too: a row narrower than its
    // padding (one pixel wide) repeats its pixels to fill it.
    std::vector<uint8_t> row(width + padding);
    for (uint32_t y = height; y-- > 0;) {
        size_t start = size_t(y) * width;
        for (uint32_t x = 0; x < width; x++)
            row[x] = start + x < picture.pixels.size() ? picture.pixels[start + x] : 0;
        for (uint32_t p = 0; p < padding; p++) row[width + p] = row[p % width];
        WriteOrStop(file, row.data(), row.size());
    }
    CloseOrStop(file);
}

void RunDat2Bmp() {
    ConsoleClearScreen();
    ConsoleTextColour(TextRed);
    ConsoleWriteLine("                       Konwerter plikow DAT do Plikow BMP ");
    ConsoleWriteLine();
    ConsoleTextColour(TextLightGrey);
    ConsoleWrite("Podaj nazwe pliku DAT do odczytu :");
    std::string datName = ReadAnswer(Dat2BmpNameLength);
    if (!FileExists(datName)) ExitProgram(0);

    uint16_t maxX, maxY;
    ReadDatSize(datName, maxX, maxY);
    WriteDatSizeLine(maxX, maxY);
    DatPicture picture;
    ReadDat(datName, picture);

    ConsoleWrite("Podaj nazwe pliku BMP do zapisu :");
    std::string bmpName = ReadAnswer(Dat2BmpNameLength);
    WriteDat2BmpFile(bmpName, picture);

    SetGraphicsMode();
    ShowDatPicture(picture);
    picture = {};
    ConsoleReadLine();
    SetTextMode();
    ExitProgram(0);
}
