// The converters' batch form: the command line, the workers that take the
// files from one shared index, the error lines and the progress line.
#include "tools/batch.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

#include "devices/console.h"
#include "devices/files.h"
#include "formats/fileio.h"
#include "formats/image.h"

namespace {

constexpr long MaxWorkers = 1024;
constexpr long ProgressMilliseconds = 100;

// What became of each file; the workers write it, the first process reads
// it once they have ended.
enum : uint8_t { FilePending, FileStarted, FileConverted, FileFailed };

// The memory the workers share: the index of the next file to take, the
// count of files done, and one state byte per file behind it.
struct Shared {
    std::atomic<size_t> next;
    std::atomic<size_t> done;
};
static_assert(std::atomic<size_t>::is_always_lock_free, "the workers share plain atomics");

struct Batch {
    const BatchConverter* converter;
    std::vector<std::string> inputs, outputs;
    std::vector<std::string> refused;   // why a file is not converted at all, decided up front
    Shared* shared = nullptr;
    uint8_t* states = nullptr;
    bool progress = false;              // the progress line is shown
    bool drawing = false;               // and this process draws it
    timespec lastDrawn = {};
};

// Writes all of the bytes with as few calls as the descriptor takes (one,
// for a line into a pipe), so that lines of several workers never mix.
void WriteAll(int fd, const std::string& text) {
    const char* at = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t written = write(fd, at, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        at += written;
        left -= size_t(written);
    }
}

// The batch of this process, for the notes its converter writes.
const Batch* Running = nullptr;

// The progress line goes first where it is shown, so the error line
// stands on a line of its own; the next progress line follows below it.
void ErrorLine(const Batch& batch, const std::string& input, const std::string& why) {
    std::string line = batch.progress ? "\r\033[K" : "";
    line += std::string(batch.converter->program) + ": " + QuotedName(input) + ": " + why + "\n";
    WriteAll(STDERR_FILENO, line);
}

long MillisecondsSince(const timespec& then) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - then.tv_sec) * 1000 + (now.tv_nsec - then.tv_nsec) / 1000000;
}

void DrawProgress(Batch& batch, bool always) {
    if (!batch.drawing || (!always && MillisecondsSince(batch.lastDrawn) < ProgressMilliseconds)) return;
    clock_gettime(CLOCK_MONOTONIC, &batch.lastDrawn);
    WriteAll(STDERR_FILENO, "\r" + std::string(batch.converter->program) + ": " +
                                std::to_string(batch.shared->done.load()) + " of " +
                                std::to_string(batch.inputs.size()) + " files");
}

// Opens a named file for reading as written; only a regular file is read
// (O_NONBLOCK keeps a FIFO from waiting for a writer before it is refused).
FILE* OpenInput(const std::string& path, struct stat& info, std::string& why) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        why = std::strerror(errno);
        return nullptr;
    }
    bool stated = fstat(fd, &info) == 0;
    if (!stated || !S_ISREG(info.st_mode)) {
        why = !stated ? std::strerror(errno) : S_ISDIR(info.st_mode) ? std::strerror(EISDIR) : "not a regular file";
        close(fd);
        return nullptr;
    }
    FILE* file = fdopen(fd, "rb");
    if (!file) {
        why = std::strerror(errno);
        close(fd);
        return nullptr;
    }
    // A picture of the screen's size comes in with one read.
    static char buffer[1 << 17];
    setvbuf(file, buffer, _IOFBF, sizeof buffer);
    return file;
}

std::string ConvertOne(const Batch& batch, size_t i) {
    struct stat info;
    std::string why;
    FILE* input = OpenInput(batch.inputs[i], info, why);
    if (!input) return why;
    if (!batch.refused[i].empty()) {
        std::fclose(input);
        return batch.refused[i];
    }
    why = batch.converter->convertNamed ? batch.converter->convertNamed(input, batch.inputs[i], batch.outputs[i])
                                        : batch.converter->convert(input, batch.outputs[i]);
    std::fclose(input);
    return why;
}

// The directory part of a path ("." for a bare name) and the rest.
std::pair<std::string, std::string> SplitPath(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// A directory entry told by what it is rather than how it is written: the
// directory's device and inode and the entry's name. The directories seen
// are asked once each; one that cannot be asked is told by its path as
// written (nothing can be written into it anyway).
struct EntryKeys {
    std::unordered_map<std::string, std::string> directories;

    std::string Of(const std::string& path) {
        auto [directory, name] = SplitPath(path);
        auto [known, isNew] = directories.emplace(directory, "");
        if (isNew) {
            struct stat info;
            known->second = stat(directory.c_str(), &info) == 0
                                ? std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino)
                                : "?" + directory;
        }
        return known->second + "/" + name;
    }
};

// An existing regular file told by what it is, through any links: "#" and
// its device and inode; "" when the path names none.
std::string FileKey(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return "";
    return "#" + std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
}

