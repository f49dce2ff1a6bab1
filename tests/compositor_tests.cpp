// The compositor: layer precedence, the emptied CursorLayer, the zoom view,
// scrolled views and the overlay rectangle fill.
#include "canvas/compositor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "canvas/picture.h"
#include "devices/pc.h"
#include "devices/script.h"
#include "editor/state.h"
#include "tests/support/fixture.h"
#include "tests/support/pictures.h"

// Fills the layers and the picture by hand, composes a frame and compares the video memory byte by
// byte with what should be on top. A pixel shows the cursor if that is non-zero, else the overlay
// if that is non-zero, else the picture seen through ViewOrigin, or the zoom buffer in zoom mode.
// Composing also empties CursorLayer, so a test that wants a cursor in the next frame must fill it
// again, while the overlay stays until it is changed. ScriptFrames counts the frames put out,
// which tells a skipped frame from an unchanged one.
class CompositorTest : public StartedTest {
protected:
    void SetUp() override {
        StartedTest::SetUp();
        // A thousand default steps are far more than the frames any one test here composes.
        ScriptLoad(std::vector<ScriptStep>(1000));
    }
    // A picture whose every pixel tells where it is, never 0.
    void FillDistinctPicture() {
        // The remainder is at most 254, so adding 1 keeps the value within 1 to 255. Values do
        // repeat, every 85 columns for instance, but within a quadrant a neighbour differs by 3
        // across and 7 down, so a view that is off by one shows.
        for (int q = 0; q < 4; q++)
            for (int i = 0; i < ScreenBytes; i++)
                Quadrant[q][i] = uint8_t(1 + (q * 61 + (i % 320) * 3 + (i / 320) * 7) % 255);
    }
    // The picture pixel at absolute picture point (X, Y).
    static uint8_t PictureAt(int x, int y) { return PicturePixelAt(x, y); }
};

TEST_F(CompositorTest, CursorOverOverlayOverPicture) {
    // cursor  overlay  picture  shown
    const struct {
        uint8_t cursor, overlay, picture, shown;
    } cases[] = {
        {5, 7, 9, 5}, {0, 7, 9, 7}, {0, 0, 9, 9}, {5, 0, 9, 5},
        {0, 0, 0, 0}, {5, 7, 0, 5}, {0, 255, 0, 255}, {255, 1, 2, 255},
    };
    for (int i = 0; i < int(std::size(cases)); i++) {
        // Steps of 13 from column 11 put the eight cases at eight different remainders modulo 8,
        // so the choice is tested at every position within a group of eight bytes.
        int at = 40 * 320 + 11 + i * 13;
        CursorLayer[at] = cases[i].cursor;
        OverlayLayer[at] = cases[i].overlay;
        Quadrant[0][at] = cases[i].picture;
    }
    // A value that no case expects, so the case whose result is 0 passes only if the byte was
    // really written.
    std::memset(Video.frame, 0xEE, ScreenBytes);
    ComposeFrame();
    for (int i = 0; i < int(std::size(cases)); i++)
        EXPECT_EQ(Video.frame[40 * 320 + 11 + i * 13], cases[i].shown) << i;
    EXPECT_EQ(ScriptFrames(), 1u);
}

TEST_F(CompositorTest, TheCursorLayerIsEmptyAfterEveryFrame) {
    // The values run from 1 to 251, never 0, so the whole cursor layer hides what lies below it.
    // The second frame then shows 0 everywhere, as the overlay and the picture are empty.
    for (int i = 0; i < ScreenBytes; i++) CursorLayer[i] = uint8_t(i % 251 + 1);
    ComposeFrame();
    for (int i = 0; i < ScreenBytes; i++) ASSERT_EQ(CursorLayer[i], 0) << i;
    for (int i = 0; i < ScreenBytes; i++) ASSERT_EQ(Video.frame[i], uint8_t(i % 251 + 1)) << i;
    ComposeFrame();
    for (int i = 0; i < ScreenBytes; i++) ASSERT_EQ(Video.frame[i], 0) << i;
}

