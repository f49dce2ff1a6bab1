// The whole editor on the scripted host, driven by the input: pointer moves,
// buttons and keys decoded from its bytes as the program asks for them, from
// start-up over the shipped interface art, through every tool, panel and
// dialog, to the end. Checked at every step: the editor's state within its
// ranges (BrokenInvariant); after every save dialog, each file it wrote is
// of the writer's own kind and holds the picture and colours it was saved
// from; after every open dialog that changed the picture or colours, the
// picture is one of the files of pho/, whole. A broken check aborts, which
// libFuzzer reports with the input.
//
// The input, one command after another; a command byte c holds the kind in
// its low 3 bits and an argument a = c >> 3 (0..31):
//   0  pointer to (x, y), x = next byte + 256 * (a & 1) (mod 320),
//      y = next byte (mod 200), buttons Buttons[(a >> 1) & 3]     1 step
//   1  the key of usage (next byte) with modifiers a & 15         1 step
//   2  a + 1 typed characters, one per next byte (printable ASCII) a + 1
//   3  the same input held                                         a + 1
//   4  a click on screen button (next byte mod ButtonAreaCount), at its
//      centre with its own mouse button: hover, press, release    3 steps
//   5  a stroke: pressed at (x, y) as in 0 (left, or right when a & 2),
//      then (a >> 2) + 1 moves of one byte each (dx low nibble, dy high
//      nibble, 8 meaning none), then released
//   6  two keys within one step, of the next two bytes' usages     1 step
//   7  buttons Buttons[a & 3] where the pointer is                 1 step
// Past 4000 planned steps the rest of the input is not used. When the input
// is used up, every button is let go and Esc comes every
// other step, so that dialogs and the editor end; the rest of the steps
// run out, which ends a program still waiting.
// fuzz/editor_seeds.py writes seeds in this form. Replayed without
// libFuzzer (fuzz/replay_main.cpp), the inputs as a whole must have reached
// every state of the Reached table.
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "canvas/brushes.h"
#include "canvas/picture.h"
#include "devices/keymap.h"
#include "devices/pc.h"
#include "devices/script.h"
#include "dialogs/palettes.h"
#include "editor/areas.h"
#include "editor/editor.h"
#include "editor/state.h"
#include "fuzz/harness.h"
#include "tests/support/editor_checks.h"
#include "tests/support/program_state.h"
#include "tests/support/test_files.h"

namespace fs = std::filesystem;

#ifndef FARBIX_SOURCE_DIR
#define FARBIX_SOURCE_DIR "."
#endif

namespace {

const int Buttons[4] = {0, ButtonLeftBit, ButtonRightBit, ButtonLeftBit | ButtonRightBit};

struct Input {
    int x = -1, y = -1, buttons = -1;
    uint16_t keys[2] = {0, 0};
};

// The steps left after the input is used up: enough for Esc to end a
// dialog and then the editor, and for the exit work's waits.
constexpr size_t TailSteps = 64;
// The most steps an input plans (the rest of it is not used).
constexpr size_t MaxPlannedSteps = 4000;

struct FileMark {
    uint64_t inode, size;
    int64_t modified;
    bool operator==(const FileMark&) const = default;
};

struct {
    const uint8_t* data;
    size_t size, at;
    std::deque<Input> plan;
    size_t tail;
    bool started;          // past the start picture's first frame
    uint8_t lastEditorActive, lastDialogKind;
    std::vector<uint8_t> pictureBefore, paletteBefore;
    std::map<std::string, FileMark> files;   // pho/ when the last dialog began
} Run;

// The states the inputs reached, by name (FuzzReplayShortfall).
struct {
    bool penPanel, colourPanel, zoomPanel, zoomEditing, textEntry, eyedropper, rectangle, preview;
    bool saveDialog, fileSaved, openDialog, pictureOpened, ended;
} Reached;

void NoteReached() {
    Reached.penPanel |= PenPanelOpen == 1;
    Reached.colourPanel |= ColourPanelOpen == 1;
    Reached.zoomPanel |= ZoomPanelOpen == 1;
    Reached.zoomEditing |= ZoomMode == 1;
    Reached.textEntry |= TextToolActive == 1;
    Reached.eyedropper |= EyedropperActive == 1;
    Reached.rectangle |= RectToolActive == 1;
    Reached.preview |= Video.mode == ModeVesa;
    Reached.saveDialog |= EditorActive == 0 && DialogKind == 0;
    Reached.openDialog |= EditorActive == 0 && DialogKind == 1;
}

// The picture directory as the run begins: one good picture and files the
// open dialog must refuse.
std::map<std::string, FileMark> SeedFiles;

uint8_t NextByte() { return Run.at < Run.size ? Run.data[Run.at++] : 0; }

void Abort(const std::string& what) {
    std::fprintf(stderr, "editor fuzz: %s (frame %llu)\n", what.c_str(), (unsigned long long)ScriptFrames());
    std::abort();
}

std::map<std::string, FileMark> PhoFiles() {
    std::map<std::string, FileMark> marks;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("pho", error)) {
        struct stat info;
        if (lstat(entry.path().c_str(), &info) != 0) continue;
        marks[entry.path().filename().string()] = {uint64_t(info.st_ino), uint64_t(info.st_size),
                                                   int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
    }
    return marks;
}

// Files of pho/ that are new or rewritten since `known` was taken, each
// of the writer's own kind (holding the picture now, with matchPicture);
// the writer's temporary files (dot names) are none of its results.
void CheckSavedFiles(const std::map<std::string, FileMark>& known, bool matchPicture) {
    for (const auto& [name, mark] : PhoFiles()) {
        auto was = known.find(name);
        if ((was != known.end() && was->second == mark) || name.empty() || name[0] == '.') continue;
        const std::string fault = SavedFileFault("pho/" + name, ReadWholeFile("pho/" + name), matchPicture);
        if (!fault.empty()) Abort(fault);
        Reached.fileSaved |= matchPicture;
    }
}

void CheckOpenedPicture() {
    if (PictureNow() == Run.pictureBefore && PaletteNow() == Run.paletteBefore) return;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("pho", error))
        if (PictureIsFile(ReadWholeFile(entry.path().string()))) {
            Reached.pictureOpened = true;
            return;
        }
    Abort("the open dialog changed the picture or palette into no file of pho");
}

