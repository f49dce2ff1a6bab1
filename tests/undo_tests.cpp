// Undo and redo: every kind of step undone and redone through the editor's
// keys, strokes that leave the view, redo dropped by a new change, the step
// limit, the keys' silence in zoom editing and text entry, a save after an
// undo; and the pixel history's runs on their own.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "canvas/history.h"
#include "canvas/picture.h"
#include "devices/keymap.h"
#include "devices/pc.h"
#include "dialogs/palettes.h"
#include "editor/colourtools.h"
#include "editor/lettering.h"
#include "editor/state.h"
#include "editor/undo.h"
#include "tests/support/buttons.h"
#include "tests/support/editor_script.h"
#include "tests/support/fixture.h"
#include "tests/support/pictures.h"
#include "tests/support/test_files.h"

namespace {

// What a step may change: the whole picture and the colours a save writes.
struct Shot {
    std::vector<uint8_t> picture;   // 640 x 400, row after row
    std::vector<uint8_t> working;   // the WorkingPalette's bytes
    std::vector<uint8_t> table;     // the colour table, 6 bits a channel
};

Shot ShotNow() {
    Shot shot;
    shot.picture.resize(640 * 400);
    for (int y = 0; y < 400; y++)
        for (int x = 0; x < 640; x++) shot.picture[y * 640 + x] = PicturePixelAt(x, y);
    const uint8_t* working = reinterpret_cast<const uint8_t*>(WorkingPalette);
    shot.working.assign(working, working + sizeof WorkingPalette);
    shot.table.assign(&Video.dac[0][0], &Video.dac[0][0] + sizeof Video.dac);
    return shot;
}

int PixelsDiffering(const Shot& a, const Shot& b) {
    int count = 0;
    for (size_t i = 0; i < a.picture.size(); i++) count += a.picture[i] != b.picture[i];
    return count;
}

bool ColoursEqual(const Shot& a, const Shot& b) { return a.working == b.working && a.table == b.table; }

// Every pixel and every colour.
void ExpectSame(const Shot& want, const Shot& got, const std::string& what) {
    int wrong = PixelsDiffering(want, got);
    if (wrong > 0) {
        size_t first = 0;
        while (want.picture[first] == got.picture[first]) first++;
        ADD_FAILURE() << what << ": " << wrong << " pixels differ, the first at (" << first % 640 << ", "
                      << first / 640 << ")";
    }
    EXPECT_EQ(want.working, got.working) << what << ": the WorkingPalette";
    EXPECT_EQ(want.table, got.table) << what << ": the colour table";
}

// The view, the tools and the panels, which no step holds.
std::vector<int> ToolState() {
    return {ViewOrigin.x,    ViewOrigin.y,    PenKind,        CurrentColour,  BackgroundColour,
            PanelsVisible,   CanvasLeft,      PenPanelOpen,   ColourPanelOpen, ZoomPanelOpen,
            ZoomMode,        ZoomFactor,      TextToolActive, EyedropperActive, RectToolActive,
            RectOutlineMode, RectFilledMode,  DrawEnabled,    EditorActive};
}

// Frame pixels, where no panel covers the canvas, that do not show the view
// of the picture.
int FrameMismatches() {
    int wrong = 0;
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++)
            if (OverlayLayer[y * 320 + x] == 0 &&
                Video.frame[y * 320 + x] != GetPicturePixel(uint16_t(y), uint16_t(x)))
                wrong++;
    return wrong;
}

void ClickButton(Script& s, ButtonAreaId id) {
    const ButtonPoint p = ButtonCentre(id);
    Click(s, p.x, p.y);
}

void TypeLetters(Script& s, const char* letters) {
    for (const char* c = letters; *c; c++) TypeKey(s, KeyWordForCharacter(uint8_t(*c)));
}

// A table row's name as a test name (letters and digits) and in messages.
template <typename Row>
std::string CaseName(const ::testing::TestParamInfo<Row>& info) {
    std::string name;
    for (const char* c = info.param.name; *c; c++)
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
    return name;
}

}  // namespace

