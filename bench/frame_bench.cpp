// The present path without a display: converting a frame through the colour
// table (goal: a 320 x 200 frame in under 0.2 ms), the change test that
// lets an unchanged screen skip the conversion, and the one-pass
// enlargement that draws a window without a GPU.
#include <benchmark/benchmark.h>

#include <vector>

#include "devices/host.h"
#include "devices/pc.h"

static void FillFrame() {
    ResetPc();
    SetGraphicsMode();
    for (int i = 0; i < ScreenBytes; i++) Video.frame[i] = uint8_t(i * 7 + i / 320);
}

static void BM_ConvertFrame320x200(benchmark::State& state) {
    FillFrame();
    std::vector<uint32_t> out(ScreenBytes);
    for (auto _ : state) {
        ConvertFrame(Video.frame, ScreenBytes, Video.dac, out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * ScreenBytes);
}
BENCHMARK(BM_ConvertFrame320x200)->Unit(benchmark::kMicrosecond);

static void BM_ConvertFrame640x400(benchmark::State& state) {
    ResetPc();
    SetVesaMode();
    for (int i = 0; i < VesaBytes; i++) Video.vesaFrame[i] = uint8_t(i * 13);
    std::vector<uint32_t> out(VesaBytes);
    for (auto _ : state) {
        ConvertFrame(Video.vesaFrame, VesaBytes, Video.dac, out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * VesaBytes);
}
BENCHMARK(BM_ConvertFrame640x400)->Unit(benchmark::kMicrosecond);

// An idle screen: the frame and colour table are compared, nothing converted.
static void BM_PresentUnchangedFrame(benchmark::State& state) {
    FillFrame();
    std::vector<uint32_t> out(VesaBytes);
    int width, height;
    ForgetConvertedFrame();
    ConvertFrameIfChanged(out.data(), width, height);
    for (auto _ : state) benchmark::DoNotOptimize(ConvertFrameIfChanged(out.data(), width, height));
}
BENCHMARK(BM_PresentUnchangedFrame)->Unit(benchmark::kMicrosecond);

// A frame in which one pixel changed each time: compared, kept and converted.
static void BM_PresentChangedFrame(benchmark::State& state) {
    FillFrame();
    std::vector<uint32_t> out(VesaBytes);
    int width, height;
    int at = 0;
    for (auto _ : state) {
        Video.frame[at]++;
        at = (at + 4099) % ScreenBytes;
        benchmark::DoNotOptimize(ConvertFrameIfChanged(out.data(), width, height));
    }
}
BENCHMARK(BM_PresentChangedFrame)->Unit(benchmark::kMicrosecond);

// The window's enlargement without a GPU: a converted 320 x 200 frame drawn
// into the 960 x 720 window in one pass (rows 3.6 times as tall).
static void BM_ScaleFrame960x720(benchmark::State& state) {
    std::vector<uint32_t> frame(ScreenBytes), out(960 * 720), lines(2 * 960);
    for (size_t i = 0; i < frame.size(); i++) frame[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
    std::vector<ScaleStep> columns(960), rows(720);
    PlanScale(320, 960, columns.data());
    PlanScale(200, 720, rows.data());
    for (auto _ : state) {
        ScaleRows(frame.data(), 320, columns.data(), 960, rows.data(), 0, 719, out.data(), 960, lines.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 960 * 720);
}
BENCHMARK(BM_ScaleFrame960x720)->Unit(benchmark::kMicrosecond);
