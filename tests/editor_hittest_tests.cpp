// The click hit test and its latches.
#include <gtest/gtest.h>

#include "devices/pc.h"
#include "editor/panels.h"
#include "editor/state.h"
#include "tests/support/fixture.h"

// Places the pointer by hand and calls ButtonClicked directly, so each call stands for one pass of
// the editor. A call with the pointer inside and a button state other than the wanted one sets the
// latch, and a later call inside with the wanted state then reports a click. A call with the
// pointer outside clears the latch, so the outcome depends on the calls before it as much as on
// the current pointer.
class HitTest : public ProgramTest {
protected:
    static void Pointer(uint16_t x, uint16_t y, uint8_t buttons) {
        Mouse.x = x;
        Mouse.y = y;
        Mouse.buttons = buttons;
    }
    // The button under test: x 10..20, y 30..40, left button, latch 5.
    static bool Test() { return ButtonClicked(10, 20, 30, 40, 1, 5); }
};

TEST_F(HitTest, OnlyPointsStrictlyInsideClick) {
    struct Case {
        uint16_t x, y;
        bool inside;
    };
    const Case cases[] = {
        // x   y   inside
        {15, 35, true},  {11, 31, true},  {19, 39, true},  {10, 35, false},
        {20, 35, false}, {15, 30, false}, {15, 40, false}, {9, 35, false},
        {21, 35, false}, {15, 29, false}, {15, 41, false}, {0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pointer " << c.x << "," << c.y);
        // An inside row leaves the latch at 1, so without this reset the next row would start
        // armed and an outside row could not show that it never arms.
        ButtonLatch[5] = 0;
        Pointer(c.x, c.y, 0);
        EXPECT_FALSE(Test());
        EXPECT_EQ(ButtonLatch[5], c.inside ? 1 : 0);
        Pointer(c.x, c.y, ButtonLeftBit);
        EXPECT_EQ(Test(), c.inside);
    }
}

TEST_F(HitTest, PressingOutsideAndDraggingInNeverClicks) {
    Pointer(5, 35, ButtonLeftBit);
    EXPECT_FALSE(Test());
    // Repeated passes matter here: a held left button must not arm the latch on one pass and click
    // on the next.
    for (int pass = 0; pass < 3; pass++) {
        Pointer(15, 35, ButtonLeftBit);
        EXPECT_FALSE(Test());
    }
    EXPECT_EQ(ButtonLatch[5], 0);
    Pointer(15, 35, 0);
    EXPECT_FALSE(Test());
    Pointer(15, 35, ButtonLeftBit);
    EXPECT_TRUE(Test());
}

TEST_F(HitTest, AHeldButtonKeepsClickingAndLeavingDisarms) {
    Pointer(15, 35, 0);
    Test();
    Pointer(15, 35, ButtonLeftBit);
    EXPECT_TRUE(Test());
    EXPECT_TRUE(Test());
    EXPECT_EQ(ButtonLatch[5], 1);
    // x 25 is past the right edge at 20, which clears the latch although the button stays down.
    // Coming back still pressed then cannot click.
    Pointer(25, 35, ButtonLeftBit);
    EXPECT_FALSE(Test());
    Pointer(15, 35, ButtonLeftBit);
    EXPECT_FALSE(Test());
}

TEST_F(HitTest, AnotherButtonStateArmsTheLatch) {
    // The right button (or two buttons, which read as none) over a
    // left-button target arms it; pressing the left one then clicks.
    Pointer(15, 35, ButtonRightBit);
    EXPECT_FALSE(Test());
    EXPECT_EQ(ButtonLatch[5], 1);
    Pointer(15, 35, ButtonLeftBit);
    EXPECT_TRUE(Test());

    ButtonLatch[5] = 0;
    Pointer(15, 35, ButtonLeftBit | ButtonRightBit);
    EXPECT_FALSE(Test());
    EXPECT_EQ(ButtonLatch[5], 1);
}

TEST_F(HitTest, TwoButtonsKeepTheirOwnLatches) {
    // Button A: x 10..20; button B: x 30..40, both y 30..40.
    Pointer(15, 35, 0);
    EXPECT_FALSE(ButtonClicked(10, 20, 30, 40, 1, 7));
    EXPECT_FALSE(ButtonClicked(30, 40, 30, 40, 1, 8));
    EXPECT_EQ(ButtonLatch[7], 1);
    EXPECT_EQ(ButtonLatch[8], 0);
    Pointer(35, 35, 0);
    EXPECT_FALSE(ButtonClicked(30, 40, 30, 40, 1, 8));
    EXPECT_EQ(ButtonLatch[8], 1);
    // A's test with the pointer on B disarms only A.
    EXPECT_FALSE(ButtonClicked(10, 20, 30, 40, 1, 7));
    EXPECT_EQ(ButtonLatch[7], 0);
    Pointer(35, 35, ButtonLeftBit);
    EXPECT_FALSE(ButtonClicked(10, 20, 30, 40, 1, 7));
    EXPECT_TRUE(ButtonClicked(30, 40, 30, 40, 1, 8));
}

TEST_F(HitTest, AnIdWithoutALatchNeverClicks) {
    Pointer(15, 35, 0);
    EXPECT_FALSE(ButtonClicked(10, 20, 30, 40, 1, 500));
    Pointer(15, 35, ButtonLeftBit);
    EXPECT_FALSE(ButtonClicked(10, 20, 30, 40, 1, 500));
    // Outside the rectangle the call takes the disarming path, here with the largest 16-bit id.
    Pointer(0, 0, 0);
    EXPECT_FALSE(ButtonClicked(10, 20, 30, 40, 1, 65535));
}