// The editor with the toolbar shown over the picture pattern; the start
// palette a ramp, so that each variant changes the colour table, and the
// colours of the start captured as the loop does. pho holds one picture.
class UndoSession : public EditingTest {
protected:
    UndoSession() : EditingTest(PicturePattern) {}
    void SetUp() override {
        EditingTest::SetUp();
        for (int i = 0; i < 256; i++) StartPalette[i] = PaletteRamp{}.Entry(uint32_t(i));
        CapturePalette();
        std::filesystem::create_directory("pho");
        dir.Write("pho/pic.bmp", BmpFileBytes({.width = 100, .height = 50, .palette = RampPalette(),
                                               .pixel = FilePattern}));
    }
};

// ---------------------------------------------------------------------------
// Each kind of step: undone, the picture and colours are as before it with
// the tools as they are; redone, as after it; the next frame shows it.

struct StepKind {
    const char* name;
    void (*prepare)(Script&);  // a step of its own before, or nothing
    void (*action)(Script&);   // the one user action
    bool picture, colours;     // what the action changes
};

void PrintTo(const StepKind& kind, std::ostream* os) { *os << kind.name; }

void Nothing(Script&) {}
void VariantKey(Script& s) { TypeKey(s, KeyDigit1); }

const StepKind StepKinds[] = {
    {"a stroke", Nothing, [](Script& s) { Drag(s, 150, 100, 250, 150, 5); }, true, false},
    {"a filled rectangle", Nothing,
     [](Script& s) {
         ClickButton(s, AreaRectangle);
         ClickButton(s, AreaRectFilled);
         Click(s, 150, 60);
         MoveTo(s, 200, 90);
         Click(s, 220, 120);
     },
     true, false},
    {"a lettered line", Nothing,
     [](Script& s) {
         ClickButton(s, AreaText);
         Click(s, 120, 80);
         TypeLetters(s, "ab\r");
     },
     true, false},
    {"the fill-view button", Nothing,
     [](Script& s) {
         ClickButton(s, AreaPenPanel);
         ClickButton(s, AreaFillView);
     },
     true, false},
    {"a zoom write-back", Nothing,
     [](Script& s) {
         ClickButton(s, AreaZoom);
         ClickButton(s, AreaZoom8x);
         Click(s, 200, 100);
         Hold(s);
         Press(s, 108, 60, ButtonLeftBit, 2);
         Release(s);
         ClickButton(s, AreaZoom);
     },
     true, false},
    {"an opened picture", Nothing,
     [](Script& s) {
         ClickButton(s, AreaOpen);
         Hold(s);
         TypeKey(s, KeyEnter);  // the one file, highlighted
         Hold(s, 4);
     },
     true, true},
    {"a palette variant key", Nothing, [](Script& s) { TypeKey(s, KeyDigit2); }, false, true},
    {"the palette button", VariantKey, [](Script& s) { ClickButton(s, AreaPalette); }, false, true},
    {"the preview, which loads the WorkingPalette", VariantKey,
     [](Script& s) {
         ClickButton(s, AreaPreview);
         TypeKey(s, KeyEsc);
         Hold(s);
     },
     false, true},
};

class UndoStepKinds : public UndoSession, public ::testing::WithParamInterface<StepKind> {};

TEST_P(UndoStepKinds, UndoGivesBackTheStateBeforeAndRedoTheStateAfter) {
    const StepKind& kind = GetParam();
    Shot before, after;
    std::vector<int> tools;
    int steps = 0;
    Script s;
    kind.prepare(s);
    Check(s, [&] { before = ShotNow(); });
    kind.action(s);
    Check(s, [&] {
        after = ShotNow();
        tools = ToolState();
        steps = StepsToUndo();
        EXPECT_EQ(PixelsDiffering(before, after) > 0, kind.picture) << "the action's pixels";
        EXPECT_EQ(!ColoursEqual(before, after), kind.colours) << "the action's colours";
        EXPECT_GE(steps, 1);
    });
    TypeKey(s, KeyCtrlZ);
    Check(s, [&] {
        ExpectSame(before, ShotNow(), "undone");
        EXPECT_EQ(ToolState(), tools) << "undo leaves the view, tools and panels";
        EXPECT_EQ(StepsToUndo(), steps - 1) << "the action was one step";
        EXPECT_EQ(StepsToRedo(), 1);
        EXPECT_EQ(FrameMismatches(), 0) << "the frame after the undo shows it";
    });
    TypeKey(s, KeyCtrlY);
    Check(s, [&] {
        ExpectSame(after, ShotNow(), "redone");
        EXPECT_EQ(ToolState(), tools);
        EXPECT_EQ(StepsToUndo(), steps);
        EXPECT_EQ(FrameMismatches(), 0);
    });
    EXPECT_TRUE(RunPasses(s));
}

