// A scripted session over the shipped interface art and start picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "canvas/picture.h"
#include "devices/pc.h"
#include "devices/script.h"
#include "editor/state.h"
#include "formats/dat.h"
#include "tests/support/editor_script.h"
#include "tests/support/fixture.h"

class ShippedArtSession : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        std::filesystem::copy(std::filesystem::path(SourceDir()) / "dat", "dat",
                              std::filesystem::copy_options::recursive);
    }
    static uint8_t Overlay(int x, int y) { return OverlayLayer[y * 320 + x]; }
    static uint8_t Pixel(int x, int y) { return GetPicturePixel(uint16_t(y), uint16_t(x)); }
    // The pixel of a shipped piece of art at its column c, row r.
    static uint8_t ArtPixel(const char* dosName, int c, int r) {
        DatPicture art;
        ReadDat(dosName, art);
        return art.pixels[size_t(r) * (art.maxX + 1) + size_t(c)];
    }
};

TEST_F(ShippedArtSession, TheToolbarAndThePanelsShowTheArtAndTheirButtonsAnswer) {
    struct Piece {
        const char* file;
        int x, y;
    };
    const Piece toolbar[] = {
        // file                 x    y
        {"dat\\pedz.dat", 3, 5},     {"dat\\far.dat", 27, 5},    {"dat\\button2.dat", 3, 20},
        {"dat\\butext.dat", 27, 20}, {"dat\\pobut.dat", 3, 35},  {"dat\\buttge.dat", 27, 35},
        {"dat\\eye.dat", 3, 50},     {"dat\\butpal.dat", 27, 50}, {"dat\\loadb.dat", 3, 170},
        {"dat\\saveb.dat", 27, 170},
    };
    Script s;
    uint8_t startPixel = ArtPixel("dat\\new.dat", 5, 5);
    ScriptStep first;
    first.x = 160;
    first.y = 100;
    first.buttons = 0;
    first.before = [&] { EXPECT_EQ(Video.frame[5 * 320 + 5], startPixel) << "the start picture"; };
    first.keys = {0x3920};  // space: the plain colours
    s.push_back(first);
    Hold(s);
    TypeKey(s, KeyEnter);
    Hold(s);  // the toolbar is drawn on the pass after Enter
    Check(s, [&] {
        // The art of each button, sampled a little inside its top-left corner.
        for (const Piece& piece : toolbar) {
            uint8_t value = ArtPixel(piece.file, 3, 3);
            if (value != 0) {
                EXPECT_EQ(Overlay(piece.x + 3, piece.y + 3), value) << piece.file;
            }
        }
        uint8_t ground = ArtPixel("dat\\menu.dat", 40, 120);
        if (ground != 0) {
            EXPECT_EQ(Overlay(40, 120), ground);
        }
    });
    // Pen panel: the square pen of size 4, then a short stroke.
    Click(s, 13, 12);
    Click(s, 86, 23);
    Check(s, [] {
        EXPECT_EQ(PenPanelOpen, 1);
        EXPECT_EQ(PenKind, 3);
    });
    Drag(s, 150, 150, 170, 150, 2);
    Check(s, [&] {
        EXPECT_EQ(Pixel(150, 150), 46);
        EXPECT_EQ(Pixel(173, 153), 46);
        EXPECT_EQ(Pixel(174, 150), 31);
        EXPECT_EQ(Pixel(160, 154), 31);
    });
    // Colour panel: the swatch of index 2.
    Click(s, 33, 12);
    Click(s, 75, 60);
    Check(s, [] {
        EXPECT_EQ(ColourPanelOpen, 1);
        EXPECT_EQ(CurrentColour, 2);
    });
    // Zoom by 8 at (200, 60), paint one block, leave: one picture pixel changes.
    Click(s, 13, 27);
    Click(s, 76, 110);
    Click(s, 200, 60);
    Check(s, [] {
        EXPECT_EQ(ZoomMode, 1);
        EXPECT_EQ(ZoomFactor, 8);
        PenKind = 0;
    });
    Press(s, 164, 84);
    Press(s, 164, 84);
    Release(s);
    Click(s, 13, 27);
    Check(s, [&] {
        EXPECT_EQ(ZoomMode, 0);
        EXPECT_EQ(Pixel(220, 70), 2);
        EXPECT_EQ(Pixel(219, 70), 31);
        EXPECT_EQ(Pixel(221, 70), 31);
    });
    // A filled rectangle through its panel.
    Click(s, 33, 42);
    Click(s, 85, 47);
    Click(s, 240, 160);
    Click(s, 250, 170);
    Check(s, [&] {
        EXPECT_EQ(RectToolActive, 0);
        EXPECT_EQ(Pixel(240, 160), 2);
        EXPECT_EQ(Pixel(250, 170), 2);
        EXPECT_EQ(Pixel(251, 170), 31);
    });
    // The eyedropper takes the stroke's colour back.
    Click(s, 13, 42);
    Click(s, 160, 151);
    Check(s, [] {
        EXPECT_EQ(EyedropperActive, 1);
        EXPECT_EQ(CurrentColour, 46);
    });
    EXPECT_EQ(RunSessionToEsc(s), 0);
}