// Unlike the cursor, the overlay is not used up by a frame: whoever draws in it has to remove the
// drawing again.
TEST_F(CompositorTest, TheOverlayStaysAcrossFrames) {
    OverlayLayer[100] = 3;
    ComposeFrame();
    ComposeFrame();
    EXPECT_EQ(OverlayLayer[100], 3);
    EXPECT_EQ(Video.frame[100], 3);
}

// The largest scrolled origin, (320, 200), shows quadrant 3 alone. (160, 100) takes a quarter of
// the screen from each quadrant, and (319, 199) just one pixel from quadrant 0, so the seams are
// tried at their extremes.
TEST_F(CompositorTest, EveryViewShowsThePictureThroughTheOrigin) {
    FillDistinctPicture();
    // view origins, the scrolled positions included
    const ScreenPoint views[] = {{0, 0},   {8, 8},     {1, 0},   {0, 1},     {16, 192},
                                 {320, 0}, {0, 200},   {320, 200}, {319, 199}, {160, 100},
                                 {304, 184}};
    for (ScreenPoint view : views) {
        SCOPED_TRACE(testing::Message() << view.x << "," << view.y);
        ViewOrigin = view;
        ComposeFrame();
        for (int y = 0; y < 200; y++)
            for (int x = 0; x < 320; x++)
                ASSERT_EQ(Video.frame[y * 320 + x], PictureAt(view.x + x, view.y + y))
                    << x << "," << y;
    }
}

TEST_F(CompositorTest, TheFrameIsThePerPixelSelectForAnyOriginAndLayers) {
    FillDistinctPicture();
    // every origin the scroll steps reach, odd ones, and origins beyond the
    // scroll range that reach past the picture and wrap
    std::vector<ScreenPoint> views;
    // Gives 21 origins from (0, 0) to (320, 200), the second being (16, 10).
    for (uint16_t x = 0; x <= 320; x += 16) views.push_back({x, uint16_t(x * 200 / 320)});
    for (uint16_t x : {1, 7, 8, 15, 17, 31, 33, 305, 311, 313, 318, 319})
        views.push_back({x, uint16_t(x % 201)});
    for (ScreenPoint view : {ScreenPoint{330, 0}, {0, 210}, {600, 390}, {65500, 0}, {0, 65450},
                             {65535, 65535}, {640, 400}, {321, 199}})
        views.push_back(view);
    for (ScreenPoint view : views) {
        SCOPED_TRACE(testing::Message() << view.x << "," << view.y);
        // Sparse layers whose zeros fall at every position within a group.
        for (int i = 0; i < ScreenBytes; i++) {
            // The overlay is set at every third byte and the cursor at every fifth, starting at an
            // offset taken from the view. The two meet once in every 15 bytes, so all combinations
            // of set and empty layers occur. Both are filled anew for each view because composing
            // empties the cursor layer.
            OverlayLayer[i] = i % 3 == 0 ? uint8_t(200 + i % 11) : 0;
            CursorLayer[i] = i % 5 == (view.x % 5) ? uint8_t(100 + i % 13) : 0;
        }
        // The expected frame has to be built before ComposeFrame, which clears the cursor layer it
        // is built from.
        std::vector<uint8_t> want(ScreenBytes);
        for (int y = 0; y < 200; y++)
            for (int x = 0; x < 320; x++) {
                int i = y * 320 + x;
                ViewOrigin = view;
                uint8_t value = GetPicturePixel(uint16_t(y), uint16_t(x));
                // The later assignment wins, so testing the cursor last puts it on top.
                if (OverlayLayer[i]) value = OverlayLayer[i];
                if (CursorLayer[i]) value = CursorLayer[i];
                want[i] = value;
            }
        ViewOrigin = view;
        ComposeFrame();
        for (int i = 0; i < ScreenBytes; i++) {
            ASSERT_EQ(Video.frame[i], want[i]) << i % 320 << "," << i / 320;
            ASSERT_EQ(CursorLayer[i], 0) << i % 320 << "," << i / 320;
        }
    }
}

