/*
 * Checks the arithmetic behind the hero showcase: frame and slide geometry, how a drag release or
 * a wheel turn is read, when the automatic advance may run, and which dots and glow layers a
 * fractional position gives. The functions take sizes, positions and times as plain arguments, so
 * the tests need no widget and no clock. Positions count in slides: 1.5 lies halfway between
 * slides 1 and 2. State that lasts between calls, such as the time of the last wheel step, stays
 * with the caller, here the test itself.
 */
#include "home/hero_logic.h"

#include <gtest/gtest.h>
#include <tuple>
#include <vector>

using namespace orvu;
using namespace orvu::hero;

TEST(HeroLogic, FrameGeometry) {
    // The frame is 64 px narrower than the page, 32 on each side: 1400 - 64 = 1336. The height
    // does not simply scale: the wide page stops at 420 and the narrow one still gets 200.
    const std::vector<std::tuple<int, int, int>> cases = {{1400, 1336, 371}, {1920, 1856, 420}, {700, 636, 200}};
    for (const auto& [w, cw, ch] : cases) {
        EXPECT_EQ(geometry_for_width(w), QSize(cw, ch));
        EXPECT_EQ(natural_height(w), ch + 48);
    }
    const QRectF f = frame_rect(1400, 419);
    EXPECT_EQ(f, QRectF(32, 24, 1336, 371));
    // A neighbour starts one frame width plus an 18 px gap further right, 32 + 1354 = 1386. Half a
    // slide of movement takes 677 off that.
    EXPECT_EQ(slide_rect(f, 1, 0.0), QRectF(32 + 1336 + 18, 24, 1336, 371));
    EXPECT_EQ(slide_rect(f, 1, 0.5).left(), 32 + 0.5 * (1336 + 18));
    EXPECT_EQ(left_arrow_rect(f), QRectF(54, 24 + 371 / 2.0 - 23, 46, 46));
    EXPECT_EQ(right_arrow_rect(f).right(), f.right() - 22);
}

TEST(HeroLogic, MoveDurations) {
    // The cases fit 320 ms per slide of distance, held between 240 and 380: 1.1 gives 352, 1.1875
    // just reaches 380, and 4 stays there.
    const std::vector<std::pair<double, int>> cases = {{1, 320}, {1.1875, 380}, {4, 380}, {0.75, 240}, {0.5, 240}, {1.1, 352}};
    for (const auto& [d, ms] : cases) EXPECT_EQ(move_duration_ms(d), ms) << d;
}

TEST(HeroLogic, ReleaseDecisions) {
    ReleaseInput base;
    base.count = 5;
    base.current = 2;
    base.slide_under = 2;
    struct Case {
        double dx;
        bool arrows;
        bool left;
        bool right;
        bool button;
        int under;
        Release want;
    };
    // The distance is read first. More than 60 px is a swipe, leftwards for the next slide; 8 px
    // or less is a click; anything between does nothing. Only a click looks at the arrows, the
    // button and the slide under the pointer.
    const std::vector<Case> cases = {
        {-61, false, false, false, false, 2, Release::Next},
        {61, false, false, false, false, 2, Release::Prev},
        {-60, false, false, false, false, 2, Release::Nothing},
        {9, false, false, false, false, 2, Release::Nothing},
        {8, false, false, false, false, 2, Release::OpenCurrent},
        {0, true, true, false, false, 2, Release::Prev},
        {0, true, false, true, false, 2, Release::Next},
        {0, false, true, false, false, 2, Release::OpenCurrent},  // arrows not shown yet
        {0, false, false, false, true, 2, Release::Button},
        {0, false, false, false, false, 3, Release::GoToSlide},
        {0, false, false, false, false, -1, Release::Nothing},
        {-100, true, true, false, true, 2, Release::Next},  // a swipe wins
    };
    for (const Case& c : cases) {
        ReleaseInput in = base;
        in.dx = c.dx;
        in.arrows_shown = c.arrows;
        in.on_left_arrow = c.left;
        in.on_right_arrow = c.right;
        in.button_pressed = c.button;
        in.slide_under = c.under;
        EXPECT_EQ(int(decide_release(in)), int(c.want)) << c.dx;
    }
    ReleaseInput none = base;
    none.count = 0;
    EXPECT_EQ(decide_release(none), Release::Nothing);
}

TEST(HeroLogic, WheelThrottle) {
    // Two steps 0.2 s apart move once; 0.35 s apart, twice.
    double last = -1e9;
    int moves = 0;
    for (double t : {10.0, 10.2}) {
        const WheelDecision d = decide_wheel(-120, 0, t, last);
        // The throttled turn at 10.2 is consumed too, so it does not scroll the page although no
        // slide moves.
        EXPECT_TRUE(d.consumed);
        if (d.step) {
            ++moves;
            // The time is kept only for a turn that moved, so the pause is measured from the last
            // step and not from the last event.
            last = t;
        }
    }
    EXPECT_EQ(moves, 1);
    last = -1e9;
    moves = 0;
    for (double t : {10.0, 10.35}) {
        const WheelDecision d = decide_wheel(-120, 0, t, last);
        if (d.step) {
            ++moves;
            last = t;
        }
    }
    EXPECT_EQ(moves, 2);
    EXPECT_EQ(decide_wheel(120, 0, 5, -1e9).step, -1);  // positive turn: previous
    EXPECT_EQ(decide_wheel(-120, 0, 5, -1e9).step, 1);
    EXPECT_FALSE(decide_wheel(0, -120, 5, -1e9).consumed);  // vertical: to the page
    // Equal horizontal and vertical parts count as vertical; only a larger horizontal part is
    // taken.
    EXPECT_FALSE(decide_wheel(60, -60, 5, -1e9).consumed);
    EXPECT_FALSE(decide_wheel(0, 0, 5, -1e9).consumed);
}

