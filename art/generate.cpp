// Reads every art source and writes the DAT files the editor loads.
#include <fstream>
#include <sstream>

#include "art/art.h"

// The files of the editor's slot table, in its loading order.
const char* const SpriteArtNames[] = {
    "kursor", "kursor1", "menu", "butext", "button2", "pobut", "buttge", "buttok",
    "butkf",  "eye",     "saveb", "butpal", "loadb", "right", "left",  "up",
    "down",   "far",     "pedz", "spr",    "clr",   "l0",    "l1",    "l2",
    "l3",     "l4",      "p1",   "p2",     "p3",    "gom",   "bup",   "bdow",
};
// The count follows the array, so a name added above is picked up here. The extern declaration in
// art.h is what gives this const external linkage.
const int SpriteArtCount = sizeof(SpriteArtNames) / sizeof(SpriteArtNames[0]);

// An empty file still succeeds with an empty text; whether that is acceptable is left to the
// parser that gets it.
static bool ReadText(const std::string& path, std::string& text, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::stringstream all;
    all << in.rdbuf();
    text = all.str();
    return true;
}

// Each picture is written as soon as it is ready, so an error in a later source leaves the earlier
// DAT files in outDir.
bool GenerateArt(const std::string& srcDir, const std::string& outDir, std::string& error) {
    Legend shared;
    ClearLegend(shared);
    std::string text;
    // Takes any lines after "pixels" in legend.txt, which are ignored.
    std::vector<std::string> noRows;
    if (!ReadText(srcDir + "/legend.txt", text, error)) return false;
    if (!ReadLegendAndRows(text, shared, noRows, error)) {
        error = "legend.txt: " + error;
        return false;
    }
    for (int i = 0; i < SpriteArtCount; i++) {
        std::string name = SpriteArtNames[i];
        DatPicture picture;
        if (!ReadText(srcDir + "/" + name + ".txt", text, error)) return false;
        if (!ParsePixelMap(text, shared, picture, error)) {
            error = name + ".txt: " + error;
            return false;
        }
        // One byte per pixel: 128 x 128 is exactly 16384 and fits, 129 x 128 is 16512 and is
        // refused.
        if (picture.pixels.size() > static_cast<size_t>(SpritePageBytes)) {
            error = name + ".txt: more than 16384 pixels do not fit a sprite page";
            return false;
        }
        WriteDat(outDir + "/" + name + ".dat", picture);
    }
    DatPicture start;
    if (!ReadText(srcDir + "/new.scene", text, error)) return false;
    if (!RenderScene(text, start, error)) {
        error = "new.scene: " + error;
        return false;
    }
    WriteDat(outDir + "/new.dat", start);
    return true;
}
