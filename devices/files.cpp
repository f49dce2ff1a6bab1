// DOS file names on Linux, files opened for what they are used for, and the
// run-time error stop.
#include "devices/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "devices/console.h"
#include "devices/host.h"

static bool Exists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

static bool IsDirectory(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The entry of a directory whose name equals part without regard to case;
// the part itself when none does.
static std::string MatchEntry(const std::string& directory, const std::string& part) {
    if (Exists(directory + part)) return part;
    DIR* listing = opendir(directory.empty() ? "." : directory.c_str());
    if (!listing) return part;
    std::string found = part;
    while (struct dirent* entry = readdir(listing)) {
        if (strcasecmp(entry->d_name, part.c_str()) == 0) {
            found = entry->d_name;
            break;
        }
    }
    closedir(listing);
    return found;
}

// Matches each part of a relative or absolute Linux path without regard to
// case, as far as the parts exist; the rest stays as written.
static std::string MatchParts(const std::string& path) {
    if (path.empty() || Exists(path)) return path;
    std::string result;
    size_t start = 0;
    if (path[0] == '/') {
        result = "/";
        start = 1;
    }
    bool matching = true;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(start, end - start);
        if (matching && !part.empty() && part != "." && part != "..") {
            part = MatchEntry(result, part);
            if (!Exists(result + part)) matching = false;
        }
        result += part;
        if (end < path.size()) result += '/';
        start = end + 1;
    }
    return result;
}

// The DOS name with "/" separators and without its drive: a drive's root is
// the working directory, as is a leading "\".
static std::string LinuxName(const std::string& dosName) {
    std::string path = dosName;
    bool dosRoot = false;
    if (path.size() >= 2 && path[1] == ':' &&
        ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z'))) {
        path.erase(0, 2);
        dosRoot = true;
    }
    if (!path.empty() && path[0] == '\\') dosRoot = true;
    for (char& c : path)
        if (c == '\\') c = '/';
    if (dosRoot)
        while (!path.empty() && path[0] == '/') path.erase(0, 1);
    return path;
}

// The interface art's directory when the working directory has no "dat":
// beside the program, else in the install's data directory.
static std::string InstalledArt() {
    std::string beside = ProgramDirectory() + "dat";
    if (IsDirectory(beside)) return beside;
    std::string shared = ProgramDirectory() + "../share/farbix/dat";
    if (IsDirectory(shared)) return shared;
    return "";
}

static std::string MapName(const std::string& dosName, bool forReading) {
    std::string path = LinuxName(dosName);
    size_t slash = path.find('/');
    if (forReading && slash != std::string::npos && strcasecmp(path.substr(0, slash).c_str(), "dat") == 0 &&
        !IsDirectory(MatchEntry("", "dat"))) {
        std::string art = InstalledArt();
        if (!art.empty()) return MatchParts(art + path.substr(slash));
    }
    return MatchParts(path);
}

std::string DosPath(const std::string& dosName) { return MapName(dosName, true); }
std::string DosCreatePath(const std::string& dosName) { return MapName(dosName, false); }

std::string ProgramDirectory() {
    char buffer[4096];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) return "./";
    std::string path(buffer, size_t(length));
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

void PrepareProgram() {
    for (int descriptor = 0; descriptor <= 2; descriptor++) {
        if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number is this one, as those below are open.
        int opened = open("/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != descriptor) {
            dup2(opened, descriptor);
            close(opened);
        }
    }
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
}

FILE* DosOpenRead(const std::string& dosName) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer, for ever.
    int descriptor = open(DosPath(dosName).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) return nullptr;
    struct stat info;
    int refusal = 0;
    if (fstat(descriptor, &info) != 0)
        refusal = errno;
    else if (S_ISDIR(info.st_mode))
        refusal = EISDIR;
    else if (!S_ISREG(info.st_mode))
        refusal = EACCES;
    else if (fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) != 0)
        refusal = errno;
    if (refusal != 0) {
        close(descriptor);
        errno = refusal;
        return nullptr;
    }
    FILE* file = fdopen(descriptor, "rb");
    if (!file) {
        int reason = errno;
        close(descriptor);
        errno = reason;
    }
    return file;
}

FILE* DosCreate(const std::string& dosName) { return std::fopen(MapName(dosName, false).c_str(), "wb"); }

// Files opened by the stopping procedures and not closed yet (a lock, as
// tests write from several threads at once).
static FILE* FilesOpen[32];
static std::mutex FilesOpenLock;

static void NoteFileOpen(FILE* file) {
    std::lock_guard<std::mutex> hold(FilesOpenLock);
    for (FILE*& slot : FilesOpen)
        if (!slot) {
            slot = file;
            return;
        }
}

