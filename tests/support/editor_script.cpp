// Builders of scripted editor sessions.
#include "tests/support/editor_script.h"

#include "canvas/picture.h"
#include "editor/editor.h"
#include "editor/state.h"
#include "sprites/sprites.h"

// Builds input as a list of steps that does nothing until ScriptLoad hands it to the scripted
// host. Click, Drag and the session openers are put together from Press, Release, Hold and
// TypeKeys, so their length in passes is the number of steps they append. RunSession plays a
// script through the whole program; StartEditingOver instead sets the editor's globals directly,
// after which RunPasses drives single passes. The DAT writers at the end supply the art, which
// must be on disk before either way of starting.
void Hold(Script& script, int passes) {
    for (int i = 0; i < passes; i++) script.push_back(ScriptStep{});
}

void MoveTo(Script& script, int x, int y, int passes) { Press(script, x, y, 0, passes); }

// Repeats the position in every step; with passes 0 nothing is appended.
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

// Appends moves + 2 steps. With moves 0 it is a press and release at the start point.
void Drag(Script& script, int x0, int y0, int x1, int y1, int moves, int buttons) {
    Press(script, x0, y0, buttons);
    // Multiplying before dividing makes the last step land exactly on the end point: from 10 to 20
    // in 3 moves gives 13, 16, 20.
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

// The check is stored and runs later, so whatever it captures by reference must still exist when
// the session is played.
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
    // The key word has the scan code in its high byte and the ASCII code in its low byte: 01 and
    // 1B for Esc.
    TypeKey(script, 0x011B);
    Hold(script);
}

void StartWithToolbar(Script& script) {
    PastStartPicture(script);
    TypeKey(script, KeyEnter);
}

int RunSession(const Script& script) {
    ScriptLoad(script);
    return RunScripted([] { RunEditor(); });
}

// The Esc steps stay in the caller's script, so running the same script again this way would
// append them twice.
int RunSessionToEsc(Script& script) {
    RunToEsc(script);
    return RunSession(script);
}

ScriptStep Buttons(int buttons) {
    ScriptStep step;
    step.buttons = buttons;
    return step;
}

// The casts wrap: an x of -1 would become 65535.
void PutPointer(int x, int y, int buttons) {
    Mouse.x = uint16_t(x);
    Mouse.y = uint16_t(y);
    Mouse.buttons = uint8_t(buttons);
}

void StartEditingOver(const std::function<uint8_t(int x, int y)>& picture) {
    StartUp(40);
    LoadInterfaceSprites();
    // The picture's memory comes from StartUp, so filling has to follow it.
    FillPicture(picture);
    EditorActive = 1;
    PanelsVisible = 1;
    CanvasLeft = 50;
    DrawEnabled = 1;
    RedrawPanels = 1;
    CurrentColour = 46;
    BackgroundColour = 31;
    ZoomFactor = 4;
    PenKind = 1;
    Mouse = {160, 100, 0, 1};
}

// The script is taken by value, so the added step does not reach the caller's copy.
bool RunPasses(Script script) {
    Hold(script);
    ScriptLoad(script);
    while (ScriptStepsLeft() > 0)
        if (!RunEditorPass()) return false;
    return true;
}

void WriteFlatDat(const std::string& dosName, int w, int h, uint8_t colour) {
    WriteTestFile(dosName, DatFileBytes(uint32_t(w), uint32_t(h), colour));
}

void WriteStartPicture(uint8_t colour) { WriteFlatDat("dat\\new.dat", 1, 1, colour); }

// Every interface art file, in loading order, and the sprite slot whose
// colour it takes in the tiny art; spr.dat (slot 17, as p1.dat) is left out
// of the tiny art.
static const struct {
    const char* name;
    int slot;
    // False leaves the file out of WriteTinyArt only. Two files share slot 17, and both would get
    // colour 150 + 17 = 167.
    bool tiny;
} ArtFiles[] = {
    // file               slot  tiny
    {"dat\\kursor.dat", 2, true},   {"dat\\kursor1.dat", 7, true}, {"dat\\menu.dat", 3, true},
    {"dat\\butext.dat", 4, true},   {"dat\\button2.dat", 24, true}, {"dat\\pobut.dat", 25, true},
    {"dat\\buttge.dat", 26, true},  {"dat\\buttok.dat", 27, true}, {"dat\\butkf.dat", 28, true},
    {"dat\\eye.dat", 29, true},     {"dat\\saveb.dat", 31, true},  {"dat\\butpal.dat", 32, true},
    {"dat\\loadb.dat", 30, true},   {"dat\\right.dat", 5, true},   {"dat\\left.dat", 6, true},
    {"dat\\up.dat", 8, true},       {"dat\\down.dat", 9, true},    {"dat\\far.dat", 10, true},
    {"dat\\pedz.dat", 11, true},    {"dat\\spr.dat", 17, false},   {"dat\\clr.dat", 20, true},
    {"dat\\l0.dat", 12, true},      {"dat\\l1.dat", 13, true},     {"dat\\l2.dat", 14, true},
    {"dat\\l3.dat", 15, true},      {"dat\\l4.dat", 16, true},     {"dat\\p1.dat", 17, true},
    {"dat\\p2.dat", 18, true},      {"dat\\p3.dat", 19, true},     {"dat\\gom.dat", 21, true},
    {"dat\\bup.dat", 22, true},     {"dat\\bdow.dat", 23, true},
};

void WriteBlankArt() {
    for (const auto& file : ArtFiles) WriteFlatDat(file.name, 1, 1, 0);
}

// The slots run from 2 to 32, giving colours 152 to 182, with no colour used by two files.
void WriteTinyArt() {
    for (const auto& file : ArtFiles)
        if (file.tiny) WriteFlatDat(file.name, 2, 2, TinyArtColour(file.slot));
}
