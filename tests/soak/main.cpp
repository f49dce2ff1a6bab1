// soak: drives the real editor through a long seeded random session on the
// scripted host and checks that it survives it. The pointer wanders, mostly
// towards the rectangles of the screen buttons, presses and drags; keys come
// from the tables of the state the editor is in (editor, name box, size
// screen, file list, preview), so every tool, panel and dialog is reached.
// Checked as it goes: the editor's state stays within its ranges; every
// saved file is a BMP of the subset holding the picture and colours it was
// saved from; every opened picture is one of the files, whole; now and then
// every step of the undo history is undone, which must give back the picture
// and colours from before the oldest step, and redone, which must give back
// those from before the undo. The run ends with one Esc, after which the
// program must end with exit code 0.
//
//   soak [seed [passes]]      default: a fresh seed, 200000 passes
//
// The seed is printed first; giving it again replays the same input.
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <chrono>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "canvas/brushes.h"
#include "canvas/picture.h"
#include "devices/pc.h"
#include "devices/script.h"
#include "dialogs/palettes.h"
#include "editor/areas.h"
#include "editor/editor.h"
#include "editor/state.h"
#include "editor/undo.h"
#include "tests/support/editor_checks.h"
#include "tests/support/test_files.h"

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Where the pointer goes. Button rectangles are hit strictly inside.

struct Area {
    int x1, x2, y1, y2;
};

// The rectangle of a screen button, from the editor's own table.
static Area AreaOf(ButtonAreaId id) {
    const ButtonArea& a = ButtonAreas[id];
    return {a.x1, a.x2, a.y1, a.y2};
}

// The toolbar's own buttons.
const Area ToolbarButtons[] = {
    AreaOf(AreaPenPanel),   AreaOf(AreaColourPanel), AreaOf(AreaZoom), AreaOf(AreaText),
    AreaOf(AreaEyedropper), AreaOf(AreaRectangle),   AreaOf(AreaPreview), AreaOf(AreaPalette),
    AreaOf(AreaOpen),       AreaOf(AreaSave),
};

// Buttons of the panels beside the toolbar.
const Area PanelButtons[] = {
    AreaOf(AreaPen0),       AreaOf(AreaPen1),      AreaOf(AreaPen2),     AreaOf(AreaPen3),
    AreaOf(AreaPen4),       AreaOf(AreaPen5),      AreaOf(AreaPen6),     AreaOf(AreaPen7),
    AreaOf(AreaEraser),     AreaOf(AreaFillView),
    AreaOf(AreaColourDown), AreaOf(AreaColourUp),  AreaOf(AreaSwatches),
    AreaOf(AreaZoom2x),     AreaOf(AreaZoom4x),    AreaOf(AreaZoom8x),
    AreaOf(AreaRectOutline), AreaOf(AreaRectFilled),
};

// Scroll arrows (right button); the left one, last, moves with CanvasLeft.
const Area ScrollButtons[] = {
    AreaOf(AreaScrollRight), AreaOf(AreaScrollUp), AreaOf(AreaScrollDown),
    AreaOf(AreaScrollLeft),
};

// ---------------------------------------------------------------------------
// Key words.

struct KeyChoice {
    uint16_t word;
    int weight;
};

// Keys of an editor pass: the ones it acts on, and others it must ignore.
//  word    weight
const KeyChoice EditorKeys[] = {
    {0x1C0D, 12},                                              // Enter
    {0x48E0, 4}, {0x50E0, 4}, {0x4BE0, 4}, {0x4DE0, 4},        // grey arrows
    {0x0231, 3}, {0x0332, 3}, {0x0433, 3},                     // digits 1-3
    {0x1E61, 3}, {0x3062, 3}, {0x2E63, 3}, {0x3920, 2},        // a b c space
    {0x0E08, 3},                                               // Backspace
    {0x0F09, 1}, {0x4800, 1}, {0x5000, 1}, {0xE00D, 1},        // Tab, keypad
    {0x3B00, 1}, {0x0534, 1}, {0x1E01, 1}, {0x2B5C, 1},        // F1, 4, Ctrl-A, backslash
    {0x2C1A, 4}, {0x1519, 3},                                  // Ctrl-Z, Ctrl-Y
};

// Characters of a name in the save dialog; few, so that names repeat.
const uint16_t NameKeys[] = {0x1E61, 0x3062, 0x2E63, 0x0231, 0x0332};

// Rare characters of a name: the ones a file system may refuse, keys
// without a character, dots, the directory separator, a letter of no file.
const uint16_t OddNameKeys[] = {0x342E, 0x2B5C, 0x092A, 0x353F, 0x3920,
                                0x0C2D, 0x0C5F, 0x48E0, 0x3B00, 0x2D78};