INSTANTIATE_TEST_SUITE_P(EveryKind, UndoStepKinds, ::testing::ValuesIn(StepKinds), CaseName<StepKind>);

// ---------------------------------------------------------------------------

TEST_F(UndoSession, AStrokeThatScrollsOffTheViewIsUndoneInTheWholePicture) {
    Shot before;
    Script s;
    Check(s, [&] { before = ShotNow(); });
    ClickButton(s, AreaPenPanel);
    ClickButton(s, AreaPen4);
    Press(s, 200, 100);
    Press(s, 300, 120);
    // The view scrolls right and down under the held button.
    TypeKey(s, KeyRight);
    TypeKey(s, KeyDown);
    Press(s, 318, 160);
    Press(s, 318, 199);
    Release(s);
    Check(s, [&] {
        const Shot after = ShotNow();
        int outside = 0;   // changed pixels beyond the view the stroke began in
        for (int y = 0; y < 400; y++)
            for (int x = 0; x < 640; x++)
                if ((x >= 320 || y >= 200) && after.picture[y * 640 + x] != before.picture[y * 640 + x])
                    outside++;
        EXPECT_GT(outside, 0);
        EXPECT_EQ(StepsToUndo(), 1) << "the stroke from press to release is one step";
    });
    TypeKey(s, KeyCtrlZ);
    Check(s, [&] {
        ExpectSame(before, ShotNow(), "undone");
        EXPECT_EQ(ViewOrigin.x, 16) << "the view stays where the stroke left it";
        EXPECT_EQ(ViewOrigin.y, 16);
    });
    EXPECT_TRUE(RunPasses(s));
}

TEST_F(UndoSession, ANewChangeDropsTheRedoStepsAndNothingElseDoes) {
    Shot afterA, afterB;
    Script s;
    Drag(s, 100, 50, 200, 60, 3);
    Check(s, [&] { afterA = ShotNow(); });
    TypeKey(s, KeyCtrlZ);
    // None of these changes the picture or its colours: the redo step stays.
    Click(s, 150, 150);   // a press and release paint nothing
    TypeKey(s, KeyRight);
    TypeKey(s, KeyLeft);
    ClickButton(s, AreaPenPanel);
    ClickButton(s, AreaPenPanel);
    Check(s, [] { EXPECT_EQ(StepsToRedo(), 1); });
    TypeKey(s, KeyCtrlY);
    Check(s, [&] { ExpectSame(afterA, ShotNow(), "redone"); });
    TypeKey(s, KeyCtrlZ);
    Drag(s, 100, 120, 250, 180, 3);
    Check(s, [&] {
        afterB = ShotNow();
        EXPECT_EQ(StepsToRedo(), 0);
        EXPECT_EQ(StepsToUndo(), 1);
    });
    TypeKey(s, KeyCtrlY);
    Check(s, [&] { ExpectSame(afterB, ShotNow(), "Ctrl+Y with nothing to redo"); });
    EXPECT_TRUE(RunPasses(s));
}

TEST_F(UndoSession, TheOldestStepFallsOffBeyondTheLimit) {
    Shot start, afterFirst, afterAll;
    Script s;
    Check(s, [&] { start = ShotNow(); });
    TypeKey(s, KeyCtrlZ);   // nothing to undo yet
    TypeKey(s, KeyCtrlY);
    Check(s, [&] { ExpectSame(start, ShotNow(), "undo and redo with no step"); });
    for (int i = 0; i <= UndoStepLimit; i++) {
        const int x = 60 + (i % 25) * 10, y = 5 + (i / 25) * 38;
        Drag(s, x, y, x + 4, y + 30, 1);
        if (i == 0) Check(s, [&] { afterFirst = ShotNow(); });
    }
    Check(s, [&] {
        afterAll = ShotNow();
        EXPECT_EQ(StepsToUndo(), UndoStepLimit);
        EXPECT_EQ(StepsDropped(), 1u);
    });
    for (int i = 0; i < UndoStepLimit + 1; i++) TypeKey(s, KeyCtrlZ);
    Check(s, [&] {
        ExpectSame(afterFirst, ShotNow(), "every step held undone");
        EXPECT_EQ(StepsToUndo(), 0);
        EXPECT_EQ(StepsToRedo(), UndoStepLimit);
    });
    for (int i = 0; i < UndoStepLimit + 1; i++) TypeKey(s, KeyCtrlY);
    Check(s, [&] { ExpectSame(afterAll, ShotNow(), "every step redone"); });
    EXPECT_TRUE(RunPasses(s));
}

