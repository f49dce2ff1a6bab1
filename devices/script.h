// Test scripts for the scripted host: one step per presented frame or per
// poll of a waiting loop. A field of -1 keeps the previous value.
#pragma once
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

struct ScriptStep {
    int x = -1, y = -1;             // pointer in screen pixels
    int buttons = -1;               // ButtonLeftBit | ButtonRightBit | ButtonMiddleBit
    std::vector<uint16_t> keys;     // key words pushed at this step
    std::function<void()> before;   // runs first, for checks at this moment
};

// Thrown when the program asks for another step after the last one.
struct ScriptExhausted : std::runtime_error {
    explicit ScriptExhausted(const std::string& what);
};

void ScriptLoad(std::vector<ScriptStep> steps);
size_t ScriptStepsLeft();
uint64_t ScriptFrames();     // frames presented since ScriptLoad
uint64_t ScriptIdles();      // waiting-loop polls since ScriptLoad
// Moves the script's clock (HostMilliseconds: one millisecond per wait)
// on by the given milliseconds, as if that much time passed between two
// steps; ScriptLoad sets it back.
void ScriptAdvanceClock(uint64_t milliseconds);

// What the program handed to the host's file procedures since ScriptLoad:
// the directories it had brought up to date before listing them
// (HostRefreshDirectory) and the pictures the person saved
// (HostPictureSaved), in order. A refresh also runs the test's work, if
// one is set, as the page's host brings in pictures at that moment.
const std::vector<std::string>& ScriptRefreshedDirectories();
const std::vector<std::string>& ScriptSavedPictures();
void ScriptOnRefresh(std::function<void(const std::string& directory)> work);

// Makes standard input a pipe holding these bytes, then its end, taken as
// the program's typed input (as ConsoleTakeInput does).
void ScriptSetInput(const std::string& bytes);

// Runs a program body that ends through ExitProgram; returns its exit code,
// or -1 when it returned normally. ScriptExhausted passes through. After an
// exit, the files the program left open are closed (CloseFilesLeftOpen).
int RunScripted(const std::function<void()>& program);
