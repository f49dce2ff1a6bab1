// Text pixel maps: a legend of characters and palette indices, then rows.
#include <algorithm>
#include <cctype>
#include <sstream>

#include "art/art.h"

// Every unlisted character stays -1, which is how ParsePixelMap tells a mistyped pixel from a real
// index 0.
void ClearLegend(Legend& legend) {
    for (int& entry : legend.index) entry = -1;
    legend.index[static_cast<unsigned char>('.')] = 0;
    legend.index[static_cast<unsigned char>(' ')] = 0;
}

// Drops only line ends, so files with CRLF work. Trailing spaces stay, because in a pixel row they
// are pixels and count towards the width.
static std::string TrimRight(const std::string& line) {
    size_t end = line.size();
    while (end > 0 && (line[end - 1] == '\r' || line[end - 1] == '\n')) end--;
    return line.substr(0, end);
}

// Parses "<char> <index>"; the character is the first of the line.
static bool ParseLegendLine(const std::string& line, Legend& legend, std::string& error) {
    // The line must not be empty; ReadLegendAndRows skips blank ones first. "# 12 ; wall" sets '#'
    // to 12, the rest being a comment.
    std::istringstream rest(line.substr(1));
    long value = -1;
    std::string extra;
    if (!(rest >> value) || value < 0 || value > 255) {
        error = "legend line needs a character and an index 0..255: \"" + line + "\"";
        return false;
    }
    if (rest >> extra && extra[0] != ';') {
        error = "legend line has more than one index: \"" + line + "\"";
        return false;
    }
    legend.index[static_cast<unsigned char>(line[0])] = static_cast<int>(value);
    return true;
}

bool ReadLegendAndRows(const std::string& text, Legend& legend, std::vector<std::string>& rows,
                       std::string& error) {
    std::istringstream in(text);
    std::string line;
    bool inPixels = false;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        lineNumber++;
        line = TrimRight(line);
        if (inPixels) {
            rows.push_back(line);
            continue;
        }
        // Used only to skip blank and comment lines. The legend character is still line[0], so "
        // 5" maps the space to 5 and an indented "  # 5" is an error.
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == ';') continue;
        if (line == "pixels") {
            inPixels = true;
            continue;
        }
        if (!ParseLegendLine(line, legend, error)) {
            error = "line " + std::to_string(lineNumber) + ": " + error;
            return false;
        }
    }
    // Blank lines at the end of a file are no rows of the picture.
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return true;
}

bool ParsePixelMap(const std::string& text, const Legend& shared, DatPicture& picture,
                   std::string& error) {
    // A copy, so one file's own legend lines can override shared ones without reaching the next
    // file.
    Legend legend = shared;
    std::vector<std::string> rows;
    if (!ReadLegendAndRows(text, legend, rows, error)) return false;
    size_t width = 0;
    for (const std::string& row : rows) width = std::max(width, row.size());
    if (rows.empty() || width == 0) {
        error = "no pixel rows";
        return false;
    }
    // A side of 65536 is the largest whose last coordinate, 65535, fits the 16-bit fields set
    // below.
    if (width > 65536 || rows.size() > 65536 || width * rows.size() > 16u * 1024 * 1024) {
        error = "picture too large";
        return false;
    }
    // Stores the last coordinate, not the size. Width 0 would wrap to 65535, hence the check for
    // empty rows above.
    picture.maxX = static_cast<uint16_t>(width - 1);
    picture.maxY = static_cast<uint16_t>(rows.size() - 1);
    picture.pixels.assign(width * rows.size(), 0);
    for (size_t y = 0; y < rows.size(); y++) {
        for (size_t x = 0; x < rows[y].size(); x++) {
            // The row in the error message counts from the line after "pixels", not from the top
            // of the file.
            int index = legend.index[static_cast<unsigned char>(rows[y][x])];
            if (index < 0) {
                error = "row " + std::to_string(y + 1) + " column " + std::to_string(x + 1) +
                        ": character '" + std::string(1, rows[y][x]) + "' is not in the legend";
                return false;
            }
            picture.pixels[y * width + x] = static_cast<uint8_t>(index);
        }
    }
    return true;
}
