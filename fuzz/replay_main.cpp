// A fuzz target without libFuzzer: runs the target once on every file of
// the directories and files it is given, as libFuzzer runs a corpus, so
// that a plain or sanitizer build replays the seeds as a test. A target may
// say what its inputs as a whole should have reached and did not
// (FuzzReplayShortfall); the replay fails then.
//   <target>_replay PATH...
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// Empty when the inputs reached all they should; defined by a target.
__attribute__((weak)) std::string FuzzReplayShortfall();

int main(int argc, char** argv) {
    LLVMFuzzerInitialize(&argc, &argv);
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; i++) {
        if (argv[i][0] == '-') continue;   // libFuzzer's options
        const std::filesystem::path path = argv[i];
        if (std::filesystem::is_directory(path)) {
            for (const auto& entry : std::filesystem::directory_iterator(path))
                if (entry.is_regular_file()) inputs.push_back(entry.path());
        } else {
            inputs.push_back(path);
        }
    }
    if (inputs.empty()) {
        std::fprintf(stderr, "replay: no inputs\n");
        return 2;
    }
    for (const auto& input : inputs) {
        std::ifstream file(input, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    const std::string shortfall = FuzzReplayShortfall ? FuzzReplayShortfall() : "";
    std::fprintf(stderr, "replay: %zu inputs%s%s\n", inputs.size(), shortfall.empty() ? "" : "; never reached: ",
                 shortfall.c_str());
    return shortfall.empty() ? 0 : 1;
}
