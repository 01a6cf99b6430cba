// The live now/next guide: reading replies, progress clamps, next titles,
// the no-programme states and the reply cache.
#include <cmath>
#include "catalogue/epg_guide.h"

#include "core/i18n.h"
#include "support/temp_app_dir.h"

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
