// The start picture's scene description: one drawing command per line,
// drawn in order onto a picture of the size the first command gives. Every
// colour may be written "a/b:level", a 4 x 4 ordered mix of index a with
// level/16 of index b, so gradients and soft edges need no extra colours.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "art/art.h"
#include "devices/pc.h"

namespace {

// A plain index is held with level 0, where second is never chosen.
struct Colour {
    int first, second, level;  // level 0..16: share of the second index
};

// Does not own the pixels: it points at the vector inside the caller's DatPicture, which must
// outlive its use here.
struct Canvas {
    int width = 0, height = 0;
    std::vector<uint8_t>* pixels = nullptr;
};

// Ordered-dither thresholds 0..15.
const int BayerMatrix[4][4] = {
    { 0,  8,  2, 10},
    {12,  4, 14,  6},
    { 3, 11,  1,  9},
    {15,  7, 13,  5},
};

constexpr long MaxCoordinate = 100000;
// Keeps FillEllipse's fourth-power terms small: 2000 to the fourth is 16,000,000,000,000.
constexpr long MaxRadius = 2000;

// The drawing target shared by all the functions below. The size command sets it and RenderScene
// clears it on every return, so only one scene can be drawn at a time.
Canvas Scene;

bool InScene(long x, long y) { return x >= 0 && y >= 0 && x < Scene.width && y < Scene.height; }

// Level 0 gives only first and level 16 only second, as thresholds run 0..15. Level 4 picks second
// where the threshold is 0..3, in 4 of every 16 pixels. The pattern is tied to picture
// coordinates, so neighbouring shapes with the same mix join without a seam.
uint8_t ColourAt(const Colour& colour, long x, long y) {
    int threshold = BayerMatrix[y & 3][x & 3];
    return static_cast<uint8_t>(threshold < colour.level ? colour.second : colour.first);
}

// All drawing ends here, so shapes may reach outside the picture and are simply cut off.
void Plot(long x, long y, const Colour& colour) {
    if (!InScene(x, y)) return;
    (*Scene.pixels)[static_cast<size_t>(y) * Scene.width + x] = ColourAt(colour, x, y);
}

// Clamps instead of rejecting: a position outside reads the nearest edge pixel, which Reflect
// needs for its shifted and far rows.
uint8_t PixelAt(long x, long y) {
    if (x < 0) x = 0;
    if (x >= Scene.width) x = Scene.width - 1;
    if (y < 0) y = 0;
    if (y >= Scene.height) y = Scene.height - 1;
    return (*Scene.pixels)[static_cast<size_t>(y) * Scene.width + x];
}

// Plain division rounds towards zero; this rounds down, so -3 / 2 gives -2, not -1. Polygon edges
// left of the picture or running leftwards then round the same way as the others.
long FloorDiv(long a, long b) {
    long q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) q--;
    return q;
}

// Both corners are included and may come in either order. The loops are clamped to the picture, so
// huge coordinates cost no time.
void FillRect(long x0, long y0, long x1, long y1, const Colour& colour) {
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
    for (long y = std::max(y0, 0L); y <= std::min(y1, long(Scene.height) - 1); y++)
        for (long x = std::max(x0, 0L); x <= std::min(x1, long(Scene.width) - 1); x++)
            Plot(x, y, colour);
}

void FillEllipse(long cx, long cy, long rx, long ry, const Colour& colour) {
    if (rx < 0 || ry < 0 || rx > MaxRadius || ry > MaxRadius) return;
    // The exact ellipse test is dx²·ry² + dy²·rx² <= rx²·ry²; the added half step rounds the tips.
    // For radius 3 the limit is 81 + 13 = 94, so the dot at (3, 1), with 90, is drawn and the tip
    // is not a lone pixel. With one radius 0 the shape becomes a straight line.
    long limit = rx * rx * ry * ry + (rx * ry * std::max(rx, ry)) / 2;
    for (long dy = std::max(-ry, -cy); dy <= std::min(ry, Scene.height - 1 - cy); dy++)
        for (long dx = std::max(-rx, -cx); dx <= std::min(rx, Scene.width - 1 - cx); dx++)
            if (dx * dx * ry * ry + dy * dy * rx * rx <= limit) Plot(cx + dx, cy + dy, colour);
}

