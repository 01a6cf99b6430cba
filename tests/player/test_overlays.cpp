// The video page's overlay windows: bar and toast placement in screen
// coordinates, showing only for an active window and a visible bar, the
// toast's size and display time, and the bars' shade.
#include "player/overlay_windows.h"
#include "player/video_page.h"
#include "support/fake_engine.h"

#include <QApplication>
#include <QFontMetrics>
#include <QTest>
#include <QTimer>
#include "support/wait_until.h"

#include <gtest/gtest.h>

using namespace orvu;

TEST(OverlayGeometry, BarsAndToast) {
    const QPoint origin(100, 50);
    const QSize page(1420, 826);
    EXPECT_EQ(header_bar_geometry(origin, page), QRect(100, 50, 1420, 76));
    const QRect controls = control_bar_geometry(origin, page, 108);
    EXPECT_EQ(controls.top(), 50 + 826 - 104);  // 104 px above the page's bottom
    EXPECT_EQ(controls.height(), 108);          // its lowest 4 px reach below the page
    EXPECT_EQ(controls.bottom() + 1 - (50 + 826), 4);
    EXPECT_EQ(toast_position(origin, page, 300), QPoint(100 + 560, 115));
    // Odd differences truncate toward zero, also for a toast wider than the page.
    EXPECT_EQ(toast_position({0, 0}, QSize(201, 100), 180).x(), 10);
    EXPECT_EQ(toast_position({0, 0}, QSize(100, 100), 181).x(), -40);
    EXPECT_EQ(toast_width_for(40), 180);
    EXPECT_EQ(toast_width_for(200), 256);
}

TEST(OverlayGeometry, ShadeIsDarkestAtTheOuterEdge) {
    using Stops = std::vector<std::pair<double, int>>;
    EXPECT_EQ(hud_gradient_stops(true), (Stops{{0.0, 0}, {0.35, 45}, {0.70, 95}, {1.0, 128}}));
    EXPECT_EQ(hud_gradient_stops(false), (Stops{{0.0, 128}, {0.30, 95}, {0.65, 45}, {1.0, 0}}));
}

namespace {

class PageWindow : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(800, 500);
        page = new VideoPlayerContainer(&window);
        page->setGeometry(0, 0, 800, 500);
        header = new FrostedHUDBar(false, &window);
        controls = new FrostedHUDBar(true, &window);
        controls->setFixedHeight(108);
        toast = new PlayerOsdToast(page);
        page->set_toast(toast);
        page->setup_overlays(header, controls);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    QWidget window;
    VideoPlayerContainer* page = nullptr;
    FrostedHUDBar* header = nullptr;
    FrostedHUDBar* controls = nullptr;
    PlayerOsdToast* toast = nullptr;
};

}  // namespace

TEST_F(PageWindow, SyncPlacesAndShowsBarsOverThePage) {
    page->sync_overlay_geometry();
    const QPoint origin = page->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(header->geometry(), QRect(origin.x(), origin.y(), 800, 76));
    EXPECT_EQ(controls->geometry(), QRect(origin.x(), origin.y() + 500 - 104, 800, 108));
    EXPECT_TRUE(header->isVisible());
    EXPECT_TRUE(controls->isVisible());
    // While the bars show, the picture lies between them: a subtitle line at
    // its bottom is never under the control bar, and the bars' labels stand
    // on the page's black (with or without a compositor).
    EXPECT_EQ(page->video_frame()->geometry(), QRect(0, 76, 800, 500 - 76 - 104));
    EXPECT_NE(page->video_window_id(), 0u);
}

TEST_F(PageWindow, ThePictureTakesThePageBackWhenTheBarsHideAndFollowsThem) {
    controls->hide();
    header->hide();
    auto engine = std::make_shared<test::FakeEngine>();
    page->set_aspect_ratio_mode(QStringLiteral("fill"), engine);
    EXPECT_EQ(page->video_frame()->geometry(), QRect(0, 0, 800, 500)) << "no bars: the whole page";
    page->sync_overlay_geometry();  // the bars show
    ASSERT_TRUE(controls->isVisible());
    EXPECT_EQ(page->video_frame()->geometry(), QRect(0, 76, 800, 320));
    EXPECT_EQ(engine->aspect_ratio, QStringLiteral("800:320")) << "fill stretches to the picture's area";
    controls->hide();
    header->hide();
    EXPECT_EQ(page->video_frame()->geometry(), QRect(0, 0, 800, 500));
    EXPECT_EQ(engine->aspect_ratio, QStringLiteral("800:500"));
    // A page too low for a picture between the bars keeps it whole.
    page->resize(800, 240);
    page->sync_overlay_geometry();
    ASSERT_TRUE(controls->isVisible());
    EXPECT_EQ(page->video_frame()->geometry(), QRect(0, 0, 800, 240));
}

TEST_F(PageWindow, FadedBarIsPlacedButNotShown) {
    controls->setWindowOpacity(0.0);
    page->resize(700, 400);
    page->sync_overlay_geometry();
    EXPECT_FALSE(controls->isVisible());
    EXPECT_EQ(controls->width(), 700);
    EXPECT_TRUE(header->isVisible());
}

TEST_F(PageWindow, HiddenPageHidesEverything) {
    page->sync_overlay_geometry();
    toast->show_toast(QStringLiteral("Merhaba"));
    ASSERT_TRUE(toast->isVisible());
    page->hide();
    EXPECT_FALSE(header->isVisible());
    EXPECT_FALSE(controls->isVisible());
    page->sync_overlay_geometry();
    EXPECT_FALSE(toast->isVisible());
}