// One worker: takes the next file until none is left.
void Work(Batch& batch) {
    for (;;) {
        size_t i = batch.shared->next.fetch_add(1);
        if (i >= batch.inputs.size()) return;
        batch.states[i] = FileStarted;
        std::string why = ConvertOne(batch, i);
        if (!why.empty()) ErrorLine(batch, batch.inputs[i], why);
        batch.states[i] = why.empty() ? FileConverted : FileFailed;
        batch.shared->done.fetch_add(1);
        DrawProgress(batch, false);
    }
}

// The processors this process may run on.
long CoreCount() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? online : 1;
}

// Runs the batch on `workers` processes: this one and workers - 1 children.
void RunWorkers(Batch& batch, long workers) {
    sigset_t childEnds, previous;
    sigemptyset(&childEnds);
    sigaddset(&childEnds, SIGCHLD);
    sigprocmask(SIG_BLOCK, &childEnds, &previous);
    std::vector<pid_t> children;
    const pid_t parent = getpid();
    for (long k = 1; k < workers; k++) {
        pid_t pid = fork();
        if (pid < 0) break;   // fewer processes then; the files are shared out all the same
        if (pid == 0) {
            // A worker ends with the first process, by the signal that ends
            // a batch (its temporary file removed), also when that one is
            // killed outright; one that starts after it ended does no work.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent) _exit(1);
            sigprocmask(SIG_SETMASK, &previous, nullptr);
            batch.drawing = false;   // only the first process draws the progress line
            Work(batch);
            _exit(0);
        }
        children.push_back(pid);
    }
    Work(batch);
    // The last files of the children: the progress line goes on meanwhile.
    size_t running = children.size();
    while (running > 0) {
        int status;
        pid_t ended = waitpid(-1, &status, batch.drawing ? WNOHANG : 0);
        if (ended > 0) {
            running--;
            continue;
        }
        if (ended < 0 && errno != EINTR) break;
        if (ended == 0) {
            timespec wait = {0, ProgressMilliseconds * 1000000};
            sigtimedwait(&childEnds, nullptr, &wait);
            DrawProgress(batch, false);
        }
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
}

// Adds the names of a list file (or standard input for "-") to the inputs:
// 0, or the errno of the failed open or read.
int ReadNames(const std::string& list, char separator, std::vector<std::string>& names) {
    int fd = list == "-" ? STDIN_FILENO : open(list.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return errno;
    std::string pending;
    char buffer[1 << 16];
    int error = 0;
    for (;;) {
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) error = errno;
        if (got <= 0) break;
        for (ssize_t k = 0; k < got; k++) {
            if (buffer[k] != separator) {
                pending += buffer[k];
            } else if (!pending.empty()) {
                names.push_back(pending);
                pending.clear();
            }
        }
    }
    if (!pending.empty()) names.push_back(pending);
    if (fd != STDIN_FILENO) close(fd);
    return error;
}

}  // namespace

void BatchUsageError(const BatchConverter& converter, const std::string& what) {
    WriteAll(STDERR_FILENO, std::string(converter.program) + ": " + what + "\nUsage: " +
                                converter.program + " " + converter.usage + "  (see " +
                                converter.program + " --help)\n");
    std::exit(2);
}

void BatchNote(const std::string& input, const std::string& text) {
    if (Running) ErrorLine(*Running, input, text);
}

std::string BatchOutputName(const std::string& input, const std::string& directory,
                            const char* extension) {
    size_t slash = input.rfind('/');
    size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = input.rfind('.');
    bool hasExtension = dot != std::string::npos && dot > nameStart;
    std::string stem = hasExtension ? input.substr(0, dot) : input;
    bool capitals = false, small = false;
    if (hasExtension)
        for (char c : input.substr(dot + 1)) {
            capitals |= c >= 'A' && c <= 'Z';
            small |= c >= 'a' && c <= 'z';
        }
    std::string added = ".";
    for (const char* c = extension; *c; c++) added += capitals && !small && *c >= 'a' && *c <= 'z' ? char(*c - 32) : *c;
    if (directory.empty()) return stem + added;
    std::string inDirectory = directory;
    if (inDirectory.back() != '/') inDirectory += '/';
    return inDirectory + stem.substr(nameStart) + added;
}

std::string BatchReadFailure(int result, const char* kind) {
    if (result == FileCutShort) return std::string("not a ") + kind + " picture (cut short)";
    if (result == FileTooLarge)
        return std::string("a ") + kind + " picture too large (more than " + std::to_string(ImageLargestSide) + " x " +
               std::to_string(ImageLargestSide) + " pixels)";
    return std::strerror(result);
}

std::string BatchWriteFailure(const std::string& output, int error) {
    return "cannot write " + QuotedName(output) + ": " + std::strerror(error);
}