const uint16_t SizeKeys[] = {0x0231, 0x0332, 0x0433, 0x0534};  // 1 2 3 4
const uint16_t EscKey = 0x011B;
const uint16_t BackspaceKey = 0x0E08;
const uint16_t EnterKey = 0x1C0D;
const uint16_t CursorUpKey = 0x48E0;
const uint16_t CursorDownKey = 0x50E0;
const uint16_t LetterXKey = 0x2D78;

// ---------------------------------------------------------------------------
// The walk's state.

// One planned input: pointer, buttons, a key (0: none) and now and then a
// second key in the same step.
struct Input {
    int x = -1, y = -1, buttons = -1;
    uint16_t key = 0;
    uint16_t secondKey = 0;
};

enum Context { InStart, InEditor, InSaveName, InSaveSize, InOpenList, InOpenWait, InPreview };

struct Tally {
    uint64_t penPanel, colourPanel, zoomPanel, zoomEditing, textEntry, eyedropper;
    uint64_t rectPanel, rectAnchored, rectOutline, rectFilled;
    uint64_t saveDialogs, sizeScreens, openDialogs, openMessages, previews;
    uint64_t filesChecked, strokes, keys;
    uint64_t historyChecks, historyCompared;
};

static struct {
    std::mt19937_64 random;
    uint64_t seed;
    bool spraySeeded;
    uint64_t finalDigest;   // of the picture when the final Esc was given
    uint64_t targetFrames;
    uint64_t lastFrames;
    Context planContext;
    std::deque<Input> plan;
    bool finishing;
    bool finalEscPushed;
    uint64_t finalEscFrame;
    uint8_t lastEditorActive;
    uint8_t lastDialogKind;
    Context lastContext;
    // Flags seen in the last step, for counting entries into each state.
    uint8_t was[10];
    Tally tally;
    std::vector<std::string> failures;
} Walk;

static int Uniform(int low, int high) {  // low..high inclusive
    return std::uniform_int_distribution<int>(low, high)(Walk.random);
}

static bool Chance(int percent) { return Uniform(0, 99) < percent; }

static uint16_t PickKey(const KeyChoice* table, size_t count) {
    int total = 0;
    for (size_t i = 0; i < count; i++) total += table[i].weight;
    int pick = Uniform(0, total - 1);
    for (size_t i = 0; i < count; i++) {
        if (pick < table[i].weight) return table[i].word;
        pick -= table[i].weight;
    }
    return table[0].word;
}

template <size_t N>
static uint16_t PickOf(const uint16_t (&table)[N]) {
    return table[Uniform(0, int(N) - 1)];
}

static void Fail(const std::string& what) {
    if (Walk.failures.size() < 20) Walk.failures.push_back(what);
}

// ---------------------------------------------------------------------------
// Which state the editor is in, read from its globals and the PC.

static uint8_t OverlayAt(int x, int y) { return OverlayLayer ? OverlayLayer[y * 320 + x] : 0; }

// The full-screen pages of the dialogs (the size screen, the file list, the
// messages) fill the whole OverlayLayer with 54 first; the name box leaves
// the right and the lower canvas alone.
static bool FullPageShown() {
    return OverlayAt(300, 150) == 54 && OverlayAt(300, 5) == 54 && OverlayAt(160, 199) == 54;
}

static bool NameBoxShown() { return OverlayAt(61, 8) == 53 && OverlayAt(200, 100) == 54; }

// Between the click on open or save and the dialog (the wait for the
// release, the rest of that pass) the editor's screen is still up: the
// click goes on as planned there.
static Context CurrentContext() {
    if (ScriptFrames() < 2) return InStart;
    if (Video.mode == ModeVesa) return InPreview;
    if (EditorActive == 0) {
        if (DialogKind == 0) return FullPageShown() ? InSaveSize : NameBoxShown() ? InSaveName : InEditor;
        // The file list stands in its box; a refusal covers the whole page.
        if (FullPageShown()) return OverlayAt(6, 8) == 33 ? InOpenList : InOpenWait;
    }
    return InEditor;
}

static bool KeyboardEmpty() { return Keyboard.count == 0; }

// FNV-1a over the whole picture: two runs of one seed give the same.
static uint64_t PictureDigest() {
    uint64_t digest = 1469598103934665603u;
    for (int q = 0; q < 4; q++)
        for (int i = 0; i < 64000; i++) digest = (digest ^ Quadrant[q][i]) * 1099511628211u;
    return digest;
}