TEST(HeroLogic, AutoAdvanceGuards) {
    // The first line is the allowed combination. Each refusal below changes one argument of it, so
    // every guard is shown to stop the advance alone.
    EXPECT_TRUE(may_auto_advance(5, false, true, true));
    EXPECT_FALSE(may_auto_advance(1, false, true, true));
    EXPECT_FALSE(may_auto_advance(5, true, true, true));
    EXPECT_FALSE(may_auto_advance(5, false, false, true));
    EXPECT_FALSE(may_auto_advance(5, false, true, false));
    EXPECT_EQ(auto_next_index(1, 5), 2);
    EXPECT_EQ(auto_next_index(4, 5), 0);
}

TEST(HeroLogic, IndexUnderAPoint) {
    const QRectF f(32, 24, 1336, 371);
    EXPECT_EQ(index_at(f, 5, 0.0, QPointF(500, 100)), 0);
    EXPECT_EQ(index_at(f, 5, 0.0, QPointF(10, 100)), -1);  // outside the frame
    // Halfway between 1 and 2: the left half shows slide 1, the right half slide 2.
    EXPECT_EQ(index_at(f, 5, 1.5, QPointF(100, 100)), 1);
    // At 1.5 slide 1 ends at x = 691 and slide 2 begins at 709, so 100 and 1300 fall clearly on
    // either side of the gap.
    EXPECT_EQ(index_at(f, 5, 1.5, QPointF(1300, 100)), 2);
    EXPECT_EQ(index_at(f, 0, 0.0, QPointF(500, 100)), -1);
}

TEST(HeroLogic, DotsFollowThePosition) {
    const QVector<QRectF> r = dot_rects(5, 1.5, 400);
    ASSERT_EQ(r.size(), 5);
    EXPECT_DOUBLE_EQ(r[1].width(), 12);
    EXPECT_DOUBLE_EQ(r[2].width(), 12);
    EXPECT_DOUBLE_EQ(r[0].width(), 6);
    EXPECT_EQ(dot_alpha(1, 1.5), 158);
    EXPECT_EQ(dot_alpha(0, 1.5), 61);
    // A dot is 6 px wide and gains up to 12 by nearness, here split between dots 1 and 2. With
    // four 6 px gaps the row is 66 px, the same as at rest (18 + 4 * 6 + 4 * 6), so it does not
    // shift while sliding.
    const double total = 6 + 12 + 12 + 6 + 6 + 4 * 6;
    EXPECT_DOUBLE_EQ(r[0].left(), (400 - total) / 2);
    EXPECT_DOUBLE_EQ(r[0].top(), 7);
    const QVector<QRectF> rest = dot_rects(5, 0.0, 400);
    EXPECT_DOUBLE_EQ(rest[0].width(), 18);
    EXPECT_EQ(dot_at(5, 0.0, 400, rest[3].center()), 3);
    // Dot 3 starts at x = 215 and dot 2 ends at 209. Grown by 4 px sideways they reach 211 and
    // 213, so 214 hits only dot 3, while 212 hits both.
    EXPECT_EQ(dot_at(5, 0.0, 400, QPointF(rest[3].left() - 1, rest[3].top() - 7)), 3);
    // Grown rectangles overlap by 2 px; the first dot in order wins.
    EXPECT_EQ(dot_at(5, 0.0, 400, QPointF(rest[3].left() - 3, rest[3].top())), 2);
    EXPECT_EQ(dot_at(5, 0.0, 400, QPointF(5, 10)), -1);
}

TEST(HeroLogic, GlowLayers) {
    using L = QVector<QPair<int, double>>;
    EXPECT_EQ(glow_layers(1.25, 5), (L{{1, 0.75}, {2, 0.25}}));
    EXPECT_EQ(glow_layers(4.0, 5), (L{{4, 1.0}}));
    EXPECT_EQ(glow_layers(7.0, 5), (L{{4, 1.0}}));
    EXPECT_EQ(glow_layers(-1.0, 5), (L{{0, 1.0}}));
    EXPECT_TRUE(glow_layers(0.0, 0).isEmpty());
    // Slide 0 would get a weight of 0.0005, which is too faint and is dropped; the remaining
    // weight is not scaled up to 1.
    EXPECT_EQ(glow_layers(0.9995, 3), (L{{1, 0.9995}}));
}
