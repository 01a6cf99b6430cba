// The live guide in the main window: the progress bar and the card on a
// channel (its reply cache, quick runs, failed replies).
#include "catalogue/epg_guide.h"

#include "core/i18n.h"
#include "mainwindow/details_widgets.h"
#include "main_window_fixture.h"
#include "mainwindow/live_guide_card.h"
#include "mainwindow/task_runner.h"
#include "support/temp_app_dir.h"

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

// The card over the loopback panel, as the details pane holds it.
class GuideCardTest : public test::MainWindowTest {
protected:
    void SetUp() override {
        test::MainWindowTest::SetUp();
        clock_now = QDateTime::currentDateTime();
        set_epg_clock_for_tests([this] { return clock_now; });
    }
    void TearDown() override {
        card.reset();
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

    LiveGuideCard& make_card() {
        api = std::make_shared<XtreamAPI>(QString::fromStdString(panel.base_url()), QStringLiteral("demo"),
                                          QStringLiteral("secret"));
        card = std::make_unique<LiveGuideCard>(tasks, api);
        return *card;
    }

    // A channel shown in the details pane: the waiting state, then its guide.
    void show_channel(int id) {
        card->show_epg_waiting_state();
        card->fetch_live_epg(QString::number(id));
    }

    QDateTime clock_now;
    TaskRunner tasks;
    std::unique_ptr<LiveGuideCard> card;
};

}  // namespace

TEST_F(GuideCardTest, ChannelShowsItsGuideAndReusesItFor300Seconds) {
    give_guide("101", "Maç Önü");
    LiveGuideCard& c = make_card();
    EXPECT_TRUE(c.isHidden());

    show_channel(101);
    ASSERT_TRUE(test::wait_until([&] { return c.now_title()->text() == QStringLiteral("Maç Önü"); }));
    EXPECT_FALSE(c.isHidden());
    EXPECT_FALSE(c.next_row()->isHidden());
    EXPECT_NEAR(c.progress_bar()->progress(), 0.5, 0.01);
    EXPECT_EQ(panel.action_count("get_short_epg"), 1);

    // Again within 300 s: no request, progress recomputed for the new time.
    clock_now = clock_now.addSecs(299);
    show_channel(101);
    EXPECT_EQ(c.now_title()->text(), QStringLiteral("Maç Önü"));
    EXPECT_NEAR(c.progress_bar()->progress(), 899.0 / 1200.0, 0.002);
    EXPECT_EQ(panel.action_count("get_short_epg"), 1);

    // After 300 s it is asked again.
    clock_now = clock_now.addSecs(2);
    show_channel(101);
    ASSERT_TRUE(test::wait_until([this] { return panel.action_count("get_short_epg") == 2; }));
}

TEST_F(GuideCardTest, OnlyTheLastChannelOfAQuickRunReachesTheCard) {
    give_guide("101", "Birinci");
    give_guide("102", "İkinci");
    give_guide("201", "Üçüncü");
    panel.fail_action("get_short_epg", test::PanelFailure::delayed(150));
    LiveGuideCard& c = make_card();

    for (int id : {101, 102, 201}) c.fetch_live_epg(QString::number(id));
    ASSERT_TRUE(test::wait_until([this] { return tasks.active_count() == 0; }, 8000));
    EXPECT_EQ(c.now_title()->text(), QStringLiteral("Üçüncü"));
    // The late replies are still kept.
    EXPECT_EQ(c.kept_replies(), 3u);

    // Leaving the channel drops a reply still under way.
    c.fetch_live_epg(QStringLiteral("999"));
    c.drop_pending_replies();
    ASSERT_TRUE(test::wait_until([this] { return tasks.active_count() == 0; }, 8000));
    EXPECT_EQ(c.now_title()->text(), QStringLiteral("Üçüncü"));
}

TEST_F(GuideCardTest, FailedGuideShowsTheStateAndAsksAgainNextTime) {
    panel.fail_action("get_short_epg", test::PanelFailure::status_code(500));
    LiveGuideCard& c = make_card();
    show_channel(102);
    ASSERT_TRUE(test::wait_until([this] { return panel.action_count("get_short_epg") == 1 && tasks.active_count() == 0; },
                                 8000));
    // The look follows the client's state after the failed request.
    const EpgCardState expected = epg_no_programme_state(clock_now, {api->is_ip_banned(), api->is_cache_mode()});
    EXPECT_EQ(c.now_title()->text(), expected.now_title)
        << api->connection_status().toStdString() << " cache " << api->is_cache_mode() << " shown "
        << c.now_title()->text().toStdString() << " requests " << panel.action_count("get_short_epg");
    EXPECT_EQ(c.tag_label()->text(), expected.tag);
    EXPECT_EQ(c.kept_replies(), 0u);
    EXPECT_FALSE(c.next_row()->isHidden());
    // The next line is plain text: nothing of a panel answer is read as markup there.
    EXPECT_EQ(c.next_title()->textFormat(), Qt::PlainText);
    show_channel(102);
    ASSERT_TRUE(test::wait_until([this] { return panel.action_count("get_short_epg") == 2; }));
}

