// The scripted host of the test binaries: the test gives mouse positions,
// buttons and key words step by step; a step applies at every presented
// frame and at every poll of a waiting loop.
#include "devices/script.h"

#include <unistd.h>

#include <stdexcept>
#include <string>

#include "devices/console.h"
#include "devices/files.h"
#include "devices/host.h"
#include "devices/pc.h"

static struct {
    std::vector<ScriptStep> steps;
    size_t next;
    uint64_t frames;
    uint64_t idles;
    uint64_t advanced;   // milliseconds added by ScriptAdvanceClock
    std::vector<std::string> refreshed;   // HostRefreshDirectory's directories
    std::vector<std::string> saved;       // HostPictureSaved's paths
    std::function<void(const std::string&)> onRefresh;
} script = {};

void ScriptSetInput(const std::string& bytes) {
    int ends[2];
    if (pipe(ends) != 0) throw std::runtime_error("pipe failed");
    if (write(ends[1], bytes.data(), bytes.size()) != ssize_t(bytes.size()))
        throw std::runtime_error("test input larger than a pipe holds");
    close(ends[1]);
    dup2(ends[0], STDIN_FILENO);
    close(ends[0]);
    // The bytes are the program's typed input, as if it had taken it itself.
    ConsoleTakeInput();
}

void ScriptLoad(std::vector<ScriptStep> steps) {
    script.steps = std::move(steps);
    script.next = 0;
    script.frames = 0;
    script.idles = 0;
    script.advanced = 0;
    script.refreshed.clear();
    script.saved.clear();
    script.onRefresh = nullptr;
    Mouse.present = 1;
}

const std::vector<std::string>& ScriptRefreshedDirectories() { return script.refreshed; }
const std::vector<std::string>& ScriptSavedPictures() { return script.saved; }
void ScriptOnRefresh(std::function<void(const std::string&)> work) { script.onRefresh = std::move(work); }

size_t ScriptStepsLeft() { return script.steps.size() - script.next; }
uint64_t ScriptFrames() { return script.frames; }
uint64_t ScriptIdles() { return script.idles; }

static void ApplyNextStep(const char* where) {
    if (script.next >= script.steps.size())
        throw ScriptExhausted("script ran out at a " + std::string(where) + " after " +
                              std::to_string(script.frames) + " frames and " +
                              std::to_string(script.idles) +
                              " waits: the program is still running");
    ScriptStep& step = script.steps[script.next++];
    if (step.before) step.before();
    if (step.x >= 0) Mouse.x = uint16_t(step.x);
    if (step.y >= 0) Mouse.y = uint16_t(step.y);
    if (step.buttons >= 0) Mouse.buttons = uint8_t(step.buttons);
    for (uint16_t key : step.keys) PushKey(key);
}

void HostStart(const char*) {}

void HostPresent() {
    EndOnNotedSignal();
    script.frames++;
    ApplyNextStep("frame");
}

void HostPump() {}

void HostIdle(int) {
    EndOnNotedSignal();
    script.idles++;
    ApplyNextStep("wait");
}

// Every wait is one millisecond of the script's clock, and a test may move
// it on between steps.
uint64_t HostMilliseconds() { return script.idles + script.advanced; }

void ScriptAdvanceClock(uint64_t milliseconds) { script.advanced += milliseconds; }

void HostIdleUntil(uint64_t) { HostIdle(1); }

// A test never takes or reads the terminal it runs in; its typed input is
// a pipe (ScriptSetInput).
bool HostMayTakeTerminal() { return false; }

// The script's key words are the keyboard, its mouse states the mouse
// (which a test may take away).
bool HostHasKeyboard() { return true; }
bool HostHasMouse() { return Mouse.present != 0; }

// The test's files are its own directory's: nothing to bring in or hand
// over, but the test sees what was asked (and may bring files in itself).
void HostRefreshDirectory(const char* linuxPath) {
    script.refreshed.push_back(linuxPath);
    if (script.onRefresh) script.onRefresh(linuxPath);
}
void HostPictureSaved(const char* linuxPath) { script.saved.push_back(linuxPath); }

// Standard input first, without waiting; a step only when it gave no key.
int HostWaitForKey(int (*readInput)(int waitMilliseconds)) {
    if (readInput) {
        int key = readInput(0);
        if (key != -1) return key;
    }
    HostIdle(1);
    return -1;
}

[[noreturn]] void ExitProgram(int code) {
    throw ProgramExit{ExitCodeAfterWork(code)};
}

[[noreturn]] void ExitOnSignal(int signalNumber) {
    RunExitWork();
    throw ProgramExit{128 + signalNumber};
}

ScriptExhausted::ScriptExhausted(const std::string& what) : std::runtime_error(what) {}

int RunScripted(const std::function<void()>& program) {
    try {
        program();
    } catch (const ProgramExit& exit) {
        // The program has ended: the files it left open close, as they
        // would with a real process.
        CloseFilesLeftOpen();
        return exit.code;
    }
    return -1;
}
