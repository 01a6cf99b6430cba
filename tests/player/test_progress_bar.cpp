// The painted slider under real mouse input: a click on the time line
// commits the value taken at the press, a press near the hover point takes
// the time the bubble showed, a drag scrubs, the volume bar follows every
// move, the wheel steps by 0.05, and the bubble's text and placement.
#include "player/progress_bar.h"
#include "player/overlay_windows.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace orvu;

namespace {

// A control-bar-like tool window holding one slider 424 px wide (track 400 px).
struct BarFixture {
    // With the default margin the window is 424 + 2 * 88 = 600 px wide, which leaves the bubble
    // room beyond both ends of the bar. A margin of 0 puts the bar flush with the window. The
    // window must be exposed before a test maps points to global coordinates.
    explicit BarFixture(bool time_bar, int margin = 88) {
        window = std::make_unique<FrostedHUDBar>(true);
        window->setGeometry(200, 300, 424 + 2 * margin, 80);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(margin, 20, margin, 20);
        bar = new ModernProgressBar(time_bar, !time_bar, window.get());
        bar->setFixedWidth(424);
        layout->addWidget(bar);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // Turns a track ratio into a point in the bar's own coordinates. The track starts 12 px from
    // the left edge and is 400 px long, so 0.25 gives x = 12 + 100 = 112.
    QPoint at(double ratio) const { return QPoint(12 + static_cast<int>(ratio * 400), 14); }

    std::unique_ptr<FrostedHUDBar> window;
    // Owned by the window through Qt's parent link, so it is destroyed with the fixture and must
    // not be deleted separately.
    ModernProgressBar* bar = nullptr;
};

// With no buttons this is a hover move. A drag has to pass LeftButton, since a move event carries
// the held buttons itself.
void move_to(QWidget* w, const QPoint& p, Qt::MouseButtons buttons = Qt::NoButton) {
    QMouseEvent e(QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Only the angle delta is filled in; the pixel delta stays null.
void wheel(QWidget* w, int dy) {
    const QPoint p(100, 14);
    QWheelEvent e(p, w->mapToGlobal(p), QPoint(), QPoint(0, dy), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                  false);
    QApplication::sendEvent(w, &e);
}

}  // namespace

TEST(ModernProgressBar, ClickCommitsTheValueTakenAtThePress) {
    BarFixture f(true);
    f.bar->set_duration(100'000);
    QSignalSpy moved(f.bar, &ModernProgressBar::sliderMoved);
    QSignalSpy changed(f.bar, &ModernProgressBar::valueChanged);
    QTest::mousePress(f.bar, Qt::LeftButton, Qt::NoModifier, f.at(0.25));
    EXPECT_TRUE(f.bar->is_dragging());
    // Jitter of less than 10 px does not move the value.
    move_to(f.bar, f.at(0.25) + QPoint(7, 0), Qt::LeftButton);
    move_to(f.bar, f.at(0.25) + QPoint(-9, 1), Qt::LeftButton);
    // The release is 9 px off, where the pointer's own ratio would be 109 / 400 = 0.2725. The
    // press value 0.25 is committed instead, with one sliderMoved from the press and one
    // valueChanged from the release.
    QTest::mouseRelease(f.bar, Qt::LeftButton, Qt::NoModifier, f.at(0.25) + QPoint(9, 0));
    EXPECT_FALSE(f.bar->is_dragging());
    ASSERT_EQ(moved.count(), 1);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_FLOAT_EQ(moved.at(0).at(0).toFloat(), 0.25f);
    EXPECT_FLOAT_EQ(changed.at(0).at(0).toFloat(), 0.25f);
    EXPECT_DOUBLE_EQ(f.bar->value(), 0.25);
}

TEST(ModernProgressBar, PressNearTheHoverPointTakesTheShownTime) {
    BarFixture f(true);
    f.bar->set_duration(200'000);
    move_to(f.bar, f.at(0.5));  // hover: the bubble shows 01:40
    ASSERT_TRUE(f.bar->bubble_visible());
    EXPECT_EQ(f.bar->preview_bubble_for_tests()->text(), QStringLiteral("01:40"));
    QSignalSpy changed(f.bar, &ModernProgressBar::valueChanged);
    // The pointer's own ratio here is 208 / 400 = 0.52, or 01:44. Within 8 px of the hover point
    // the press takes 0.5, so the user gets the 01:40 that was on display.
    QTest::mousePress(f.bar, Qt::LeftButton, Qt::NoModifier, f.at(0.5) + QPoint(8, 0));
    QTest::mouseRelease(f.bar, Qt::LeftButton, Qt::NoModifier, f.at(0.5) + QPoint(8, 0));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_FLOAT_EQ(changed.at(0).at(0).toFloat(), 0.5f);
    // Farther than 8 px: the pointer's own ratio.
    move_to(f.bar, f.at(0.5));
    QTest::mousePress(f.bar, Qt::LeftButton, Qt::NoModifier, f.at(0.5) + QPoint(9, 0));
    QTest::mouseRelease(f.bar, Qt::LeftButton, Qt::NoModifier, f.at(0.5) + QPoint(9, 0));
    EXPECT_FLOAT_EQ(changed.at(1).at(0).toFloat(), static_cast<float>((200 + 9) / 400.0));
}

TEST(ModernProgressBar, WithoutDurationNoBubbleAndTheLastShownRatioStays) {
    BarFixture f(true);
    f.bar->set_duration(100'000);
    move_to(f.bar, f.at(0.3));
    EXPECT_NEAR(f.bar->last_hover_ratio(), 0.3, 1e-9);
    // Dropping the duration hides an open bubble at once, without waiting for a mouse event.
    f.bar->set_duration(0);
    EXPECT_FALSE(f.bar->bubble_visible());
    // No time can be shown for this point, so the move must leave the remembered ratio at 0.3.
    move_to(f.bar, f.at(0.7));
    EXPECT_FALSE(f.bar->bubble_visible());
    EXPECT_NEAR(f.bar->last_hover_ratio(), 0.3, 1e-9);
}

TEST(ModernProgressBar, DragScrubsAndReleaseCommitsThere) {
    BarFixture f(true);
    f.bar->set_duration(100'000);
    QSignalSpy moved(f.bar, &ModernProgressBar::sliderMoved);
    QSignalSpy changed(f.bar, &ModernProgressBar::valueChanged);
    QTest::mousePress(f.bar, Qt::LeftButton, Qt::NoModifier, f.at(0.2));
    move_to(f.bar, f.at(0.2) + QPoint(11, 0), Qt::LeftButton);  // scrubbing starts
    EXPECT_TRUE(f.bar->is_scrubbing());
    move_to(f.bar, f.at(0.6), Qt::LeftButton);
    move_to(f.bar, f.at(0.2) + QPoint(3, 0), Qt::LeftButton);  // back near the press: still scrubbing
    // No move event precedes this release at 0.75, so the commit has to read the release position
    // itself. It adds no sliderMoved, which is why the count below stays at four.
    QTest::mouseRelease(f.bar, Qt::LeftButton, Qt::NoModifier, f.at(0.75));
    ASSERT_EQ(moved.count(), 4);  // press + three moves
    EXPECT_FLOAT_EQ(moved.at(2).at(0).toFloat(), 0.6f);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_FLOAT_EQ(changed.at(0).at(0).toFloat(), 0.75f);
    // The handle is drawn at the committed value immediately, with no easing left to run.
    EXPECT_DOUBLE_EQ(f.bar->drawn_value(), 0.75);
}

TEST(ModernProgressBar, VolumeBarFollowsEveryMove) {
    BarFixture f(false);
    QSignalSpy moved(f.bar, &ModernProgressBar::sliderMoved);
    QSignalSpy changed(f.bar, &ModernProgressBar::valueChanged);
    QTest::mousePress(f.bar, Qt::LeftButton, Qt::NoModifier, f.at(0.5));
    EXPECT_DOUBLE_EQ(f.bar->value(), 0.5);
    ASSERT_TRUE(f.bar->bubble_visible());
    EXPECT_EQ(f.bar->preview_bubble_for_tests()->text(), QStringLiteral("%50"));
    // Unlike the time line, the volume bar has no jitter threshold: 2 px already gives 202 / 400 =
    // 0.505 and a second sliderMoved.
    move_to(f.bar, f.at(0.5) + QPoint(2, 0), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(f.bar->value(), 202 / 400.0);
    EXPECT_EQ(moved.count(), 2);
    // This point is at x = 412 + 30 = 442, past the 424 px widget. The ratio is clamped to 1.0
    // rather than growing to 1.075.
    QTest::mouseRelease(f.bar, Qt::LeftButton, Qt::NoModifier, f.at(1.0) + QPoint(30, 0));
    EXPECT_DOUBLE_EQ(f.bar->value(), 1.0);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_FLOAT_EQ(changed.at(0).at(0).toFloat(), 1.0f);
    EXPECT_FALSE(f.bar->bubble_visible());  // released outside the bar
}

TEST(ModernProgressBar, WheelStepsByAFixedTwentieth) {
    BarFixture f(false);
    f.bar->setValue(0.5);
    QSignalSpy changed(f.bar, &ModernProgressBar::valueChanged);
    // Only the sign of the delta matters: 1 moves a full 0.05 up, and -720 below moves the same
    // 0.05 down.
    wheel(f.bar, 1);
    EXPECT_DOUBLE_EQ(f.bar->value(), 0.55);
    wheel(f.bar, -720);
    EXPECT_DOUBLE_EQ(f.bar->value(), 0.5);
    f.bar->setValue(1.0);
    // The value is already at its upper limit and stays there, but the wheel still emits
    // valueChanged and shows the bubble. That makes three signals for three wheel events, since
    // setValue adds none.
    wheel(f.bar, 120);
    ASSERT_EQ(changed.count(), 3);
    EXPECT_FLOAT_EQ(changed.at(2).at(0).toFloat(), 1.0f);  // commits 1.0 again
    EXPECT_TRUE(f.bar->bubble_visible());
    EXPECT_EQ(f.bar->preview_bubble_for_tests()->text(), QStringLiteral("%100"));
}

TEST(ModernProgressBar, SettingTheValueEmitsNothingAndEasesSmallSteps) {
    BarFixture f(true);
    QSignalSpy moved(f.bar, &ModernProgressBar::sliderMoved);
    QSignalSpy changed(f.bar, &ModernProgressBar::valueChanged);
    f.bar->setValue(0.4);
    EXPECT_DOUBLE_EQ(f.bar->drawn_value(), 0.4);  // a jump is drawn at once
    // A small step sets value() exactly but moves the drawn handle by only 40 percent of the gap:
    // 0.4 + 0.004 * 0.4 = 0.4016.
    f.bar->setValue(0.404);
    EXPECT_DOUBLE_EQ(f.bar->value(), 0.404);
    EXPECT_NEAR(f.bar->drawn_value(), 0.4 + 0.004 * 0.4, 1e-12);
    // Values outside the range are clamped, so 3.0 is stored as 1.0.
    f.bar->setValue(3.0);
    EXPECT_DOUBLE_EQ(f.bar->value(), 1.0);
    EXPECT_EQ(moved.count() + changed.count(), 0);
}

TEST(ModernProgressBar, BubbleSitsAboveAndStaysInsideTheBarWindow) {
    BarFixture f(true);
    f.bar->set_duration(3'600'000);
    move_to(f.bar, f.at(0.5));
    SeekPreviewBubble* bubble = f.bar->preview_bubble_for_tests();
    ASSERT_TRUE(bubble);
    EXPECT_EQ(bubble->parentWidget(), f.window.get());
    const QPoint bar_top = f.bar->mapToGlobal(QPoint(0, 0));
    // The bubble's geometry is compared in global coordinates, as it is a window of its own
    // despite having a parent. QRect::bottom() is the last row inside the rectangle, so 1 is added
    // to get the edge, which lies 3 px above the bar.
    EXPECT_EQ(bubble->geometry().bottom() + 1, bar_top.y() - 3);
    EXPECT_EQ(bubble->height(), 27);
    const int anchor = f.bar->mapToGlobal(f.at(0.5)).x();
    // center() works in whole pixels, so a bubble of even width can be off by one.
    EXPECT_LE(std::abs(bubble->geometry().center().x() - anchor), 1);
    // A bar flush with its window's edges: at the ends the bubble stays 8 px inside.
    BarFixture edge(true, 0);
    edge.bar->set_duration(3'600'000);
    // A bubble centred on the end of the track would reach past the window, so it is pushed
    // inwards. The first and last pixel columns of the bar, 0 and 423, test both sides.
    move_to(edge.bar, QPoint(0, 14));
    ASSERT_TRUE(edge.bar->bubble_visible());
    const int left = edge.window->mapToGlobal(QPoint(0, 0)).x();
    EXPECT_EQ(edge.bar->preview_bubble_for_tests()->x(), left + 8);
    move_to(edge.bar, QPoint(423, 14));
    EXPECT_EQ(edge.bar->preview_bubble_for_tests()->geometry().right() + 1, left + 424 - 8);
    // Transient bubble of a volume bar only.
    f.bar->show_transient_bubble(50);
    BarFixture v(false);
    v.bar->setValue(0.8);
    // Shows the current value without any hover or press, so 0.8 reads %80.
    v.bar->show_transient_bubble(50);
    ASSERT_TRUE(v.bar->bubble_visible());
    EXPECT_EQ(v.bar->preview_bubble_for_tests()->text(), QStringLiteral("%80"));
    // The bubble has to disappear by itself, with no mouse event. The limit of 2000 is wide next
    // to the 50 asked for, which leaves slack for a slow machine.
    EXPECT_TRUE(orvu::test::wait_until([&] { return !v.bar->bubble_visible(); }, 2000));
}
