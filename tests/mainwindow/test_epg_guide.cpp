// The live guide in the main window: the progress bar and the card on a
// channel (its reply cache, quick runs, failed replies).
#include "catalogue/epg_guide.h"

#include "core/i18n.h"
#include "mainwindow/details_pane.h"
#include "main_window_fixture.h"
#include "support/temp_app_dir.h"

#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <cmath>
#include <gtest/gtest.h>

using namespace orvu;

namespace {

std::string b64(const char* text) { return QByteArray(text).toBase64().toStdString(); }

}  // namespace

TEST(EpgProgressBar, ClampsAndKeepsAMinimumFill) {
    EpgProgressWidget bar;
    EXPECT_DOUBLE_EQ(bar.progress(), 0.5);
    bar.setProgress(1.7);
    EXPECT_DOUBLE_EQ(bar.progress(), 1.0);
    bar.setProgress(-0.3);
    EXPECT_DOUBLE_EQ(bar.progress(), 0.0);
    EXPECT_DOUBLE_EQ(EpgProgressWidget::fill_width(300, 0.0), 4.0);
    EXPECT_DOUBLE_EQ(EpgProgressWidget::fill_width(300, 0.5), 150.0);
    EXPECT_EQ(bar.height(), 8);
}

// ---- the card on a channel ---------------------------------------------------------------

namespace {

class GuideWindowTest : public test::MainWindowTest {
protected:
    void SetUp() override {
        test::MainWindowTest::SetUp();
        clock_now = QDateTime::currentDateTime();
        set_epg_clock_for_tests([this] { return clock_now; });
    }
    void TearDown() override {
        set_epg_clock_for_tests({});
        test::MainWindowTest::TearDown();
    }

    // A channel with a guide of two programmes around |clock_now|.
    void give_guide(const std::string& id, const char* now_title) {
        auto cat = panel.catalogue();
        const QString fmt = QStringLiteral("yyyy-MM-dd HH:mm:ss");
        const std::string s = clock_now.addSecs(-600).toString(fmt).toStdString();
        const std::string e = clock_now.addSecs(600).toString(fmt).toStdString();
        const std::string e2 = clock_now.addSecs(2400).toString(fmt).toStdString();
        cat.short_epg[id] = {{"epg_listings",
                              {{{"title", b64(now_title)}, {"start", s}, {"end", e}},
                               {{"title", b64("Sonraki")}, {"start", e}, {"end", e2}}}}};
        panel.set_catalogue(cat);
    }

    ordered_json channel(int id, const char* name) {
        return {{"type", "live"}, {"id", id}, {"name", name}, {"category_id", "1"}, {"artwork_url", ""}};
    }

    // The window's own first requests and their hero fill are over.
    void idle() {
        ASSERT_TRUE(test::wait_until(
            [this] { return win->active_task_count() == 0 && !win->_pending_hero_swap_fn; }, 8000));
        QTest::qWait(20);
        ASSERT_TRUE(test::wait_until(
            [this] { return win->active_task_count() == 0 && !win->_pending_hero_swap_fn; }, 8000));
    }

    void show_channel(const ordered_json& item) {
        win->current_active_item = item;
        win->_update_hero_details_instant(item);
    }

    QDateTime clock_now;
};

}  // namespace

TEST_F(GuideWindowTest, ChannelShowsItsGuideAndReusesItFor300Seconds) {
    give_guide("101", "Maç Önü");
    build_shown();
    idle();

    show_channel(channel(101, "TR: TRT Spor HD"));
    ASSERT_TRUE(test::wait_until([this] { return win->epg_now_title->text() == QStringLiteral("Maç Önü"); }));
    EXPECT_FALSE(win->epg_container->isHidden());
    EXPECT_FALSE(win->epg_sub_container->isHidden());
    EXPECT_NEAR(win->epg_prog_bar->progress(), 0.5, 0.01);
    EXPECT_EQ(panel.action_count("get_short_epg"), 1);

    // Again within 300 s: no request, progress recomputed for the new time.
    clock_now = clock_now.addSecs(299);
    show_channel(channel(101, "TR: TRT Spor HD"));
    // The title is already there from the first fill: wait for the new progress.
    EXPECT_TRUE(test::wait_until([this] {
        return win->epg_now_title->text() == QStringLiteral("Maç Önü") &&
               std::abs(win->epg_prog_bar->progress() - 899.0 / 1200.0) < 0.002;
    }, 10000));
    EXPECT_NEAR(win->epg_prog_bar->progress(), 899.0 / 1200.0, 0.002);
    EXPECT_EQ(panel.action_count("get_short_epg"), 1);

    // After 300 s it is asked again.
    clock_now = clock_now.addSecs(2);
    show_channel(channel(101, "TR: TRT Spor HD"));
    ASSERT_TRUE(test::wait_until([this] { return panel.action_count("get_short_epg") == 2; }));
}