TEST_F(UndoSession, ZoomEditingAndTextEntryTakeNoUndoKey) {
    Shot stroked;
    Script s;
    Drag(s, 100, 50, 200, 60, 3);
    Check(s, [&] { stroked = ShotNow(); });
    // Zoom editing: Ctrl+Z neither undoes the stroke nor touches the copy.
    ClickButton(s, AreaZoom);
    ClickButton(s, AreaZoom8x);
    Click(s, 200, 100);
    Hold(s);
    std::vector<uint8_t> zoomed;
    Check(s, [&] { zoomed.assign(ZoomBuffer, ZoomBuffer + 64000); });
    TypeKey(s, KeyCtrlZ);
    Check(s, [&] {
        EXPECT_EQ(ZoomMode, 1);
        ExpectSame(stroked, ShotNow(), "Ctrl+Z in zoom editing");
        EXPECT_EQ(std::vector<uint8_t>(ZoomBuffer, ZoomBuffer + 64000), zoomed);
    });
    ClickButton(s, AreaZoom);   // writes back what did not change
    // Text entry: the key is typed as any other.
    ClickButton(s, AreaText);
    TypeKey(s, KeyCtrlZ);
    Check(s, [&] {
        EXPECT_EQ(TextToolActive, 1);
        EXPECT_EQ(TextBuffer, std::string("\x1A"));
        ExpectSame(stroked, ShotNow(), "Ctrl+Z in text entry");
    });
    ClickButton(s, AreaText);   // ends it without lettering
    // In an editor pass the key takes the line's last character first, as
    // every key there does, and then undoes.
    TypeKey(s, KeyCtrlZ);
    Check(s, [&] {
        EXPECT_EQ(TextBuffer, std::string());
        EXPECT_TRUE(PictureHoldsPattern(0));
        EXPECT_EQ(StepsToRedo(), 1);
    });
    EXPECT_TRUE(RunPasses(s));
}

TEST_F(UndoSession, ASaveAfterTheUndoWritesThePictureAndColoursOfBefore) {
    Shot before;
    Script s;
    Check(s, [&] { before = ShotNow(); });
    TypeKey(s, KeyDigit1);
    Drag(s, 100, 50, 200, 60, 3);
    TypeKey(s, KeyCtrlZ);
    TypeKey(s, KeyCtrlZ);
    ClickButton(s, AreaSave);
    Hold(s);   // the click's own pass; the dialog flushes the keys first
    TypeLetters(s, "u\r");
    Hold(s);
    TypeKey(s, KeyDigit1);   // 640 x 400
    Hold(s, 4);
    EXPECT_TRUE(RunPasses(s));
    const std::string file = dir.Read("pho/u.bmp");
    ASSERT_EQ(file.size(), 1078u + 640u * 400u);
    for (int i = 0; i < 256; i++) {
        const uint8_t* entry = reinterpret_cast<const uint8_t*>(file.data()) + 54 + 4 * i;
        ASSERT_EQ(entry[2], before.table[3 * i] * 4) << "entry " << i;
        ASSERT_EQ(entry[1], before.table[3 * i + 1] * 4) << "entry " << i;
        ASSERT_EQ(entry[0], before.table[3 * i + 2] * 4) << "entry " << i;
    }
    int wrong = 0;
    for (int y = 0; y < 400; y++)
        for (int x = 0; x < 640; x++)
            wrong += uint8_t(file[1078 + (399 - y) * 640 + x]) != before.picture[y * 640 + x];
    EXPECT_EQ(wrong, 0);
}

// ---------------------------------------------------------------------------
// The pixel history on its own: a change of any shape taken from the rows
// written, flipped back and forth; runs from nowhere stay inside.

// So that a take compares the whole picture with the copy.
void MarkEveryRowWritten() {
    WrittenTop = 0;
    WrittenBottom = 399;
}

struct PixelChange {
    const char* name;
    void (*paint)();
    bool changes;
};

