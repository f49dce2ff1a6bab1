// The editor's palette tables and its picture directory. WorkingPalette holds
// the picture's colours at full 8-bit precision (the colour table keeps only
// 6 bits); SavedPalette the colours of the program's start.
#include "dialogs/palettes.h"

#include <cstring>

PaletteEntry WorkingPalette[256] = {};
PaletteEntry SavedPalette[256] = {};
uint8_t FilePalette[1024] = {};
std::string PictureArgument;

std::string PictureDir() { return PictureArgument + "pho\\"; }

// Reads the colour table into WorkingPalette (each 6-bit value x 4) and copies
// the colours into SavedPalette.
void CapturePalette() {
    for (int i = 0; i < 256; i++) {
        DacSetReadIndex(uint8_t(i));
        WorkingPalette[i].red = uint8_t(DacReadData() * 4);
        WorkingPalette[i].green = uint8_t(DacReadData() * 4);
        WorkingPalette[i].blue = uint8_t(DacReadData() * 4);
        SavedPalette[i].red = WorkingPalette[i].red;
        SavedPalette[i].green = WorkingPalette[i].green;
        SavedPalette[i].blue = WorkingPalette[i].blue;
    }
}

// Writes SavedPalette into the colour table (each channel >> 2) and copies
// its colours into WorkingPalette.
void RestorePalette() {
    for (int i = 0; i < 256; i++) {
        DacSetWriteIndex(uint8_t(i));
        DacWriteData(SavedPalette[i].red >> 2);
        DacWriteData(SavedPalette[i].green >> 2);
        DacWriteData(SavedPalette[i].blue >> 2);
        WorkingPalette[i].red = SavedPalette[i].red;
        WorkingPalette[i].green = SavedPalette[i].green;
        WorkingPalette[i].blue = SavedPalette[i].blue;
    }
}

void ResetPalettes() {
    std::memset(WorkingPalette, 0, sizeof WorkingPalette);
    std::memset(SavedPalette, 0, sizeof SavedPalette);
    std::memset(FilePalette, 0, sizeof FilePalette);
    PictureArgument.clear();
}