// Even-odd fill of a polygon, each pixel sampled at its centre.
void FillPolygon(const std::vector<long>& points, const Colour& colour) {
    size_t count = points.size() / 2;
    if (count < 3) return;
    for (long y = 0; y < Scene.height; y++) {
        // Works in doubled coordinates: corners are even and pixel centres odd, so a centre row
        // never runs through a corner. The square 0,0 4,0 4,4 0,4 therefore fills columns and rows
        // 0..3, unlike rect, which includes its far edge.
        long centre = 2 * y + 1;
        std::vector<long> crossings;
        for (size_t i = 0; i < count; i++) {
            long xa = points[2 * i], ya = points[2 * i + 1];
            long xb = points[2 * ((i + 1) % count)], yb = points[2 * ((i + 1) % count) + 1];
            // Skips edges that do not cross this centre row. Horizontal edges always fall out
            // here, so the division below never has a zero divisor.
            if ((2 * ya <= centre) == (2 * yb <= centre)) continue;
            crossings.push_back(2 * xa + FloorDiv((centre - 2 * ya) * (xb - xa), yb - ya));
        }
        std::sort(crossings.begin(), crossings.end());
        for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
            // May start one pixel too early, which the test in the loop drops: for a crossing at 4
            // it starts at x = 1, whose centre 3 is outside, and x = 2 with centre 5 is the first
            // drawn.
            long from = std::max(FloorDiv(crossings[i] - 1, 2), 0L);
            for (long x = from; x < Scene.width && 2 * x + 1 < crossings[i + 1]; x++)
                if (2 * x + 1 >= crossings[i]) Plot(x, y, colour);
        }
    }
}

// Bresenham's line with both ends drawn, for any direction. From (0,0) to (4,2) it plots (0,0),
// (1,1), (2,1), (3,2), (4,2). Points outside are walked as well and dropped by Plot.
void DrawLine(long x0, long y0, long x1, long y1, const Colour& colour) {
    long dx = std::labs(x1 - x0), dy = -std::labs(y1 - y0);
    long sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    long err = dx + dy;
    for (long steps = 0; steps <= 4 * (dx - dy) + 4; steps++) {
        Plot(x0, y0, colour);
        if (x0 == x1 && y0 == y1) return;
        // Taken once before both tests: the second must see the error from before the x step, or
        // diagonal steps go wrong.
        long e2 = 2 * err;
        if (e2 >= dy) { err += dy; x0 += sx; }
        if (e2 <= dx) { err += dx; y0 += sy; }
    }
}

// Needs at least one colour, which RunCommand ensures; a single colour gives a plain rectangle.
void FillGradient(long x0, long y0, long x1, long y1, const std::vector<int>& colours) {
    if (y0 > y1) std::swap(y0, y1);
    long rows = y1 - y0 + 1, segments = static_cast<long>(colours.size()) - 1;
    for (long y = y0; y <= y1; y++) {
        // The position in sixteenths of a segment. With three colours over rows 0..99, row 75
        // gives 75 * 32 / 100 = 24: segment 1, level 8, an even mix of the second and third
        // colour. The last row stays below 16 * segments, so the final colour is approached but
        // not reached pure. Rows outside the picture still count in the ramp.
        long t = segments > 0 ? (y - y0) * 16 * segments / rows : 0;
        long segment = std::min(t / 16, std::max(segments - 1, 0L));
        long level = segments > 0 ? t - 16 * segment : 0;
        Colour colour{colours[segment], colours[std::min(segment + 1, segments)], int(level)};
        FillRect(x0, y, x1, y, colour);
    }
}

// The 8 x 8 character shapes, each dot a scale x scale block; with a frame,
// every block grows by one pixel on each side.
void DrawText(long x, long y, long scale, const Colour& colour, const std::string& text, bool frame) {
    if (scale < 1 || scale > 16) return;
    long grow = frame ? 1 : 0;
    for (size_t i = 0; i < text.size(); i++) {
        unsigned code = static_cast<unsigned char>(text[i]);
        // The glyphs used are codes 0..127; a skipped character still takes up its 8-column cell,
        // since the position comes from i.
        if (code >= 128) continue;
        for (int row = 0; row < 8; row++) {
            uint8_t bits = GlyphTable[code * 8 + row];
            for (int column = 0; column < 8; column++) {
                if (!(bits & (0x80 >> column))) continue;
                // With x 10 and scale 2, column 3 of the second character starts at 10 + (8 + 3) *
                // 2 = 32 and covers 32..33, or 31..34 with a frame. A textframe has to come before
                // the text at the same place, or it covers it.
                long left = x + (static_cast<long>(i) * 8 + column) * scale;
                long top = y + row * scale;
                FillRect(left - grow, top - grow, left + scale - 1 + grow, top + scale - 1 + grow, colour);
            }
        }
    }
}

