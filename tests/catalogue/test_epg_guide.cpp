// The live now/next guide: reading replies, progress clamps, next titles,
// the no-programme states and the reply cache.
#include <cmath>
#include "catalogue/epg_guide.h"

#include "core/i18n.h"
#include "support/temp_app_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

using namespace orvu;

namespace {

// Covers the path from a panel's guide reply to the text on the channel card: epg_programmes reads
// the listing, epg_now_next picks what is on air and what follows, and epg_card_state turns that
// into titles, times and a progress share. The current time is passed in, so the tests fix it and
// one stored reply can be shown at different moments. Replies without a programme on air lead to
// fallback states that depend on the client's two flags. Time stamps, clock texts and cache age
// are also checked on their own.
ordered_json J(const char* text) { return ordered_json::parse(text); }

// The result is in the machine's local zone, like the clock texts in a reply, so the expected
// values do not depend on where the tests run.
QDateTime at(const char* text) {
    QDateTime t = QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    t.setTimeSpec(Qt::LocalTime);
    return t;
}

// Titles travel as base64 in a reply; the expected values in the tests are the decoded texts.
std::string b64(const char* text) { return QByteArray(text).toBase64().toStdString(); }

// A null title leaves the key out, which is different from sending an empty title.
ordered_json programme(const char* title, const char* start, const char* end) {
    ordered_json p = ordered_json::object();
    if (title) p["title"] = b64(title);
    p["start"] = start;
    p["end"] = end;
    return p;
}

}  // namespace

TEST(EpgReply, ProgrammesFromEitherShapeUpToTheLimit) {
    const ordered_json list = ordered_json::array({programme("Haberler", "2024-05-01 20:00:00", "2024-05-01 21:00:00"),
                                                   programme("Film", "2024-05-01 21:00:00", "2024-05-01 23:00:00"),
                                                   programme("Gece", "2024-05-01 23:00:00", "2024-05-02 01:00:00")});
    // The limit of 2 is below the three programmes given, so the third must be dropped whether the
    // list is bare or sits under "epg_listings".
    const auto from_object = epg_programmes(ordered_json{{"epg_listings", list}}, 2);
    const auto from_list = epg_programmes(list, 2);
    ASSERT_EQ(from_object.size(), 2);
    ASSERT_EQ(from_list.size(), 2);
    EXPECT_EQ(epg_programmes(list).size(), 3);  // every programme of the answer by default
    EXPECT_EQ(from_object[0].title, QStringLiteral("Haberler"));
    EXPECT_EQ(from_list[1].title, QStringLiteral("Film"));
    EXPECT_EQ(from_object[0].start, at("2024-05-01 20:00:00"));
    // Anything that is not a list, at the top or under the key, gives no programmes instead of an
    // error.
    for (const char* other : {"{}", R"({"epg_listings":null})", R"({"epg_listings":{}})", "5", "null", R"("x")"})
        EXPECT_TRUE(epg_programmes(J(other)).isEmpty()) << other;
    // This parser takes just the dashed date form. A number is refused here even though it could
    // be a time stamp; those go through parse_epg_timestamp.
    EXPECT_FALSE(parse_epg_time(J(R"("01.05.2024 20:00")")).isValid());
    EXPECT_FALSE(parse_epg_time(J("1714593600")).isValid());
}