// Esc is given only where it cannot reach an editor pass: in the preview's
// wait, and in a dialog at a frame whose key did not just end the dialog
// (Enter, a size digit, Esc) - so the dialog itself takes it next pass.
static bool EscIsSafe(bool frameStep, const Input& input) {
    if (!KeyboardEmpty() || Keyboard.hasHeldScan) return false;
    if (Video.mode == ModeVesa)
        return !frameStep && Mouse.buttons == 0 && (input.buttons <= 0);
    if (Video.mode != Mode13h || EditorActive != 0 || !frameStep) return false;
    const uint8_t character = uint8_t(LastKey & 0xFF);
    if (LastKey == EscKey || LastKey == 0) return false;
    if (character == 13 || character == 27 || (character >= '1' && character <= '4')) return false;
    return true;
}

// ---------------------------------------------------------------------------
// Gestures: short plans of inputs, one per step.

static void PointInside(const Area& area, int& x, int& y) {
    x = Uniform(area.x1 + 1, area.x2 - 1);
    y = Uniform(area.y1 + 1, area.y2 - 1);
    if (x > 319) x = 319;
    if (y > 199) y = 199;
}

static void PlanClick(int x, int y, int buttons) {
    const int hover = Uniform(1, 3), held = Uniform(1, 4);
    for (int i = 0; i < hover; i++) Walk.plan.push_back({x, y, 0});
    for (int i = 0; i < held; i++) Walk.plan.push_back({x, y, buttons});
    Walk.plan.push_back({x, y, 0});
}

// A key with every button up, so that no wait for a release is left hanging.
static void PlanKey(uint16_t key, uint16_t second = 0) {
    Input input;
    input.buttons = 0;
    input.key = key;
    input.secondKey = second;
    Walk.plan.push_back(input);
}

static void PlanStroke() {
    int x = Uniform(0, 319), y = Uniform(0, 199);
    const int moves = Uniform(1, 20);
    Walk.plan.push_back({x, y, 0});
    Walk.plan.push_back({x, y, ButtonLeftBit});
    for (int i = 0; i < moves; i++) {
        if (Chance(80)) {
            x = std::clamp(x + Uniform(-30, 30), 0, 319);
            y = std::clamp(y + Uniform(-20, 20), 0, 199);
        }
        Walk.plan.push_back({x, y, ButtonLeftBit});
    }
    Walk.plan.push_back({x, y, 0});
    Walk.tally.strokes++;
}

static void PlanEditorGesture() {
    const int roll = Uniform(0, 99);
    int x, y;
    if (roll < 30) {
        PointInside(ToolbarButtons[Uniform(0, int(std::size(ToolbarButtons)) - 1)], x, y);
        PlanClick(x, y, ButtonLeftBit);
    } else if (roll < 52) {
        PointInside(PanelButtons[Uniform(0, int(std::size(PanelButtons)) - 1)], x, y);
        PlanClick(x, y, ButtonLeftBit);
    } else if (roll < 58) {
        const int which = Uniform(0, int(std::size(ScrollButtons)) - 1);
        Area area = ScrollButtons[which];
        if (which == 3) area.x1 += CanvasLeft, area.x2 += CanvasLeft;
        PointInside(area, x, y);
        PlanClick(x, y, ButtonRightBit);
    } else if (roll < 68) {
        PlanStroke();
    } else if (roll < 78) {
        // A canvas click: a rectangle corner, a zoom region, a text place, a pick.
        x = Uniform(0, 319), y = Uniform(0, 199);
        PlanClick(x, y, Chance(80) ? ButtonLeftBit : ButtonRightBit);
    } else if (roll < 83) {
        x = Uniform(0, 319), y = Uniform(0, 199);
        const int steps = Uniform(1, 6);
        for (int i = 0; i < steps; i++) Walk.plan.push_back({x, y, 0});
    } else if (roll < 85) {
        // The middle button, or two buttons at once, which count as none.
        x = Uniform(0, 319), y = Uniform(0, 199);
        PlanClick(x, y, Chance(50) ? ButtonMiddleBit : (ButtonLeftBit | ButtonRightBit));
    } else if (roll < 88) {
        // Two keys within one pass: only the first is acted on.
        PlanKey(PickKey(EditorKeys, std::size(EditorKeys)), PickKey(EditorKeys, std::size(EditorKeys)));
    } else {
        uint16_t key = PickKey(EditorKeys, std::size(EditorKeys));
        if (PanelsVisible == 0 && Chance(40)) key = EnterKey;
        PlanKey(key);
    }
}

static void PlanSaveNameGesture() {
    const int roll = Uniform(0, 99);
    if (roll < 40) {
        // Mostly short names, so that files are overwritten; now and then
        // one longer than the box takes.
        const int length = Chance(4) ? Uniform(6, 10) : Uniform(1, 2);
        for (int i = 0; i < length; i++) PlanKey(Chance(3) ? PickOf(OddNameKeys) : PickOf(NameKeys));
    } else if (roll < 46) {
        PlanKey(BackspaceKey);
    } else if (roll < 70) {
        PlanKey(EnterKey);
    } else if (roll < 80) {
        PlanKey(EscKey);
    } else {
        const int x = Uniform(0, 319), y = Uniform(0, 199);
        Walk.plan.push_back({x, y, Chance(10) ? ButtonLeftBit : 0});
        Walk.plan.push_back({x, y, 0});
    }
}

