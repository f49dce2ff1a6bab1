// What the fuzz targets share.
#include "fuzz/harness.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "canvas/picture.h"
#include "devices/host.h"
#include "devices/script.h"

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
}

void WriteFuzzInput(const char* name, const uint8_t* data, size_t size) {
    FILE* file = std::fopen(name, "wb");
    if (!file) std::abort();
    if (size && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);
}

void RunGuarded(const std::function<void()>& step) {
    try {
        step();
    } catch (const ProgramExit&) {
    } catch (const ScriptExhausted&) {
    }
}
