#include <cmath>
// The live now/next guide: reading replies, progress clamps, next titles,
// the no-programme states, the reply cache and the card on a channel.
#include "mainwindow/epg_guide.h"

#include "core/i18n.h"
#include "mainwindow/details_pane.h"
#include "main_window_fixture.h"
#include "support/temp_app_dir.h"

#include <QFrame>
#include <QLabel>
#include <QSvgRenderer>
#include <gtest/gtest.h>

using namespace orvu;

namespace {

ordered_json J(const char* text) { return ordered_json::parse(text); }

QDateTime at(const char* text) {
    QDateTime t = QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    t.setTimeSpec(Qt::LocalTime);
    return t;
}

std::string b64(const char* text) { return QByteArray(text).toBase64().toStdString(); }

ordered_json programme(const char* title, const char* start, const char* end) {
    ordered_json p = ordered_json::object();
    if (title) p["title"] = b64(title);
    p["start"] = start;
    p["end"] = end;
    return p;
}

}  // namespace

TEST(EpgReply, ProgrammesFromEitherShapeFirstTwoOnly) {
    const ordered_json list = ordered_json::array({programme("Haberler", "2024-05-01 20:00:00", "2024-05-01 21:00:00"),
                                                   programme("Film", "2024-05-01 21:00:00", "2024-05-01 23:00:00"),
                                                   programme("Gece", "2024-05-01 23:00:00", "2024-05-02 01:00:00")});
    const auto from_object = epg_programmes(ordered_json{{"epg_listings", list}});
    const auto from_list = epg_programmes(list);
    ASSERT_EQ(from_object.size(), 2);
    ASSERT_EQ(from_list.size(), 2);
    EXPECT_EQ(from_object[0].title, QStringLiteral("Haberler"));
    EXPECT_EQ(from_list[1].title, QStringLiteral("Film"));
    EXPECT_EQ(from_object[0].start, at("2024-05-01 20:00:00"));
    for (const char* other : {"{}", R"({"epg_listings":null})", R"({"epg_listings":{}})", "5", "null", R"("x")"})
        EXPECT_TRUE(epg_programmes(J(other)).isEmpty()) << other;
    EXPECT_FALSE(parse_epg_time(J(R"("01.05.2024 20:00")")).isValid());
    EXPECT_FALSE(parse_epg_time(J("1714593600")).isValid());
}