void PrintTo(const PixelChange& change, std::ostream* os) { *os << change.name; }

void PutAt(int x, int y, uint8_t colour) {
    const ScreenPoint view = ViewOrigin;
    ViewOrigin = {uint16_t(x >= 320 ? 320 : 0), uint16_t(y >= 200 ? 200 : 0)};
    PutPicturePixel(uint16_t(y - ViewOrigin.y), uint16_t(x - ViewOrigin.x), colour);
    ViewOrigin = view;
}

// Flips: so many pixels with one change, then so many left alone.
void PaintFlipGroups(int y, std::initializer_list<std::pair<int, int>> groups) {
    int x = 0;
    uint8_t flip = 1;
    for (auto [changed, same] : groups) {
        for (int i = 0; i < changed; i++, x++) PutAt(x, y, uint8_t(PicturePattern(x, y) ^ flip));
        x += same;
        flip = uint8_t(flip * 3 + 1);
    }
}

const PixelChange PixelChanges[] = {
    {"the first pixel", [] { PutAt(0, 0, uint8_t(PicturePattern(0, 0) ^ 0x80)); }, true},
    {"the last pixel", [] { PutAt(639, 399, uint8_t(PicturePattern(639, 399) + 1)); }, true},
    {"groups of one, two and three equal flips and one or two pixels alone",
     [] { PaintFlipGroups(7, {{1, 1}, {2, 1}, {3, 1}, {1, 2}, {2, 2}, {3, 2}, {1, 0}, {1, 0}, {4, 0}}); },
     true},
    {"one colour across the seam of the quadrants",
     [] {
         for (int x = 300; x < 340; x++)
             for (int y = 190; y < 210; y++) PutAt(x, y, 77);
     },
     true},
    {"every pixel, no two neighbours alike",
     [] {
         std::mt19937 random(5);
         for (int y = 0; y < 400; y++)
             for (int x = 0; x < 640; x++) PutAt(x, y, uint8_t(PicturePattern(x, y) ^ (1 + random() % 255)));
     },
     true},
    {"pixels written with the colour they had",
     [] {
         for (int x = 0; x < 640; x++) PutAt(x, 123, PicturePattern(x, 123));
     },
     false},
};

class PictureHistoryTest : public StartedTest, public ::testing::WithParamInterface<PixelChange> {};

TEST_P(PictureHistoryTest, TheChangeFlipsBackAndForth) {
    FillPictureWithPattern(0);
    KeepPicture();
    GetParam().paint();
    const Shot changed = ShotNow();
    FlipRuns runs;
    ASSERT_EQ(TakePictureChange(runs), GetParam().changes);
    EXPECT_EQ(runs.empty(), !GetParam().changes);
    FlipPictureChange(runs);
    EXPECT_TRUE(PictureHoldsPattern(0)) << "flipped once: undone";
    FlipPictureChange(runs);
    ExpectSame(changed, ShotNow(), "flipped twice: redone");
    FlipRuns again;
    MarkEveryRowWritten();
    EXPECT_FALSE(TakePictureChange(again)) << "the flips kept the copy with the picture";
}

INSTANTIATE_TEST_SUITE_P(EveryShape, PictureHistoryTest, ::testing::ValuesIn(PixelChanges),
                         CaseName<PixelChange>);

using PictureHistoryRuns = StartedTest;

TEST_F(PictureHistoryRuns, RunsFromNowhereFlipOnlyInside) {
    std::mt19937 random(11);
    FillPictureWithPattern(0);
    KeepPicture();
    for (int round = 0; round < 200; round++) {
        FlipRuns runs(random() % 64);
        for (uint8_t& byte : runs) byte = uint8_t(random());
        // Now and then a header of a huge length.
        if (round % 4 == 0) runs.insert(runs.begin(), {0xFE, 0xFF, 0xFF, 0xFF, 0x0F});
        FlipPictureChange(runs);
        FlipRuns taken;
        MarkEveryRowWritten();
        ASSERT_FALSE(TakePictureChange(taken)) << "round " << round << ": picture and copy flipped alike";
        uint8_t block[32];
        std::memset(block, 0, sizeof block);
        FlipBytes(runs, block, 16);
        for (int i = 16; i < 32; i++) ASSERT_EQ(block[i], 0) << "round " << round << ": flipped past the end";
    }
}
