// The frame path: ComposeFrame against a plain three-buffer select over the
// same 64000 bytes, measured in the same run so the two times can be set
// side by side (the goal is ComposeFrame within twice the plain loop).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/start.h"
#include "canvas/compositor.h"
#include "canvas/picture.h"
#include "devices/pc.h"
#include "devices/script.h"
#include "editor/state.h"
#include "sprites/ems.h"

// The scripted host takes one step per presented frame; a short script is
// loaded again whenever it runs out, outside the timed part.
constexpr size_t ScriptLength = 4096;

static void PrepareCanvas() {
    StartUpQuietly();
    for (int q = 0; q < 4; q++)
        for (int i = 0; i < ScreenBytes; i++) Quadrant[q][i] = uint8_t(i * 7 + q);
    for (int i = 0; i < ScreenBytes; i++) {
        OverlayLayer[i] = (i % 320) < 50 ? uint8_t(i % 13) : 0;
        ZoomBuffer[i] = uint8_t(i * 3);
    }
    ScriptLoad(std::vector<ScriptStep>(ScriptLength));
}

static void ComposeWithView(benchmark::State& state, uint16_t x, uint16_t y, uint8_t zoom) {
    PrepareCanvas();
    ViewOrigin = {x, y};
    ZoomMode = zoom;
    for (auto _ : state) {
        if (ScriptStepsLeft() == 0) {
            state.PauseTiming();
            ScriptLoad(std::vector<ScriptStep>(ScriptLength));
            state.ResumeTiming();
        }
        // A cursor mark, as every editor frame draws one.
        CursorLayer[100 * 320 + 160] = 15;
        ComposeFrame();
        benchmark::DoNotOptimize(Video.frame);
    }
    ZoomMode = 0;
    state.SetBytesProcessed(int64_t(state.iterations()) * ScreenBytes);
}

// Arguments: view origin x, y.
static void BM_ComposeFrame(benchmark::State& state) {
    ComposeWithView(state, uint16_t(state.range(0)), uint16_t(state.range(1)), 0);
}
static void BM_ComposeFrame_Zoom(benchmark::State& state) { ComposeWithView(state, 0, 0, 1); }

// The reference: one flat picture buffer, overlay and cursor, selected byte
// by byte into the frame, with nothing else done.
static void BM_PlainThreeBufferSelect(benchmark::State& state) {
    std::vector<uint8_t> picture(ScreenBytes), overlay(ScreenBytes), cursor(ScreenBytes);
    for (int i = 0; i < ScreenBytes; i++) {
        picture[i] = uint8_t(i * 7);
        overlay[i] = (i % 320) < 50 ? uint8_t(i % 13) : 0;
    }
    cursor[100 * 320 + 160] = 15;
    for (auto _ : state) {
        const uint8_t* p = picture.data();
        const uint8_t* o = overlay.data();
        const uint8_t* c = cursor.data();
        uint8_t* out = Video.frame;
        for (int i = 0; i < ScreenBytes; i++) {
            uint8_t value = p[i];
            if (o[i]) value = o[i];
            if (c[i]) value = c[i];
            out[i] = value;
        }
        benchmark::DoNotOptimize(Video.frame);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * ScreenBytes);
}

BENCHMARK(BM_PlainThreeBufferSelect);
BENCHMARK(BM_ComposeFrame)
    ->Args({0, 0})
    ->Args({8, 8})
    ->Args({16, 0})
    ->Args({160, 100})
    ->Args({304, 192})
    ->Args({320, 200});
BENCHMARK(BM_ComposeFrame_Zoom);
