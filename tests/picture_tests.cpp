// The picture store: start-up, quadrant addressing through the view, the
// scroll paths and shutdown.
#include "canvas/picture.h"

#include <gtest/gtest.h>

#include <string>

#include "devices/pc.h"
#include "devices/script.h"
#include "sprites/ems.h"
#include "tests/support/fixture.h"

// The tests take the picture store from start-up through drawing and scrolling to shutdown. The
// picture is 640 x 400, held as four 320 x 200 quadrant buffers, and the pixel calls add
// ViewOrigin to a screen point to find the quadrant and byte. Scrolling moves only ViewOrigin.
// Pixel calls have an effect only between StartUp and ShutDown or ResetPictureStore, since the
// buffers exist only then.
class PictureTest : public ProgramTest {
protected:
    // StartUp prints status lines, which are captured and dropped here. Only one capture of stdout
    // can be open at a time, so this must not be called inside another.
    void StartQuietly() {
        testing::internal::CaptureStdout();
        StartUp(40);
        testing::internal::GetCapturedStdout();
    }
};

TEST_F(PictureTest, StartUpWritesItsLinesOpensThePagesAndClearsTheBuffers) {
    testing::internal::CaptureStdout();
    // RunScripted gives -1 when the code returns normally. The two tests where start-up stops get
    // 0, the program's exit code, instead.
    int code = RunScripted([] { StartUp(40); });
    std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, -1);
    EXPECT_EQ(output, "- EMS = OK \n\n ALL OK\n");
    EXPECT_EQ(EmsPageCount, 40);
    EXPECT_NE(EmsHandle, 0);
    EXPECT_EQ(Video.mode, Mode13h);
    EXPECT_EQ(CompositorReady, 1);
    EXPECT_EQ(ViewOrigin.x, 0);
    EXPECT_EQ(ViewOrigin.y, 0);
    uint8_t* buffers[] = {CursorLayer, OverlayLayer, ZoomBuffer, Quadrant[0],
                          Quadrant[1], Quadrant[2], Quadrant[3]};
    for (uint8_t* buffer : buffers) {
        ASSERT_NE(buffer, nullptr);
        for (int i = 0; i < ScreenBytes; i++) ASSERT_EQ(buffer[i], 0) << i;
    }
    // The same zeros are read once more through the view. Steps of 7 and 5 sample all four
    // quadrants without visiting each pixel.
    for (uint16_t y = 0; y < 400; y += 7)
        for (uint16_t x = 0; x < 640; x += 5) ASSERT_EQ(GetPicturePixel(y, x), 0);
}

TEST_F(PictureTest, StartUpWithoutExpandedMemoryStopsInTextMode) {
    // This has to be cleared before StartUp runs. The check comes ahead of the buffers, so
    // CursorLayer is still null afterwards.
    EmsAvailable = 0;
    testing::internal::CaptureStdout();
    int code = RunScripted([] { StartUp(40); });
    std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(output, "Loading...ERROR: Brak zainstalowanej pamieci EMS !!!!\n");
    EXPECT_EQ(Video.mode, ModeText);
    EXPECT_EQ(CompositorReady, 0);
    EXPECT_EQ(CursorLayer, nullptr);
    EXPECT_EQ(EmsPageCount, 0);
}

// Expanded memory is found, so the status lines come out first. It is the request for 0 pages that
// fails, before any layer is allocated, and the exit code is still 0.
TEST_F(PictureTest, StartUpWithZeroPagesStopsAfterItsLines) {
    testing::internal::CaptureStdout();
    int code = RunScripted([] { StartUp(0); });
    std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(output, "- EMS = OK \n\n ALL OK\n"
                      "Wystapil blad kod: 137   : Nie mozna otworzyc dojscia EMM do 0 stron\n");
    EXPECT_EQ(Video.mode, ModeText);
    EXPECT_EQ(OverlayLayer, nullptr);
}

// StartUp is left out on purpose: with null quadrants a write must be dropped and a read must give
// 0. The two points are opposite corners, in quadrants 0 and 3.
TEST_F(PictureTest, NothingHappensBeforeTheBuffersExist) {
    PutPicturePixel(0, 0, 5);
    PutPicturePixel(399, 639, 5);
    EXPECT_EQ(GetPicturePixel(0, 0), 0);
    EXPECT_EQ(GetPicturePixel(399, 639), 0);
}

