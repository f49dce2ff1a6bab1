// The BMP display test.
#include "tools/bmpshow/bmpshow.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "devices/console.h"
#include "devices/files.h"
#include "devices/host.h"
#include "devices/pc.h"
#include "formats/bmp.h"

[[noreturn]] static void EndShow(FILE* file) {
    CloseOrStop(file);
    ExitProgram(0);
}

// Rows are read bottom first from offset 1078 whatever bfOffBits says;
// pixels beyond the screen's 320 x 200 are read and dropped, and a height
// of zero or below gives no rows.
static void ShowRows(FILE* file, const BmpHeader& header) {
    uint32_t width = uint32_t(header.biWidth) & 0xFFFFu;
    uint32_t height = header.biHeight > 0 ? uint32_t(header.biHeight) & 0xFFFFu : 0;
    uint32_t padding = BmpRowPadding(width);
    uint32_t shownWidth = width < ScreenWidth ? width : ScreenWidth;
    std::vector<uint8_t> row(width + padding);
    for (uint32_t y = height; y-- > 0;) {
        ReadOrStop(file, row.data(), row.size());
        if (y >= uint32_t(ScreenHeight)) continue;
        for (uint32_t x = 0; x < shownWidth; x++) Video.frame[y * ScreenWidth + x] = row[x];
    }
}

void RunBmpShow() {
    FILE* file = OpenReadOrStop(BmpShowFileName);
    uint8_t bytes[BmpHeaderBytes];
    ReadOrStop(file, bytes, sizeof bytes);
    BmpHeader header;
    BmpHeaderFromBytes(bytes, header);
    if (header.bfType != 0x4D42) EndShow(file);
    if (header.bfReserved1 != 0 || header.bfReserved2 != 0 || header.biPlanes != 1 ||
        header.biCompression != 0)
        EndShow(file);
    if (header.biBitCount > 8) {
        ConsoleWriteLine("Za duza liczba kolorow na piksel!!!!");
        EndShow(file);
    }

    SetGraphicsMode();
    PaletteEntry palette[256];
    ReadOrStop(file, palette, sizeof palette);
    DacWrite(palette);
    CloseOrStop(file);

    file = OpenReadOrStop(BmpShowFileName);
    SeekOrStop(file, BmpPixelOffset);
    ShowRows(file, header);
    CloseOrStop(file);
    HostPresent();

    ConsoleReadKey();
    SetTextMode();
    ExitProgram(0);
}