TEST(EpgReply, ProgressClamps) {
    const QDateTime s = at("2024-05-01 20:00:00"), e = at("2024-05-01 21:00:00");
    // The share is elapsed time over length, 15 of 60 minutes giving 0.25, held between 0.05 and
    // 0.95 so the bar looks neither empty nor finished. When the length is zero or negative, or a
    // time is invalid, there is nothing to divide by and the result is 0.5.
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

// The cut can land in a run of spaces. 34 letters, 3 spaces and 5 more letters make 42 characters;
// the first 36 end in two spaces, which are removed before the ellipsis, leaving 34 letters and
// "…".
TEST(EpgReply, NextTitleIsCutAfter38Characters) {
    const QString t38 = QString(38, QLatin1Char('a'));
    const QString t39 = QString(39, QLatin1Char('b'));
    EXPECT_EQ(epg_short_next_title(t38), t38);
    // A text over 38 characters is cut to 36, not 38, before the ellipsis, so 39 characters become
    // 37.
    EXPECT_EQ(epg_short_next_title(t39), QString(36, QLatin1Char('b')) + QStringLiteral("…"));
    // Trailing white space of the cut is dropped.
    EXPECT_EQ(epg_short_next_title(QString(34, QLatin1Char('c')) + QStringLiteral("   xxxxx")),
              QString(34, QLatin1Char('c')) + QStringLiteral("…"));
}

TEST(EpgReply, StorableAndFresh) {
    // An object with an empty "epg_listings" is still an answer and may be stored, while a bare
    // empty list or an empty object may not.
    EXPECT_TRUE(epg_reply_storable(J(R"({"epg_listings":[]})")));
    EXPECT_TRUE(epg_reply_storable(J(R"([{"title":"x"}])")));
    for (const char* no : {"{}", "[]", "null", "0"}) EXPECT_FALSE(epg_reply_storable(J(no))) << no;
    // The age limit is 300 seconds and is exclusive: 299.9 is fresh, exactly 300 is not.
    EXPECT_TRUE(epg_cache_fresh(1000.0, 1299.9));
    EXPECT_FALSE(epg_cache_fresh(1000.0, 1300.0));
}

TEST(EpgCard, NowAndNextFromAReply) {
    const QDateTime now = at("2024-05-01 20:30:00");
    // The title carries markup and an ampersand because the next line is shown as rich text;
    // unescaped, a panel's title could change how the card looks.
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
    // Tells the card to read next_text as markup. The fallback states leave it false because their
    // texts are plain.
    EXPECT_TRUE(s.next_is_rich);
    // The title is escaped inside the rich next line.
    EXPECT_EQ(s.next_text, QStringLiteral("<b style='color:#c084fc;'>SIRADA:</b> <span style='color:#e2e8f0;'>21:00"
                                          "</span> • &lt;b&gt;Gece&lt;/b&gt; &amp; Film"));

    // A single programme hides the next row; missing title and unreadable times fall back.
    ordered_json lone = ordered_json::array({{{"start", "bad"}, {"end", "2024-05-01 21:00:00"}}});
    // The start is unreadable, so neither a time range nor a real share can be given: the texts
    // fall back and the share is the neutral 0.5. The programme still counts as on air, as its end
    // lies after now.
    const EpgCardState one = epg_card_state(lone, now, {});
    EXPECT_EQ(one.now_title, QStringLiteral("Canlı Program"));
    EXPECT_EQ(one.time_text, QStringLiteral("Canlı Yayın"));
    EXPECT_DOUBLE_EQ(one.progress, 0.5);
    EXPECT_FALSE(one.sub_visible);

    // The next line drops its time when the start cannot be read.
    ordered_json two = ordered_json::array({programme("A", "2024-05-01 20:00:00", "2024-05-01 21:00:00"),
                                            {{"title", b64("B")}, {"start", ""}}});
    // B has an empty start, so the coloured time and the bullet go together and the title follows
    // the label directly.
    EXPECT_EQ(epg_card_state(two, now, {}).next_text, QStringLiteral("<b style='color:#c084fc;'>SIRADA:</b> B"));
}

TEST(EpgCard, NoProgrammeStatesByClientState) {
    test::ScopedAppDir dir;
    const QDateTime now = at("2024-05-01 09:05:00");
    // With both flags set the first one wins and the ban texts appear; the second flag alone gives
    // the offline texts, and neither gives the plain live texts.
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
    // The table takes its ban texts from t(), the same source the code may use, so comparing them
    // would not notice a wrong translation. This line fixes the actual wording of one.
    EXPECT_EQ(cases[0].tag, QStringLiteral("IP ENGELİ / ÇEVRİMDIŞI"));
    for (const auto& c : cases) {
        // An empty object, an empty listing and null must look the same on the card; the client
        // flags alone decide the texts.
        for (const char* reply : {"{}", R"({"epg_listings":[]})", "null"}) {
            const EpgCardState s = epg_card_state(J(reply), now, c.client);
            EXPECT_EQ(s.tag_icon, c.tag_icon);
            EXPECT_EQ(s.tag, c.tag);
            EXPECT_EQ(s.now_title, c.title);
            EXPECT_EQ(s.next_text, c.next);
            EXPECT_FALSE(s.next_is_rich);
            EXPECT_EQ(s.sub_icon, EpgIcon::Signal);
            EXPECT_TRUE(s.sub_visible);
            // With no programme there is no range to show, so the clock time of now takes its
            // place and the bar is full.
            EXPECT_EQ(s.time_text, QStringLiteral("Canlı • 09:05"));
            EXPECT_DOUBLE_EQ(s.progress, 1.0);
        }
    }
    // The state before a reply has arrived needs just the time, and its texts differ from those of
    // an empty reply.
    const EpgCardState waiting = epg_waiting_state(now);
    EXPECT_EQ(waiting.now_title, QStringLiteral("Yayın akışı bilgisi yükleniyor..."));
    EXPECT_EQ(waiting.next_text, QStringLiteral("Sinyal kontrol ediliyor..."));
}

// ---- time stamps ------------------------------------------------------------------------------

namespace {

// Going through at() makes the stamp and the clock text name the same local moment in whatever
// zone the tests run.
qint64 secs_of(const char* local) { return at(local).toSecsSinceEpoch(); }

}  // namespace

TEST(EpgReply, TimeStampsAsNumbersOrTexts) {
    const qint64 s = secs_of("2024-05-01 07:15:00");
    const std::string n = std::to_string(s);
    // A stamp is a whole number of seconds above zero and at most 253402300799, as a number or as
    // digits with blanks around them. Signs and decimals in a text are refused, but a float with a
    // whole value passes. The range must be checked before converting: 1e30 does not fit an
    // integer, and the largest unsigned value would turn into -1 as a signed one.
    struct Case {
        const char* name;
        ordered_json value;
        bool valid;
    } cases[] = {
        {"number", s, true},
        {"unsigned number", ordered_json(std::uint64_t(s)), true},
        {"whole float", double(s), true},
        {"text", n, true},
        {"text with blanks", " " + n + " ", true},
        {"last second of 9999", 253402300799LL, true},
        {"missing (null)", nullptr, false},
        {"empty text", "", false},
        {"bogus text", "07:15", false},
        {"date text", "2024-05-01 07:15:00", false},
        {"fraction", double(s) + 0.5, false},
        {"fraction as text", n + ".0", false},
        {"signed text", "+" + n, false},
        {"negative", -s, false},
        {"negative text", "-" + n, false},
        {"zero", 0, false},
        {"zero text", "0", false},
        {"past 9999", 253402300800LL, false},
        {"overflowing number", 1e30, false},
        {"overflowing unsigned", ordered_json(std::numeric_limits<std::uint64_t>::max()), false},
        {"overflowing text", "99999999999999999999", false},
        {"boolean", true, false},
        {"object", ordered_json::object(), false},
    };
    for (const Case& c : cases) {
        const QDateTime t = parse_epg_timestamp(c.value);
        EXPECT_EQ(t.isValid(), c.valid) << c.name;
        // Checking c.valid and the integer type first keeps get<qint64> away from texts, objects
        // and values that do not fit. The accepted texts and the whole float are checked for
        // validity and zone, not for the moment itself.
        if (c.valid && c.value.is_number_integer() && c.value.get<qint64>() == s)
            EXPECT_EQ(t, at("2024-05-01 07:15:00")) << c.name;
        if (c.valid) EXPECT_EQ(t.timeSpec(), Qt::LocalTime) << c.name;
    }
}

// A panel whose clock texts are in another zone: the time stamps decide, the
// texts only where the stamps are missing or unreadable.
TEST(EpgCard, TimeStampsWinOverTheClockTexts) {
    const QDateTime now = at("2024-05-01 07:30:00");
    // The stamps span 07:15 to 07:45, so now at 07:30 is 15 of 30 minutes in, a share of 0.5.
    const qint64 start = secs_of("2024-05-01 07:15:00");
    const qint64 stop = secs_of("2024-05-01 07:45:00");
    // A progress of -1 marks the cases where the stamps are of no use and nothing is expected on
    // air.
    struct Case {
        const char* name;
        ordered_json start_stamp, stop_stamp;  // null: key left out
        QString time_text;
        double progress;
    } cases[] = {
        {"numbers", start, stop, QStringLiteral("07:15 - 07:45"), 0.5},
        {"texts of digits", std::to_string(start), std::to_string(stop), QStringLiteral("07:15 - 07:45"), 0.5},
        // The texts (two hours behind) place the programme in the past.
        {"missing", nullptr, nullptr, QStringLiteral("05:15 - 05:45"), -1},
        {"bogus", "soon", "later", QStringLiteral("05:15 - 05:45"), -1},
        {"negative", -start, -stop, QStringLiteral("05:15 - 05:45"), -1},
        {"overflowing", "99999999999999999999", 1e300, QStringLiteral("05:15 - 05:45"), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The clock texts stay the same in each case; only the stamps vary, so a result of 05:15
        // proves that the texts were used.
        ordered_json p = programme("Sabah Haberleri", "2024-05-01 05:15:00", "2024-05-01 05:45:00");
        // Null means that the key is absent, not that it is sent with a null value.
        if (!c.start_stamp.is_null()) p["start_timestamp"] = c.start_stamp;
        if (!c.stop_stamp.is_null()) p["stop_timestamp"] = c.stop_stamp;
        const auto progs = epg_programmes(ordered_json::array({p}));
        ASSERT_EQ(progs.size(), 1);
        // Checks the choice between stamp and text at the reading step; the card below is then
        // built from the same programme as a whole reply.
        EXPECT_EQ(progs[0].start.toString("HH:mm") + " - " + progs[0].end.toString("HH:mm"), c.time_text);
        const EpgCardState s = epg_card_state(ordered_json{{"epg_listings", {p}}}, now, {});
        if (c.progress >= 0) {
            EXPECT_EQ(s.tag, QStringLiteral("ŞU AN YAYINDA"));
            EXPECT_EQ(s.now_title, QStringLiteral("Sabah Haberleri"));
            EXPECT_EQ(s.time_text, c.time_text);
            EXPECT_DOUBLE_EQ(s.progress, c.progress);
        } else {
            // By its texts the programme ended two hours ago: nothing is on air.
            EXPECT_EQ(s.tag, QStringLiteral("CANLI YAYIN REHBERİ"));
            EXPECT_EQ(s.time_text, QStringLiteral("Canlı • 07:30"));
        }
    }
}

// ---- on air now and next, chosen at the moment of showing --------------------------------------

TEST(EpgCard, ProgrammeOnAirIsChosenAtNow) {
    // Four programmes of one hour each, back to back, so each end is also the next start. That
    // makes the moment of change testable, and D ends at midnight on the following day.
    const ordered_json a = programme("A", "2024-05-01 20:00:00", "2024-05-01 21:00:00");
    const ordered_json b = programme("B", "2024-05-01 21:00:00", "2024-05-01 22:00:00");
    const ordered_json c = programme("C", "2024-05-01 22:00:00", "2024-05-01 23:00:00");
    const ordered_json d = programme("D", "2024-05-01 23:00:00", "2024-05-02 00:00:00");
    const ordered_json listing = {{"epg_listings", {a, b, c, d}}};
    // Neither the first entry nor the one after the current may be relied on here: B stands last,
    // and its follower C stands first.
    const ordered_json shuffled = {{"epg_listings", {c, a, d, b}}};
    // Builds the expected rich line for a next programme whose start is readable, time first and
    // then the title.
    auto next_of = [](const char* time, const char* title) {
        return QStringLiteral("<b style='color:#c084fc;'>SIRADA:</b> <span style='color:#e2e8f0;'>%1</span> • %2")
            .arg(QString::fromLatin1(time), QString::fromUtf8(title));
    };
    // At 22:00 sharp B has ended and C is on air, so an end is exclusive and a start inclusive;
    // C's share would be 0 and is raised to 0.05. At 21:15 the same reply gives B with 15 of 60
    // minutes, 0.25. Before the first programme nothing is on air, but A is still offered as next.
    struct Case {
        const char* name;
        ordered_json reply;
        const char* now;
        QString now_title;  // empty: nothing on air
        QString time_text;
        double progress;
        QString next;       // empty: no next row
    } cases[] = {
        {"first on air", listing, "2024-05-01 20:30:00", "A", "20:00 - 21:00", 0.5, next_of("21:00", "B")},
        {"first ended (cached reply)", listing, "2024-05-01 21:15:00", "B", "21:00 - 22:00", 0.25, next_of("22:00", "C")},
        {"at the change", listing, "2024-05-01 22:00:00", "C", "22:00 - 23:00", 0.05, next_of("23:00", "D")},
        {"last on air", listing, "2024-05-01 23:30:00", "D", "23:00 - 00:00", 0.5, QString()},
        {"panel's order shuffled", shuffled, "2024-05-01 21:30:00", "B", "21:00 - 22:00", 0.5, next_of("22:00", "C")},
        {"before the first", listing, "2024-05-01 19:00:00", QString(), "Canlı • 19:00", 1.0, next_of("20:00", "A")},
        {"after the last", listing, "2024-05-02 01:00:00", QString(), "Canlı • 01:00", 1.0, QString()},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The reply goes in whole each time and the choice is made from now, which is why a cached
        // reply stays usable after its first programme has ended.
        const EpgCardState s = epg_card_state(k.reply, at(k.now), {});
        EXPECT_EQ(s.time_text, k.time_text);
        EXPECT_DOUBLE_EQ(s.progress, k.progress);
        if (!k.now_title.isEmpty()) {
            EXPECT_EQ(s.tag, QStringLiteral("ŞU AN YAYINDA"));
            EXPECT_EQ(s.now_title, k.now_title);
        } else {
            EXPECT_EQ(s.tag, QStringLiteral("CANLI YAYIN REHBERİ"));
            EXPECT_EQ(s.now_title, QStringLiteral("Kesintisiz 7/24 Canlı Yayın"));
        }
        // The lower row has three outcomes: a next programme fills it even when nothing is on air,
        // the last programme on air hides it, and with neither it shows the plain signal text.
        if (!k.next.isEmpty()) {
            EXPECT_TRUE(s.sub_visible);
            EXPECT_EQ(s.sub_icon, EpgIcon::Next);
            EXPECT_TRUE(s.next_is_rich);
            EXPECT_EQ(s.next_text, k.next);
        } else if (!k.now_title.isEmpty()) {
            EXPECT_FALSE(s.sub_visible);
        } else {
            EXPECT_TRUE(s.sub_visible);
            EXPECT_EQ(s.next_text, QStringLiteral("Canlı yayın sinyali aktif • Kesintisiz akış"));
        }
    }
    // Without any readable times the panel's order stands.
    const ordered_json untimed = ordered_json::array({{{"title", b64("X")}}, {{"title", b64("Y")}}});
    // With no times to compare, the first entry counts as on air and the second as next, so a
    // panel that sends just titles still gets both rows.
    const EpgNowNext nn = epg_now_next(epg_programmes(untimed), at("2024-05-01 20:00:00"));
    ASSERT_TRUE(nn.has_now);
    ASSERT_TRUE(nn.has_next);
    EXPECT_EQ(nn.now.title, QStringLiteral("X"));
    EXPECT_EQ(nn.next.title, QStringLiteral("Y"));
}