TEST_F(CompositorTest, ZoomModeShowsTheZoomBufferUnderTheLayers) {
    FillDistinctPicture();
    // Every seventh byte is 0 while the picture never is, so a zero in the zoom buffer must show
    // as 0 and not let the picture through.
    for (int i = 0; i < ScreenBytes; i++) ZoomBuffer[i] = uint8_t(i % 7);
    OverlayLayer[10] = 40;
    CursorLayer[11] = 41;
    OverlayLayer[11] = 42;
    ZoomMode = 1;
    ComposeFrame();
    for (int i = 0; i < ScreenBytes; i++) {
        uint8_t want = i == 10 ? 40 : i == 11 ? 41 : uint8_t(i % 7);
        ASSERT_EQ(Video.frame[i], want) << i;
    }
    // A change to the picture stays hidden in zoom, where the byte remains 500 % 7 = 3, and
    // appears in the first frame after zoom is left.
    Quadrant[0][500] = 200;
    ComposeFrame();
    EXPECT_EQ(Video.frame[500], 500 % 7);
    ZoomMode = 0;
    ComposeFrame();
    EXPECT_EQ(Video.frame[500], 200);
}

// The call must return before it touches anything: the cursor layer is not emptied, the video
// memory keeps its fill and no frame is counted.
TEST_F(CompositorTest, NothingAtAllWhileNotReady) {
    CompositorReady = 0;
    CursorLayer[3] = 9;
    Quadrant[0][4] = 8;
    std::memset(Video.frame, 0xEE, ScreenBytes);
    ComposeFrame();
    EXPECT_EQ(CursorLayer[3], 9);
    for (int i = 0; i < ScreenBytes; i++) ASSERT_EQ(Video.frame[i], 0xEE) << i;
    EXPECT_EQ(ScriptFrames(), 0u);
}

TEST_F(CompositorTest, NothingAtAllWithoutBuffers) {
    ResetPictureStore();
    // The ready flag is set by hand after the reset, so the flag cannot be what stops the frame;
    // the lack of buffers has to.
    CompositorReady = 1;
    std::memset(Video.frame, 0xEE, ScreenBytes);
    ComposeFrame();
    for (int i = 0; i < ScreenBytes; i++) ASSERT_EQ(Video.frame[i], 0xEE) << i;
    EXPECT_EQ(ScriptFrames(), 0u);
    // Nothing is left to inspect here: the call only has to return without a layer to write to.
    FillOverlayRect(0, 0, 319, 199, 4);
}

TEST_F(CompositorTest, FillOverlayRectFillsInclusiveCornersClipped) {
    // x1  y1  x2  y2       bytes set   first set  last set
    const struct {
        int16_t x1, y1, x2, y2;
        // The number of bytes and the offsets of the first and last one set; -1 stands for none.
        int count, first, last;
    } cases[] = {
        {10, 20, 10, 20, 1, 20 * 320 + 10, 20 * 320 + 10},
        {11, 20, 10, 20, 0, -1, -1},
        {10, 21, 10, 20, 0, -1, -1},
        {0, 0, 319, 199, 64000, 0, 63999},
        {2, 3, 5, 4, 8, 3 * 320 + 2, 4 * 320 + 5},
        {-5, -5, 1, 0, 2, 0, 1},
        {318, 198, 400, 300, 4, 198 * 320 + 318, 63999},
        {-100, 50, -1, 60, 0, -1, -1},
        {320, 0, 330, 10, 0, -1, -1},
        {0, 200, 10, 210, 0, -1, -1},
        {-32768, -32768, 32767, 32767, 64000, 0, 63999},
    };
    // The corners are clipped one by one and a reversed rectangle fills nothing. (-5, -5) to (1,
    // 0) shrinks to columns 0 and 1 of row 0, two bytes, and (318, 198) to (400, 300) to the 2 x 2
    // corner that starts at 198 * 320 + 318 = 63678. The widest case is 65536 columns across,
    // which does not fit in 16 bits.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2);
        // The overlay keeps its contents, so without this the previous rectangle would be counted
        // again.
        std::memset(OverlayLayer, 0, ScreenBytes);
        FillOverlayRect(c.x1, c.y1, c.x2, c.y2, 6);
        int count = 0, first = -1, last = -1;
        for (int i = 0; i < ScreenBytes; i++) {
            if (OverlayLayer[i] == 0) continue;
            ASSERT_EQ(OverlayLayer[i], 6);
            count++;
            if (first < 0) first = i;
            last = i;
        }
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(last, c.last);
    }
}