// Rows below the water line mirror the rows above it, shifted a little from
// row to row like ripples, with level/16 of the water colour mixed in.
void Reflect(long axis, long lastRow, int water, int level) {
    for (long y = std::max(axis + 1, 0L); y <= std::min(lastRow, long(Scene.height) - 1); y++) {
        // The axis row itself is kept, and row axis + 1 shows row axis - 1. For an axis inside the
        // picture the rows read all lie above those written, so no reflected row is mirrored
        // again.
        long source = 2 * axis - y;
        // Cycles through -1, 0 and 1, two rows each: rows 200 and 201 give 0, 202 and 203 give 1,
        // 204 and 205 give -1.
        long shift = (y / 2) % 3 - 1;
        for (long x = 0; x < Scene.width; x++) {
            if (!InScene(x, y)) continue;
            uint8_t mirrored = PixelAt(x + shift, source);
            Colour pixel{mirrored, water, level};
            Plot(x, y, pixel);
        }
    }
}

// Scattered dots from a fixed seed, so every run draws the same picture.
void Scatter(long x0, long y0, long x1, long y1, const Colour& colour, long count, unsigned long seed) {
    // Ordered corners keep the divisors below at 1 or more.
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
    uint32_t state = static_cast<uint32_t>(seed) * 2654435761u + 1;
    for (long i = 0; i < std::min(count, 100000L); i++) {
        // Each dot takes two steps, x first and then y, even when it falls outside the picture;
        // changing that order moves the dots of every existing scene. The low 8 bits are dropped
        // because they repeat after short periods in such a generator. Dots may coincide, so count
        // is an upper limit.
        state = state * 1664525u + 1013904223u;
        long x = x0 + static_cast<long>((state >> 8) % static_cast<uint32_t>(x1 - x0 + 1));
        state = state * 1664525u + 1013904223u;
        long y = y0 + static_cast<long>((state >> 8) % static_cast<uint32_t>(y1 - y0 + 1));
        Plot(x, y, colour);
    }
}

// Coordinates and counts lie within +-MaxCoordinate, so no product of two
// of them can overflow.
bool ParseNumber(const std::string& word, long& value) {
    // At most 9 characters, so std::stol cannot overflow or throw; the range is checked
    // afterwards. A plus sign is refused.
    if (word.empty() || word.size() > 9) return false;
    size_t start = word[0] == '-' ? 1 : 0;
    if (start == word.size()) return false;
    for (size_t i = start; i < word.size(); i++)
        if (word[i] < '0' || word[i] > '9') return false;
    value = std::stol(word);
    return value >= -MaxCoordinate && value <= MaxCoordinate;
}

bool ParseIndex(const std::string& word, int& index) {
    long value;
    if (!ParseNumber(word, value) || value < 0 || value > 255) return false;
    index = static_cast<int>(value);
    return true;
}

bool Radius(long value) { return value >= 0 && value <= MaxRadius; }

// "a" or "a/b:level".
bool ParseColour(const std::string& word, Colour& colour) {
    // "3/7:4" becomes first 3, second 7, level 4: a quarter of the pixels take index 7. On failure
    // colour may be partly filled in.
    size_t slash = word.find('/');
    if (slash == std::string::npos) {
        colour = {0, 0, 0};
        return ParseIndex(word, colour.first);
    }
    size_t colon = word.find(':', slash);
    long level;
    if (colon == std::string::npos || !ParseIndex(word.substr(0, slash), colour.first) ||
        !ParseIndex(word.substr(slash + 1, colon - slash - 1), colour.second) ||
        !ParseNumber(word.substr(colon + 1), level) || level < 0 || level > 16)
        return false;
    colour.level = static_cast<int>(level);
    return true;
}

// The text of a text command: the rest of the line, quotes removed.
std::string RestOfLine(std::istringstream& in) {
    std::string rest;
    std::getline(in, rest);
    size_t start = rest.find_first_not_of(" \t");
    if (start == std::string::npos) return "";
    rest = rest.substr(start);
    // Quotes go only as a pair around the whole text; they allow a text to begin with spaces.
    if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') rest = rest.substr(1, rest.size() - 2);
    return rest;
}

