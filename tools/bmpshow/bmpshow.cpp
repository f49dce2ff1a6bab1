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
#include "tools/toolsteps.h"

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

void RunBmpShow() { RunBmpShowOn(BmpShowFileName); }

void RunBmpShowOn(const std::string& name) {
    FILE* file = OpenReadOrStop(name);
    BmpHeader header;
    ReadBmpHeader(file, header);
    // The format group ends the program without a word; of the bit counts
    // only those above 8 are refused, with a line. There are no size limits.
    int failed = BmpFirstFailedCheck(header, INT32_MAX, INT32_MAX);
    if (failed == BmpCheckFormat) EndShow(file);
    if (failed == BmpCheckBits && header.biBitCount > 8) {
        ConsoleWriteLine("Za duza liczba kolorow na piksel!!!!");
        EndShow(file);
    }

    LoadBmpPaletteOnGraphicsScreen(file);
    CloseOrStop(file);

    file = OpenReadOrStop(name);
    SeekOrStop(file, long(BmpPlacesOf(header, false, false).rows));
    ShowRows(file, header);
    CloseOrStop(file);
    HostPresent();

    ConsoleReadKey();
    SetTextMode();
    ExitProgram(0);
}