static void PlanSaveSizeGesture() {
    const int roll = Uniform(0, 99);
    if (roll < 45)
        PlanKey(PickOf(SizeKeys));
    else if (roll < 60)
        PlanKey(EscKey);
    else if (roll < 80)
        PlanKey(Chance(50) ? LetterXKey : PickKey(EditorKeys, std::size(EditorKeys)));
    else
        Walk.plan.push_back({Uniform(0, 319), Uniform(0, 199), 0});
}

static void PlanOpenListGesture() {
    const int roll = Uniform(0, 99);
    if (roll < 10) {
        // Down to the end of the list, where the files to refuse stand.
        for (int i = Uniform(10, 40); i > 0; i--) PlanKey(CursorDownKey);
    } else if (roll < 35)
        PlanKey(CursorDownKey);
    else if (roll < 50)
        PlanKey(CursorUpKey);
    else if (roll < 72)
        PlanKey(EnterKey);
    else if (roll < 85)
        PlanKey(EscKey);
    else
        PlanKey(PickKey(EditorKeys, std::size(EditorKeys)));
}

static void PlanPreviewGesture() {
    const int roll = Uniform(0, 99);
    const int x = Uniform(0, 319), y = Uniform(0, 199);
    if (roll < 15) {
        Walk.plan.push_back({x, y, 0});
        PlanKey(EscKey);
    } else if (roll < 25) {
        PlanClick(x, y, ButtonLeftBit);
    } else if (roll < 32) {
        PlanClick(x, y, ButtonRightBit);
    } else if (roll < 37) {
        PlanClick(x, y, ButtonMiddleBit);
    } else if (roll < 55) {
        PlanKey(PickKey(EditorKeys, std::size(EditorKeys)));
    } else {
        Walk.plan.push_back({x, y, 0});
    }
}

// The last inputs: out of every dialog and the preview, then one Esc.
static Input FinishingInput(Context context, bool frameStep) {
    Input input;
    input.buttons = 0;
    switch (context) {
        case InPreview: input.key = EscKey; break;
        case InSaveName: input.key = EscIsSafe(frameStep, input) ? EscKey : NameKeys[0]; break;
        case InSaveSize: input.key = EscIsSafe(frameStep, input) ? EscKey : SizeKeys[1]; break;
        case InOpenList: input.key = EscIsSafe(frameStep, input) ? EscKey : CursorDownKey; break;
        case InOpenWait: input.key = NameKeys[0]; break;
        case InEditor:
            // A dialog asked for by the last pass runs before the next editor
            // pass and would take the Esc: wait until it shows.
            if (frameStep && EditorActive == 1 && Mouse.buttons == 0 && KeyboardEmpty() &&
                !Keyboard.hasHeldScan) {
                input.key = EscKey;
                Walk.finalEscPushed = true;
                Walk.finalEscFrame = ScriptFrames();
                Walk.finalDigest = PictureDigest();
            }
            break;
        case InStart: break;
    }
    return input;
}

// ---------------------------------------------------------------------------
// Saved files.

struct FileMark {
    uint64_t inode, size;
    int64_t modified;
};

static std::string ScratchRoot;
static std::string PhoDir;   // the picture directory the editor uses
static std::map<std::string, FileMark> KnownFiles;

// A file the editor wrote (see SavedFileFault).
static void CheckSavedFile(const std::string& path, bool matchPicture) {
    Walk.tally.filesChecked++;
    const std::string fault = SavedFileFault(path.substr(ScratchRoot.size() + 1), ReadWholeFile(path), matchPicture);
    if (!fault.empty()) Fail(fault);
}

// Looks at every file of the scratch tree; a new or rewritten one is checked.
static void ScanFiles(bool matchPicture) {
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(ScratchRoot, error); it != fs::recursive_directory_iterator();
         it.increment(error)) {
        if (error) break;
        struct stat info;
        const std::string path = it->path().string();
        if (lstat(path.c_str(), &info) != 0) continue;
        if (S_ISDIR(info.st_mode)) continue;
        FileMark mark{uint64_t(info.st_ino), uint64_t(info.st_size),
                      int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
        auto known = KnownFiles.find(path);
        if (known != KnownFiles.end() && known->second.inode == mark.inode &&
            known->second.size == mark.size && known->second.modified == mark.modified)
            continue;
        KnownFiles[path] = mark;
        // The keep file follows the picture a second behind and is checked as
        // a picture of its own; the lock files hold nothing.
        const std::string leaf = it->path().filename().string();
        const bool keepFile = leaf.starts_with("keep-");
        if (leaf == "give-back.lock" || (keepFile && leaf.ends_with(".lock")))
            continue;
        if (!S_ISREG(info.st_mode)) {
            Fail(path.substr(ScratchRoot.size() + 1) + ": not a regular file");
            continue;
        }
        CheckSavedFile(path, matchPicture && !keepFile);
    }
}