int RunBatch(const BatchConverter& converter, int argc, char** argv) {
    // A signal ends every worker as the dialogue's, without the temporary
    // file of an output it was replacing.
    ConsoleStopOnSignals();
    std::string directory;
    long workers = 0;
    Batch batch;
    batch.converter = &converter;
    bool options = true;
    std::vector<std::string> lists;
    char separator = '\n';
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        if (options && arg == "--") {
            options = false;
        } else if (options && converter.namesFromFile && (arg == "--files-from" || arg.rfind("--files-from=", 0) == 0)) {
            if (arg.size() > 12) {
                lists.push_back(arg.substr(13));
            } else {
                if (i + 1 >= argc) BatchUsageError(converter, "option --files-from needs a file");
                lists.push_back(argv[++i]);
            }
            if (lists.back().empty()) BatchUsageError(converter, "option --files-from needs a file");
        } else if (options && converter.namesFromFile && arg == "-0") {
            separator = '\0';
        } else if (options && arg.size() > 1 && arg[0] == '-' && converter.option && converter.option(argc, argv, i)) {
            continue;
        } else if (options && arg.size() > 1 && arg[0] == '-') {
            char option = arg[1];
            if (option != 'o' && option != 'j') BatchUsageError(converter, "unknown option " + arg);
            std::string value = arg.substr(2);
            if (value.empty()) {
                if (i + 1 >= argc) BatchUsageError(converter, "option " + arg + " needs a value");
                value = argv[++i];
            }
            if (option == 'o') {
                if (value.empty()) BatchUsageError(converter, "option -o needs a directory");
                directory = value;
            } else {
                char* end = nullptr;
                errno = 0;
                workers = std::strtol(value.c_str(), &end, 10);
                if (errno != 0 || *end != '\0' || workers < 1 || workers > MaxWorkers)
                    BatchUsageError(converter, "-j takes a number of processes from 1 to " +
                                              std::to_string(MaxWorkers) + ", not " + value);
            }
        } else {
            batch.inputs.push_back(arg);
        }
    }
    const char* extension = converter.extension;
    if (converter.outputExtension) {
        extension = converter.outputExtension();
        if (!extension) BatchUsageError(converter, converter.missing);
    }
    for (const std::string& list : lists) {
        if (int error = ReadNames(list, separator, batch.inputs)) {
            WriteAll(STDERR_FILENO, std::string(converter.program) + ": --files-from " + QuotedName(list) + ": " +
                                        std::strerror(error) + "\n");
            return 1;
        }
    }
    if (batch.inputs.empty()) BatchUsageError(converter, "no files named");

    if (!directory.empty()) {
        struct stat info;
        int error = stat(directory.c_str(), &info) != 0 ? errno : S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
        if (error != 0) {
            WriteAll(STDERR_FILENO,
                     std::string(converter.program) + ": -o " + QuotedName(directory) + ": " + std::strerror(error) + "\n");
            return 1;
        }
    }

    // Each output is written from one file only, and never over an input:
    // the names are compared as the directory entries they are, so that
    // "p" and "./p", or a directory written two ways, are the same, and an
    // output that exists already as an input's file under another name (a
    // hard link, or a symbolic link that a write would follow) is that
    // input too.
    size_t count = batch.inputs.size();
    batch.refused.resize(count);
    EntryKeys keys;
    std::unordered_map<std::string, size_t> inputAt, writtenFrom;
    for (size_t i = 0; i < count; i++) {
        inputAt.emplace(keys.Of(batch.inputs[i]), i);
        std::string file = FileKey(batch.inputs[i]);
        if (!file.empty()) inputAt.emplace(file, i);
    }
    for (size_t i = 0; i < count; i++) {
        batch.outputs.push_back(BatchOutputName(batch.inputs[i], directory, extension));
        const std::string output = keys.Of(batch.outputs[i]);
        auto [first, isNew] = writtenFrom.emplace(output, i);
        auto input = inputAt.find(output);
        if (input == inputAt.end()) {
            std::string file = FileKey(batch.outputs[i]);
            if (!file.empty()) input = inputAt.find(file);
        }
        const std::string shown = QuotedName(batch.outputs[i]);
        if (input != inputAt.end() && input->second == i)
            batch.refused[i] = "its output " + shown + " is the file itself";
        else if (input != inputAt.end())
            batch.refused[i] = "its output " + shown + " is the input " + QuotedName(batch.inputs[input->second]);
        else if (!isNew)
            batch.refused[i] = "its output " + shown + " is already that of " + QuotedName(batch.inputs[first->second]);
    }

    size_t bytes = sizeof(Shared) + count;
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        WriteAll(STDERR_FILENO, std::string(converter.program) + ": " + std::strerror(errno) + "\n");
        return 1;
    }
    batch.shared = new (memory) Shared{};
    batch.states = static_cast<uint8_t*>(memory) + sizeof(Shared);

    if (workers == 0) workers = CoreCount();
    if (size_t(workers) > count) workers = long(count);
    batch.progress = batch.drawing = count > BatchProgressAbove && isatty(STDERR_FILENO);
    DrawProgress(batch, true);
    Running = &batch;
    RunWorkers(batch, workers);
    Running = nullptr;

    // A worker that ended before its file was done leaves that file, and
    // those no worker took, unconverted.
    size_t failed = 0;
    for (size_t i = 0; i < count; i++) {
        if (batch.states[i] == FileConverted) continue;
        failed++;
        if (batch.states[i] != FileFailed) ErrorLine(batch, batch.inputs[i], "not converted: its worker ended early");
    }
    if (batch.progress) WriteAll(STDERR_FILENO, "\r\033[K");
    munmap(memory, bytes);
    return failed == 0 ? 0 : 1;
}
