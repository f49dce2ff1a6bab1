// The editor's palette tables and its picture directory. SavedPalette holds
// the colours of the program's start; the WorkingPalette, the picture's own
// colours, belongs to the document (canvas/document.h).
#include "dialogs/palettes.h"

#include <cstring>

Palette SavedPalette = {};
Palette FilePalette = {};
std::string PictureArgument;

std::string PictureDir() { return PictureArgument + "pho\\"; }

void CopyColours(const Palette& from, Palette& to) {
    for (int i = 0; i < 256; i++) {
        to[i].red = from[i].red;
        to[i].green = from[i].green;
        to[i].blue = from[i].blue;
    }
}

// Reads the colour table into WorkingPalette (each 6-bit value x 4) and copies
// the colours into SavedPalette.
void CapturePalette() {
    DacRead(WorkingPalette);
    CopyColours(WorkingPalette, SavedPalette);
}

// Writes SavedPalette into the colour table (each channel >> 2) and copies
// its colours into WorkingPalette.
void RestorePalette() {
    DacWrite(SavedPalette);
    CopyColours(SavedPalette, WorkingPalette);
}

void ResetPalettes() {
    std::memset(SavedPalette, 0, sizeof SavedPalette);
    std::memset(FilePalette, 0, sizeof FilePalette);
    PictureArgument.clear();
}
