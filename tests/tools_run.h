// Helpers for the companion programs' tests: a program run in-process with
// its answers on standard input, and small DAT and BMP files built byte by
// byte (independently of the readers and writers under test).
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "devices/console.h"
#include "devices/pc.h"
#include "devices/script.h"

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

inline void PutLe16(std::string& bytes, uint32_t value) {
    bytes += char(value & 0xFF);
    bytes += char(value >> 8 & 0xFF);
}
inline void PutLe32(std::string& bytes, uint32_t value) {
    PutLe16(bytes, value & 0xFFFF);
    PutLe16(bytes, value >> 16);
}
inline uint32_t Le16At(const std::string& bytes, size_t at) {
    return uint8_t(bytes.at(at)) | uint8_t(bytes.at(at + 1)) << 8;
}
inline uint32_t Le32At(const std::string& bytes, size_t at) {
    return Le16At(bytes, at) | Le16At(bytes, at + 2) << 16;
}
inline uint8_t ByteAt(const std::string& bytes, size_t at) { return uint8_t(bytes.at(at)); }

// A pixel value for (x, y) that differs between neighbours in both
// directions, so swapped, mirrored or skipped pixels show.
inline uint8_t TestPixel(uint32_t x, uint32_t y) { return uint8_t(x * 7 + y * 31 + 1); }

// A DAT file: MaxX, MaxY, then rows from the top.
inline std::string MakeDat(uint32_t width, uint32_t height,
                           const std::function<uint8_t(uint32_t, uint32_t)>& pixel = TestPixel) {
    std::string bytes;
    PutLe16(bytes, width - 1);
    PutLe16(bytes, height - 1);
    for (uint32_t y = 0; y < height; y++)
        for (uint32_t x = 0; x < width; x++) bytes += char(pixel(x, y));
    return bytes;
}

// The fields of a BMP header, as a test wants to vary them.
struct BmpFields {
    uint16_t type = 0x4D42;
    uint16_t reserved1 = 0, reserved2 = 0;
    uint32_t offBits = 1078;
    int32_t width = 0, height = 0;
    uint16_t planes = 1, bitCount = 8;
    uint32_t compression = 0;
    int64_t sizeImage = -1;      // -1: the length of the rows
    int32_t xPels = 3937, yPels = 3937;
    uint32_t clrUsed = 0, clrImportant = 0;
};

// A palette whose channels differ from each other and between entries.
inline std::string TestPalette() {
    std::string palette;
    for (int i = 0; i < 256; i++) {
        palette += char(i);                // blue
        palette += char(255 - i);          // green
        palette += char((i * 5 + 3) & 0xFF);   // red
        palette += char(0);
    }
    return palette;
}

// A BMP file: the header from the fields, the palette, then the rows with
// the picture's bottom row first, each padded with padByte; a gap between
// the palette and offBits is filled with padByte too.
inline std::string MakeBmp(BmpFields f,
                           const std::function<uint8_t(uint32_t, uint32_t)>& pixel = TestPixel,
                           uint8_t padByte = 0xEE, const std::string& palette = TestPalette()) {
    uint32_t width = uint32_t(f.width > 0 ? f.width : 0);
    uint32_t height = uint32_t(f.height > 0 ? f.height : 0);
    uint32_t padding = (4 - width % 4) % 4;
    std::string rows;
    for (uint32_t k = 0; k < height; k++) {
        uint32_t y = height - 1 - k;
        for (uint32_t x = 0; x < width; x++) rows += char(pixel(x, y));
        rows += std::string(padding, char(padByte));
    }
    uint32_t sizeImage = f.sizeImage < 0 ? uint32_t(rows.size()) : uint32_t(f.sizeImage);
    std::string bytes;
    PutLe16(bytes, f.type);
    PutLe32(bytes, uint32_t(f.offBits + rows.size()));
    PutLe16(bytes, f.reserved1);
    PutLe16(bytes, f.reserved2);
    PutLe32(bytes, f.offBits);
    PutLe32(bytes, 40);
    PutLe32(bytes, uint32_t(f.width));
    PutLe32(bytes, uint32_t(f.height));
    PutLe16(bytes, f.planes);
    PutLe16(bytes, f.bitCount);
    PutLe32(bytes, f.compression);
    PutLe32(bytes, sizeImage);
    PutLe32(bytes, uint32_t(f.xPels));
    PutLe32(bytes, uint32_t(f.yPels));
    PutLe32(bytes, f.clrUsed);
    PutLe32(bytes, f.clrImportant);
    bytes += palette;
    if (f.offBits > bytes.size()) bytes += std::string(f.offBits - bytes.size(), char(padByte));
    return bytes + rows;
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
