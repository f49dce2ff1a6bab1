// The keep file of a running paint and the give-back of ended runs' ones.
#include "dialogs/keep.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <vector>

#include "canvas/document.h"
#include "canvas/picture.h"
#include "devices/files.h"
#include "devices/host.h"
#include "devices/pc.h"
#include "dialogs/palettes.h"
#include "dialogs/rescue.h"
#include "formats/bmp.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#define FARBIX_EXPORT EMSCRIPTEN_KEEPALIVE
#else
#include <condition_variable>
#include <mutex>
#include <thread>
#define FARBIX_EXPORT
#endif

// A keep file of an ended run larger than this is no picture of paint's and
// is left as it is.
constexpr off_t LargestKeepFile = 4 << 20;

static const char* const KeepPrefix = "keep-";
static const char* const DirectoryLock = "give-back.lock";
static const char* const GiveBackTempPrefix = ".keepback.";

static struct {
    bool started;              // StartKeeping took this run's lock
    std::string dir;           // the state directory, ending in "/"
    std::string name;          // keep-<pid>-<start>-<random>, without extension
    int lock;                  // the held lock file's descriptor, -1 for none
    bool onDisk;               // the keep file stands, as this run last wrote it
    bool pending;              // a change not yet kept was seen
    bool failureTold;          // a failed write was told on standard error
    uint64_t seenAt;           // host clock (ms) of the poll that first saw it
    uint64_t seenWrites;       // PictureWrites at the last poll
    uint64_t seenMarks;        // DocumentMarksOnFile at the last poll
    uint8_t seenTable[256][3]; // the colour table at the last poll
    Palette seenWorking;       // the WorkingPalette at the last poll
} keep = {false, "", "", -1, false, false, false, 0, 0, 0, {}, {}};

// Syncs a file, then the directory that holds its name, to the disk.
static void SyncToDisk(const std::string& path) {
    for (const std::string& name : {path, path.substr(0, path.rfind('/') + 1)}) {
        const int descriptor = open(name.c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0) continue;
        fsync(descriptor);
        close(descriptor);
    }
}

#ifndef __EMSCRIPTEN__
// The keep file's way onto the disk itself (fsync of the file, then of its
// directory, which holds the new name), so that a power cut finds it too.
// A sync can take far longer than a frame, so one thread of its own does
// it, asleep until a keep write hands it a path; only the latest path
// counts. Never freed: it outlives the run's end without a destructor.
struct KeepSyncer {
    std::mutex lock;
    std::condition_variable wake;
    std::string path;  // the file to sync next, empty while none waits
};
static KeepSyncer* syncer = nullptr;

[[noreturn]] static void SyncKeptFiles() {
    for (;;) {
        std::unique_lock<std::mutex> held(syncer->lock);
        syncer->wake.wait(held, [] { return !syncer->path.empty(); });
        const std::string path = std::move(syncer->path);
        syncer->path.clear();
        held.unlock();
        SyncToDisk(path);
    }
}

static void SyncSoon(const std::string& path) {
    if (!syncer) {
        syncer = new KeepSyncer;
        std::thread(SyncKeptFiles).detach();
    }
    {
        std::lock_guard<std::mutex> held(syncer->lock);
        syncer->path = path;
    }
    syncer->wake.notify_one();
}
#else
// The browser's storage is the page's to keep.
static void SyncSoon(const std::string&) {}
#endif

static bool EndsWith(const std::string& text, const char* end) {
    const size_t n = std::strlen(end);
    return text.size() >= n && text.compare(text.size() - n, n, end) == 0;
}

// Takes the exclusive lock of an open file: true when taken, or when locks
// mean nothing here (ENOSYS, EINVAL); false while another holds it.
static bool TakeLock(int descriptor, bool wait) {
    while (flock(descriptor, LOCK_EX | (wait ? 0 : LOCK_NB)) != 0) {
        if (errno == EINTR) continue;
        return errno == ENOSYS || errno == EINVAL;
    }
    return true;
}

static std::string OwnPath(const char* extension) { return keep.dir + keep.name + extension; }

std::string KeepFilePath() { return keep.started ? OwnPath(".bmp") : ""; }

// A name no other run has: the process, the start's time and a random part.
static std::string NewKeepName() {
    std::random_device random;
    char name[64];
    std::snprintf(name, sizeof name, "%s%ld-%lld-%08x", KeepPrefix, long(getpid()), (long long)std::time(nullptr),
                  unsigned(random()));
    return name;
}

