// Steps the companion programs share: the answers typed on the console, the
// DAT size header, the picture on the 320 x 200 screen and a BMP palette
// loaded into the colour table.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "devices/console.h"
#include "devices/files.h"
#include "devices/host.h"
#include "devices/pc.h"
#include "formats/bmp.h"
#include "formats/dat.h"

// One line of input, of which only the first limit characters are kept.
inline std::string ReadAnswer(size_t limit) {
    std::string line = ConsoleReadLine();
    if (line.size() > limit) line.resize(limit);
    return line;
}

// Reads the two header words of a DAT file that passed FileExists.
inline void ReadDatSize(const std::string& dosName, uint16_t& maxX, uint16_t& maxY) {
    FILE* file = OpenReadOrStop(dosName);
    ReadDatHeader(file, maxX, maxY);
    CloseOrStop(file);
}

// "Wymiary pliku DAT : X <MaxX> Y <MaxY>", the raw header words.
inline void WriteDatSizeLine(uint16_t maxX, uint16_t maxY) {
    ConsoleWriteLine("Wymiary pliku DAT : X " + std::to_string(maxX) + " Y " +
                     std::to_string(maxY));
}

// The opening every converter and viewer shows: the text screen cleared,
// the title in red with an empty line, then light grey for the questions.
inline void WriteToolTitle(const std::string& title) {
    ConsoleClearScreen();
    ConsoleTextColour(TextRed);
    ConsoleWriteLine(title);
    ConsoleWriteLine();
    ConsoleTextColour(TextLightGrey);
}

// Reads the named DAT picture, with its size line; a name that does not
// pass FileExists ends the program at once, without a message.
inline void ReadDatPictureWithSize(const std::string& name, DatPicture& picture) {
    if (!FileExists(name)) ExitProgram(0);
    uint16_t maxX, maxY;
    ReadDatSize(name, maxX, maxY);
    WriteDatSizeLine(maxX, maxY);
    ReadDat(name, picture);
}

// Asks for a DAT picture and reads it as ReadDatPictureWithSize does.
inline void AskForDatPicture(size_t nameLength, DatPicture& picture) {
    ConsoleWrite("Podaj nazwe pliku DAT do odczytu :");
    ReadDatPictureWithSize(ReadAnswer(nameLength), picture);
}

// The viewers' one argument, the picture to take instead of their own name
// or question ("--" may stand before it): nullptr without one; more ends
// the program with exit code 2 and a line on standard error.
inline const char* PictureArgument(int argc, char** argv, const char* program) {
    int first = argc > 1 && std::string(argv[1]) == "--" ? 2 : 1;
    if (argc - first > 1) {
        std::fprintf(stderr, "%s: one FILE at most (see %s --help)\n", program, program);
        std::exit(2);
    }
    return argc > first ? argv[first] : nullptr;
}

// Puts the picture's top-left corner at the screen's; what lies beyond the
// 320 x 200 screen is not drawn.
inline void ShowDatPicture(const DatPicture& picture) {
    uint32_t width = uint32_t(picture.maxX) + 1, height = uint32_t(picture.maxY) + 1;
    uint32_t shownWidth = width < ScreenWidth ? width : ScreenWidth;
    uint32_t shownHeight = height < ScreenHeight ? height : ScreenHeight;
    if (picture.pixels.size() < size_t(width) * height) return;
    for (uint32_t row = 0; row < shownHeight; row++)
        for (uint32_t column = 0; column < shownWidth; column++)
            Video.frame[row * ScreenWidth + column] = picture.pixels[size_t(row) * width + column];
    HostPresent();
}

// The converters' and the viewer's last steps: the picture on the graphics
// screen, its pixels let go, Enter awaited, then the text screen again.
inline void ShowDatPictureUntilEnter(DatPicture& picture) {
    SetGraphicsMode();
    ShowDatPicture(picture);
    picture = {};
    ConsoleReadLine();
    SetTextMode();
}

// Switches to the graphics screen and loads the colour table with the 256
// palette entries that stand at the file's position (right behind the
// header for the BMP viewers), each channel >> 2.
inline void LoadBmpPaletteOnGraphicsScreen(FILE* file) {
    SetGraphicsMode();
    Palette palette;
    ReadBmpPalette(file, palette);
    DacWrite(palette);
}
