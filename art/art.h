// The interface-art generator: text pixel maps and a scene description in
// art/src, DAT pictures out.
#pragma once
#include <string>
#include <vector>

#include "formats/dat.h"

// Character to palette index; -1 where a character means nothing.
struct Legend {
    int index[256];
};

// The sprite files of the editor's slot table, without ".dat"; each has a
// pixel map "<name>.txt" in the source directory.
extern const char* const SpriteArtNames[];
extern const int SpriteArtCount;

constexpr int SpritePageBytes = 16384;
constexpr int StartPictureMaxWidth = 640;
constexpr int StartPictureMaxHeight = 400;

// A legend with only '.' and ' ' (index 0).
void ClearLegend(Legend& legend);

// Reads "<char> <index>" lines into the legend until a line "pixels" or the
// end; ';' starts a comment line. Lines after "pixels" are returned in rows.
bool ReadLegendAndRows(const std::string& text, Legend& legend, std::vector<std::string>& rows,
                       std::string& error);

// A pixel map: the shared legend, then the file's own legend lines, then the
// rows; short rows are padded with index 0.
bool ParsePixelMap(const std::string& text, const Legend& shared, DatPicture& picture,
                   std::string& error);

// The start picture: a scene description drawn in order, command by command.
bool RenderScene(const std::string& text, DatPicture& picture, std::string& error);

// Every sprite file and "new.dat" from srcDir into outDir; false and a
// message when a source is missing or wrong. A file that cannot be written
// stops the program through the run-time error stop.
bool GenerateArt(const std::string& srcDir, const std::string& outDir, std::string& error);

