// The start picture, whose colours blink between the plain and the
// red-and-blue-swapped palette until a key chooses the editor's variant,
// and the splash of credit lines lettered into the picture.
#include "editor/startpic.h"

#include "canvas/compositor.h"
#include "canvas/document.h"
#include "canvas/picture.h"
#include "devices/console.h"
#include "devices/host.h"
#include "devices/pc.h"
#include "editor/colourtools.h"
#include "editor/lettering.h"
#include "editor/state.h"
#include "formats/dat.h"

static const char* const StartPictureFile = "dat\\new.dat";

// Blink loop ticks (1 ms each): plain colours from PlainTick, swapped from
// SwappedTick, and the counter starts over at CycleTick.
constexpr uint16_t PlainTick = 1;
constexpr uint16_t SwappedTick = 900;
constexpr uint16_t CycleTick = 1800;

// Ticks from tick to the next one that changes the colours.
static uint16_t TicksToNextBlink(uint16_t tick) {
    if (tick < PlainTick) return uint16_t(PlainTick - tick);
    if (tick < SwappedTick) return uint16_t(SwappedTick - tick);
    return uint16_t(CycleTick - tick + PlainTick);
}

// Reads a DAT picture to the picture's top-left corner; pixels beyond
// 640 x 400 do not fit and are dropped.
void LoadStartPicture(const std::string& name) {
    if (!FileExists(name)) ExitProgram(0);
    DatPicture picture;
    ReadDat(name, picture);
    const int width = int(picture.maxX) + 1, height = int(picture.maxY) + 1;
    for (int y = 0; y < height && y < int(PictureHeight); y++)
        for (int x = 0; x < width && x < int(PictureWidth); x++)
            PutPicturePixel(uint16_t(y), uint16_t(x), picture.pixels[size_t(y) * width + x]);
}

void ShowStartPicture() {
    LoadStartPicture(StartPictureFile);
    ComposeFrame();
    DacRead(StartPalette);
    uint16_t tick = 0;
    int variant = 0;
    // One tick for every millisecond of the host's clock since the start,
    // however many passed in a wait: the wait sleeps until the next tick
    // that changes the colours, or until a key comes.
    const uint64_t start = HostMilliseconds();
    uint64_t counted = 0;
    for (;;) {
        HostIdleUntil(start + counted + TicksToNextBlink(tick));
        for (const uint64_t elapsed = HostMilliseconds() - start; counted < elapsed; counted++) {
            tick++;
            if (tick == PlainTick) ApplyPaletteVariant(0);
            if (tick == SwappedTick) ApplyPaletteVariant(1);
            if (tick == CycleTick) tick = 0;
        }
        if (ConsoleKeyPressed()) {
            const int ch = ConsoleReadKey();
            DropHeldScanCode(ch);
            variant = ch == '1' ? 1 : ch == '2' ? 2 : 0;
            break;
        }
    }
    ApplyPaletteVariant(variant);
}

//   x    y   colour  text
const SplashLine SplashLines[SplashLineCount] = {
    {55, 82, 23, "Edytor z pakietu Farbix"},
    {100, 100, 0, "Farbix v 1.10 "},
    {8, 109, 6, "(c) Zespol Farbix - prawa zastrzezone"},
    {80, 118, 5, "Autorzy: zespol Farbix"},
    {80, 126, 5, "Milej pracy z Farbix!"},
};

// Start-up's splash step, with the settings start-up makes between its
// second and third line.
void PutSplash() {
    BackgroundColour = 31;
    for (int y = 0; y < ScreenHeight; y++)
        for (int x = 0; x < ScreenWidth; x++) PutPicturePixel(uint16_t(y), uint16_t(x), 31);
    for (int i = 0; i < SplashLineCount; i++) {
        if (i == 2) {
            CompositorReady = 1;
            StrokeActive = 0;
            CanvasLeft = 50;
        }
        const SplashLine& line = SplashLines[i];
        LetterIntoPicture(line.x, line.y, line.colour, line.text);
    }
}
