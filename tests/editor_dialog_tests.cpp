// The open, save, preview and palette buttons in sessions with the real
// dialogs: they only set flags, and the dialog runs on the next pass.
#include <gtest/gtest.h>

#include <filesystem>

#include "canvas/picture.h"
#include "devices/pc.h"
#include "devices/script.h"
#include "dialogs/palettes.h"
#include "editor/state.h"
#include "tests/support/editor_script.h"
#include "tests/support/fixture.h"

using EditorDialogs = TinyArtSessionTest;

TEST_F(EditorDialogs, ThePaletteButtonRestoresTheColoursOfTheStart) {
    Script s;
    StartWithToolbar(s);
    TypeKey(s, KeyDigit2);
    uint8_t before[3] = {};
    Check(s, [&] {
        for (int c = 0; c < 3; c++) before[c] = Video.dac[2][c];
    });
    Click(s, 33, 58);  // palette
    Check(s, [&] {
        // Entry 2 of the default table is green alone, so the variant moved it.
        EXPECT_NE(before[0], Video.dac[2][0]);
        EXPECT_EQ(Video.dac[2][0], SavedPalette[2].red >> 2);
        EXPECT_EQ(Video.dac[2][1], SavedPalette[2].green >> 2);
        EXPECT_EQ(Video.dac[2][2], SavedPalette[2].blue >> 2);
    });
    EXPECT_EQ(RunSessionToEsc(s), 0);
}

TEST_F(EditorDialogs, OpenAndSaveOnlyAskAndTheDialogRunsOnTheNextPass) {
    for (bool open : {true, false}) {
        SCOPED_TRACE(open ? "open" : "save");
        ResetProgramState();
        Script s;
        StartWithToolbar(s);
        if (open)
            Click(s, 11, 177);
        else
            Click(s, 34, 176);
        Check(s, [] {
            EXPECT_EQ(EditorActive, 0);
            EXPECT_NE(Overlay(200, 30), 54) << "no dialog drawn in the pass of the click";
        });
        // The dialog pass: its frames come from its own loop until Esc.
        Hold(s);
        Check(s, [] {
            EXPECT_EQ(EditorActive, 0);
            EXPECT_EQ(Overlay(200, 30), 54) << "the dialog fills the layer";
        });
        TypeKey(s, KeyEsc);
        Hold(s, 3);
        Check(s, [] {
            EXPECT_EQ(EditorActive, 1);
            EXPECT_EQ(DrawEnabled, 1);
            EXPECT_EQ(LastKey, KeyEnter) << "the Esc that closed the dialog does not end the editor";
            EXPECT_EQ(Overlay(200, 30), 0) << "the toolbar redraw cleared the dialog";
            EXPECT_EQ(Overlay(0, 0), TinyArtColour(3));
        });
        EXPECT_EQ(RunSessionToEsc(s), 0);
    }
}

TEST_F(EditorDialogs, ThePreviewShowsTheWholePictureAndEscClosesOnlyIt) {
    Script s;
    StartWithToolbar(s);
    TypeKey(s, KeyRight);
    Check(s, [] { EXPECT_EQ(ViewOrigin.x, 16); });
    Click(s, 13, 58);
    Check(s, [] { EXPECT_EQ(Video.mode, ModeVesa) << "the preview waits in the 640 x 400 mode"; });
    TypeKey(s, KeyEsc);
    Hold(s);
    Check(s, [] {
        EXPECT_EQ(Video.mode, Mode13h);
        EXPECT_EQ(ViewOrigin.x, 0);
        EXPECT_EQ(LastKey, 0);
        EXPECT_EQ(DrawEnabled, 1);
        EXPECT_EQ(EditorActive, 1);
    });
    EXPECT_EQ(RunSessionToEsc(s), 0);
    EXPECT_EQ(ScriptStepsLeft(), 0u);
}

TEST_F(EditorDialogs, APictureSavedAndOpenedAgainThroughTheToolbar) {
    std::filesystem::create_directory("pho");
    Script s;
    StartWithToolbar(s);
    Click(s, 34, 176);   // save
    Hold(s);             // the click's own pass; the dialog flushes the keys first
    TypeKey(s, 0x1E61);  // a
    TypeKey(s, 0x3062);  // b
    TypeKey(s, KeyEnter);
    Hold(s);
    TypeKey(s, KeyDigit2);  // 320 x 200
    Hold(s, 4);
    Check(s, [&] {
        EXPECT_EQ(EditorActive, 1);
        EXPECT_EQ(dir.Read("pho/ab.bmp").size(), 1078u + 320u * 200u);
        PutPicturePixel(10, 10, 5);
    });
    Click(s, 11, 177);  // open
    Hold(s);
    TypeKey(s, KeyEnter);  // the one file, highlighted
    Hold(s, 4);
    Check(s, [] {
        EXPECT_EQ(EditorActive, 1);
        EXPECT_EQ(GetPicturePixel(10, 10), 31) << "the saved splash came back";
        EXPECT_EQ(GetPicturePixel(0, 320), 0) << "the rest of the picture is cleared";
    });
    EXPECT_EQ(RunSessionToEsc(s), 0);
}