// After the orderly end nothing of the keeping is left but the directory's
// lock of the starts.
static void CheckNothingKept() {
    std::error_code error;
    for (auto it = fs::directory_iterator(ScratchRoot + "/state/farbix", error); it != fs::directory_iterator();
         it.increment(error)) {
        if (error) break;
        const std::string leaf = it->path().filename().string();
        if (leaf.starts_with("keep-")) Fail("the keep file or its lock outlived the orderly end: " + leaf);
    }
}

// ---------------------------------------------------------------------------
// Opened files: a run of the open dialog that changed the picture or the
// palette must have loaded one of the pictures of the picture directory,
// whole: its rows at the top-left, colour 0 elsewhere, its palette in the
// WorkingPalette and, shifted, in the colour table.

static std::vector<uint8_t> PictureBefore;
static std::vector<uint8_t> PaletteBefore;
static uint64_t FilesLoaded;

static void RememberBeforeDialog() {
    PictureBefore = PictureNow();
    PaletteBefore = PaletteNow();
}

static void CheckOpenedFile() {
    if (PictureNow() == PictureBefore && PaletteNow() == PaletteBefore) return;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(PhoDir, error)) {
        if (PictureIsFile(ReadWholeFile(entry.path().string()))) {
            FilesLoaded++;
            return;
        }
    }
    Fail("the open dialog changed the picture or palette into no file of pho (frame " +
         std::to_string(ScriptFrames()) + ")");
}

// ---------------------------------------------------------------------------
// What must hold at every step, whatever the input: a value out of its range
// means that something wrote where it should not.

static void CheckInvariants() {
    static bool reported = false;
    if (reported) return;
    const std::string broken = BrokenInvariant();
    if (!broken.empty()) {
        reported = true;
        Fail(broken + " at frame " + std::to_string(ScriptFrames()));
    }
}

// ---------------------------------------------------------------------------
// The undo history. The states the history leads through are known by
// their place counted from the first step ever held: the state before the
// oldest step held is place StepsDropped(), the current one that plus
// StepsToUndo(). A check records the states of every place it passes; a
// recorded place stays good until a new step is made at a lower place, which
// happens only from a state the walk sees (the lowest place seen since the
// check bounds them).

struct HistoryState {
    std::vector<uint8_t> picture, colours;
    bool operator==(const HistoryState&) const = default;
};

static HistoryState StateNow() {
    HistoryState state{PictureNow(), std::vector<uint8_t>(sizeof WorkingPalette + sizeof Video.dac)};
    std::memcpy(state.colours.data(), WorkingPalette, sizeof WorkingPalette);
    std::memcpy(state.colours.data() + sizeof WorkingPalette, Video.dac, sizeof Video.dac);
    return state;
}

static struct {
    std::map<uint64_t, HistoryState> places;
    uint64_t goodUpTo;   // places up to this one still hold what was recorded
} History;

static uint64_t PlaceNow() { return StepsDropped() + uint64_t(StepsToUndo()); }

static void SeeHistory() { History.goodUpTo = std::min(History.goodUpTo, PlaceNow()); }

static void CheckHistory() {
    Walk.tally.historyChecks++;
    EndStep();   // what is under way becomes a step first, as Ctrl+Z does
    const HistoryState before = StateNow();
    const int undoable = StepsToUndo(), redoable = StepsToRedo();
    const uint64_t oldest = StepsDropped();
    for (int i = 0; i < undoable; i++) UndoStep();
    const std::string frame = " (frame " + std::to_string(ScriptFrames()) + ")";
    if (StepsToUndo() != 0 || StepsDropped() != oldest) Fail("undoing every step left steps to undo" + frame);
    HistoryState state = StateNow();
    const auto known = History.places.find(oldest);
    if (known != History.places.end() && oldest <= History.goodUpTo) {
        Walk.tally.historyCompared++;
        if (!(known->second == state))
            Fail("undoing every step held did not give back the picture and colours from before the oldest" + frame);
    }
    History.places.clear();
    History.places[oldest] = std::move(state);
    for (int i = 0; i < undoable; i++) {
        RedoStep();
        History.places[oldest + uint64_t(i) + 1] = StateNow();
    }
    if (!(History.places[oldest + uint64_t(undoable)] == before))
        Fail("redoing every step did not give back the picture and colours from before the undo" + frame);
    if (StepsToRedo() != redoable) Fail("undoing and redoing every step changed the steps to redo" + frame);
    History.goodUpTo = oldest + uint64_t(undoable);
}

