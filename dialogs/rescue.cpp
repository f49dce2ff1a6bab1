// The rescue of an unsaved picture at the end of paint.
#include "dialogs/rescue.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "canvas/document.h"
#include "devices/files.h"
#include "devices/pc.h"
#include "dialogs/palettes.h"
#include "dialogs/save.h"

constexpr int RescueNames = 99;

void MarkPictureKept() { MarkDocument(MarkOnFile); }

bool PictureUnsaved() { return DocumentChangedSince(MarkOnFile); }

void ResetRescue() { ForgetDocumentMark(MarkOnFile); }

// The state directory's folder for rescued pictures, ending in "/"; empty
// when neither XDG_STATE_HOME nor HOME names an absolute directory.
std::string RescueStateDir() {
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
int MakeDirectories(const std::string& path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        if (mkdir(path.substr(0, slash).c_str(), 0700) != 0 && errno != EEXIST) return errno;
    return 0;
}

static std::string RescueName(int number) {
    char name[16];
    std::snprintf(name, sizeof name, "rescue%02d.bmp", number);
    return name;
}

// Writes a file with write(path) under the first free one of the names that
// pathOf gives for 1 to 99; the path written, or "" with the errno of the
// failure (EEXIST when every name is taken).
template <class PathOf>
static std::string WriteUnderFreeName(PathOf pathOf, const RescueWriter& write, int& error) {
    for (int number = 1; number <= RescueNames; number++) {
        std::string path = pathOf(RescueName(number));
        error = write(path);
        if (error == 0) return path;
        if (error != EEXIST) return "";
    }
    return "";
}

std::string WriteRescueFile(const RescueWriter& write, int& error, std::string& stateDir) {
    error = 0;
    // The picture directory's names are DOS names, matched as a save matches
    // them, so that a name taken in other letter case counts as taken.
    std::string path = WriteUnderFreeName(
        [](const std::string& name) { return DosCreatePath(PictureDir() + name); }, write, error);
    stateDir = RescueStateDir();
    if (path.empty() && !stateDir.empty()) {
        // The directory that could not be made is the reason the state
        // directory takes nothing, not the missing file that follows from it.
        const int made = MakeDirectories(stateDir);
        path = WriteUnderFreeName([&](const std::string& name) { return stateDir + name; }, write, error);
        if (path.empty() && made != 0 && error == ENOENT) error = made;
    }
    return path;
}

bool KeepUnsavedPicture() {
    if (!PictureUnsaved()) return true;
    int error = 0;
    std::string stateDir;
    const std::string path = WriteRescueFile(
        [](const std::string& path) { return WritePictureFile(path, PictureWidth, PictureHeight, false); }, error,
        stateDir);
    std::fflush(stdout);
    if (!path.empty()) {
        std::fprintf(stderr, "paint: unsaved picture kept in %s\n", QuotedName(path).c_str());
        // What is on file now includes the rescued picture.
        MarkPictureKept();
    } else {
        std::fprintf(stderr, "paint: unsaved picture lost: no rescue file could be written in %s%s%s (%s)\n",
                     QuotedName(DosPath(PictureDir())).c_str(), stateDir.empty() ? "" : " or ",
                     QuotedName(stateDir).c_str(), std::strerror(error));
    }
    std::fflush(stderr);
    return !path.empty();
}