// The whole file of an ended run's keep file, or false when it is missing,
// no regular file or too large to be paint's.
static bool ReadKeepFile(const std::string& path, std::vector<uint8_t>& bytes) {
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (descriptor < 0) return false;
    struct stat info;
    bool whole = fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= LargestKeepFile;
    if (whole) {
        bytes.resize(size_t(info.st_size));
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t got = read(descriptor, bytes.data() + done, bytes.size() - done);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            done += size_t(got);
        }
        whole = done == bytes.size();
    }
    close(descriptor);
    return whole;
}

// Writes bytes whole to a Linux path that must be free.
static int WriteNewFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    WholeFile out;
    if (int error = BeginWholeFile(out, path, GiveBackTempPrefix, false, bytes.size())) return error;
    PutWholeFile(out, bytes.data(), bytes.size());
    const int error = EndWholeFile(out);
    // On the disk before the keep file goes.
    if (error == 0) SyncToDisk(path);
    return error;
}

// Gives back one ended run's keep file as a rescue file; true when no keep
// file of that run is left.
static bool GiveBackFile(const std::string& path) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) return errno == ENOENT;
    std::vector<uint8_t> bytes;
    if (!ReadKeepFile(path, bytes)) return false;
    int error = 0;
    std::string stateDir;
    const std::string rescued =
        WriteRescueFile([&](const std::string& target) { return WriteNewFile(target, bytes); }, error, stateDir);
    std::fflush(stdout);
    if (rescued.empty()) {
        std::fprintf(stderr, "paint: unsaved picture of an earlier run not given back: no rescue file could be "
                             "written (%s); it stays in %s\n", std::strerror(error), QuotedName(path).c_str());
        std::fflush(stderr);
        return false;
    }
    std::fprintf(stderr, "paint: unsaved picture of an earlier run kept in %s\n", QuotedName(rescued).c_str());
    std::fflush(stderr);
    // Only now that the rescue file is whole.
    unlink(path.c_str());
    return true;
}