static void NoteFileClosed(FILE* file) {
    std::lock_guard<std::mutex> hold(FilesOpenLock);
    for (FILE*& slot : FilesOpen)
        if (slot == file) slot = nullptr;
}

void CloseFilesLeftOpen() {
    std::lock_guard<std::mutex> hold(FilesOpenLock);
    for (FILE*& slot : FilesOpen)
        if (slot) {
            std::fclose(slot);
            slot = nullptr;
        }
}

void ReadOrStop(FILE* file, void* buffer, size_t count) {
    if (!file) RunError(103);
    if (std::fread(buffer, 1, count, file) != count) RunError(std::ferror(file) ? RunErrorCode(errno, false) : 100);
}
void WriteOrStop(FILE* file, const void* buffer, size_t count) {
    if (!file) RunError(103);
    if (std::fwrite(buffer, 1, count, file) != count) RunError(RunErrorCode(errno, true));
}
void SeekOrStop(FILE* file, long offset) {
    if (!file) RunError(103);
    if (std::fseek(file, offset, SEEK_SET) != 0) RunError(RunErrorCode(errno, false));
}
void CloseOrStop(FILE* file) {
    if (!file) RunError(103);
    NoteFileClosed(file);
    if (std::fclose(file) != 0) RunError(RunErrorCode(errno, true));
}
// The error of a failed open: a missing file in a missing directory is a
// path not found, as DOS told them apart.
static int OpenErrorCode(const std::string& path, int errnoValue, bool writing) {
    if (errnoValue == ENOENT) {
        size_t slash = path.rfind('/');
        if (slash != std::string::npos && slash > 0 && !IsDirectory(path.substr(0, slash))) return 3;
    }
    return RunErrorCode(errnoValue, writing);
}

int CreateErrorCode(const std::string& dosName, int errnoValue) {
    return OpenErrorCode(DosCreatePath(dosName), errnoValue, true);
}

FILE* OpenReadOrStop(const std::string& dosName) {
    FILE* file = DosOpenRead(dosName);
    if (!file) RunError(OpenErrorCode(DosPath(dosName), errno, false));
    NoteFileOpen(file);
    return file;
}
FILE* CreateOrStop(const std::string& dosName) {
    FILE* file = DosCreate(dosName);
    if (!file) RunError(OpenErrorCode(MapName(dosName, false), errno, true));
    NoteFileOpen(file);
    return file;
}

// --- files that appear whole or not at all ----------------------------------

static struct {
    char path[4096];
    volatile sig_atomic_t noted;   // path holds a file to remove
} TempFile = {};
// Between threads only; the signal handler takes no lock.
static std::mutex TempFileLock;

void NoteTempFile(const char* path) {
    std::lock_guard<std::mutex> hold(TempFileLock);
    TempFile.noted = 0;
    size_t length = std::strlen(path);
    if (length >= sizeof TempFile.path) return;   // longer than any path the system takes
    std::memcpy(TempFile.path, path, length + 1);
    // A handler that sees the flag sees the whole path.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    TempFile.noted = 1;
}

void ForgetTempFile() {
    std::lock_guard<std::mutex> hold(TempFileLock);
    TempFile.noted = 0;
}

// Forgets the noted file only when it is this one (not another thread's).
static void ForgetThisTempFile(const std::string& temp) {
    std::lock_guard<std::mutex> hold(TempFileLock);
    if (TempFile.noted && temp == TempFile.path) TempFile.noted = 0;
}

void RemoveNotedTempFile() {
    if (!TempFile.noted) return;
    TempFile.noted = 0;
    unlink(TempFile.path);
}

// The directory part of a path, with its final "/", or "" for a bare name.
static std::string DirectoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