TEST_F(PictureTest, ViewPixelsLandInTheRightQuadrantByte) {
    StartQuietly();
    // view x, y   pixel x, y   quadrant  byte
    const struct {
        // With x and y as the sums of view and pixel, the quadrant is 1 for x >= 320 plus 2 for y
        // >= 200, and the byte is (y % 200) * 320 + x % 320. View 300,190 with pixel 25,15 gives
        // 325,205: quadrant 3, row 5, column 5, byte 1605.
        uint16_t viewX, viewY, x, y;
        int quadrant, offset;
    } cases[] = {
        {0, 0, 0, 0, 0, 0},
        {0, 0, 319, 199, 0, 63999},
        {1, 0, 319, 0, 1, 0},
        {1, 0, 318, 0, 0, 319},
        {0, 1, 0, 199, 2, 0},
        {320, 200, 319, 199, 3, 63999},
        {320, 200, 0, 0, 3, 0},
        {0, 0, 639, 399, 3, 63999},
        {0, 0, 320, 0, 1, 0},
        {0, 0, 0, 200, 2, 0},
        {0, 0, 639, 0, 1, 319},
        {0, 0, 0, 399, 2, 63680},
        {16, 8, 10, 20, 0, 28 * 320 + 26},
        {300, 190, 25, 15, 3, 5 * 320 + 5},
        {300, 0, 19, 0, 0, 319},
        {300, 0, 20, 0, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "view " << c.viewX << "," << c.viewY << " pixel "
                                        << c.x << "," << c.y);
        // Fresh buffers for each case keep the count of written bytes below at one. The reset also
        // zeroes ViewOrigin, so the view has to be set after it.
        ResetPictureStore();
        StartQuietly();
        ViewOrigin = {c.viewX, c.viewY};
        // The pixel calls take y before x, while the table and ViewOrigin have x first.
        PutPicturePixel(c.y, c.x, 0x5A);
        EXPECT_EQ(Quadrant[c.quadrant][c.offset], 0x5A);
        EXPECT_EQ(GetPicturePixel(c.y, c.x), 0x5A);
        // Counting the bytes that are not zero in all four quadrants catches a stray second write.
        int written = 0;
        for (uint8_t* quadrant : Quadrant)
            for (int i = 0; i < ScreenBytes; i++) written += quadrant[i] != 0;
        EXPECT_EQ(written, 1);
        // Changing the byte behind the store's back shows that the read comes from this very byte.
        Quadrant[c.quadrant][c.offset] = 0x33;
        EXPECT_EQ(GetPicturePixel(c.y, c.x), 0x33);
    }
}

TEST_F(PictureTest, PointsOutsideThePictureReadZeroAndWriteNothing) {
    StartQuietly();
    // The fill is not zero, so a read that got through would give 0x11 instead of 0, and a stray
    // write would leave 0x77.
    for (uint8_t* quadrant : Quadrant)
        for (int i = 0; i < ScreenBytes; i++) quadrant[i] = 0x11;
    // view x, y   pixel x, y
    const struct {
        // It is the sum that counts: pixel 639 is inside with the view at 0, but with the view at
        // 1 it becomes 640 and falls outside.
        uint16_t viewX, viewY, x, y;
    } cases[] = {
        {0, 0, 640, 0},     {0, 0, 0, 400},      {320, 200, 320, 0}, {320, 200, 0, 200},
        {0, 0, 65535, 0},   {0, 0, 0, 65535},    {1, 0, 639, 0},     {0, 1, 0, 399},
        {320, 0, 319, 400}, {8, 8, 1000, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "view " << c.viewX << "," << c.viewY << " pixel "
                                        << c.x << "," << c.y);
        ViewOrigin = {c.viewX, c.viewY};
        EXPECT_EQ(GetPicturePixel(c.y, c.x), 0);
        PutPicturePixel(c.y, c.x, 0x77);
    }
    for (uint8_t* quadrant : Quadrant)
        for (int i = 0; i < ScreenBytes; i++) ASSERT_EQ(quadrant[i], 0x11) << i;
}