bool RunCommand(const std::string& command, std::istringstream& in, DatPicture& picture,
                std::string& error) {
    std::vector<std::string> words;
    bool textCommand = command == "text" || command == "textframe";
    std::string word;
    // Text commands read just x, y, scale and colour as words, leaving the text unread in the
    // stream for RestOfLine, with its inner spaces. The count is tested before reading, or a fifth
    // word would be lost.
    int wanted = textCommand ? 4 : -1;
    while ((wanted < 0 || static_cast<int>(words.size()) < wanted) && in >> word) words.push_back(word);
    // Runs parallel to words: n[i] belongs to words[i] and stays 0 until numbers() converts it, so
    // colour words keep their place.
    std::vector<long> n(words.size(), 0);
    auto numbers = [&](size_t from, size_t count) {
        if (words.size() < from + count) return false;
        for (size_t i = from; i < from + count; i++)
            if (!ParseNumber(words[i], n[i])) return false;
        return true;
    };
    Colour colour{};
    int index = 0;
    if (command == "size") {
        if (words.size() != 2 || !numbers(0, 2) || n[0] < 1 || n[1] < 1 ||
            n[0] > StartPictureMaxWidth || n[1] > StartPictureMaxHeight) {
            error = "size needs a width 1..640 and a height 1..400";
            return false;
        }
        picture.maxX = static_cast<uint16_t>(n[0] - 1);
        picture.maxY = static_cast<uint16_t>(n[1] - 1);
        // A later size command starts again with a blank picture of index 0.
        picture.pixels.assign(static_cast<size_t>(n[0] * n[1]), 0);
        Scene = {int(n[0]), int(n[1]), &picture.pixels};
        return true;
    }
    if (!Scene.pixels) {
        error = "the first command must be size";
        return false;
    }
    if (command == "fill" && words.size() == 1 && ParseColour(words[0], colour)) {
        FillRect(0, 0, Scene.width - 1, Scene.height - 1, colour);
    } else if (command == "rect" && words.size() == 5 && numbers(0, 4) && ParseColour(words[4], colour)) {
        FillRect(n[0], n[1], n[2], n[3], colour);
    } else if (command == "line" && words.size() == 5 && numbers(0, 4) && ParseColour(words[4], colour)) {
        DrawLine(n[0], n[1], n[2], n[3], colour);
    } else if (command == "disc" && words.size() == 4 && numbers(0, 3) && Radius(n[2]) &&
               ParseColour(words[3], colour)) {
        FillEllipse(n[0], n[1], n[2], n[2], colour);
    } else if (command == "ellipse" && words.size() == 5 && numbers(0, 4) && Radius(n[2]) && Radius(n[3]) &&
               ParseColour(words[4], colour)) {
        FillEllipse(n[0], n[1], n[2], n[3], colour);
    } else if (command == "poly" && words.size() >= 7 && words.size() % 2 == 1 &&
               ParseColour(words[0], colour) && numbers(1, words.size() - 1)) {
        // Skips n[0], the place of the colour word; the odd word count checked above leaves whole
        // x, y pairs.
        FillPolygon(std::vector<long>(n.begin() + 1, n.end()), colour);
    } else if (command == "vgradient" && words.size() >= 6 && numbers(0, 4)) {
        std::vector<int> colours;
        for (size_t i = 4; i < words.size(); i++) {
            int index;
            if (!ParseIndex(words[i], index)) {
                error = "vgradient colours are plain indices";
                return false;
            }
            colours.push_back(index);
        }
        FillGradient(n[0], n[1], n[2], n[3], colours);
    } else if (command == "reflect" && words.size() == 4 && numbers(0, 2) && ParseIndex(words[2], index) &&
               numbers(3, 1) && n[3] >= 0 && n[3] <= 16) {
        Reflect(n[0], n[1], index, int(n[3]));
    } else if (command == "scatter" && words.size() == 7 && numbers(0, 4) && ParseColour(words[4], colour) &&
               numbers(5, 2) && n[5] >= 0 && n[6] >= 0) {
        Scatter(n[0], n[1], n[2], n[3], colour, n[5], static_cast<unsigned long>(n[6]));
    } else if (textCommand && words.size() == 4 && numbers(0, 3) && ParseColour(words[3], colour)) {
        DrawText(n[0], n[1], n[2], colour, RestOfLine(in), command == "textframe");
    } else {
        error = "unknown command or wrong arguments: " + command;
        return false;
    }
    return true;
}

}  // namespace

// On failure the picture may hold what was drawn before the faulty line.
bool RenderScene(const std::string& text, DatPicture& picture, std::string& error) {
    // Without this reset, a target left from before would get past the check that size comes
    // first.
    Scene = {};
    picture = {};
    std::istringstream lines(text);
    std::string line;
    int lineNumber = 0;
    while (std::getline(lines, line)) {
        lineNumber++;
        std::istringstream in(line);
        std::string command;
        if (!(in >> command) || command[0] == ';') continue;
        if (!RunCommand(command, in, picture, error)) {
            error = "line " + std::to_string(lineNumber) + ": " + error;
            Scene = {};
            return false;
        }
    }
    // Drops the pointer into the caller's picture before that picture can go away.
    Scene = {};
    if (picture.pixels.empty()) {
        error = "the scene has no size command";
        return false;
    }
    return true;
}