void PointerFrom(uint8_t argument, Input& input) {
    input.x = (NextByte() | (argument & 1) << 8) % 320;
    input.y = NextByte() % 200;
}

// The next command's inputs, appended to the plan.
void Decode() {
    const uint8_t command = NextByte(), argument = command >> 3;
    Input input;
    switch (command & 7) {
        case 0:
            PointerFrom(argument, input);
            input.buttons = Buttons[(argument >> 1) & 3];
            Run.plan.push_back(input);
            break;
        case 1:
            input.buttons = 0;
            input.keys[0] = KeyWordForUsage(NextByte(), argument & 15);
            Run.plan.push_back(input);
            break;
        case 2:
            for (int i = 0; i <= argument; i++) {
                Input typed;
                typed.buttons = 0;
                typed.keys[0] = KeyWordForCharacter(uint8_t(32 + NextByte() % 95));
                Run.plan.push_back(typed);
            }
            break;
        case 3:
            for (int i = 0; i <= argument; i++) Run.plan.push_back(Input{});
            break;
        case 4: {
            const ButtonArea& area = ButtonAreas[NextByte() % ButtonAreaCount];
            const int shift = area.fromCanvasLeft ? CanvasLeft : 0;
            input.x = std::min((area.x1 + area.x2) / 2 + shift, 319);
            input.y = std::min((area.y1 + area.y2) / 2, 199);
            input.buttons = 0;
            Run.plan.push_back(input);
            input.buttons = area.mouseButton == 2 ? ButtonRightBit : ButtonLeftBit;
            Run.plan.push_back(input);
            input.buttons = 0;
            Run.plan.push_back(input);
            break;
        }
        case 5: {
            PointerFrom(argument, input);
            input.buttons = argument & 2 ? ButtonRightBit : ButtonLeftBit;
            Run.plan.push_back(input);
            for (int i = 0; i <= argument >> 2; i++) {
                const uint8_t move = NextByte();
                input.x = std::clamp(input.x + ((move & 15) - 8) * 3, 0, 319);
                input.y = std::clamp(input.y + ((move >> 4) - 8) * 2, 0, 199);
                Run.plan.push_back(input);
            }
            input.buttons = 0;
            Run.plan.push_back(input);
            break;
        }
        case 6:
            input.keys[0] = KeyWordForUsage(NextByte(), 0);
            input.keys[1] = KeyWordForUsage(NextByte(), 0);
            Run.plan.push_back(input);
            break;
        case 7:
            input.buttons = Buttons[argument & 3];
            Run.plan.push_back(input);
            break;
    }
}

// One step, run by the scripted host at every frame and wait.
void Step() {
    if (ScriptFrames() > 0) {
        // The spray pens' generator, seeded from the clock at start-up, is
        // seeded again so that an input always paints the same dots.
        if (!Run.started) SeedRandomWith(1);
        Run.started = true;
        const std::string broken = BrokenInvariant();
        if (!broken.empty()) Abort(broken);
        NoteReached();
        if (Run.lastEditorActive == 1 && EditorActive == 0) {
            Run.pictureBefore = PictureNow();
            Run.paletteBefore = PaletteNow();
            Run.files = PhoFiles();
        }
        if (Run.lastEditorActive == 0 && EditorActive == 1) {
            if (Run.lastDialogKind == 0) CheckSavedFiles(Run.files, true);
            if (Run.lastDialogKind == 1) CheckOpenedPicture();
        }
        Run.lastEditorActive = EditorActive;
        Run.lastDialogKind = DialogKind;
    }

    while (Run.plan.empty() && Run.at < Run.size) Decode();
    Input input;
    if (!Run.plan.empty()) {
        input = Run.plan.front();
        Run.plan.pop_front();
    } else {
        input.buttons = 0;
        if (Run.tail++ % 2 == 0) input.keys[0] = KeyEsc;
    }
    if (input.x >= 0) Mouse.x = uint16_t(input.x);
    if (input.y >= 0) Mouse.y = uint16_t(input.y);
    if (input.buttons >= 0) Mouse.buttons = uint8_t(input.buttons);
    for (uint16_t key : input.keys)
        if (key != 0) PushKey(key);
}