// At a frame between two editor passes with no button or key under way.
static bool HistoryMayBeChecked(Context context, bool frameStep) {
    return context == InEditor && frameStep && !Walk.finishing && EditorActive == 1 &&
           Video.mode == Mode13h && Mouse.buttons == 0 && StrokeActive == 0 && KeyboardEmpty() &&
           !Keyboard.hasHeldScan;
}

// ---------------------------------------------------------------------------
// One step of the walk, run by the scripted host at every frame and wait.

static void CountEntries(Context context) {
    const uint8_t now[10] = {PenPanelOpen, ColourPanelOpen, ZoomPanelOpen, ZoomMode, TextToolActive,
                             EyedropperActive, RectToolActive, RectAnchored, RectOutlineMode, RectFilledMode};
    uint64_t* counters[10] = {&Walk.tally.penPanel,    &Walk.tally.colourPanel, &Walk.tally.zoomPanel,
                              &Walk.tally.zoomEditing, &Walk.tally.textEntry,   &Walk.tally.eyedropper,
                              &Walk.tally.rectPanel,   &Walk.tally.rectAnchored, &Walk.tally.rectOutline,
                              &Walk.tally.rectFilled};
    for (int i = 0; i < 10; i++) {
        if (now[i] == 1 && Walk.was[i] != 1) (*counters[i])++;
        Walk.was[i] = now[i];
    }
    if (context != Walk.lastContext) {
        if (context == InSaveName && Walk.lastContext == InEditor) Walk.tally.saveDialogs++;
        if (context == InSaveSize) Walk.tally.sizeScreens++;
        if (context == InOpenList && Walk.lastContext == InEditor) Walk.tally.openDialogs++;
        if (context == InOpenWait) Walk.tally.openMessages++;
        if (context == InPreview) Walk.tally.previews++;
    }
}

// A program that stops asking for input (a loop that neither presents nor
// waits) would hang the soak: a watchdog ends it instead.
constexpr unsigned StuckSeconds = 120;

static void OnStuck(int) {
    const char text[] = "soak: FAIL no input asked for in 120 s: the program hangs\n";
    if (write(STDOUT_FILENO, text, sizeof text - 1) < 0) _exit(3);
    _exit(3);
}

static void Step() {
    alarm(StuckSeconds);
    const uint64_t frames = ScriptFrames();
    const bool frameStep = frames != Walk.lastFrames;
    Walk.lastFrames = frames;
    const Context context = CurrentContext();

    // A dialog pass has just ended: what it wrote is checked against the
    // picture and colours it was written from, which nothing has changed yet.
    if (Walk.lastEditorActive == 1 && EditorActive == 0) RememberBeforeDialog();
    if (Walk.lastEditorActive == 0 && EditorActive == 1) {
        ScanFiles(Walk.lastDialogKind == 0);
        if (Walk.lastDialogKind == 1) CheckOpenedFile();
    }
    Walk.lastEditorActive = EditorActive;
    Walk.lastDialogKind = DialogKind;
    CountEntries(context);
    Walk.lastContext = context;

    // The spray pens' generator, seeded from the clock at start-up, is
    // seeded again from the soak's seed at the first editor pass, so that a
    // replay paints the same dots.
    if (context != InStart && !Walk.spraySeeded) {
        SeedRandomWith(Walk.seed);
        Walk.spraySeeded = true;
    }
    if (context != InStart) {
        CheckInvariants();
        SeeHistory();
        if (HistoryMayBeChecked(context, frameStep) && Uniform(0, 299) == 0) CheckHistory();
    }
    if (Walk.finalEscPushed) return;
    Input input;
    if (context == InStart) {
        // The start picture takes one key; the editor flushes any others.
        if (frames == 1 && ScriptIdles() == 0) {
            const uint16_t startKeys[] = {0x0231, 0x0332, EnterKey, EscKey, 0x1E61, 0x3B00};
            input.x = 160, input.y = 100, input.buttons = 0;
            input.key = PickOf(startKeys);
        }
    } else if (!Walk.finishing && frames >= Walk.targetFrames) {
        Walk.finishing = true;
        Walk.plan.clear();
    }
    if (context != InStart && Walk.finishing) {
        input = FinishingInput(context, frameStep);
    } else if (context != InStart) {
        // A plan made for another state is dropped when the state changes.
        if (context != Walk.planContext) Walk.plan.clear();
        if (Walk.plan.empty()) {
            Walk.planContext = context;
            switch (context) {
                case InEditor: PlanEditorGesture(); break;
                case InSaveName: PlanSaveNameGesture(); break;
                case InSaveSize: PlanSaveSizeGesture(); break;
                case InOpenList: PlanOpenListGesture(); break;
                case InOpenWait: PlanKey(PickOf(NameKeys)); break;
                case InPreview: PlanPreviewGesture(); break;
                case InStart: break;
            }
        }
        input = Walk.plan.front();
        Walk.plan.pop_front();
    }

    if (input.x >= 0) Mouse.x = uint16_t(input.x);
    if (input.y >= 0) Mouse.y = uint16_t(input.y);
    if (input.buttons >= 0) Mouse.buttons = uint8_t(input.buttons);
    if (input.key != 0 && (context == InStart || KeyboardEmpty())) {
        if (input.key == EscKey && context != InStart && !Walk.finalEscPushed && !EscIsSafe(frameStep, input))
            return;  // dropped: it could reach an editor pass
        PushKey(input.key);
        if (input.secondKey != 0) PushKey(input.secondKey);
        Walk.tally.keys++;
    }
}