// The card served from its 5-minute cache after the first programme ended
// shows the programme on air now and the one after it; the times come from
// the panel's time stamps while its clock texts are two hours behind.
TEST_F(GuideCardTest, CachedGuideShowsTheProgrammeOnAirNowByTheTimeStamps) {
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
    LiveGuideCard& c = make_card();

    show_channel(101);
    ASSERT_TRUE(test::wait_until([&] { return c.now_title()->text() == QStringLiteral("Birinci"); }));
    EXPECT_EQ(c.time_label()->text(),
              base.addSecs(-600).toString("HH:mm") + QStringLiteral(" - ") + base.addSecs(60).toString("HH:mm"));
    EXPECT_NEAR(c.progress_bar()->progress(), 600.0 / 660.0, 0.01);
    EXPECT_TRUE(c.next_title()->text().contains(QStringLiteral("İkinci")));

    // 200 s later, within the cache's 300 s: the first programme has ended.
    clock_now = base.addSecs(200);
    show_channel(101);
    ASSERT_TRUE(test::wait_until([&] { return c.now_title()->text() == QStringLiteral("İkinci"); }, 10000));
    EXPECT_EQ(c.tag_label()->text(), QStringLiteral("ŞU AN YAYINDA"));
    EXPECT_EQ(c.time_label()->text(),
              base.addSecs(60).toString("HH:mm") + QStringLiteral(" - ") + base.addSecs(1800).toString("HH:mm"));
    EXPECT_NEAR(c.progress_bar()->progress(), 140.0 / 1740.0, 0.002);
    EXPECT_TRUE(c.next_title()->text().contains(QStringLiteral("Üçüncü")));
    EXPECT_FALSE(c.next_row()->isHidden());
    EXPECT_EQ(panel.action_count("get_short_epg"), 1);
}

TEST_F(GuideCardTest, ShownCardFollowsTheClock) {
    auto cat = panel.catalogue();
    const QDateTime base = clock_now;
    auto entry = [&](const char* title, int from, int to) {
        return ordered_json{{"title", b64(title)},
                            {"start_timestamp", std::to_string(base.addSecs(from).toSecsSinceEpoch())},
                            {"stop_timestamp", std::to_string(base.addSecs(to).toSecsSinceEpoch())}};
    };
    cat.short_epg["101"] = {{"epg_listings",
                             {entry("Market Wrap", -1200, 60), entry("Gece Haberleri", 60, 1860),
                              entry("Film", 1860, 5000)}}};
    panel.set_catalogue(cat);
    LiveGuideCard& c = make_card();
    c.set_clock_step_for_tests(10);
    c.setAttribute(Qt::WA_DontShowOnScreen, true);
    c.show();

    show_channel(101);
    ASSERT_TRUE(test::wait_until([&] { return c.now_title()->text() == QStringLiteral("Market Wrap"); }));
    const double first = c.progress_bar()->progress();
    EXPECT_NEAR(first, 1200.0 / 1260.0, 0.01);

    // The clock moves on: so does the progress, without another click or request.
    clock_now = base.addSecs(-570);
    ASSERT_TRUE(test::wait_until([&] { return std::abs(c.progress_bar()->progress() - 0.5) < 0.01; }))
        << c.progress_bar()->progress();
    // The programme ends: the next one is on air, and the one after it is next.
    clock_now = base.addSecs(61);
    ASSERT_TRUE(test::wait_until([&] { return c.now_title()->text() == QStringLiteral("Gece Haberleri"); }));
    EXPECT_EQ(c.time_label()->text(),
              base.addSecs(60).toString("HH:mm") + QStringLiteral(" - ") + base.addSecs(1860).toString("HH:mm"));
    EXPECT_TRUE(c.next_title()->text().contains(QStringLiteral("Film")));
    EXPECT_EQ(panel.action_count("get_short_epg"), 1);
}
