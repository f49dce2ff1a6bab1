// The save dialog: a name of up to eight characters typed into a box, then a
// full-screen choice of how much of the Picture goes into the BMP file.
#include "dialogs/save.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "canvas/compositor.h"
#include "canvas/picture.h"
#include "devices/console.h"
#include "devices/files.h"
#include "devices/host.h"
#include "devices/pc.h"
#include "dialogs/open.h"
#include "dialogs/palettes.h"
#include "dialogs/rescue.h"
#include "dialogs/screen.h"
#include "canvas/lettering.h"
#include "editor/state.h"
#include "formats/bmp.h"
#include "sprites/sprites.h"

uint8_t MarkerPhase = 0;
uint16_t MarkerCounter = 0;

constexpr size_t NameLength = 8;

void ResetSaveDialog() {
    MarkerPhase = 0;
    MarkerCounter = 0;
}

// The name box, drawn over the editor's screen in this order.
static const ScreenFill NameBoxFills[] = {
    // x1   y1   x2   y2  colour
    {60, 7, 261, 110, 53},
    {63, 10, 258, 107, 54},
};
static const ScreenText NameBoxTitle = {64, 12, 31, 55, "         Zapisz         "};
static const ScreenFill NameFieldFills[] = {
    {80, 55, 191, 69, 33},
    {83, 57, 188, 67, 22},
};
static const ScreenText NameBoxExtension = {199, 60, 31, 54, ".BMP"};
static const ScreenFill EnterButtonFills[] = {
    {115, 85, 206, 99, 33},
    {118, 87, 203, 97, 54},
};
static const ScreenText EnterButtonText = {137, 89, 31, 54, "ENTER"};

// The resolution screen, over a fill of the whole layer with colour 54.
static const ScreenText ResolutionTexts[] = {
    //  x    y  colour bg  text
    {64, 12, 30, 54, "Obslugiwane rozdzielczosci"},
    {64, 62, 31, 55, " 1. Rozdzielczosc 640x400 "},
    {64, 72, 31, 55, " 2. Rozdzielczosc 320x200 "},
    {64, 82, 31, 55, " 3. Rozdzielczosc 320x400 "},
    {64, 92, 31, 55, " 4. Rozdzielczosc 640x200 "},
    {8, 130, 31, 54, "Aby wyjsc bez zapisywania nacisnij"},
    {8, 140, 31, 54, "dowolny klawisz rozny on 1,2,3,4 !!!!!"},
    {5, 160, 4, 54, "                 UWAGA!!"},
    {5, 170, 4, 54, "Istniejacy plik zostanie nadpisany !!!"},
};

// Part of the Picture saved for each of the keys 1 to 4, from its top-left corner.
static const struct {
    uint16_t width, height;
} Resolutions[4] = {
    {640, 400},
    {320, 200},
    {320, 400},
    {640, 200},
};


void BlinkMarker(int16_t x, int16_t y, uint16_t period) {
    BlinkUnderscore(x, y, period, MarkerPhase, MarkerCounter);
}

bool SaveNameAccepted(const std::string& name) {
    if (name.empty() || name.size() > NameLength) return false;
    for (unsigned char c : name)
        if (c <= ' ' || c == 127 || std::strchr("\"*+,./:;<=>?[\\]|", c)) return false;
    return true;
}

int WritePictureFile(const std::string& linuxPath, uint32_t width, uint32_t height, bool mayReplace) {
    // The file stores 0 in every reserved byte, whatever the last file loaded had.
    std::fill(FilePalette, FilePalette + 256, PaletteEntry{});
    DacRead(FilePalette);
    std::vector<uint8_t> pixels(size_t(width) * height);
    for (uint32_t y = 0; y < height; y++) GetPictureRow(y, pixels.data() + size_t(y) * width, width);
    return WriteBmpFile(linuxPath, width, height, FilePalette, pixels.data(), width, false,
                        mayReplace);
}

// The page that tells of a save that was not made; the key that closes it is
// taken away.
static void ShowSaveFailure() {
    ShowFileMessage(FileMessageUnwritable);
    FlushKeys();
}

void SaveBmp(const std::string& name) {
    // A name that DOS would refuse never reaches the file system, so no typed
    // name can point outside the picture directory.
    if (!SaveNameAccepted(name)) {
        ShowSaveFailure();
        return;
    }
    ZoomMode = 0;
    FillOverlayRect(0, 0, 319, 199, 54);
    for (const ScreenText& t : ResolutionTexts) DrawText(t);

    int ch = 0;
    do {
        if (PeekKey(LastKey)) {
            ch = ConsoleReadKey();
            FlushKeys();
        }
        ComposeFrame();
    } while (!((ch >= '1' && ch <= '4') || ch == 27));
    if (ch == 27) return;

    ScreenPoint view = ViewOrigin;
    ViewOrigin = {0, 0};
    uint32_t width = Resolutions[ch - '1'].width, height = Resolutions[ch - '1'].height;
    const std::string path = DosCreatePath(PictureDir() + name + ".bmp");
    if (WritePictureFile(path, width, height) != 0) {
        ViewOrigin = view;
        ShowSaveFailure();
    } else {
        MarkPictureKept();
        HostPictureSaved(path.c_str());
    }
}

// Clears the name field and letters the name into it.
static void DrawNameField(const std::string& name) {
    for (const ScreenFill& f : NameFieldFills) DrawFill(f);
    LetterIntoOverlay(92, 60, 31, 22, name);
}

void SaveDialog() {
    for (const ScreenFill& f : NameBoxFills) DrawFill(f);
    DrawText(NameBoxTitle);
    for (const ScreenFill& f : NameFieldFills) DrawFill(f);
    DrawText(NameBoxExtension);
    for (const ScreenFill& f : EnterButtonFills) DrawFill(f);
    DrawText(EnterButtonText);

    FlushKeys();
    std::string name;
    do {
        DrawCursorSprite(2, MouseX(), MouseY());
        BlinkMarker(83, 60, 4);
        if (PeekKey(LastKey)) {
            int ch = ConsoleReadKey();
            if (ch == 8 && !name.empty())
                name.pop_back();
            else if (name.size() < NameLength && ch != 8 && ch != 13)
                name.push_back(char(ch));
            DrawNameField(name);
            FlushKeys();
            if (ch == 13) {
                SaveBmp(name);
                LastKey = KeyEsc;
            }
        }
        ComposeFrame();
    } while (LastKey != KeyEsc);
    LastKey = KeyEnter;
}