TEST(EpgReply, ProgressClamps) {
    const QDateTime s = at("2024-05-01 20:00:00"), e = at("2024-05-01 21:00:00");
    struct Case {
        QDateTime start, end, now;
        double progress;
    } cases[] = {
        {s, e, at("2024-05-01 20:30:00"), 0.5},
        {s, e, at("2024-05-01 20:15:00"), 0.25},
        {s, e, at("2024-05-01 22:00:00"), 0.95},  // ended
        {s, e, at("2024-05-01 19:00:00"), 0.05},  // not started yet
        {s, s, at("2024-05-01 20:30:00"), 0.5},   // end equals start
        {e, s, at("2024-05-01 20:30:00"), 0.5},   // end before start
        {QDateTime(), e, at("2024-05-01 20:30:00"), 0.5},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(epg_progress(c.start, c.end, c.now), c.progress);
}

TEST(EpgReply, NextTitleIsCutAfter38Characters) {
    const QString t38 = QString(38, QLatin1Char('a'));
    const QString t39 = QString(39, QLatin1Char('b'));
    EXPECT_EQ(epg_short_next_title(t38), t38);
    EXPECT_EQ(epg_short_next_title(t39), QString(36, QLatin1Char('b')) + QStringLiteral("…"));
    // Trailing white space of the cut is dropped.
    EXPECT_EQ(epg_short_next_title(QString(34, QLatin1Char('c')) + QStringLiteral("   xxxxx")),
              QString(34, QLatin1Char('c')) + QStringLiteral("…"));
}

TEST(EpgReply, StorableAndFresh) {
    EXPECT_TRUE(epg_reply_storable(J(R"({"epg_listings":[]})")));
    EXPECT_TRUE(epg_reply_storable(J(R"([{"title":"x"}])")));
    for (const char* no : {"{}", "[]", "null", "0"}) EXPECT_FALSE(epg_reply_storable(J(no))) << no;
    EXPECT_TRUE(epg_cache_fresh(1000.0, 1299.9));
    EXPECT_FALSE(epg_cache_fresh(1000.0, 1300.0));
}

TEST(EpgCard, NowAndNextFromAReply) {
    const QDateTime now = at("2024-05-01 20:30:00");
    ordered_json next = programme("<b>Gece</b> & Film", "2024-05-01 21:00:00", "2024-05-01 23:00:00");
    const ordered_json reply = {{"epg_listings", {programme("Akşam Haberleri", "2024-05-01 20:00:00",
                                                             "2024-05-01 21:00:00"),
                                                   next}}};
    const EpgCardState s = epg_card_state(reply, now, {});
    EXPECT_EQ(s.tag, QStringLiteral("ŞU AN YAYINDA"));
    EXPECT_EQ(s.now_title, QStringLiteral("Akşam Haberleri"));
    EXPECT_EQ(s.time_text, QStringLiteral("20:00 - 21:00"));
    EXPECT_DOUBLE_EQ(s.progress, 0.5);
    EXPECT_TRUE(s.sub_visible);
    EXPECT_EQ(s.sub_icon, EpgIcon::Next);
    EXPECT_TRUE(s.next_is_rich);
    // The title is escaped inside the rich next line.
    EXPECT_EQ(s.next_text, QStringLiteral("<b style='color:#c084fc;'>SIRADA:</b> <span style='color:#e2e8f0;'>21:00"
                                          "</span> • &lt;b&gt;Gece&lt;/b&gt; &amp; Film"));

    // A single programme hides the next row; missing title and unreadable times fall back.
    ordered_json lone = ordered_json::array({{{"start", "bad"}, {"end", "2024-05-01 21:00:00"}}});
    const EpgCardState one = epg_card_state(lone, now, {});
    EXPECT_EQ(one.now_title, QStringLiteral("Canlı Program"));
    EXPECT_EQ(one.time_text, QStringLiteral("Canlı Yayın"));
    EXPECT_DOUBLE_EQ(one.progress, 0.5);
    EXPECT_FALSE(one.sub_visible);

    // The next line drops its time when the start cannot be read.
    ordered_json two = ordered_json::array({programme("A", "2024-05-01 20:00:00", "2024-05-01 21:00:00"),
                                            {{"title", b64("B")}, {"start", ""}}});
    EXPECT_EQ(epg_card_state(two, now, {}).next_text, QStringLiteral("<b style='color:#c084fc;'>SIRADA:</b> B"));
}

TEST(EpgCard, NoProgrammeStatesByClientState) {
    test::ScopedAppDir dir;
    const QDateTime now = at("2024-05-01 09:05:00");
    struct Case {
        EpgClientState client;
        EpgIcon tag_icon;
        QString tag, title, next;
    } cases[] = {
        {{true, true}, EpgIcon::Signal, t(QStringLiteral("epg_ip_banned_tag")), t(QStringLiteral("epg_ip_banned_title")),
         t(QStringLiteral("epg_ip_banned_desc"))},
        {{false, true}, EpgIcon::Signal, QStringLiteral("ÇEVRİMDIŞI ÖNBELLEK"), QStringLiteral("Yayın Akışı Alınamadı"),
         QStringLiteral("Sunucu bağlantısı yok • Rehber güncellenemiyor")},
        {{false, false}, EpgIcon::Broadcast, QStringLiteral("CANLI YAYIN REHBERİ"),
         QStringLiteral("Kesintisiz 7/24 Canlı Yayın"), QStringLiteral("Canlı yayın sinyali aktif • Kesintisiz akış")},
    };
    EXPECT_EQ(cases[0].tag, QStringLiteral("IP ENGELİ / ÇEVRİMDIŞI"));
    for (const auto& c : cases) {
        for (const char* reply : {"{}", R"({"epg_listings":[]})", "null"}) {
            const EpgCardState s = epg_card_state(J(reply), now, c.client);
            EXPECT_EQ(s.tag_icon, c.tag_icon);
            EXPECT_EQ(s.tag, c.tag);
            EXPECT_EQ(s.now_title, c.title);
            EXPECT_EQ(s.next_text, c.next);
            EXPECT_FALSE(s.next_is_rich);
            EXPECT_EQ(s.sub_icon, EpgIcon::Signal);
            EXPECT_TRUE(s.sub_visible);
            EXPECT_EQ(s.time_text, QStringLiteral("Canlı • 09:05"));
            EXPECT_DOUBLE_EQ(s.progress, 1.0);
        }
    }
    const EpgCardState waiting = epg_waiting_state(now);
    EXPECT_EQ(waiting.now_title, QStringLiteral("Yayın akışı bilgisi yükleniyor..."));
    EXPECT_EQ(waiting.next_text, QStringLiteral("Sinyal kontrol ediliyor..."));
}

TEST(EpgIcons, EveryIconRendersAtTheAskedSize) {
    for (const char* svg : {SVG_EPG_BROADCAST, SVG_EPG_CLOCK, SVG_EPG_NEXT, SVG_EPG_SIGNAL}) {
        EXPECT_TRUE(QSvgRenderer(QByteArray(svg)).isValid());
        const QImage img = _make_svg_icon_pixmap(svg, 15).toImage();
        EXPECT_EQ(img.size(), QSize(15, 15));
        bool painted = false;
        for (int y = 0; y < img.height() && !painted; ++y)
            for (int x = 0; x < img.width() && !painted; ++x) painted = qAlpha(img.pixel(x, y)) > 0;
        EXPECT_TRUE(painted);
    }
    EXPECT_EQ(_make_timer_pixmap(QStringLiteral("#f1f5f9"), 16).size(), QSize(16, 16));
}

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
    build();
    show_offscreen();
    settle();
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
    build();
    show_offscreen();
    settle();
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
    build();
    show_offscreen();
    settle();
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