// ---------------------------------------------------------------------------
// The scratch directory: a copy of the interface art, and a picture
// directory holding one good picture and files the open dialog must refuse.

#ifndef FARBIX_SOURCE_DIR
#define FARBIX_SOURCE_DIR "."
#endif

// A picture of the subset for the picture directory (or, with other bits
// or signature, one to refuse): the soak's own palette and rows, whose
// bytes run on through the row padding.
static std::string BmpBytes(int32_t width, int32_t height, uint16_t bits, uint16_t type = 0x4D42) {
    const uint32_t padded = uint32_t(width + 3) / 4 * 4;
    const uint32_t image = padded * uint32_t(height > 0 ? height : 0);
    std::string rows(image, '\0');
    for (uint32_t k = 0; k < image; k++) rows[k] = char((k * 13 + k / padded) % 256);
    return BmpFileBytes({.type = type, .width = width, .height = height, .bitCount = bits, .xPels = 0, .yPels = 0,
                         .palette = RampPalette({.blueStep = 7, .redStep = 1}), .rows = rows});
}

// Odd seeds give the editor a directory argument, so that its pictures live
// below another directory than the working one.
static bool PrepareScratch(bool withArgument) {
    char name[] = "/tmp/farbix-soak-XXXXXX";
    if (!mkdtemp(name)) return false;
    ScratchRoot = name;
    const char* source = std::getenv("FARBIX_SOURCE");
    const fs::path art = fs::path(source ? source : FARBIX_SOURCE_DIR) / "dat";
    if (!fs::exists(art / "new.dat") || !fs::exists(art / "menu.dat")) {
        std::fprintf(stderr, "soak: no interface art in %s\n", art.c_str());
        return false;
    }
    fs::copy(art, fs::path(ScratchRoot) / "dat", fs::copy_options::recursive);
    if (withArgument) {
        fs::create_directory(fs::path(ScratchRoot) / "pictures");
        PictureArgument = ScratchRoot + "/pictures/";
    }
    const fs::path pho = fs::path(ScratchRoot) / (withArgument ? "pictures/pho" : "pho");
    PhoDir = pho.string();
    fs::create_directory(pho);
    WriteTestFile(pho / "zzgood.bmp", BmpBytes(100, 50, 8));
    WriteTestFile(pho / "zzsign.bmp", BmpBytes(16, 16, 8, 0x4D43));
    WriteTestFile(pho / "zz4bit.bmp", BmpBytes(16, 16, 4));
    WriteTestFile(pho / "zzwide.bmp", BmpBytes(641, 2, 8));
    WriteTestFile(pho / "zztall.bmp", BmpBytes(2, 401, 8));
    WriteTestFile(pho / "zznote.txt", "not a picture at all\n");
    fs::current_path(ScratchRoot);
    // The keep file goes to the scratch tree's state directory.
    setenv("XDG_STATE_HOME", (ScratchRoot + "/state").c_str(), 1);
    // What is there now is not the editor's work.
    for (auto& entry : fs::recursive_directory_iterator(ScratchRoot)) {
        struct stat info;
        if (lstat(entry.path().c_str(), &info) != 0 || S_ISDIR(info.st_mode)) continue;
        KnownFiles[entry.path().string()] = {uint64_t(info.st_ino), uint64_t(info.st_size),
                                             int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
    }
    return true;
}

int main(int argc, char** argv) {
    uint64_t seed = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                    uint64_t(std::chrono::system_clock::now().time_since_epoch().count()) * 2654435761u;
    seed %= 1000000000;
    uint64_t passes = 200000;
    if (argc > 1) seed = std::strtoull(argv[1], nullptr, 10);
    if (argc > 2) passes = std::strtoull(argv[2], nullptr, 10);
    std::printf("soak: seed %llu, %llu passes (replay: soak %llu %llu)\n", (unsigned long long)seed,
                (unsigned long long)passes, (unsigned long long)seed, (unsigned long long)passes);
    std::fflush(stdout);
    if (!PrepareScratch(seed % 2 == 1)) return 2;
    if (!PictureArgument.empty()) std::printf("soak: pictures below %s\n", PictureArgument.c_str());

    Walk.random.seed(seed);
    Walk.seed = seed;
    Walk.targetFrames = passes;
    Walk.lastEditorActive = 1;
    Walk.lastContext = InStart;
    Walk.planContext = InStart;

    // Every step runs the walk; the steps beyond the passes cover the waits.
    std::vector<ScriptStep> steps(size_t(passes) * 2 + 100000);
    for (ScriptStep& step : steps) step.before = Step;
    ScriptLoad(std::move(steps));

    std::signal(SIGALRM, OnStuck);
    alarm(StuckSeconds);
    const auto started = std::chrono::steady_clock::now();
    int code = -1;
    std::string exhausted;
    try {
        code = RunScripted([] { RunEditor(); });
    } catch (const ScriptExhausted& error) {
        exhausted = error.what();
    }
    alarm(0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ScanFiles(false);
    CheckNothingKept();

    const Tally& t = Walk.tally;
    std::printf("soak: %llu frames and %llu waits in %.1f s\n", (unsigned long long)ScriptFrames(),
                (unsigned long long)ScriptIdles(), seconds);
    std::printf("soak: picture at the final Esc: digest %016llx\n", (unsigned long long)Walk.finalDigest);
    std::printf("soak: entered pen panel %llu, colour panel %llu, zoom panel %llu, zoom editing %llu, "
                "text entry %llu, eyedropper %llu, rectangle panel %llu (anchored %llu, outline %llu, "
                "filled %llu)\n",
                (unsigned long long)t.penPanel, (unsigned long long)t.colourPanel,
                (unsigned long long)t.zoomPanel, (unsigned long long)t.zoomEditing,
                (unsigned long long)t.textEntry, (unsigned long long)t.eyedropper,
                (unsigned long long)t.rectPanel, (unsigned long long)t.rectAnchored,
                (unsigned long long)t.rectOutline, (unsigned long long)t.rectFilled);
    std::printf("soak: save dialogs %llu (size screens %llu), open dialogs %llu (refusals %llu), "
                "previews %llu, files checked %llu, files loaded %llu, strokes %llu, keys %llu\n"
                "soak: undo history undone and redone whole %llu times, %llu of them against a recorded state\n",
                (unsigned long long)t.saveDialogs, (unsigned long long)t.sizeScreens,
                (unsigned long long)t.openDialogs, (unsigned long long)t.openMessages,
                (unsigned long long)t.previews, (unsigned long long)t.filesChecked, (unsigned long long)FilesLoaded,
                (unsigned long long)t.strokes, (unsigned long long)t.keys,
                (unsigned long long)t.historyChecks, (unsigned long long)t.historyCompared);

    if (!exhausted.empty())
        std::printf("soak: at the end: context %d, EditorActive %d, DialogKind %d, mode %Xh, LastKey %04Xh, "
                    "%d keys waiting, buttons %d, pointer (%d, %d)\n",
                    int(CurrentContext()), EditorActive, DialogKind, Video.mode, LastKey, Keyboard.count,
                    Mouse.buttons, Mouse.x, Mouse.y);
    if (!exhausted.empty()) Fail("the program did not end on the final Esc: " + exhausted);
    else if (!Walk.finalEscPushed) Fail("the program ended with code " + std::to_string(code) +
                                        " at frame " + std::to_string(ScriptFrames()) +
                                        " before the final Esc");
    else if (code != 0) Fail("the program ended with exit code " + std::to_string(code));
    else if (ScriptFrames() > Walk.finalEscFrame + 2)
        Fail("the program went on for " + std::to_string(ScriptFrames() - Walk.finalEscFrame) +
             " frames after the final Esc");
    // A long walk that never reached a tool or dialog has lost its way.
    if (passes >= 100000) {
        const uint64_t reached[] = {t.penPanel,   t.colourPanel, t.zoomPanel,  t.zoomEditing, t.textEntry,
                                    t.eyedropper, t.rectPanel,   t.rectOutline, t.rectFilled, t.saveDialogs,
                                    t.sizeScreens, t.openDialogs, t.openMessages, t.previews,  t.filesChecked,
                                    t.historyCompared};
        for (uint64_t count : reached)
            if (count == 0) {
                Fail("some tool, panel or dialog was never reached (see the counts above)");
                break;
            }
    }

    if (!Walk.failures.empty()) {
        for (const std::string& failure : Walk.failures) std::printf("soak: FAIL %s\n", failure.c_str());
        std::printf("soak: scratch directory kept: %s\n", ScratchRoot.c_str());
        return 1;
    }
    fs::current_path("/");
    fs::remove_all(ScratchRoot);
    std::printf("soak: passed\n");
    return 0;
}