// The sum is cut to 16 bits before the bounds are tested. Kept wider, 320 + 65535 = 65855 would be
// outside and nothing would be written.
TEST_F(PictureTest, ViewSumsWrapAt16Bits) {
    StartQuietly();
    ViewOrigin = {320, 200};
    PutPicturePixel(65535, 65535, 0x44);  // 320 + 65535 wraps to 319, 200 + 65535 to 199
    EXPECT_EQ(Quadrant[0][63999], 0x44);
}

TEST_F(PictureTest, ScrollPathsStopAtTheirBounds) {
    // start x, y   moves            end x, y
    const struct {
        // A move is 16 pixels, cut off at 0 and at 320 across or 200 down, where the screen meets
        // the picture's edge. From 312, R would reach 328 and stops at 320. Thirteen D reach 200,
        // not 208, so eleven U end at 200 - 176 = 24 and a thirteenth stops at 0.
        uint16_t x, y;
        const char* moves;
        uint16_t endX, endY;
    } cases[] = {
        {0, 0, "R", 16, 0},
        {0, 0, "RRRRRRRRRRRRRRRRRRRR", 320, 0},
        {320, 0, "R", 320, 0},
        {320, 0, "L", 304, 0},
        {0, 0, "L", 0, 0},
        {8, 0, "L", 0, 0},
        {312, 0, "R", 320, 0},
        {0, 0, "D", 0, 16},
        {0, 192, "D", 0, 200},
        {0, 200, "D", 0, 200},
        {0, 200, "U", 0, 184},
        {0, 0, "DDDDDDDDDDDDD", 0, 200},
        {0, 0, "DDDDDDDDDDDDDU", 0, 184},
        {0, 0, "DDDDDDDDDDDDDUUUUUUUUUUU", 0, 24},
        {0, 0, "DDDDDDDDDDDDDUUUUUUUUUUUU", 0, 8},
        {0, 0, "DDDDDDDDDDDDDUUUUUUUUUUUUU", 0, 0},
        {0, 0, "U", 0, 0},
        {0, 0, "RDRD", 32, 32},
        {100, 100, "LU", 84, 84},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.moves);
        // No StartUp is needed, as the scroll calls work on ViewOrigin without the buffers.
        ViewOrigin = {c.x, c.y};
        for (const char* m = c.moves; *m; m++) {
            if (*m == 'L') ScrollViewLeft();
            if (*m == 'R') ScrollViewRight();
            if (*m == 'U') ScrollViewUp();
            if (*m == 'D') ScrollViewDown();
        }
        EXPECT_EQ(ViewOrigin.x, c.endX);
        EXPECT_EQ(ViewOrigin.y, c.endY);
    }
}

TEST_F(PictureTest, ShutDownReleasesFreesAndReturnsToText) {
    StartQuietly();
    testing::internal::CaptureStdout();
    int code = RunScripted([] { ShutDown(); });
    std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, -1);
    EXPECT_EQ(output, "");
    EXPECT_EQ(Video.mode, ModeText);
    EXPECT_EQ(EmsWindow, nullptr);
    uint8_t* buffers[] = {CursorLayer, OverlayLayer, ZoomBuffer, Quadrant[0],
                          Quadrant[1], Quadrant[2], Quadrant[3]};
    for (uint8_t* buffer : buffers) EXPECT_EQ(buffer, nullptr);
    // Once the pointers are null the pixel calls do nothing again, just as before start-up.
    PutPicturePixel(0, 0, 1);
    EXPECT_EQ(GetPicturePixel(0, 0), 0);
}

TEST_F(PictureTest, ResetFreesWithoutAModeChange) {
    StartQuietly();
    // The origin is moved off zero first, so that the reset can be seen to put it back.
    ViewOrigin = {16, 32};
    ResetPictureStore();
    // Unlike ShutDown, the reset leaves the screen in graphics mode.
    EXPECT_EQ(Video.mode, Mode13h);
    EXPECT_EQ(CompositorReady, 0);
    EXPECT_EQ(ViewOrigin.x, 0);
    EXPECT_EQ(ViewOrigin.y, 0);
    EXPECT_EQ(Quadrant[3], nullptr);
    EXPECT_EQ(CursorLayer, nullptr);
}
