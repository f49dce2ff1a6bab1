// What the fuzz targets share.
#include "fuzz/harness.h"

#include <stdlib.h>
#include <unistd.h>

#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <set>

#include "canvas/picture.h"
#include "devices/host.h"
#include "devices/script.h"

// Descriptors open before the first input; a run-time error stop leaves the
// file it was reading open (the real program ends there), which would use
// up the descriptors over many inputs.
static std::set<int> baseDescriptors;

static std::set<int> OpenDescriptors() {
    std::set<int> open;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') open.insert(std::atoi(entry->d_name));
        closedir(dir);
    }
    return open;
}

void StartFuzzProgram() {
    static bool started = false;
    if (started) return;
    started = true;
    char name[] = "/tmp/farbix-fuzz-XXXXXX";
    if (!mkdtemp(name) || chdir(name) != 0) std::abort();
    // The start-up lines would only flood the fuzzer's output.
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    ScriptLoad({});
    StartUp(40);
    baseDescriptors = OpenDescriptors();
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
    try {
        step();
    } catch (const ProgramExit&) {
    } catch (const ScriptExhausted&) {
    }
    for (int fd : OpenDescriptors())
        if (!baseDescriptors.count(fd)) close(fd);
}

void ReadPictureGuarded(const std::function<void(const std::string&, DatPicture&)>& reader, const char* name) {
    RunGuarded([&] {
        DatPicture picture;
        reader(name, picture);
    });
}