// The runs whose keep file or lock file stands in the state directory, by
// name without extension, sorted (the oldest start first among equal pids).
static std::vector<std::string> KeepNames() {
    std::vector<std::string> names;
    DIR* directory = opendir(keep.dir.c_str());
    if (!directory) return names;
    while (const dirent* entry = readdir(directory)) {
        const std::string name = entry->d_name;
        if (name.rfind(KeepPrefix, 0) != 0) continue;
        if (EndsWith(name, ".bmp"))
            names.push_back(name.substr(0, name.size() - 4));
        else if (EndsWith(name, ".lock"))
            names.push_back(name.substr(0, name.size() - 5));
    }
    closedir(directory);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

// Gives back the keep files of every run that ended without removing them:
// those whose lock file is missing or held by nobody. A lock file left
// alone without its keep file goes too.
static void GiveBackEndedRuns() {
    for (const std::string& name : KeepNames()) {
        if (name == keep.name) continue;
        const std::string lockPath = keep.dir + name + ".lock";
        const int lock = open(lockPath.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (lock >= 0 && !TakeLock(lock, false)) {
            close(lock);  // a live run's
            continue;
        }
        if (GiveBackFile(keep.dir + name + ".bmp")) unlink(lockPath.c_str());
        if (lock >= 0) close(lock);
    }
}

// Takes the picture and colours as the last poll saw them; true when they
// may have changed since. A new mark on file counts only while a keep file
// stands (it may make the file needless); without one it needs nothing.
static bool NoteChanges() {
    const bool marked = keep.seenMarks != DocumentMarksOnFile();
    const bool changed = keep.seenWrites != PictureWrites || (marked && keep.onDisk) ||
                         std::memcmp(keep.seenTable, Video.dac, sizeof keep.seenTable) != 0 ||
                         std::memcmp(keep.seenWorking, WorkingPalette, sizeof keep.seenWorking) != 0;
    keep.seenWrites = PictureWrites;
    keep.seenMarks = DocumentMarksOnFile();
    std::memcpy(keep.seenTable, Video.dac, sizeof keep.seenTable);
    std::memcpy(keep.seenWorking, WorkingPalette, sizeof keep.seenWorking);
    return changed;
}

void StartKeeping() {
    ResetKeep();
    keep.dir = RescueStateDir();
    if (keep.dir.empty()) return;
    MakeDirectories(keep.dir);
    // One start at a time takes files, and a new run's lock file is made and
    // locked before any other start can look at it.
    const std::string directoryLock = keep.dir + DirectoryLock;
    const int starts = open(directoryLock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (starts >= 0) TakeLock(starts, true);
    for (int attempt = 0; attempt < 8 && keep.lock < 0; attempt++) {
        keep.name = NewKeepName();
        keep.lock = open(OwnPath(".lock").c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (keep.lock < 0 && errno != EEXIST) break;
    }
    if (keep.lock >= 0) TakeLock(keep.lock, false);
    GiveBackEndedRuns();
    // The temporary files of keep writes and give-backs that were killed.
    RemoveLeftoverTempFiles(keep.dir, BmpTempPrefix);
    RemoveLeftoverTempFiles(keep.dir, GiveBackTempPrefix);
    if (starts >= 0) close(starts);
    if (keep.lock < 0) {
        keep.name.clear();
        return;
    }
    keep.started = true;
    NoteChanges();
}

// Writes the picture as the rescue would to this run's keep file.
static int WriteKeepFile() {
    MarkDocument(MarkInKeepFile);
    const DocumentSnapshot& picture = DocumentAtMark(MarkInKeepFile);
    DocumentColours colours;
    std::memcpy(&colours, picture.data() + PictureBytes, sizeof colours);
    return WriteBmpFile(OwnPath(".bmp"), PictureWidth, PictureHeight, colours.table, picture.data(), PictureWidth,
                        false);
}

// Brings the keep file to what the rescue would keep now: the picture when
// it is unsaved, else no file.
static void KeepNow() {
    if (!keep.started || !DocumentExists()) return;
    keep.pending = false;
    if (!PictureUnsaved()) {
        if (keep.onDisk) unlink(OwnPath(".bmp").c_str());
        keep.onDisk = false;
        ForgetDocumentMark(MarkInKeepFile);
        return;
    }
    if (keep.onDisk && DocumentEquals(DocumentAtMark(MarkInKeepFile))) return;
    if (int error = WriteKeepFile()) {
        // Tried again a delay later; an earlier keep file stays as it was.
        ForgetDocumentMark(MarkInKeepFile);
        keep.pending = true;
        keep.seenAt = HostMilliseconds();
        if (!keep.failureTold) {
            std::fflush(stdout);
            std::fprintf(stderr, "paint: the picture cannot be kept in %s (%s)\n", QuotedName(OwnPath(".bmp")).c_str(),
                         std::strerror(error));
            std::fflush(stderr);
            keep.failureTold = true;
        }
        return;
    }
    keep.onDisk = true;
    SyncSoon(OwnPath(".bmp"));
}

void KeepWithinSecond() {
    if (!keep.started || !DocumentExists()) return;
    // Before the picture's first mark on file nothing is unsaved: the
    // start-up's drawing is taken as seen.
    const bool changed = NoteChanges();
    if (DocumentAtMark(MarkOnFile).empty()) return;
    if (changed && !keep.pending) {
        keep.pending = true;
        keep.seenAt = HostMilliseconds();
    }
    if (keep.pending && HostMilliseconds() - keep.seenAt >= KeepDelay) KeepNow();
}

void StopKeeping() {
    if (!keep.started) return;
    // A picture the rescue could not write anywhere stays for the next start.
    if (PictureUnsaved()) KeepNow();
    if (!PictureUnsaved() && keep.onDisk) unlink(OwnPath(".bmp").c_str());
    unlink(OwnPath(".lock").c_str());
    ResetKeep();
}

bool RescueAndStopKeeping() {
    const bool kept = KeepUnsavedPicture();
    StopKeeping();
    return kept;
}

void ResetKeep() {
    if (keep.lock >= 0) close(keep.lock);
    keep.started = false;
    keep.dir.clear();
    keep.name.clear();
    keep.lock = -1;
    keep.onDisk = keep.pending = keep.failureTold = false;
    keep.seenAt = keep.seenWrites = keep.seenMarks = 0;
    ForgetDocumentMark(MarkInKeepFile);
}

extern "C" FARBIX_EXPORT void FarbixKeepNow() { KeepNow(); }

extern "C" FARBIX_EXPORT int FarbixUnsaved() { return PictureUnsaved() ? 1 : 0; }