// A picture of the subset for the picture directory (or, with other bits,
// size or signature, one to refuse).
std::string Picture(int32_t width, int32_t height, uint16_t bits, uint16_t type = 0x4D42) {
    const uint32_t padded = uint32_t(width + 3) / 4 * 4;
    std::string rows(padded * uint32_t(height), '\0');
    for (uint32_t k = 0; k < rows.size(); k++) rows[k] = char((k * 13 + k / padded) % 256);
    return BmpFileBytes({.type = type, .width = width, .height = height, .bitCount = bits, .xPels = 0, .yPels = 0,
                         .palette = RampPalette({.blueStep = 7, .redStep = 1}), .rows = rows});
}

// The scratch directory, once: the shipped interface art and the picture
// directory; a rescued picture's fall-back directory in it too.
void PrepareScratch() {
    const char* source = std::getenv("FARBIX_SOURCE");
    const fs::path art = fs::path(source ? source : FARBIX_SOURCE_DIR) / "dat";
    std::error_code error;
    fs::copy(art, "dat", fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
    if (error || !fs::exists("dat/menu.dat")) {
        std::fprintf(stderr, "editor fuzz: no interface art in %s (set FARBIX_SOURCE)\n", art.c_str());
        std::exit(2);
    }
    fs::create_directory("pho");
    WriteTestFile("pho/zzgood.bmp", Picture(100, 50, 8));
    WriteTestFile("pho/zzsign.bmp", Picture(16, 16, 8, 0x4D43));
    WriteTestFile("pho/zz4bit.bmp", Picture(16, 16, 4));
    WriteTestFile("pho/zzwide.bmp", Picture(641, 2, 8));
    WriteTestFile("pho/zznote.txt", "not a picture at all\n");
    setenv("XDG_STATE_HOME", (fs::current_path() / "state").c_str(), 1);
    SeedFiles = PhoFiles();
}

// What the run left in pho/ and the state directory goes, so that every
// input starts from the same files.
void RemoveRunFiles() {
    const auto now = PhoFiles();
    std::error_code error;
    for (const auto& [name, mark] : now) {
        auto seed = SeedFiles.find(name);
        if (seed == SeedFiles.end() || !(seed->second == mark)) fs::remove_all(fs::path("pho") / name, error);
    }
    if (PhoFiles() != SeedFiles) {
        fs::remove_all("pho", error);
        PrepareScratch();
    }
    fs::remove_all("state", error);
}

}  // namespace

std::string FuzzReplayShortfall() {
    //  reached                     name
    const struct { bool reached; const char* name; } states[] = {
        {Reached.penPanel, "pen panel"},        {Reached.colourPanel, "colour panel"},
        {Reached.zoomPanel, "zoom panel"},      {Reached.zoomEditing, "zoom editing"},
        {Reached.textEntry, "text entry"},      {Reached.eyedropper, "eyedropper"},
        {Reached.rectangle, "rectangle tool"},  {Reached.preview, "preview"},
        {Reached.saveDialog, "save dialog"},    {Reached.fileSaved, "a saved file"},
        {Reached.openDialog, "open dialog"},    {Reached.pictureOpened, "an opened picture"},
        {Reached.ended, "the end by Esc"},
    };
    std::string missed;
    for (const auto& state : states)
        if (!state.reached) missed += (missed.empty() ? "" : ", ") + std::string(state.name);
    return missed;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool prepared = false;
    StartFuzzProgram();
    if (!prepared) PrepareScratch();
    prepared = true;

    ResetProgramState();
    Run.data = data;
    Run.size = size;
    Run.at = 0;
    Run.plan.clear();
    Run.tail = 0;
    Run.started = false;
    Run.lastEditorActive = 1;
    Run.lastDialogKind = 0;
    // Each step takes one planned input, at a frame or a wait, so the steps
    // are the inputs the whole input decodes to and the tail.
    // An input that plans more steps is cut there: a session of that many
    // frames reaches every dialog, and each input stays well within a second.
    while (Run.at < Run.size && Run.plan.size() < MaxPlannedSteps) Decode();
    Run.size = Run.at;
    std::vector<ScriptStep> steps(Run.plan.size() + TailSteps);
    Run.plan.clear();
    Run.at = 0;
    for (ScriptStep& step : steps) step.before = Step;
    ScriptLoad(std::move(steps));
    RunGuarded([] { RunEditor(); });
    Reached.ended |= ScriptStepsLeft() > 0;   // it ended before the steps ran out
    // The rescue at the end, as every save, is of the writer's kind.
    CheckSavedFiles(SeedFiles, false);
    ResetProgramState();
    RemoveRunFiles();
    return 0;
}
