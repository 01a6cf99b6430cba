// The bars' auto-hide on real windows with an injected clock and pointer:
// fade-out after the rest, hidden bars and a blank cursor at the end of the
// fade, wake on movement from the opacity reached, and what keeps the bars up.
#include "player/controls_autohide.h"
#include "player/overlay_windows.h"
#include "player/progress_bar.h"

#include <QPropertyAnimation>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace orvu;

namespace {

// Builds a real window with both bars and replaces clock and pointer by fields, so time passes
// only in rest(). The hooks capture this, hence a fixture must stay where it was constructed.
struct AutoHideFixture {
    AutoHideFixture() {
        window = std::make_unique<QWidget>();
        window->setGeometry(100, 100, 800, 500);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        page = new QWidget(window.get());
        layout->addWidget(page);
        header = new FrostedHUDBar(false, window.get());
        controls = new FrostedHUDBar(true, window.get());
        auto* column = new QVBoxLayout(controls);
        seek = new ModernProgressBar(true, false, controls);
        volume = new ModernProgressBar(false, true, controls);
        column->addWidget(seek);
        column->addWidget(volume);
        window->show();
        // EXPECT is used because a fatal assertion returns from its function and cannot be placed
        // in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ControlsAutoHide::Hooks hooks;
        // The flags are read at each call, so a test can change on_player_page or playing after
        // construction.
        hooks.player_page_current = [this] { return on_player_page; };
        hooks.engine_playing = [this] { return playing; };
        hooks.sync_overlays = [this] {
            // The bars are placed in global coordinates taken from the page, which matches the
            // global pointer position.
            const QPoint origin = page->mapToGlobal(QPoint(0, 0));
            header->setGeometry(header_bar_geometry(origin, page->size()));
            controls->setGeometry(control_bar_geometry(origin, page->size(), 108));
        };
        autohide = std::make_unique<ControlsAutoHide>(
            ControlsAutoHide::Parts{window.get(), page, header, controls, seek, volume}, hooks);
        autohide->set_clock([this] { return clock_ms / 1000.0; });
        autohide->set_pointer_source([this] { return pointer; });
        autohide->set_timeout_for_tests(3.0);
        pointer = page->mapToGlobal(QPoint(400, 150));  // over the video, away from both bars
        autohide->show_at_full_opacity();
    }
    // Polls every 100 ms for |seconds|.
    void rest(double seconds) {
        // Adding 0.5 before the cast rounds to the nearest count, so a product just below a whole
        // number does not lose a poll.
        const int polls = static_cast<int>(seconds * 10 + 0.5);
        for (int i = 0; i < polls; ++i) {
            clock_ms += 100;
            autohide->poll_global_mouse();
        }
    }
    void finish_fade() {
        QPropertyAnimation* anim = autohide->fade_anim();
        // Jumping to the end finishes the animation at once, without waiting for real time. The
        // header may have its own animation running, so both are brought to their end.
        if (anim->state() == QAbstractAnimation::Running) anim->setCurrentTime(anim->totalDuration());
        QPropertyAnimation* h = autohide->header_anim();
        if (h->state() == QAbstractAnimation::Running) h->setCurrentTime(h->totalDuration());
    }

    std::unique_ptr<QWidget> window;
    QWidget* page = nullptr;
    FrostedHUDBar* header = nullptr;
    FrostedHUDBar* controls = nullptr;
    ModernProgressBar* seek = nullptr;
    ModernProgressBar* volume = nullptr;
    // Declared after the window and therefore destroyed before it, while the widgets it was given
    // still exist.
    std::unique_ptr<ControlsAutoHide> autohide;
    qint64 clock_ms = 1'000'000;  // whole milliseconds: exact differences
    QPoint pointer;
    bool on_player_page = true;
    bool playing = true;
};

}  // namespace

