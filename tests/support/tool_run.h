// Helpers for the companion programs' tests: a program run in-process with
// its answers on standard input, or with a test answering at each wait, and
// the screen it leaves. Their files come from tests/support/test_files.h.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "devices/console.h"
#include "devices/pc.h"
#include "devices/script.h"
#include "tests/support/test_files.h"

// A picture size, the case of many tables, and its name for SCOPED_TRACE.
struct PictureSize {
    uint32_t width, height;
};
inline std::string SizeName(int64_t width, int64_t height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

struct ToolRun {
    int code;          // exit code (-1: the program returned by itself)
    std::string out;   // everything written to standard output
};

// Runs a program body with the answers as standard input; spare script
// steps let every presented frame and waiting poll go by.
inline ToolRun RunTool(const std::function<void()>& program, const std::string& answers) {
    ScriptSetInput(answers);
    ScriptLoad(std::vector<ScriptStep>(64));
    ConsoleTakeInput();
    testing::internal::CaptureStdout();
    ToolRun run{};
    try {
        run.code = RunScripted(program);
    } catch (...) {
        run.out = testing::internal::GetCapturedStdout();
        ADD_FAILURE() << "the program did not end; it wrote:\n" << run.out;
        run.code = -2;
        return run;
    }
    run.out = testing::internal::GetCapturedStdout();
    return run;
}

// True when the screen shows the picture's top-left part at its own
// top-left corner and colour 0 elsewhere; the first difference otherwise.
inline testing::AssertionResult ScreenShows(uint32_t width, uint32_t height,
                                            const std::function<uint8_t(uint32_t, uint32_t)>& pixel) {
    for (uint32_t y = 0; y < uint32_t(ScreenHeight); y++)
        for (uint32_t x = 0; x < uint32_t(ScreenWidth); x++) {
            uint8_t want = x < width && y < height ? pixel(x, y) : 0;
            uint8_t got = Video.frame[y * ScreenWidth + x];
            if (got != want)
                return testing::AssertionFailure() << "screen (" << x << ", " << y << ") is "
                                                   << int(got) << ", expected " << int(want);
        }
    return testing::AssertionSuccess();
}

// The colour table holds the palette bytes (blue, green, red, 0 per entry)
// shifted right by 2.
inline void ExpectDacHolds(const std::string& palette) {
    for (int i = 0; i < 256; i++) {
        EXPECT_EQ(Video.dac[i][0], ByteAt(palette, i * 4 + 2) >> 2) << "red of " << i;
        EXPECT_EQ(Video.dac[i][1], ByteAt(palette, i * 4 + 1) >> 2) << "green of " << i;
        EXPECT_EQ(Video.dac[i][2], ByteAt(palette, i * 4 + 0) >> 2) << "blue of " << i;
    }
}

// A file cut short, and how the program must stop on it.
struct ShortFileCase {
    const char* what;
    size_t length;                    // bytes kept of the file; 0: no file at all
    int code;                         // exit code
    std::optional<uint16_t> mode = {};   // display mode when it stops, where checked
};

// Runs the program with the answers once for each case, over the first
// bytes of `file` written under `name`; `more` checks each run further.
inline void ExpectShortFilesStop(void (*program)(), const std::string& answers, const std::string& name,
                                 const std::string& file, const std::vector<ShortFileCase>& cases,
                                 const std::function<void(const ToolRun&)>& more = nullptr) {
    for (const ShortFileCase& c : cases) {
        SCOPED_TRACE(c.what);
        ResetPc();
        std::remove(name.c_str());
        if (c.length) WriteTestFile(name, file.substr(0, c.length));
        ToolRun run = RunTool(program, answers);
        EXPECT_EQ(run.code, c.code);
        if (c.mode) {
            EXPECT_EQ(Video.mode, *c.mode);
        }
        if (more) more(run);
    }
}

// What a test does at one poll of a program's waiting loop: checks the
// moment, then types some bytes on the program's standard input.
struct WaitAction {
    std::function<void()> check;
    std::string typed;
};

// Runs a program with the first answers on a standard input that stays
// open: at each poll of a waiting loop the next action runs, so a test sees
// what the program has done before each wait and answers it only then.
// Returns the exit code; `done` counts the actions that ran.
inline int RunWithWaits(const std::function<void()>& program, const std::string& answers,
                        const std::vector<WaitAction>& actions, size_t& done) {
    int ends[2];
    if (pipe(ends) != 0) throw std::runtime_error("pipe failed");
    dup2(ends[0], STDIN_FILENO);
    close(ends[0]);
    int typing = ends[1];
    auto type = [typing](const std::string& bytes) {
        if (write(typing, bytes.data(), bytes.size()) != ssize_t(bytes.size()))
            ADD_FAILURE() << "typing failed";
    };
    type(answers);
    done = 0;
    uint64_t idlesSeen = 0;
    ScriptStep step;
    step.before = [&] {
        if (ScriptIdles() == idlesSeen) return;   // a presented frame, no wait
        idlesSeen = ScriptIdles();
        if (done >= actions.size()) {
            ADD_FAILURE() << "the program waits once more than expected";
            type("\n");
            done++;
            return;
        }
        actions[done].check();
        type(actions[done].typed);
        done++;
    };
    ScriptLoad(std::vector<ScriptStep>(64, step));
    ConsoleTakeInput();
    testing::internal::CaptureStdout();
    int code = -2;
    try {
        code = RunScripted(program);
    } catch (const ScriptExhausted& exhausted) {
        ADD_FAILURE() << exhausted.what();
    }
    testing::internal::GetCapturedStdout();
    close(typing);
    return code;
}
