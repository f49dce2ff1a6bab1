// Builders of scripted editor sessions.
#include "tests/support/editor_script.h"

#include <filesystem>
#include <fstream>

#include "editor/editor.h"

void Hold(Script& script, int passes) {
    for (int i = 0; i < passes; i++) script.push_back(ScriptStep{});
}

void MoveTo(Script& script, int x, int y, int passes) { Press(script, x, y, 0, passes); }

void Press(Script& script, int x, int y, int buttons, int passes) {
    for (int i = 0; i < passes; i++) {
        ScriptStep step;
        step.x = x;
        step.y = y;
        step.buttons = buttons;
        script.push_back(step);
    }
}

void Release(Script& script, int passes) {
    for (int i = 0; i < passes; i++) {
        ScriptStep step;
        step.buttons = 0;
        script.push_back(step);
    }
}

void Click(Script& script, int x, int y, int buttons) {
    MoveTo(script, x, y);
    Press(script, x, y, buttons);
    Release(script);
}

void Drag(Script& script, int x0, int y0, int x1, int y1, int moves, int buttons) {
    Press(script, x0, y0, buttons);
    for (int i = 1; i <= moves; i++)
        Press(script, x0 + (x1 - x0) * i / moves, y0 + (y1 - y0) * i / moves, buttons);
    Release(script);
}

void TypeKeys(Script& script, std::initializer_list<uint16_t> keys) {
    ScriptStep step;
    step.keys.assign(keys.begin(), keys.end());
    script.push_back(step);
}

void TypeKey(Script& script, uint16_t key) { TypeKeys(script, {key}); }

void Check(Script& script, std::function<void()> check) {
    ScriptStep step;
    step.before = std::move(check);
    script.push_back(step);
}

void PastStartPicture(Script& script, uint16_t key, int x, int y) {
    ScriptStep first;
    first.x = x;
    first.y = y;
    first.buttons = 0;
    first.keys = {key};
    script.push_back(first);
    Hold(script);
}

void RunToEsc(Script& script) {
    TypeKey(script, 0x011B);
    Hold(script);
}

int RunSession(const Script& script) {
    ScriptLoad(script);
    return RunScripted([] { RunEditor(); });
}

void WriteFlatDat(const std::string& dosName, int w, int h, uint8_t colour) {
    std::string path = dosName;
    for (char& c : path)
        if (c == '\\') c = '/';
    std::filesystem::path file(path);
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    uint16_t maxX = uint16_t(w - 1), maxY = uint16_t(h - 1);
    const char header[4] = {char(maxX & 0xFF), char(maxX >> 8), char(maxY & 0xFF),
                            char(maxY >> 8)};
    out.write(header, 4);
    std::string pixels(size_t(w) * size_t(h), char(colour));
    out.write(pixels.data(), std::streamsize(pixels.size()));
}

void WriteStartPicture(uint8_t colour) { WriteFlatDat("dat\\new.dat", 1, 1, colour); }

void WriteTinyArt() {
    static const struct {
        const char* name;
        int slot;
    } files[] = {
        // file              slot
        {"dat\\kursor.dat", 2},   {"dat\\kursor1.dat", 7}, {"dat\\menu.dat", 3},
        {"dat\\butext.dat", 4},   {"dat\\button2.dat", 24}, {"dat\\pobut.dat", 25},
        {"dat\\buttge.dat", 26},  {"dat\\buttok.dat", 27}, {"dat\\butkf.dat", 28},
        {"dat\\eye.dat", 29},     {"dat\\saveb.dat", 31},  {"dat\\butpal.dat", 32},
        {"dat\\loadb.dat", 30},   {"dat\\right.dat", 5},   {"dat\\left.dat", 6},
        {"dat\\up.dat", 8},       {"dat\\down.dat", 9},    {"dat\\far.dat", 10},
        {"dat\\pedz.dat", 11},    {"dat\\clr.dat", 20},    {"dat\\l0.dat", 12},
        {"dat\\l1.dat", 13},      {"dat\\l2.dat", 14},     {"dat\\l3.dat", 15},
        {"dat\\l4.dat", 16},      {"dat\\p1.dat", 17},     {"dat\\p2.dat", 18},
        {"dat\\p3.dat", 19},      {"dat\\gom.dat", 21},    {"dat\\bup.dat", 22},
        {"dat\\bdow.dat", 23},
    };
    for (const auto& file : files) WriteFlatDat(file.name, 2, 2, TinyArtColour(file.slot));
}
