// The waits of the companion programs: each wait comes at its moment (the
// picture shown or not yet), a read-key wait ends on any key, a line wait
// only on Enter, and no program waits more or less often than it should.
#include <cstring>
#include <filesystem>

#include "plot/plot.h"
#include "tests/support/fixture.h"
#include "tests/support/tool_run.h"
#include "tools/bmp2dat/bmp2dat.h"
#include "tools/bmpinfo/bmpinfo.h"
#include "tools/bmpshow/bmpshow.h"
#include "tools/dat2bmp/dat2bmp.h"
#include "tools/datview/datview.h"

namespace {

// Each test here runs a whole program through RunWithWaits, pairing every expected wait with a
// check and the keys given afterwards. The frame is filled with 0x77 after the base SetUp, so a
// check made at a wait can tell a screen not yet drawn on from one that shows a picture.
class WaitsTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        std::memset(Video.frame, 0x77, sizeof Video.frame);
    }
    void TearDown() override {
        ResetPlot();
        ProgramTest::TearDown();
    }
};

void ExpectUntouchedTextScreen() {
    EXPECT_EQ(Video.mode, ModeText);
    // Only the top-left byte is examined, so this relies on a drawn picture putting some value
    // other than 0x77 there.
    EXPECT_EQ(Video.frame[0], 0x77) << "the picture was drawn before the wait";
}

void ExpectShown(uint32_t width, uint32_t height) {
    EXPECT_EQ(Video.mode, Mode13h);
    EXPECT_TRUE(ScreenShows(width, height, FilePattern));
}

TEST_F(WaitsTest, BmpInfoWaitsForAKeyBeforeAndAfterThePicture) {
    std::string file = BmpFileBytes({.width = 320, .height = 200});
    dir.Write("Test.bmp", file);
    size_t done;
    // The empty input means the program asks for no name. Any key ends each wait, here a letter
    // and then Esc.
    int code = RunWithWaits(RunBmpInfo, "",
                            {{ExpectUntouchedTextScreen, "k"},
                             {[&] {
                                  EXPECT_EQ(Video.mode, Mode13h);
                                  // The pixels begin after 1078 bytes: 14 + 40 of headers and 1024
                                  // of palette. They are compared in file order, without turning
                                  // the rows over.
                                  EXPECT_EQ(std::memcmp(Video.frame, file.data() + 1078, 64000), 0);
                              },
                              "\x1b"}},
                            done);
    EXPECT_EQ(code, 0);
    // A skipped wait would also skip its check, so the count has to be tested separately.
    EXPECT_EQ(done, 2u);
    EXPECT_EQ(Video.mode, ModeText);
}

TEST_F(WaitsTest, Dat2BmpWaitsForEnterWithThePictureShownAndItsFileWritten) {
    dir.Write("pic.dat", DatFileBytes(30, 20));
    auto check = [&] {
        ExpectShown(30, 20);
        // BMP rows are padded to a multiple of four bytes, so 30 pixels take 32.
        EXPECT_EQ(dir.Read("out.bmp").size(), 1078u + 32u * 20u);
    };
    size_t done;
    // The first keys hold no Enter, so the program must still be waiting, picture and file
    // unchanged, when the second check runs.
    int code = RunWithWaits(RunDat2Bmp, "pic.dat\nout.bmp\n", {{check, "typed"}, {check, "\n"}}, done);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(done, 2u);
    EXPECT_EQ(Video.mode, ModeText);
}

TEST_F(WaitsTest, Bmp2DatWaitsForEnterWithThePictureShownAndItsFileWritten) {
    dir.Write("pic.bmp", BmpFileBytes({.width = 30, .height = 20}));
    auto check = [&] {
        ExpectShown(30, 20);
        // The DAT file has four bytes before its 30 * 20 pixels and no row padding.
        EXPECT_EQ(dir.Read("out.dat").size(), 4u + 600u);
    };
    size_t done;
    // A carriage return ends the line wait just as the newline does in the Dat2Bmp test.
    int code = RunWithWaits(RunBmp2Dat, "pic.bmp\nout.dat\n", {{check, "x"}, {check, "\r"}}, done);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(done, 2u);
    EXPECT_EQ(Video.mode, ModeText);
}

TEST_F(WaitsTest, DatViewWaitsForEnterBeforeAndAfterThePicture) {
    setenv("LC_ALL", "C", 1);
    dir.Write("pic.dat", DatFileBytes(16, 16));
    size_t done;
    // Two line waits make four entries, since each is first given letters that must not end it.
    // The second untouched-screen check proves that "ab" did not bring up the picture.
    int code = RunWithWaits(RunDatView, "pic.dat\n",
                            {{ExpectUntouchedTextScreen, "ab"},
                             {ExpectUntouchedTextScreen, "\n"},
                             {[] { ExpectShown(16, 16); }, "cd"},
                             {[] { ExpectShown(16, 16); }, "\n"}},
                            done);
    unsetenv("LC_ALL");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(done, 4u);
    EXPECT_EQ(Video.mode, ModeText);
}

TEST_F(WaitsTest, BmpShowWaitsForAKeyWithThePictureShown) {
    dir.Write("test.bmp", BmpFileBytes({.width = 30, .height = 10}));
    size_t done;
    int code = RunWithWaits(RunBmpShow, "", {{[] { ExpectShown(30, 10); }, " "}}, done);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(done, 1u);
    EXPECT_EQ(Video.mode, ModeText);
}

TEST_F(WaitsTest, PlotWaitsForEnterWithTheGraphShown) {
    auto check = [] {
        EXPECT_EQ(Video.mode, Mode13h);
        // The index is row * 320 + column, so this is the pixel at column 105, row 15.
        EXPECT_EQ(Video.frame[15 * 320 + 105], PlotCurve);
        EXPECT_EQ(Video.frame[50 * 320 + 100], PlotAxis);
    };
    size_t done;
    int code = RunWithWaits(RunPlot, "", {{check, "q"}, {check, "\n"}}, done);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(done, 2u);
    EXPECT_EQ(Video.mode, ModeText);
}

}  // namespace