static mode_t Umask() {
    mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// Puts the finished temporary file in place under a name that must not
// exist yet: the check and the move are one step, so a file that appears
// meanwhile is kept and the answer is EEXIST. A file system that cannot
// rename so gets a hard link, which fails the same way.
static int MoveToNewName(const char* temp, const char* target) {
#ifdef __EMSCRIPTEN__
    // The browser's file system has neither; the page runs one thread, so
    // nothing can come between the check and the move.
    struct stat existing;
    if (lstat(target, &existing) == 0) return EEXIST;
    return std::rename(temp, target) == 0 ? 0 : errno;
#else
    if (renameat2(AT_FDCWD, temp, AT_FDCWD, target, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    if (link(temp, target) != 0) return errno;
    unlink(temp);
    return 0;
#endif
}

// Blocks every signal while it lives, so that none comes between a file's
// creation and the note of its name.
struct SignalsHeld {
    sigset_t previous;
    SignalsHeld() {
        sigset_t all;
        sigfillset(&all);
        sigprocmask(SIG_BLOCK, &all, &previous);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &previous, nullptr); }
};

// Links the unnamed file in under the target's name; a name taken meanwhile
// is replaced where that is allowed, by way of a temporary name beside it.
static int LinkUnnamed(const WholeFile& out) {
    const std::string self = "/proc/self/fd/" + std::to_string(fileno(out.file));
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, out.target.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    if (errno != EEXIST || !out.mayReplace) return errno;
    for (unsigned attempt = 0; attempt < 100; attempt++) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%06x", unsigned(std::rand()) & 0xFFFFFF);
        const std::string temp = DirectoryOf(out.target) + out.prefix + suffix;
        SignalsHeld held;
        if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            if (errno == EEXIST) continue;
            return errno;
        }
        if (std::rename(temp.c_str(), out.target.c_str()) == 0) return 0;
        int error = errno;
        unlink(temp.c_str());
        return error;
    }
    return EEXIST;
}

// Marks a named temporary file as held by a running program, for as long as
// it is open: a lock that ends with the descriptor, and so with the program
// however it ends.
static void HoldTempFile(int fd) {
#ifndef __EMSCRIPTEN__
    flock(fd, LOCK_EX | LOCK_NB);
#else
    (void)fd;
#endif
}

void RemoveLeftoverTempFiles(const std::string& directory, const char* prefix) {
#ifndef __EMSCRIPTEN__
    // A file younger than this may be one whose writer has not locked it yet.
    constexpr time_t Settled = 2;
    DIR* listing = opendir(directory.empty() ? "." : directory.c_str());
    if (!listing) return;
    const std::string folder = directory.empty() || directory.back() == '/' ? directory : directory + "/";
    const size_t prefixLength = std::strlen(prefix);
    while (const dirent* entry = readdir(listing)) {
        if (std::strncmp(entry->d_name, prefix, prefixLength) != 0) continue;
        const std::string path = folder + entry->d_name;
        int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat info;
        if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_mtime + Settled <= time(nullptr) &&
            flock(fd, LOCK_EX | LOCK_NB) == 0)
            unlink(path.c_str());
        close(fd);
    }
    closedir(listing);
#else
    (void)directory;
    (void)prefix;
#endif
}

