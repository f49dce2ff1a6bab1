// The DAT to BMP converter.
#include "tools/dat2bmp/dat2bmp.h"

#include <cstdint>

#include "devices/console.h"
#include "devices/files.h"
#include "devices/host.h"
#include "devices/pc.h"
#include "formats/bmp.h"
#include "tools/toolsteps.h"

void WriteDat2BmpFile(const std::string& dosName, const DatPicture& picture) {
    uint32_t width = uint32_t(picture.maxX) + 1, height = uint32_t(picture.maxY) + 1;
    if (picture.pixels.size() < size_t(width) * height) RunError(100);

    // The default colours are those the mode switch loads.
    SetGraphicsMode();
    Palette palette = {};
    DacRead(palette);
    SetTextMode();

    int error = WriteBmpFile(DosCreatePath(dosName), width, height, palette, picture.pixels.data(),
                             width, true);
    if (error != 0) RunError(CreateErrorCode(dosName, error));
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
