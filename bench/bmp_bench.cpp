// Loading and saving a 640 x 400 BMP against plain buffered reads and writes
// of the same number of bytes (the write into a new file renamed over the
// old one, as a save must), in the same run (goal: within 3 times).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "canvas/picture.h"
#include "devices/pc.h"
#include "devices/script.h"
#include "dialogs/open.h"
#include "dialogs/palettes.h"
#include "dialogs/save.h"
#include "formats/bmp.h"

constexpr size_t FileBytes = 1078 + 640 * 400;

// A scratch working directory with pho/big.bmp and a started picture store.
static void Prepare() {
    static bool ready = false;
    if (ready) return;
    ready = true;
    char name[] = "/tmp/farbix-bench-XXXXXX";
    std::filesystem::current_path(mkdtemp(name));
    std::filesystem::create_directory("pho");
    StartUp(40);
    std::vector<uint8_t> pixels(640 * 400);
    for (size_t i = 0; i < pixels.size(); i++) pixels[i] = uint8_t(i * 7 + i / 640);
    PaletteEntry palette[256] = {};
    WriteBmpFile("pho/big.bmp", 640, 400, palette, pixels.data(), 640, false);
    std::vector<uint8_t> plain(FileBytes, 1);
    FILE* file = std::fopen("plain.bin", "wb");
    std::fwrite(plain.data(), 1, plain.size(), file);
    std::fclose(file);
}

static void BM_LoadBmp(benchmark::State& state) {
    Prepare();
    for (auto _ : state) {
        LoadBmp("pho\\big.bmp");
        benchmark::DoNotOptimize(Quadrant[3][63999]);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * FileBytes);
}
BENCHMARK(BM_LoadBmp);

static void BM_PlainRead(benchmark::State& state) {
    Prepare();
    std::vector<uint8_t> buffer(FileBytes);
    for (auto _ : state) {
        FILE* file = std::fopen("plain.bin", "rb");
        size_t got = std::fread(buffer.data(), 1, buffer.size(), file);
        std::fclose(file);
        benchmark::DoNotOptimize(got);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * FileBytes);
}
BENCHMARK(BM_PlainRead);

// The whole save of key 1: resolution screen, one frame, palette and rows.
static void BM_SaveBmp(benchmark::State& state) {
    Prepare();
    for (auto _ : state) {
        ScriptStep key;
        key.keys = {0x0231};
        ScriptLoad({key, {}});
        SaveBmp("out");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * FileBytes);
}
BENCHMARK(BM_SaveBmp);

// SaveBmp's reference does what a save that never leaves a half-written
// file must do at the least: a new file created, written and closed, then
// renamed over the one of the iteration before.
static void BM_PlainWrite(benchmark::State& state) {
    Prepare();
    std::vector<uint8_t> buffer(FileBytes, 3);
    for (auto _ : state) {
        FILE* file = std::fopen("plainout.new", "wb");
        std::fwrite(buffer.data(), 1, buffer.size(), file);
        std::fclose(file);
        std::rename("plainout.new", "plainout.bin");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * FileBytes);
}
BENCHMARK(BM_PlainWrite);
