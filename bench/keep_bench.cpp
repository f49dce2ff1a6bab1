// The keep file on the frame path: the poll that every present and wait
// runs (nothing changed, and a change seen), the keep write of the whole
// picture, and the worst frame it can fall in: the end of a step that
// changed the whole picture and its colours followed by the keep write in
// the same pass (goal: that frame within its 14.3 ms).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <random>
#include <string>

#include "bench/start.h"
#include "canvas/picture.h"
#include "devices/pc.h"
#include "dialogs/keep.h"
#include "dialogs/palettes.h"
#include "dialogs/rescue.h"
#include "editor/undo.h"

// The keeping of a run in a scratch state directory, its picture marked as
// on file; removed again at the benchmark's end.
class ScratchKeeping {
public:
    ScratchKeeping() {
        char name[] = "/tmp/farbix-keep-bench-XXXXXX";
        root_ = mkdtemp(name);
        setenv("XDG_STATE_HOME", root_.c_str(), 1);
        PictureArgument = root_ + "/";
        StartUpQuietly();
        MarkPictureKept();
        StartKeeping();
    }
    ~ScratchKeeping() {
        ResetKeep();
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

private:
    std::string root_;
};

static void ChangeEveryPixel(std::mt19937& random) {
    uint8_t row[640];
    for (uint32_t y = 0; y < 400; y++) {
        for (uint8_t& pixel : row) pixel = uint8_t(random());
        PutPictureRow(y, row, 640);
    }
}

// The poll with nothing changed: the glance at the picture's writes and
// the colours.
static void BM_KeepPollUnchanged(benchmark::State& state) {
    ScratchKeeping keeping;
    KeepWithinSecond();
    for (auto _ : state) KeepWithinSecond();
}
BENCHMARK(BM_KeepPollUnchanged)->Unit(benchmark::kMicrosecond);

// The poll in the middle of a stroke: a pixel written since the last one.
static void BM_KeepPollDuringStroke(benchmark::State& state) {
    ScratchKeeping keeping;
    uint16_t x = 0;
    for (auto _ : state) {
        x = uint16_t((x + 1) % 320);
        PutPicturePixel(100, x, uint8_t(x));
        KeepWithinSecond();
    }
}
BENCHMARK(BM_KeepPollDuringStroke)->Unit(benchmark::kMicrosecond);

// The keep write: the picture compared with the last mark, copied and
// written whole to the keep file (replacing the last one).
static void BM_KeepWrite(benchmark::State& state) {
    ScratchKeeping keeping;
    uint8_t colour = 0;
    for (auto _ : state) {
        state.PauseTiming();
        PutPicturePixel(10, 10, ++colour);
        state.ResumeTiming();
        FarbixKeepNow();
    }
}
BENCHMARK(BM_KeepWrite)->Unit(benchmark::kMicrosecond);

// The worst pass: a step that changed every pixel and colour ends, and the
// keep write falls in the same pass.
static void BM_EndOfStepAndKeepWrite(benchmark::State& state) {
    ScratchKeeping keeping;
    std::mt19937 random(11);
    ResetUndo();
    EndStep();
    uint8_t shift = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ChangeEveryPixel(random);
        shift += 64;
        for (int i = 0; i < 256; i++) WorkingPalette[i] = {uint8_t(i + shift), uint8_t(i * 3), uint8_t(255 - i), 0};
        DacWrite(WorkingPalette);
        state.ResumeTiming();
        EndStep();
        FarbixKeepNow();
    }
}
BENCHMARK(BM_EndOfStepAndKeepWrite)->Unit(benchmark::kMicrosecond);
