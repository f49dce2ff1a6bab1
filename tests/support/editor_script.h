// Builders of scripted editor sessions. The scripted host applies one step
// at every composed frame and at every poll of a waiting loop, so in a
// session without waits each step is the input that the next editor pass
// samples. Every builder appends to a Script; RunSession runs it from
// start-up to the end of the program.
#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "canvas/picture.h"
#include "editor/recttool.h"
#include "devices/pc.h"
#include "devices/script.h"
#include "tests/support/fixture.h"
#include "tests/support/pictures.h"
#include "tests/support/test_files.h"

using Script = std::vector<ScriptStep>;

// The same input for the given number of passes.
void Hold(Script& script, int passes = 1);
// Moves the pointer with no button held.
void MoveTo(Script& script, int x, int y, int passes = 1);
// Puts the pointer at (x, y) with the given buttons held.
void Press(Script& script, int x, int y, int buttons = ButtonLeftBit, int passes = 1);
// Lets go of every button where the pointer is.
void Release(Script& script, int passes = 1);
// A click on a screen button: one pass hovering (which arms its latch),
// one pass pressed, then the release. A button that waits for the release
// takes that step in its wait, one that does not takes it as the next pass.
void Click(Script& script, int x, int y, int buttons = ButtonLeftBit);
// Presses at (x0, y0), moves in `moves` even steps to (x1, y1) holding the
// buttons, one pass per step, then releases.
void Drag(Script& script, int x0, int y0, int x1, int y1, int moves,
          int buttons = ButtonLeftBit);
// Keys pushed into the keyboard buffer at one step (all within one pass).
void TypeKeys(Script& script, std::initializer_list<uint16_t> keys);
void TypeKey(Script& script, uint16_t key);
// Runs a check at the next step, after the pass that sampled the step
// before it; the step itself keeps the input (one more pass).
void Check(Script& script, std::function<void()> check);

// The start picture: the key that chooses the palette (the start picture
// consumes its first frame and one tick), pointer at (x, y), no button.
void PastStartPicture(Script& script, uint16_t key = 0x1C0D, int x = 160, int y = 100);
// Esc, and the step that the last pass composes before the loop ends.
void RunToEsc(Script& script);
// Past the start picture with Enter, and Enter again: the toolbar shown.
void StartWithToolbar(Script& script);

// Loads the script and runs the editor; returns the exit code.
int RunSession(const Script& script);
// RunToEsc added to the script, then RunSession.
int RunSessionToEsc(Script& script);

// A step that sets the mouse buttons and leaves the pointer where it was.
ScriptStep Buttons(int buttons);
// Sets the mouse state directly, for a routine called outside a session.
void PutPointer(int x, int y, int buttons);

// The editor as its loop runs with the toolbar shown, after WriteBlankArt:
// start-up, the interface art loaded, the picture filled by FillPicture,
// and the flags of the loop's start with Enter pressed (colour 46 on 31,
// pen 1, zoom 4, pointer at (160, 100)).
void StartEditingOver(const std::function<uint8_t(int x, int y)>& picture);
// Runs editor passes until the script is used up; false when Esc ended
// the loop. One more step lets the last pass compose its frame.
bool RunPasses(Script script);

// Writes a DAT picture of w x h pixels, all of one colour, into the working
// directory under a DOS name such as "dat\new.dat".
void WriteFlatDat(const std::string& dosName, int w, int h, uint8_t colour);
// The files a session needs at the least: a 1 x 1 start picture.
void WriteStartPicture(uint8_t colour = 9);

// Every interface art file as a 1 x 1 picture of colour 0, which is
// transparent, so the frame shows nothing but the picture (or the zoom
// copy), the panels' fills and the tools' marks.
void WriteBlankArt();
// Every interface art file but spr.dat as a 2 x 2 picture in the colour of its slot
// (TinyArtColour), so a test can tell the pieces apart on the screen.
void WriteTinyArt();
constexpr uint8_t TinyArtColour(int slot) { return uint8_t(150 + slot); }

// A canvas tool called outside a session, past StartUp(40) with the
// rectangle tool reset; every wait for the buttons' release ends at its
// first poll.
class CanvasToolTest : public StartedTest {
protected:
    void SetUp() override {
        StartedTest::SetUp();
        ResetRectangleTool();
        ScriptLoad(std::vector<ScriptStep>(64, Buttons(0)));
    }
    void TearDown() override {
        ResetRectangleTool();
        StartedTest::TearDown();
    }
};

// The editor as its loop runs with the toolbar shown (StartEditingOver,
// over the blank art) and the picture its test chose, the rectangle tool
// reset before and after.
class EditingTest : public ProgramTest {
protected:
    explicit EditingTest(std::function<uint8_t(int x, int y)> picture) : picture_(std::move(picture)) {}
    void SetUp() override {
        ProgramTest::SetUp();
        WriteBlankArt();
        StartEditingOver(picture_);
        ResetRectangleTool();
    }
    void TearDown() override {
        ResetRectangleTool();
        ProgramTest::TearDown();
    }

private:
    std::function<uint8_t(int x, int y)> picture_;
};

// A session from start-up over a 1 x 1 start picture and the tiny art, with
// readers of what it composes.
class TinyArtSessionTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        WriteStartPicture();
        WriteTinyArt();
    }
    static uint8_t Overlay(int x, int y) { return OverlayLayer[y * 320 + x]; }
    static uint8_t Screen(int x, int y) { return Video.frame[y * 320 + x]; }
    static uint8_t Pixel(int x, int y) { return GetPicturePixel(uint16_t(y), uint16_t(x)); }
};
