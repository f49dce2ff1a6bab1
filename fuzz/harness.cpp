// What the fuzz targets share.
#include "fuzz/harness.h"

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "canvas/picture.h"
#include "devices/files.h"
#include "devices/host.h"
#include "devices/script.h"

// The scratch directory, made once with an absolute path; the working
// directory from the first input on, removed when the fuzzer exits.
static std::string scratch;

static std::set<int> OpenDescriptors() {
    std::set<int> open;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.' && std::atoi(entry->d_name) != dirfd(dir))
                open.insert(std::atoi(entry->d_name));
        closedir(dir);
    }
    return open;
}

static void RemoveScratch() {
    if (scratch.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
}

// libFuzzer's options that name a file or directory.
static const char* const PathOptions[] = {
    "-artifact_prefix=", "-exact_artifact_path=", "-dict=", "-merge_control_file=",
    "-features_dir=", "-stop_file=",
};

static std::string Absolute(const std::string& path, const std::string& from) {
    return path.empty() || path[0] == '/' ? path : from + "/" + path;
}

// The command line with every path made absolute (the corpus directories,
// the inputs and the path options), and the artifacts' default of the
// working directory written out, so that the scratch directory can become
// the working directory: libFuzzer reads the corpus and writes its
// findings after the first input has run.
static std::vector<std::string> AbsoluteArguments(int argc, char** argv, const std::string& from) {
    std::vector<std::string> out = {argv[0]};   // libFuzzer wants it as it was
    bool artifactPrefix = false;
    for (int i = 1; i < argc; i++) {
        std::string argument = argv[i];
        if (argument.empty() || argument[0] != '-') {
            out.push_back(Absolute(argument, from));
            continue;
        }
        for (const char* option : PathOptions) {
            size_t length = std::strlen(option);
            if (argument.compare(0, length, option) != 0) continue;
            argument = option + Absolute(argument.substr(length), from);
            if (std::strcmp(option, "-artifact_prefix=") == 0) artifactPrefix = true;
        }
        out.push_back(argument);
    }
    if (!artifactPrefix) out.push_back("-artifact_prefix=" + from + "/");
    return out;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    char here[PATH_MAX];
    if (!getcwd(here, sizeof here)) std::abort();
    static std::vector<std::string> arguments = AbsoluteArguments(*argc, *argv, here);
    static std::vector<char*> pointers = {(*argv)[0]};
    for (size_t i = 1; i < arguments.size(); i++) pointers.push_back(arguments[i].data());
    pointers.push_back(nullptr);
    *argc = int(arguments.size());
    *argv = pointers.data();

    const char* tmp = std::getenv("TMPDIR");
    std::string base = Absolute(tmp && *tmp ? tmp : "/tmp", here);
    std::vector<char> name(base.begin(), base.end());
    const char pattern[] = "/farbix-fuzz-XXXXXX";
    name.insert(name.end(), pattern, pattern + sizeof pattern);
    if (!mkdtemp(name.data())) std::abort();
    scratch = name.data();
    std::atexit(RemoveScratch);
    return 0;
}

void StartFuzzProgram() {
    static bool started = false;
    if (started) return;
    started = true;
    if (scratch.empty() || chdir(scratch.c_str()) != 0) std::abort();
    // The start-up lines would only flood the fuzzer's output.
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    ScriptLoad({});
    StartUp(40);
}

void WriteFuzzInput(const char* name, const uint8_t* data, size_t size) {
    FILE* file = std::fopen(name, "wb");
    if (!file) std::abort();
    if (size && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);
}

void TakeFuzzInput(const char* name, const uint8_t* data, size_t size) {
    StartFuzzProgram();
    WriteFuzzInput(name, data, size);
}

void RunGuarded(const std::function<void()>& step) {
    // libFuzzer and the sanitizers open descriptors of their own between
    // inputs (the symbolizer's pipes): only the step's count.
    const std::set<int> before = OpenDescriptors();
    try {
        step();
    } catch (const ProgramExit&) {
    } catch (const ScriptExhausted&) {
    }
    // A stop leaves the files it was reading open (the real program ends
    // there): they close with their buffers. A descriptor the step opened
    // and that is still open after that is one the program lost track of,
    // which would pile up over millions of inputs: a finding.
    CloseFilesLeftOpen();
    for (int fd : OpenDescriptors())
        if (!before.count(fd)) {
            char target[PATH_MAX] = {};
            ssize_t length = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
            std::fprintf(stderr, "fuzz harness: descriptor %d (%s) left open by the input\n", fd,
                         length > 0 ? target : "?");
            std::abort();
        }
}

void ReadPictureGuarded(const std::function<void(const std::string&, DatPicture&)>& reader, const char* name) {
    RunGuarded([&] {
        DatPicture picture;
        reader(name, picture);
    });
}

Image CheckImageReader(ImageReader read, bool looks, const uint8_t* data, size_t size) {
    Image image;
    std::string reason;
    if (!read(data, size, image, reason)) {
        if (reason.empty()) std::abort();
        return Image{};
    }
    if (!looks || image.width == 0 || image.height == 0 || image.width > ImageLargestSide ||
        image.height > ImageLargestSide)
        std::abort();
    if (image.pixels.size() != size_t(image.width) * image.height * (image.indexed ? 1 : 3)) std::abort();
    if (image.palette.size() % 3 || image.palette.size() > 768 || (!image.indexed && !image.palette.empty()))
        std::abort();
    return image;
}