TEST(ControlsAutoHide, FadesAfterTheTimeoutThenHidesAndBlanksTheCursor) {
    AutoHideFixture f;
    ASSERT_TRUE(f.controls->isVisible());
    f.autohide->poll_global_mouse();  // first sight of the pointer
    f.rest(3.0);
    EXPECT_TRUE(f.autohide->controls_visible());  // 3.0 s is not more than the timeout
    // One more poll brings the rest to 3.1 s. The state changes as soon as the fade starts, while
    // the bars stay shown until it has ended.
    f.rest(0.1);
    EXPECT_FALSE(f.autohide->controls_visible());
    EXPECT_EQ(f.autohide->fade_anim()->state(), QAbstractAnimation::Running);
    EXPECT_EQ(f.autohide->fade_anim()->duration(), 450);
    EXPECT_EQ(f.autohide->fade_anim()->easingCurve().type(), QEasingCurve::InOutQuad);
    EXPECT_DOUBLE_EQ(f.autohide->fade_anim()->endValue().toDouble(), 0.0);
    f.finish_fade();
    EXPECT_FALSE(f.controls->isVisible());
    EXPECT_FALSE(f.header->isVisible());
    EXPECT_EQ(f.window->cursor().shape(), Qt::BlankCursor);
    // One movement over the video brings arrow and bars back.
    f.pointer += QPoint(5, 0);
    f.rest(0.1);
    EXPECT_TRUE(f.autohide->controls_visible());
    EXPECT_TRUE(f.controls->isVisible());
    EXPECT_TRUE(f.header->isVisible());
    EXPECT_EQ(f.window->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(f.autohide->fade_anim()->duration(), 350);
    EXPECT_EQ(f.autohide->fade_anim()->easingCurve().type(), QEasingCurve::OutCubic);
    EXPECT_DOUBLE_EQ(f.autohide->fade_anim()->endValue().toDouble(), 1.0);
}

TEST(ControlsAutoHide, WakeDuringAFadeOutReversesFromTheOpacityReached) {
    AutoHideFixture f;
    f.autohide->poll_global_mouse();
    f.rest(3.2);
    ASSERT_EQ(f.autohide->fade_anim()->state(), QAbstractAnimation::Running);
    // 225 ms is half of the 450 ms fade-out, so the opacity lies well between the ends and a
    // restart from 0 or 1 would be noticed.
    f.autohide->fade_anim()->setCurrentTime(225);  // half way
    const double reached = f.controls->windowOpacity();
    ASSERT_GT(reached, 0.05);
    ASSERT_LT(reached, 0.95);
    f.autohide->wake_player_controls();
    EXPECT_DOUBLE_EQ(f.autohide->fade_anim()->startValue().toDouble(), reached);
    EXPECT_DOUBLE_EQ(f.controls->windowOpacity(), reached);  // no jump
    // The finished reversal does not hide anything.
    f.finish_fade();
    // Fade-out and reversal run on the same animation object, so its end must hide the bars only
    // when the fade went to 0.
    EXPECT_TRUE(f.controls->isVisible());
    EXPECT_DOUBLE_EQ(f.controls->windowOpacity(), 1.0);
}

TEST(ControlsAutoHide, PausedStreamsBarsUnderThePointerAndDragsKeepThemUp) {
    {
        AutoHideFixture f;
        // Each block has its own fixture, so no clock or state carries over. Here the pointer
        // rests over the video for 10 s and only the paused engine keeps the bars up.
        f.playing = false;
        f.rest(10.0);
        EXPECT_TRUE(f.autohide->controls_visible());
    }
    {
        AutoHideFixture f;
        f.pointer = f.controls->geometry().center();
        f.rest(10.0);
        EXPECT_TRUE(f.autohide->controls_visible());
    }
    {
        AutoHideFixture f;
        f.seek->set_dragging_for_tests(true);
        f.rest(10.0);
        EXPECT_TRUE(f.autohide->controls_visible());
        f.seek->set_dragging_for_tests(false);
        // Releasing the slider lifts the hold, and 3.1 s of further rest are enough for the fade.
        f.rest(3.1);
        EXPECT_FALSE(f.autohide->controls_visible());
    }
}

TEST(ControlsAutoHide, MovementOutsideThePageIsNoActivity) {
    AutoHideFixture f;
    f.autohide->poll_global_mouse();
    // 31 polls of 100 ms make 3.1 s, with a new position each time. If outside movement counted,
    // every poll would restart the timeout and the bars would stay.
    for (int i = 0; i < 31; ++i) {
        f.pointer = QPoint(5000 + i, 5000);  // another screen
        f.rest(0.1);
    }
    EXPECT_FALSE(f.autohide->controls_visible());
}

TEST(ControlsAutoHide, NothingOffThePlayerPage) {
    AutoHideFixture f;
    f.on_player_page = false;
    f.rest(10.0);
    EXPECT_TRUE(f.autohide->controls_visible());
    // hide_all works off the player page too and takes effect at once: both bars are gone without
    // finish_fade().
    f.autohide->hide_all();
    EXPECT_FALSE(f.controls->isVisible());
    EXPECT_FALSE(f.header->isVisible());
}