TEST_F(GuideWindowTest, OnlyTheLastChannelOfAQuickRunReachesTheCard) {
    give_guide("101", "Birinci");
    give_guide("102", "İkinci");
    give_guide("201", "Üçüncü");
    panel.fail_action("get_short_epg", test::PanelFailure::delayed(150));
    build_shown();
    idle();

    for (int id : {101, 102, 201}) {
        win->_fetch_live_epg(QString::number(id));
    }
    ASSERT_TRUE(test::wait_until([this] { return win->active_task_count() == 0; }, 8000));
    EXPECT_EQ(win->epg_now_title->text(), QStringLiteral("Üçüncü"));
    // The late replies are still kept.
    EXPECT_EQ(win->_epg_cache.size(), 3u);
}

TEST_F(GuideWindowTest, FailedGuideShowsTheStateAndAsksAgainNextTime) {
    panel.fail_action("get_short_epg", test::PanelFailure::status_code(500));
    build_shown();
    idle();
    show_channel(channel(102, "beIN Sports 1"));
    ASSERT_TRUE(test::wait_until([this] { return !win->_pending_hero_swap_fn && win->active_task_count() == 0; }, 8000));
    // The look follows the client's state after the failed request.
    const EpgCardState expected =
        epg_no_programme_state(clock_now, {api->is_ip_banned(), api->is_cache_mode()});
    EXPECT_EQ(win->epg_now_title->text(), expected.now_title)
        << api->connection_status().toStdString() << " cache " << api->is_cache_mode() << " shown "
        << win->epg_now_title->text().toStdString() << " requests " << panel.action_count("get_short_epg");
    EXPECT_EQ(win->epg_tag_label->text(), expected.tag);
    EXPECT_TRUE(win->_epg_cache.empty());
    EXPECT_FALSE(win->epg_sub_container->isHidden());
    // The next line is plain text: nothing of a panel answer is read as markup there.
    EXPECT_EQ(win->epg_next_title->textFormat(), Qt::PlainText);
}

// The card served from its 5-minute cache after the first programme ended
// shows the programme on air now and the one after it; the times come from
// the panel's time stamps while its clock texts are two hours behind.
TEST_F(GuideWindowTest, CachedGuideShowsTheProgrammeOnAirNowByTheTimeStamps) {
    auto cat = panel.catalogue();
    const QString fmt = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    const QDateTime base = clock_now;
    auto entry = [&](const char* title, int from, int to) {
        const QDateTime s = base.addSecs(from), e = base.addSecs(to);
        return ordered_json{{"title", b64(title)},
                            {"start", s.addSecs(-7200).toString(fmt).toStdString()},
                            {"end", e.addSecs(-7200).toString(fmt).toStdString()},
                            {"start_timestamp", std::to_string(s.toSecsSinceEpoch())},
                            {"stop_timestamp", std::to_string(e.toSecsSinceEpoch())}};
    };
    cat.short_epg["101"] = {{"epg_listings",
                             {entry("Birinci", -600, 60), entry("İkinci", 60, 1800), entry("Üçüncü", 1800, 3600)}}};
    panel.set_catalogue(cat);
    build_shown();
    idle();

    show_channel(channel(101, "TR: TRT 1 HD"));
    ASSERT_TRUE(test::wait_until([this] { return win->epg_now_title->text() == QStringLiteral("Birinci"); }));
    EXPECT_EQ(win->epg_time_label->text(),
              base.addSecs(-600).toString("HH:mm") + QStringLiteral(" - ") + base.addSecs(60).toString("HH:mm"));
    EXPECT_NEAR(win->epg_prog_bar->progress(), 600.0 / 660.0, 0.01);
    EXPECT_TRUE(win->epg_next_title->text().contains(QStringLiteral("İkinci")));

    // 200 s later, within the cache's 300 s: the first programme has ended.
    clock_now = base.addSecs(200);
    show_channel(channel(101, "TR: TRT 1 HD"));
    ASSERT_TRUE(test::wait_until([this] { return win->epg_now_title->text() == QStringLiteral("İkinci"); }, 10000));
    EXPECT_EQ(win->epg_tag_label->text(), QStringLiteral("ŞU AN YAYINDA"));
    EXPECT_EQ(win->epg_time_label->text(),
              base.addSecs(60).toString("HH:mm") + QStringLiteral(" - ") + base.addSecs(1800).toString("HH:mm"));
    EXPECT_NEAR(win->epg_prog_bar->progress(), 140.0 / 1740.0, 0.002);
    EXPECT_TRUE(win->epg_next_title->text().contains(QStringLiteral("Üçüncü")));
    EXPECT_FALSE(win->epg_sub_container->isHidden());
    EXPECT_EQ(panel.action_count("get_short_epg"), 1);
    const QString shots = qEnvironmentVariable("ORVU_SHOT_DIR");  // to look at
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        win->resize(1420, 880);
        win->main_stack->setCurrentIndex(0);  // the browse page with the card
        QApplication::processEvents();
        win->grab().save(QDir(shots).filePath(QStringLiteral("guide_cached_second_programme.png")));
    }
}