int BeginWholeFile(WholeFile& out, const std::string& linuxPath, const char* tempPrefix,
                   bool mayReplace, uint64_t bytes) {
    out = WholeFile{};
    out.mayReplace = mayReplace;
    out.prefix = tempPrefix;
    if (linuxPath.empty()) return ENOENT;
    // An existing target decides the new file's permissions; one without any
    // write permission is a read-only file, which is never replaced.
    mode_t keep = 0666;
    struct stat existing;
    const bool named = lstat(linuxPath.c_str(), &existing) == 0;
    if (!mayReplace && named) return EEXIST;
    // A symbolic link is kept: the file it leads to is written, whole, by a
    // temporary file in that file's own directory. One that leads nowhere
    // (or round in a loop) is refused, as is one that leads to a directory.
    std::string path = linuxPath;
    if (named && S_ISLNK(existing.st_mode)) {
        char* resolved = realpath(linuxPath.c_str(), nullptr);
        if (!resolved) return errno;
        path = resolved;
        std::free(resolved);
    }
    const bool exists = stat(path.c_str(), &existing) == 0;
    if (exists) {
        if (S_ISDIR(existing.st_mode)) return EISDIR;
        if (!S_ISREG(existing.st_mode)) return EACCES;
        if ((existing.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return EACCES;
        keep = existing.st_mode & 0666;
    } else if (errno != ENOENT) {
        return errno;
    }
    out.target = path;
    const std::string directory = DirectoryOf(path);

    // A new name: an unnamed file, which leaves nothing behind when the
    // program ends half-way. It is linked in through /proc. (Its creation
    // applies the umask.)
    static const bool procFd = access("/proc/self/fd", X_OK) == 0;
    int fd = -1;
    if (!exists && procFd) {
        fd = open(directory.empty() ? "." : directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, keep);
        if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
        out.unnamed = fd >= 0;
    }
    out.mode = out.unnamed ? keep : keep & ~Umask();
    if (fd < 0) {
        std::string temp = directory + tempPrefix + "XXXXXX";
        std::vector<char> name(temp.begin(), temp.end());
        name.push_back('\0');
        SignalsHeld held;
        fd = mkstemp(name.data());
        if (fd < 0) return errno;
        HoldTempFile(fd);
        NoteTempFile(name.data());
        out.temp = name.data();
    }
    out.file = fdopen(fd, "wb");
    if (!out.file) {
        int error = errno;
        close(fd);
        if (!out.temp.empty()) {
            unlink(out.temp.c_str());
            ForgetThisTempFile(out.temp);
        }
        return error;
    }
    size_t size = size_t(std::min<uint64_t>(bytes, 4u << 20));
    if (size > 0) out.buffer.reset(new (std::nothrow) char[size]);
    if (out.buffer) setvbuf(out.file, out.buffer.get(), _IOFBF, size);
    NoteFileOpen(out.file);
    return 0;
}

void PutWholeFile(WholeFile& out, const void* bytes, size_t count) {
    if (!out.file || out.error != 0 || count == 0) return;
    errno = 0;
    if (std::fwrite(bytes, 1, count, out.file) != count) out.error = errno ? errno : EIO;
}

int EndWholeFile(WholeFile& out) {
    if (!out.file) return out.error ? out.error : EBADF;
    if (out.error == 0 && std::fflush(out.file) != 0) out.error = errno ? errno : EIO;
    if (out.error == 0 && out.unnamed) {
        out.error = LinkUnnamed(out);   // while it is open
    } else if (out.error == 0 && fchmod(fileno(out.file), out.mode) != 0) {
        out.error = errno;
    }
    NoteFileClosed(out.file);
    errno = 0;
    if (std::fclose(out.file) != 0 && out.error == 0) out.error = errno ? errno : EIO;
    out.file = nullptr;
    out.buffer.reset();
    if (out.unnamed) return out.error;
    if (out.error == 0)
        out.error = out.mayReplace ? (std::rename(out.temp.c_str(), out.target.c_str()) == 0 ? 0 : errno)
                                   : MoveToNewName(out.temp.c_str(), out.target.c_str());
    if (out.error != 0) unlink(out.temp.c_str());
    ForgetThisTempFile(out.temp);
    return out.error;
}

std::string QuotedName(const std::string& name) {
    auto control = [](unsigned char c) { return c < 0x20 || c == 0x7F; };
    if (std::none_of(name.begin(), name.end(), [&](char c) { return control(c); })) return name;
    std::string quoted;
    bool inQuotes = false;
    for (unsigned char c : name) {
        if (control(c)) {
            if (inQuotes) quoted += '\'';
            inQuotes = false;
            char code[8];
            if (c == '\n' || c == '\t' || c == '\r')
                std::snprintf(code, sizeof code, "$'\\%c'", c == '\n' ? 'n' : c == '\t' ? 't' : 'r');
            else
                std::snprintf(code, sizeof code, "$'\\%03o'", c);
            quoted += code;
            continue;
        }
        if (!inQuotes) quoted += '\'';
        inQuotes = true;
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += char(c);
    }
    if (inQuotes) quoted += '\'';
    return quoted;
}

// errno: run-time error number (0: the read or write error of the operation)
static const struct {
    int errnoValue;
    int code;
} ErrnoCodes[] = {
    {ENOENT, 2},       {ENOTDIR, 3},  {ENAMETOOLONG, 3}, {ELOOP, 3},   {EMFILE, 4},
    {ENFILE, 4},       {EACCES, 5},   {EPERM, 5},        {EISDIR, 5},  {EROFS, 5},
    {ETXTBSY, 5},      {EBADF, 103},  {ENOMEM, 203},     {ENOSPC, 101}, {EDQUOT, 101},
    {EFBIG, 101},
};

int RunErrorCode(int errnoValue, bool writing) {
    for (const auto& entry : ErrnoCodes)
        if (entry.errnoValue == errnoValue) return entry.code;
    return writing ? 101 : 100;
}

// run-time error number: description
static const struct {
    int code;
    const char* text;
} RunErrorTexts[] = {
    {2, "File not found"},        {3, "Path not found"},    {4, "Too many open files"},
    {5, "File access denied"},    {100, "Disk read error"}, {101, "Disk write error"},
    {103, "File not open"},       {203, "Heap overflow error"},
};

[[noreturn]] void RunError(int code) {
    const char* text = "Input/output error";
    for (const auto& entry : RunErrorTexts)
        if (entry.code == code) text = entry.text;
    std::fflush(stdout);
    std::fprintf(stderr, "Runtime error %d: %s\n", code, text);
    std::fflush(stderr);
    RemoveNotedTempFile();
    ConsoleRestore();
    ExitProgram(code);
}
