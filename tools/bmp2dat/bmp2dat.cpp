// The BMP to DAT converter.
#include "tools/bmp2dat/bmp2dat.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "devices/console.h"
#include "devices/files.h"
#include "devices/host.h"
#include "devices/pc.h"
#include "tools/toolsteps.h"

bool Bmp2DatAccepts(const BmpHeader& h) {
    bool checks = BmpFirstFailedCheck(h, Bmp2DatMaxWidth, Bmp2DatMaxHeight) == BmpCheckPassed;
    return checks && h.biWidth >= 1 && h.biHeight >= 1;
}

bool ReadBmp2DatFile(const std::string& dosName, DatPicture& picture) {
    FILE* file = OpenReadOrStop(dosName);
    BmpHeader header;
    ReadBmpHeader(file, header);
    if (!Bmp2DatAccepts(header)) {
        CloseOrStop(file);
        return false;
    }
    // The palette right behind the header is read and dropped; the rows are
    // where bfOffBits says.
    Palette palette;
    ReadBmpPalette(file, palette);
    SeekOrStop(file, long(BmpPlacesOf(header, false, true).rows));

    uint32_t width = uint32_t(header.biWidth), height = uint32_t(header.biHeight);
    uint32_t padding = BmpRowPadding(width);
    picture.maxX = uint16_t(width - 1);
    picture.maxY = uint16_t(height - 1);
    picture.pixels.assign(size_t(width) * height, 0);
    std::vector<uint8_t> row(width + padding);
    for (uint32_t y = height; y-- > 0;) {
        ReadOrStop(file, row.data(), row.size());
        for (uint32_t x = 0; x < width; x++) picture.pixels[size_t(y) * width + x] = row[x];
    }
    CloseOrStop(file);
    return true;
}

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
    StartDatFile(datName, picture.maxX, picture.maxY, out);
    ConsoleWriteLine("x " + std::to_string(picture.maxX) + " y " + std::to_string(picture.maxY) +
                     " size 4");
    FinishDatFile(out, picture);

    ShowDatPictureUntilEnter(picture);
    SetTextMode();
    ExitProgram(0);
}
