/*
 * Checks the arithmetic behind the rails without creating a widget. Wheel deltas become a step
 * plus a decision on who handles it, and plain functions give the paging distance, card positions,
 * arrow states, drag start and removal animation. The functions are called with plain values, so
 * the cases can sit in tables.
 */
#include "home/rail_logic.h"

#include <gtest/gtest.h>
#include <tuple>
#include <vector>

using namespace orvu;

// A notch of 120 eases the page by 108 px with the sign turned, since a negative angle means
// scrolling down. A pixel delta takes precedence over the angle and is applied one to one, without
// easing.
TEST(RailLogic, PageWheel) {
    // (ctrl, pixel, angle) -> (kind, delta)
    const std::vector<std::tuple<bool, QPoint, QPoint, WheelStep::Kind, double>> cases = {
        {false, {}, {0, -120}, WheelStep::Ease, 108.0},
        {false, {}, {0, 120}, WheelStep::Ease, -108.0},
        {false, {0, -30}, {0, -120}, WheelStep::Jump, 30.0},
        {true, {}, {0, -120}, WheelStep::Ignore, 0.0},
    };
    for (const auto& [ctrl, pixel, angle, kind, delta] : cases) {
        const WheelStep s = page_wheel_step(ctrl, pixel, angle);
        EXPECT_EQ(s.kind, kind);
        EXPECT_DOUBLE_EQ(s.delta, delta);
    }
}

// A rail takes a notch as 144 px if it is sideways or Shift is held. Ctrl is checked before
// either, so Ctrl with Shift is still ignored.
TEST(RailLogic, RailWheel) {
    // (ctrl, shift, pixel, angle) -> (kind, delta)
    const std::vector<std::tuple<bool, bool, QPoint, QPoint, WheelStep::Kind, double>> cases = {
        {false, true, {}, {0, -120}, WheelStep::Ease, 144.0},   // Shift + vertical notch
        {false, false, {}, {-120, 0}, WheelStep::Ease, 144.0},  // horizontal notch
        {false, false, {}, {0, -120}, WheelStep::HandToPage, 0.0},
        {false, false, {}, {-60, -60}, WheelStep::HandToPage, 0.0},  // not larger: vertical
        {false, false, {-25, 0}, {-120, 0}, WheelStep::Jump, 25.0},
        {true, true, {}, {0, -120}, WheelStep::Ignore, 0.0},
        {true, false, {}, {-120, 0}, WheelStep::Ignore, 0.0},
    };
    for (const auto& [ctrl, shift, pixel, angle, kind, delta] : cases) {
        const WheelStep s = rail_wheel_step(ctrl, shift, pixel, angle);
        EXPECT_EQ(s.kind, kind) << angle.x() << "," << angle.y();
        EXPECT_DOUBLE_EQ(s.delta, delta);
    }
}

TEST(RailLogic, PageStepAndLayout) {
    // A page step is 82 % of the visible width but at least 200: a width of 200 would give 164 and
    // is raised.
    EXPECT_EQ(rail_page_step(1000), 820);
    EXPECT_EQ(rail_page_step(200), 200);
    EXPECT_EQ(rail_page_step(100), 200);

    // Cards start 8 px inside the margin of 32 and follow each other by their own width. The same
    // inset closes the row: 24 + 3 * 184 + 24 = 600.
    const RailLayout lay = rail_layout({184, 184, 184}, 32, 300);
    EXPECT_EQ(lay.xs, (QVector<int>{24, 208, 392}));
    EXPECT_EQ(lay.row_width, 600);
    // The row is at least as wide as the view: 24 + 184 + 24 = 232 is widened to 1200.
    EXPECT_EQ(rail_layout({184}, 32, 1200).row_width, 1200);
    EXPECT_TRUE(rail_layout({}, 32, 500).xs.isEmpty());
}

TEST(RailLogic, ArrowStates) {
    // (value, maximum) -> shown, prev, next
    const std::vector<std::tuple<int, int, bool, bool, bool>> cases = {
        {0, 0, false, false, true},  // all fit: hidden
        {0, 500, true, false, true},
        {250, 500, true, true, true},
        {500, 500, true, true, false},
    };
    for (const auto& [v, m, shown, prev, next] : cases) {
        const ArrowState s = rail_arrow_state(v, m);
        EXPECT_EQ(s.shown, shown);
        EXPECT_EQ(s.prev_active, prev);
        // With nothing to scroll the arrows are hidden, so the state of the next one carries no
        // meaning and is not compared.
        if (shown) {
            EXPECT_EQ(s.next_active, next);
        }
    }
}

TEST(RailLogic, DragThresholdAndRemoval) {
    // Six pixels still count as a click; the seventh starts a drag, to either side.
    EXPECT_FALSE(card_drag_started({100, 100}, {106, 100}));
    EXPECT_TRUE(card_drag_started({100, 100}, {107, 100}));
    EXPECT_TRUE(card_drag_started({100, 100}, {93, 100}));
    EXPECT_FALSE(card_drag_started({100, 100}, {100, 180}));  // vertical travel plays no part

    EXPECT_DOUBLE_EQ(removal_fade(0), 1.0);
    // The opacity is 1 - 1.8 * t, so 0.25 gives 0.55. It reaches zero at about 0.56 of the
    // animation and is held there instead of turning negative.
    EXPECT_NEAR(removal_fade(0.25), 0.55, 1e-12);
    EXPECT_DOUBLE_EQ(removal_fade(1.0 / 1.8), 0.0);
    EXPECT_DOUBLE_EQ(removal_fade(0.9), 0.0);
    EXPECT_EQ(removal_shift_x(700, 340, 0.0), 700);
    // The card moves left in proportion to the progress: 700 - 0.5 * 340 = 530.
    EXPECT_EQ(removal_shift_x(700, 340, 0.5), 530);
    EXPECT_EQ(removal_shift_x(700, 340, 1.0), 360);
}
