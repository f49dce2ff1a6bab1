// The rescue of an unsaved picture at the end of paint.
#include "dialogs/rescue.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "canvas/picture.h"
#include "devices/files.h"
#include "devices/pc.h"
#include "dialogs/palettes.h"
#include "dialogs/save.h"

constexpr uint32_t PictureWidth = 640, PictureHeight = 400;
constexpr int RescueNames = 99;

// What a save would write and what the editor shows: the picture's rows,
// the colour table and the WorkingPalette, one after the other.
static std::vector<uint8_t> kept;

// Fills `all` with the picture's rows, the colour table and the working
// palette; a buffer of the right size already is filled in place, so that
// marking again (each open and save) allocates nothing.
static void PictureAndColours(std::vector<uint8_t>& all) {
    const size_t pixels = size_t(PictureWidth) * PictureHeight;
    all.resize(pixels + sizeof Video.dac + sizeof WorkingPalette);
    for (uint32_t y = 0; y < PictureHeight; y++) GetPictureRow(y, all.data() + y * PictureWidth, PictureWidth);
    std::memcpy(all.data() + pixels, Video.dac, sizeof Video.dac);
    std::memcpy(all.data() + pixels + sizeof Video.dac, WorkingPalette, sizeof WorkingPalette);
}

void MarkPictureKept() { PictureAndColours(kept); }

static bool PictureUnsaved() {
    if (kept.empty()) return false;
    for (uint8_t* quadrant : Quadrant)
        if (!quadrant) return false;
    std::vector<uint8_t> now;
    PictureAndColours(now);
    return now != kept;
}

void ResetRescue() { kept.clear(); }

// The state directory's folder for rescued pictures, ending in "/"; empty
// when neither XDG_STATE_HOME nor HOME names an absolute directory.
static std::string RescueStateDir() {
    std::string base;
    const char* state = std::getenv("XDG_STATE_HOME");
    const char* home = std::getenv("HOME");
    if (state && state[0] == '/')
        base = state;
    else if (home && home[0] == '/')
        base = std::string(home) + "/.local/state";
    else
        return "";
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/farbix/";
}

// Makes every missing directory of the path (private to the user, as the
// state directory is meant to be): 0, or the errno of the first mkdir that
// failed for another reason than an existing entry.
static int MakeDirectories(const std::string& path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        if (mkdir(path.substr(0, slash).c_str(), 0700) != 0 && errno != EEXIST) return errno;
    return 0;
}

static std::string RescueName(int number) {
    char name[16];
    std::snprintf(name, sizeof name, "rescue%02d.bmp", number);
    return name;
}

// Writes the whole picture under the first free one of the names that
// pathOf gives for 1 to 99; the path written, or "" with the errno of the
// failure (EEXIST when every name is taken).
template <class PathOf>
static std::string WriteUnderFreeName(PathOf pathOf, int& error) {
    for (int number = 1; number <= RescueNames; number++) {
        std::string path = pathOf(RescueName(number));
        error = WritePictureFile(path, PictureWidth, PictureHeight, false);
        if (error == 0) return path;
        if (error != EEXIST) return "";
    }
    return "";
}

bool KeepUnsavedPicture() {
    if (!PictureUnsaved()) return true;
    int error = 0;
    // The picture directory's names are DOS names, matched as a save matches
    // them, so that a name taken in other letter case counts as taken.
    std::string path = WriteUnderFreeName([](const std::string& name) { return DosCreatePath(PictureDir() + name); },
                                          error);
    const std::string stateDir = RescueStateDir();
    if (path.empty() && !stateDir.empty()) {
        // The directory that could not be made is the reason the state
        // directory takes nothing, not the missing file that follows from it.
        const int made = MakeDirectories(stateDir);
        path = WriteUnderFreeName([&](const std::string& name) { return stateDir + name; }, error);
        if (path.empty() && made != 0 && error == ENOENT) error = made;
    }
    std::fflush(stdout);
    if (!path.empty())
        std::fprintf(stderr, "paint: unsaved picture kept in %s\n", QuotedName(path).c_str());
    else
        std::fprintf(stderr, "paint: unsaved picture lost: no rescue file could be written in %s%s%s (%s)\n",
                     QuotedName(DosPath(PictureDir())).c_str(), stateDir.empty() ? "" : " or ",
                     QuotedName(stateDir).c_str(), std::strerror(error));
    std::fflush(stderr);
    return !path.empty();
}