TEST_F(PageWindow, ToastSizeFollowsItsTextAndHidesAfterItsTime) {
    toast->set_show_ms_for_tests(150);
    const QString text = QStringLiteral("Kaldığınız Yerden Devam Ediliyor: 40:00");
    toast->show_toast(text);
    const int advance = QFontMetrics(PlayerOsdToast::toast_font()).horizontalAdvance(text);
    EXPECT_EQ(toast->width(), std::max(180, advance + 56));
    EXPECT_EQ(toast->height(), 42);
    const QPoint origin = page->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(toast->pos(), QPoint(origin.x() + (800 - toast->width()) / 2, origin.y() + 65));
    EXPECT_TRUE(toast->testAttribute(Qt::WA_TransparentForMouseEvents));

    // A second message replaces the first and gets the full time again. Timers
    // fire in the order they fall due however late the loop runs them: the
    // second message comes before the first one's time is up, and the look
    // 160 ms after the first showed falls after that time, before the new one's.
    bool second_shown = false;
    bool looked = false;
    bool seen_after_first_time = false;
    QTimer::singleShot(100, toast, [&] {
        second_shown = toast->isVisible();
        toast->show_toast(QStringLiteral("x"));
        QTimer::singleShot(60, toast, [&] {
            looked = true;
            seen_after_first_time = toast->isVisible();
        });
    });
    ASSERT_TRUE(test::wait_until([&] { return looked && !toast->isVisible(); }, 2000));
    EXPECT_TRUE(second_shown);
    EXPECT_EQ(toast->width(), 180);
    EXPECT_TRUE(seen_after_first_time);
}

// A notice (a stream that cannot be opened) stays: a short message passes
// over it and it comes back after the message's time, and after the page was
// hidden and shown again; once cleared it goes.
TEST_F(PageWindow, NoticeStaysUntilCleared) {
    toast->set_show_ms_for_tests(50);
    const QString notice = QString::fromUtf8("Yayın açılamadı");
    toast->show_notice(notice);
    EXPECT_TRUE(toast->isVisible());
    EXPECT_FALSE(toast->hide_pending());
    toast->show_toast(QStringLiteral("Ses: 50"));
    EXPECT_EQ(toast->text(), QStringLiteral("Ses: 50"));
    EXPECT_TRUE(test::wait_until([&] { return toast->text() == notice && !toast->hide_pending(); }, 2000));
    EXPECT_TRUE(toast->isVisible());

    page->hide();
    page->sync_overlay_geometry();
    EXPECT_FALSE(toast->isVisible());
    page->show();
    page->sync_overlay_geometry();
    EXPECT_TRUE(toast->isVisible());
    EXPECT_EQ(toast->text(), notice);

    toast->clear_notice();
    EXPECT_FALSE(toast->isVisible());
    EXPECT_TRUE(toast->notice().isEmpty());
}

TEST_F(PageWindow, TheWaitingStateIsANoticeWithASpinnerThatAFailureReplaces) {
    toast->set_show_ms_for_tests(50);
    const QString waiting = QString::fromUtf8("Arabelleğe alınıyor...");
    toast->show_waiting(waiting);
    EXPECT_TRUE(toast->isVisible());
    EXPECT_TRUE(toast->waiting());
    EXPECT_EQ(toast->text(), waiting);
    const int plain_width = toast_width_for(QFontMetrics(PlayerOsdToast::toast_font()).horizontalAdvance(waiting));
    EXPECT_GT(toast->width(), plain_width) << "room for the spinner";
    // A short message passes over it; the waiting state comes back.
    toast->show_toast(QStringLiteral("Ses: 50"));
    EXPECT_TRUE(test::wait_until([&] { return toast->text() == waiting && !toast->hide_pending(); }, 2000));
    EXPECT_TRUE(toast->waiting());
    // A failure replaces it; clearing the waiting state leaves the failure.
    const QString failed = QString::fromUtf8("Yayın bulunamadı (404)");
    toast->show_notice(failed);
    EXPECT_FALSE(toast->waiting());
    toast->clear_waiting();
    EXPECT_TRUE(toast->isVisible());
    EXPECT_EQ(toast->text(), failed);
    toast->clear_notice();
    EXPECT_FALSE(toast->isVisible());
    // Cleared, it goes.
    toast->show_waiting(waiting);
    toast->clear_waiting();
    EXPECT_FALSE(toast->isVisible());
    EXPECT_TRUE(toast->notice().isEmpty());
}

TEST_F(PageWindow, AspectModeGivesTheEngineRatio) {
    // The bars faded out and hidden: the picture has the whole page.
    for (QWidget* bar : {static_cast<QWidget*>(controls), static_cast<QWidget*>(header)}) {
        bar->setWindowOpacity(0.0);
        bar->hide();
    }
    auto engine = std::make_shared<test::FakeEngine>();
    page->set_aspect_ratio_mode(QStringLiteral("fill"), engine);
    EXPECT_EQ(engine->aspect_ratio, QStringLiteral("800:500"));
    page->resize(640, 360);  // "fill" follows every resize
    EXPECT_EQ(engine->aspect_ratio, QStringLiteral("640:360"));
    EXPECT_EQ(page->video_frame()->size(), QSize(640, 360));
    page->set_aspect_ratio_mode(QString());
    EXPECT_EQ(page->aspect_ratio_mode(), QStringLiteral("default"));
    EXPECT_EQ(page->engine_aspect_ratio(), QString());
    page->set_aspect_ratio_mode(QStringLiteral("16:9"));
    EXPECT_EQ(page->engine_aspect_ratio(), QStringLiteral("16:9"));
}
