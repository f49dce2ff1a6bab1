// What must hold of the running editor whatever its input, shared by the
// soak and the editor's fuzz target: the state within its ranges, the files
// it saves of the writer's own kind, a picture it opened one of the files.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// What is out of its range in the editor's state now (a flag, the canvas
// offset, the zoom, the pen, the colour scroll, the view, the text line,
// the keyboard buffer, the display mode), or empty when all is well: a
// value out of its range means that something wrote where it should not.
std::string BrokenInvariant();

// What is wrong with the bytes of a file the editor saved (named `name` in
// the text), or empty: exactly the writer's header for one of the four
// sizes, a palette of 6-bit values times 4 with zero fourth bytes, and the
// length the header gives. With matchPicture (right after the save), also
// the picture's rows and the colour table's colours.
std::string SavedFileFault(const std::string& name, const std::vector<uint8_t>& bytes, bool matchPicture);

// True when the bytes are a picture of the subset that the editor shows
// now: its rows at the top-left, colour 0 elsewhere, its palette in the
// WorkingPalette and, shifted, in the colour table.
bool PictureIsFile(const std::vector<uint8_t>& bytes);

// The whole 640 x 400 picture (its four quadrants in order), and the
// WorkingPalette's bytes: what a dialog may change.
std::vector<uint8_t> PictureNow();
std::vector<uint8_t> PaletteNow();

// The whole file (empty when it cannot be read or is no regular file).
std::vector<uint8_t> ReadWholeFile(const std::string& path);
