// The editor's BMP loading, error screens included.
#include <cstdint>

#include "devices/script.h"
#include "dialogs/open.h"
#include "editor/state.h"
#include "fuzz/harness.h"

// Loads the input as in.bmp while scripted Esc keys answer any error screen.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TakeFuzzInput("in.bmp", data, size);
    // A load still waiting after eight steps ends by ScriptExhausted, which RunGuarded catches.
    std::vector<ScriptStep> steps(8);
    for (ScriptStep& step : steps) step.keys = {KeyEsc};
    ScriptLoad(steps);
    RunGuarded([] { LoadBmp("in.bmp"); });
    return 0;
}
