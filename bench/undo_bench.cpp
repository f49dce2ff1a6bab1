// The undo history: the memory that 100 steps of full-view strokes hold
// (goal: at most 32 MB; beside it 100 steps that each change the whole
// picture and its colours, the most the history can hold), and the time of one undo and of the end of one step
// when the step changed the whole picture and its colours (goal: well inside
// a frame of 14 ms).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <random>
#include <vector>

#include "bench/start.h"
#include "canvas/brushes.h"
#include "canvas/picture.h"
#include "devices/pc.h"
#include "dialogs/palettes.h"
#include "editor/state.h"
#include "editor/undo.h"

// Every pixel of the picture from the generator, so that no run repeats.
static void FillWithNoise(std::mt19937& random) {
    uint8_t row[640];
    for (uint32_t y = 0; y < 400; y++) {
        for (uint8_t& pixel : row) pixel = uint8_t(random());
        PutPictureRow(y, row, 640);
    }
}

// A stroke of the largest square pen zigzagging over the whole view, the
// toolbar hidden, as the editor paints one between two mouse samples.
static void PenStrokeOverTheView(uint8_t colour) {
    for (int16_t y = 0; y < 200; y += 4)
        if (y / 4 % 2 == 0)
            DrawBrushLine(0, y, 319, y, colour);
        else
            DrawBrushLine(319, y, 0, y, colour);
}

// Every pixel of the view a new value: what no stroke can exceed.
static void EveryViewPixelNew(std::mt19937& random) {
    for (uint16_t y = 0; y < 200; y++)
        for (uint16_t x = 0; x < 320; x++) PutPicturePixel(y, x, uint8_t(1 + random() % 255));
}

// A step that changed every pixel of the picture and the colours, as
// opening a picture does.
static void WholePictureStep(std::mt19937& random, uint8_t colourShift) {
    FillWithNoise(random);
    for (int i = 0; i < 256; i++)
        WorkingPalette[i] = {uint8_t(i + colourShift), uint8_t(i * 3), uint8_t(255 - i), 0};
    DacWrite(WorkingPalette);
}

// Bytes the allocator has handed out, from its heap and as mapped blocks.
static size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

enum StepShape { PenStroke, EveryViewPixelNewStroke, WholePictureAndColours };

// Builds the history of 100 steps over a picture of noise; the counters are
// the bytes it holds, as the history counts them and as the heap grew.
static void HundredSteps(benchmark::State& state, StepShape shape) {
    StartUpQuietly();
    ResetEditorState();
    CanvasLeft = 0;
    DrawEnabled = 1;
    PenKind = 4;
    ViewOrigin = {0, 0};
    double historyBytes = 0, heapBytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ResetUndo();
        std::mt19937 random(7);
        FillWithNoise(random);
        const size_t heap = HeapInUse();
        state.ResumeTiming();
        EndStep();
        for (int k = 0; k < UndoStepLimit; k++) {
            if (shape == PenStroke) PenStrokeOverTheView(uint8_t(16 + k));
            if (shape == EveryViewPixelNewStroke) EveryViewPixelNew(random);
            if (shape == WholePictureAndColours) WholePictureStep(random, uint8_t(k));
            EndStep();
        }
        state.PauseTiming();
        if (StepsToUndo() != UndoStepLimit) state.SkipWithError("not every stroke became a step");
        historyBytes = double(UndoHistoryBytes());
        heapBytes = double(HeapInUse() - heap);
        state.ResumeTiming();
    }
    state.counters["history_bytes"] = historyBytes;
    state.counters["heap_bytes"] = heapBytes;
}

static void BM_HundredPenStrokes(benchmark::State& state) { HundredSteps(state, PenStroke); }
BENCHMARK(BM_HundredPenStrokes)->Unit(benchmark::kMillisecond);

static void BM_HundredStrokesEveryPixelNew(benchmark::State& state) {
    HundredSteps(state, EveryViewPixelNewStroke);
}
BENCHMARK(BM_HundredStrokesEveryPixelNew)->Unit(benchmark::kMillisecond);

// The most any step can hold: every pixel of the picture and every colour.
static void BM_HundredWholePictureSteps(benchmark::State& state) {
    HundredSteps(state, WholePictureAndColours);
}
BENCHMARK(BM_HundredWholePictureSteps)->Unit(benchmark::kMillisecond);

// A fresh history that starts from a whole-picture step's picture.
static void StartFromWholePicture(std::mt19937& random) {
    StartUpQuietly();
    ResetUndo();
    WholePictureStep(random, 0);
    EndStep();
}

// One undo or redo (in turn) of that step: the flip of the picture and of
// the colours, the colour table loaded.
static void BM_UndoWholePictureChange(benchmark::State& state) {
    std::mt19937 random(3);
    StartFromWholePicture(random);
    WholePictureStep(random, 128);
    EndStep();
    bool undo = true;
    for (auto _ : state) {
        if (undo ? !UndoStep() : !RedoStep()) state.SkipWithError("no step to undo or redo");
        undo = !undo;
        benchmark::DoNotOptimize(Quadrant[3][63999]);
    }
}
BENCHMARK(BM_UndoWholePictureChange)->Unit(benchmark::kMicrosecond);

// The end of that step: the change taken from every row of the picture, as
// the pass that ends it takes it.
static void BM_EndWholePictureStep(benchmark::State& state) {
    std::mt19937 random(5);
    StartFromWholePicture(random);
    uint8_t shift = 0;
    for (auto _ : state) {
        state.PauseTiming();
        WholePictureStep(random, shift += 64);
        state.ResumeTiming();
        EndStep();
    }
}
BENCHMARK(BM_EndWholePictureStep)->Unit(benchmark::kMicrosecond);
