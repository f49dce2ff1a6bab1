// The BMP header inspector.
#include "tools/bmpinfo/bmpinfo.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "devices/console.h"
#include "devices/files.h"
#include "devices/host.h"
#include "devices/pc.h"
#include "formats/bmp.h"
#include "tools/toolsteps.h"

// Lists a BMP header as text and then pours the pixel bytes onto the graphics screen as they come.
// One open file serves header, palette and pixels in that order, so moving a read in RunBmpInfoOn
// would change what the later ones get. The header's bfOffBits is listed but not used to find the
// pixels. Values pass through long long, which holds the unsigned 16-bit and the signed 32-bit
// fields alike.
static void WriteField(const char* label, long long value) {
    ConsoleWriteLine(label + std::to_string(value));
}

// 16-bit fields are listed unsigned, 32-bit fields signed.
static void ListHeader(const BmpHeader& h) {
    WriteField("Sygnatura pliku BMP: 4D42h (\"BM\") : ", h.bfType);
    // The cast decides how large values look: a stored FFFFFFFFh is listed as -1, not as
    // 4294967295.
    WriteField("Dlugosc calego pliku : ", int32_t(h.bfSize));
    WriteField("Powinno byc 0 : ", h.bfReserved1);
    WriteField("Powinno byc 0 : ", h.bfReserved2);
    WriteField("Pozycja rysunku w pliku ( Dlugsc naglowka + Dlugsc palety) : ", int32_t(h.bfOffBits));
    WriteField("Dlugosc stad do konca naglowka 40, czasem mniej : ", int32_t(h.biSize));
    WriteField("Szerokosc obrazka : ", h.biWidth);
    WriteField("Wysokosc obrazka : ", h.biHeight);
    WriteField("Musi byc 1 : ", h.biPlanes);
    WriteField("Liczba bitow na piksel (1, 4, 8, 24) : ", h.biBitCount);
    WriteField("Algorytm kompresji 0 = zaden, 1,2 = RLE : ", int32_t(h.biCompression));
    WriteField("Wielkosc rysunku : ", int32_t(h.biSizeImage));
    WriteField("Rozdzielczosc pozioma : ", h.biXPelsPerMeter);
    WriteField("Rozdzielczosc pionowa : ", h.biYPelsPerMeter);
    WriteField("Liczba kolorow w palecie : ", int32_t(h.biClrUsed));
    WriteField("Powinno byc 0 : ", int32_t(h.biClrImportant));
}

void RunBmpInfo() { RunBmpInfoOn(BmpInfoFileName); }

void RunBmpInfoOn(const std::string& name) {
    FILE* file = OpenReadOrStop(name);
    BmpHeader header;
    ReadBmpHeader(file, header);

    ConsoleWriteLine("Naglowek BMP pliku \"" + name + "\" :");
    ConsoleWriteLine();
    ListHeader(header);
    ConsoleWriteLine();
    ConsoleWriteLine("Nacisnij jakis klawisz, aby zobaczyc obrazek...");
    // The listing is text, so a key is awaited before the graphics screen takes its place.
    ConsoleReadKey();

    LoadBmpPaletteOnGraphicsScreen(file);

    // The low 16 bits of biSizeImage count the bytes copied in file order,
    // without regard to rows or padding; the screen takes the first 64000.
    size_t count = header.biSizeImage & 0xFFFFu;
    std::vector<uint8_t> pixels(count);
    ReadOrStop(file, pixels.data(), count);
    // The count can reach 65535, more than the frame holds; this limit keeps the loop inside
    // Video.frame.
    size_t shown = count < size_t(ScreenBytes) ? count : size_t(ScreenBytes);
    for (size_t i = 0; i < shown; i++) Video.frame[i] = pixels[i];
    CloseOrStop(file);
    HostPresent();

    ConsoleReadKey();
    SetTextMode();
    ExitProgram(0);
}
