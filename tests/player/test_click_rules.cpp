// The mouse rules on the video: single click toggles play after the
// double-click interval, double click toggles full screen, drags are no
// clicks. The state machine runs on given clock readings; the page test uses
// a short click delay and an injected clock.
#include "player/click_rules.h"
#include "player/video_page.h"

#include <QMouseEvent>
#include <QTest>
#include "support/wait_until.h"

#include <gtest/gtest.h>

using namespace orvu;

namespace {

// Replays a script of events on the rules, carrying out the timer like the
// page does (the single click fires |delay| after the release unless stopped).
struct Replay {
    VideoClickRules rules;
    std::optional<double> timer_due;
    int toggles = 0;
    int fullscreens = 0;
    int wakes = 0;

    void apply(const VideoClickRules::Actions& a, double now) {
        wakes += a.wake ? 1 : 0;
        if (a.stop_timer) timer_due.reset();
        if (a.start_timer) timer_due = now + VideoClickRules::CLICK_DELAY_MS / 1000.0;
        toggles += a.toggle_play;
        fullscreens += a.toggle_fullscreen ? 1 : 0;
    }
    void advance_to(double now) {
        if (timer_due && *timer_due <= now) {
            const double at = *timer_due;
            timer_due.reset();
            apply(rules.timer_fired(at), at);
        }
    }
    void press(double now, QPoint p = {10, 10}) {
        advance_to(now);
        apply(rules.press(Qt::LeftButton, p, now), now);
    }
    void move(double now, QPoint p) {
        advance_to(now);
        apply(rules.move(p, now), now);
    }
    void release(double now) {
        advance_to(now);
        apply(rules.release(Qt::LeftButton, now), now);
    }
    void dbl(double now) {
        advance_to(now);
        apply(rules.double_click(Qt::LeftButton, now), now);
    }
    void click(double now) {
        press(now);
        release(now + 0.02);
    }
};

constexpr double T0 = 1000.0;

}  // namespace

TEST(VideoClickRules, SingleClickTogglesAfterTheDelay) {
    Replay r;
    r.click(T0);
    r.advance_to(T0 + 0.2);
    EXPECT_EQ(r.toggles, 0);
    r.advance_to(T0 + 0.5);
    EXPECT_EQ(r.toggles, 1);
    EXPECT_EQ(r.fullscreens, 0);
    EXPECT_GE(r.wakes, 1);
}

TEST(VideoClickRules, QuickDoubleClickLeavesPlayAsItWas) {
    Replay r;
    r.click(T0);                // the first click's timer starts
    r.dbl(T0 + 0.15);           // stopped by the double click
    r.release(T0 + 0.18);       // within 0.4 s: no new timer
    r.advance_to(T0 + 2.0);
    EXPECT_EQ(r.toggles, 0);
    EXPECT_EQ(r.fullscreens, 1);
}

TEST(VideoClickRules, SlowDoubleClickUndoesThePauseOfItsFirstClick) {
    Replay r;
    r.click(T0);
    r.advance_to(T0 + 0.4);  // the single click has fired at T0 + 0.34
    ASSERT_EQ(r.toggles, 1);
    r.dbl(T0 + 0.7);  // 0.36 s after the pause: undone
    r.release(T0 + 0.72);
    r.advance_to(T0 + 2.0);
    EXPECT_EQ(r.toggles, 2);
    EXPECT_EQ(r.fullscreens, 1);
}

TEST(VideoClickRules, DoubleClickLongAfterASingleClickDoesNotUndoIt) {
    Replay r;
    r.click(T0);
    r.advance_to(T0 + 0.4);
    r.dbl(T0 + 1.0);  // 0.66 s after the single click fired
    r.advance_to(T0 + 3.0);
    EXPECT_EQ(r.toggles, 1);
    EXPECT_EQ(r.fullscreens, 1);
}

TEST(VideoClickRules, ClicksRightAfterADoubleClickAreIgnored) {
    Replay r;
    r.dbl(T0);
    r.release(T0 + 0.02);
    r.press(T0 + 0.2);  // third quick click
    r.release(T0 + 0.25);
    r.dbl(T0 + 0.1);  // a second report within 0.25 s
    r.advance_to(T0 + 2.0);
    EXPECT_EQ(r.toggles, 0);
    EXPECT_EQ(r.fullscreens, 1);
    EXPECT_FALSE(r.rules.press_pending());
}

TEST(VideoClickRules, DragIsNoClick) {
    struct Row {
        QPoint to;
        int toggles;
    };
    for (const Row& row : {Row{{19, 10}, 0}, Row{{14, 15}, 0}, Row{{14, 14}, 1}, Row{{18, 10}, 1}}) {
        Replay r;
        r.press(T0, {10, 10});
        r.move(T0 + 0.05, row.to);
        r.release(T0 + 0.1);
        r.advance_to(T0 + 1.0);
        EXPECT_EQ(r.toggles, row.toggles) << row.to.x() << "," << row.to.y();
    }
}

TEST(VideoClickRules, OtherButtonsOnlyWake) {
    VideoClickRules rules;
    const auto press = rules.press(Qt::RightButton, {1, 1}, T0);
    EXPECT_TRUE(press.wake);
    EXPECT_FALSE(rules.press_pending());
    const auto release = rules.release(Qt::RightButton, T0 + 0.01);
    EXPECT_FALSE(release.start_timer);
    const auto dbl = rules.double_click(Qt::MiddleButton, T0 + 0.02);
    EXPECT_FALSE(dbl.toggle_fullscreen);
}

// ---- on the page, with real mouse events -------------------------------------------------

namespace {

class CountingHost final : public QWidget, public VideoPageHost {
public:
    int toggles = 0;
    int fullscreens = 0;
    int wakes = 0;
    void video_toggle_play() override { ++toggles; }
    void video_toggle_fullscreen() override { ++fullscreens; }
    void video_wake_controls() override { ++wakes; }
};

}  // namespace

TEST(VideoPageClicks, EventsReachTheHostThroughTheFrameAndThePage) {
    CountingHost window;
    window.resize(400, 300);
    auto* page = new VideoPlayerContainer(&window);
    page->setGeometry(0, 0, 400, 300);
    double now = T0;
    page->set_clock([&now] { return now; });
    page->set_click_delay_ms(20);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // A single click on the native video frame.
    QTest::mousePress(page->video_frame(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    QTest::mouseRelease(page->video_frame(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    EXPECT_TRUE(page->click_pending());
    EXPECT_TRUE(test::wait_until([&] { return window.toggles == 1; }, 2000));
    EXPECT_GE(window.wakes, 1);

    // A double click on the page: full screen, no toggle.
    now += 5.0;
    QTest::mousePress(page, Qt::LeftButton, Qt::NoModifier, QPoint(60, 60));
    QTest::mouseRelease(page, Qt::LeftButton, Qt::NoModifier, QPoint(60, 60));
    now += 0.1;
    QTest::mouseDClick(page, Qt::LeftButton, Qt::NoModifier, QPoint(60, 60));
    EXPECT_EQ(window.fullscreens, 1);
    EXPECT_FALSE(page->click_pending());
    QTest::qWait(60);
    EXPECT_EQ(window.toggles, 1);
}
