// The library pages' widget-free rules: ordering, tab choice, card forms and
// texts, batches, removal kinds and the relative watch time.
#include "core/i18n.h"
#include "library/library_logic.h"

#include <QDateTime>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace orvu;

namespace {

// Malformed text throws here, so a typo in a test record shows up as a failed test.
ordered_json rec(const char* json) { return ordered_json::parse(json); }

QStringList names(const std::vector<ordered_json>& records) {
    QStringList out;
    for (const auto& r : records) out << QString::fromStdString(r.value("name", std::string()));
    return out;
}

// Turns a wall-clock time in the given zone into epoch seconds, independent of the machine's own
// zone.
qint64 at(const QTimeZone& zone, int y, int mo, int d, int h, int mi) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi), zone).toSecsSinceEpoch();
}

// The language is shared by the whole process. Restoring it in the destructor also covers a test
// that returns early on a failed assertion.
struct LanguageGuard {
    QString before = get_current_language();
    ~LanguageGuard() { set_language(before); }
};

}  // namespace

// A key with 0 or an empty string counts as absent and the search moves on: id 0 with stream_id 55
// gives "55". Numbers are returned as text, and a null record gives an empty id instead of an
// error.
TEST(LibraryLogic, ItemIdTakesTheFirstUsableKey) {
    EXPECT_EQ(item_id_of(rec(R"({"id": 0, "stream_id": 55})")), QStringLiteral("55"));
    EXPECT_EQ(item_id_of(rec(R"({"id": "", "series_id": "9"})")), QStringLiteral("9"));
    EXPECT_EQ(item_id_of(rec(R"({"id": "a1", "stream_id": 2})")), QStringLiteral("a1"));
    EXPECT_EQ(item_id_of(rec(R"({"name": "x"})")), QString());
    EXPECT_EQ(item_id_of(ordered_json()), QString());
}

// The favourites store appends, so the newest entry is the last one and the list is the store
// reversed.
TEST(LibraryLogic, FavouritesListNewestFirst) {
    const std::vector<ordered_json> store{rec(R"({"name": "a"})"), rec(R"({"name": "b"})"), rec(R"({"name": "c"})")};
    EXPECT_EQ(names(collect_favorites(store)), (QStringList{"c", "b", "a"}));
}

TEST(LibraryLogic, HistorySortsByWatchTimeAndKeepsStoreOrderOnTies) {
    // Store order is newest first; the sync may have written times out of order.
    const std::vector<ordered_json> store{
        rec(R"({"name": "tie1", "_watched_at": 100})"), rec(R"({"name": "late", "_watched_at": "300"})"),
        rec(R"({"name": "tie2", "_watched_at": 100.9})"), rec(R"({"name": "none"})"),
        rec(R"({"name": "bad", "_watched_at": "soon"})"), rec(R"({"name": "mid", "_watched_at": 200})")};
    // 100.9 is cut to 100 and ties with the first record, so the sort has to be stable to keep
    // tie1 ahead of tie2. Records without a readable time go last, also in store order.
    EXPECT_EQ(names(collect_history(store)), (QStringList{"late", "mid", "tie1", "tie2", "none", "bad"}));
}

TEST(LibraryLogic, WatchTimeReading) {
    EXPECT_EQ(watch_time_seconds(ordered_json(1700000000)), 1700000000);
    // Cut toward zero, not rounded down to -6.
    EXPECT_EQ(watch_time_seconds(ordered_json(-5.9)), -5);
    EXPECT_EQ(watch_time_seconds(ordered_json(" 42 ")), 42);
    // Text must hold a whole number, though spaces around it are allowed. A fraction is accepted
    // as a JSON number but not as text.
    EXPECT_FALSE(watch_time_seconds(ordered_json("4.5")).has_value());
    EXPECT_FALSE(watch_time_seconds(ordered_json("abc")).has_value());
    EXPECT_FALSE(watch_time_seconds(ordered_json()).has_value());
    // A JSON true is refused rather than read as 1.
    EXPECT_FALSE(watch_time_seconds(ordered_json(true)).has_value());
}

// A tab that has entries is kept. An empty one gives way to a filled tab, with series preferred to
// live when both have entries. If nothing is filled, or the counts are missing, the choice does
// not move.
TEST(LibraryLogic, AutoPickTab) {
    struct Case {
        QString current;
        QMap<QString, int> counts;
        QString want;
    };
    const Case cases[] = {
        {"vod", {{"vod", 0}, {"series", 2}, {"live", 1}}, "series"},
        {"live", {{"vod", 3}, {"series", 0}, {"live", 1}}, "live"},
        {"live", {{"vod", 0}, {"series", 0}, {"live", 0}}, "live"},
        {"series", {{"vod", 4}, {"series", 0}, {"live", 0}}, "vod"},
        {"vod", {}, "vod"},
    };
    for (const Case& c : cases) EXPECT_EQ(auto_pick_tab(c.current, c.counts), c.want) << c.current.toStdString();
}

// Channels are wide on both pages, while series are wide on the history page alone, where that tab
// lists episodes.
TEST(LibraryLogic, CardForms) {
    struct Case {
        const char* page;
        const char* tab;
        bool wide;
    };
    const Case cases[] = {{"favorites", "vod", false}, {"favorites", "series", false}, {"favorites", "live", true},
                          {"history", "vod", false},   {"history", "series", true},    {"history", "live", true}};
    for (const Case& c : cases) {
        const LibraryCardForm f = library_card_form(QString::fromLatin1(c.page), QString::fromLatin1(c.tab));
        EXPECT_EQ(f.wide, c.wide) << c.page << " " << c.tab;
        EXPECT_EQ(f.icon, c.wide ? QSize(252, 142) : QSize(150, 225));
        // The cell leaves room around the picture: 24 x 32 px for wide cards, 28 x 37 px for
        // posters.
        EXPECT_EQ(f.cell, c.wide ? QSize(276, 174) : QSize(178, 262));
    }
}

TEST(LibraryLogic, CardRequestTitlesRatingsAndTypes) {
    // The rating is a JSON number here and a string in the channel record below; the request
    // carries it as text.
    const ordered_json film = rec(R"({"type": "vod", "name": "Dune", "rating": 8.1, "artwork_url": "http://x/a.jpg"})");
    LibraryCardRequest r = library_card_request("favorites", "vod", film);
    EXPECT_EQ(r.title, QStringLiteral("Dune"));
    EXPECT_EQ(r.rating, QStringLiteral("8.1"));
    EXPECT_EQ(r.url, QStringLiteral("http://x/a.jpg"));
    EXPECT_EQ(r.item_type, QStringLiteral("vod"));
    // No rating on the history page, nor for channels.
    EXPECT_EQ(library_card_request("history", "vod", film).rating, QString());
    EXPECT_EQ(library_card_request("favorites", "live", rec(R"({"type": "live", "name": "K", "rating": "5"})")).rating,
              QString());
    // A record without a type takes the tab's.
    EXPECT_EQ(library_card_request("favorites", "series", rec(R"({"name": "S"})")).item_type, QStringLiteral("series"));

    // An episode's title is looked for in three steps: full_title, then series and episode name
    // joined by a bullet, then the name alone.
    const ordered_json ep_full = rec(R"({"type": "episode", "full_title": "Show S1E2", "series_name": "Show", "name": "Two"})");
    EXPECT_EQ(library_card_request("history", "series", ep_full).title, QStringLiteral("Show S1E2"));
    const ordered_json ep = rec(R"({"type": "episode", "series_name": "Show", "name": "Two", "rating": 9})");
    EXPECT_EQ(library_card_request("history", "series", ep).title, QString::fromUtf8("Show  •  Two"));
    // The favourites page shows ratings, but an episode gets none even there.
    EXPECT_EQ(library_card_request("favorites", "series", ep).rating, QString());
    EXPECT_EQ(library_card_request("history", "series", rec(R"({"type": "episode", "name": "Two"})")).title,
              QStringLiteral("Two"));
}

// 61 records load as 60, then 1, then 0, and the 0 tells the caller that nothing is left.
TEST(LibraryLogic, BatchesOfSixtyNearTheEnd) {
    EXPECT_EQ(next_batch_size(0, 61), 60);
    EXPECT_EQ(next_batch_size(60, 61), 1);
    EXPECT_EQ(next_batch_size(61, 61), 0);
    EXPECT_EQ(next_batch_size(0, 0), 0);
    EXPECT_FALSE(batch_trigger_reached(0, 0));  // not scrollable
    // The next batch is due at three quarters of the scroll range: 750 of 1000 triggers it, 749
    // does not.
    EXPECT_FALSE(batch_trigger_reached(749, 1000));
    EXPECT_TRUE(batch_trigger_reached(750, 1000));
    EXPECT_TRUE(batch_trigger_reached(1000, 1000));
}

TEST(LibraryLogic, HistoryKindOfARecord) {
    // The record's own type outranks the tab: an episode is filed under series even when the tab
    // says vod.
    EXPECT_EQ(history_kind_of(rec(R"({"type": "episode"})"), "vod"), QStringLiteral("series"));
    EXPECT_EQ(history_kind_of(rec(R"({"type": "live"})"), "vod"), QStringLiteral("live"));
    // A record without a usable type is removed from the tab it is listed in.
    EXPECT_EQ(history_kind_of(rec(R"({"type": "radio"})"), "live"), QStringLiteral("live"));
    EXPECT_EQ(history_kind_of(rec(R"({})"), "series"), QStringLiteral("series"));
}

TEST(LibraryLogic, RelativeWhenWithAFixedClockAndZone) {
    const QTimeZone berlin("Europe/Berlin");
    ASSERT_TRUE(berlin.isValid());
    // Clocks in Berlin went forward on 29 March 2026, so that day had 23 hours. Dividing elapsed
    // seconds by 86400 could miscount days here.
    const qint64 now = at(berlin, 2026, 3, 30, 9, 15);  // the day after the spring change
    struct Case {
        qint64 ts;
        QString want;
    };
    // Calendar days are counted, not hours. 24 March is six days back and still relative; 23 March
    // at 23:59 is seven dates back and becomes a plain date, though less than seven full days have
    // passed. A time after now is shown as today, and older dates carry no year.
    const Case cases[] = {
        {at(berlin, 2026, 3, 30, 0, 5), QString::fromUtf8("Bugün 00:05")},
        {at(berlin, 2026, 3, 29, 23, 50), QString::fromUtf8("Dün 23:50")},  // under 24 hours ago
        {at(berlin, 2026, 3, 29, 1, 30), QString::fromUtf8("Dün 01:30")},   // across the 23-hour day
        {at(berlin, 2026, 3, 28, 12, 0), QString::fromUtf8("2 gün önce")},
        {at(berlin, 2026, 3, 24, 8, 0), QString::fromUtf8("6 gün önce")},
        {at(berlin, 2026, 3, 23, 23, 59), QString::fromUtf8("23 Mar")},
        {at(berlin, 2019, 9, 3, 10, 0), QString::fromUtf8("3 Eyl")},
        {at(berlin, 2026, 2, 1, 10, 0), QString::fromUtf8("1 Şub")},
        {at(berlin, 2026, 3, 31, 7, 4), QString::fromUtf8("Bugün 07:04")},  // later than now
    };
    for (const Case& c : cases)
        EXPECT_EQ(relative_when(ordered_json(c.ts), now, berlin), c.want) << c.ts;
    // The zone decides the calendar day: 22:30 UTC is already tomorrow in Berlin.
    const QTimeZone utc = QTimeZone::utc();
    const qint64 late_utc = QDateTime(QDate(2026, 6, 1), QTime(22, 30), utc).toSecsSinceEpoch();
    const qint64 next_morning = QDateTime(QDate(2026, 6, 2), QTime(8, 0), utc).toSecsSinceEpoch();
    // The same two instants are read in both zones. In UTC they fall on 1 and 2 June; in Berlin,
    // two hours ahead in summer, both fall on 2 June.
    EXPECT_EQ(relative_when(ordered_json(late_utc), next_morning, utc), QString::fromUtf8("Dün 22:30"));
    EXPECT_EQ(relative_when(ordered_json(late_utc), next_morning, berlin), QString::fromUtf8("Bugün 00:30"));
    // Unreadable times give nothing.
    for (const ordered_json& bad : {ordered_json(0), ordered_json(-3), ordered_json(), ordered_json("dün"),
                                    ordered_json("12.5")})
        EXPECT_EQ(relative_when(bad, now, berlin), QString()) << bad.dump();
    // A time stored as text is read like a number: one minute before 09:15.
    EXPECT_EQ(relative_when(ordered_json(std::to_string(now - 60)), now, berlin), QString::fromUtf8("Bugün 09:14"));
}

TEST(LibraryLogic, MenuHeaderAndEntries) {
    // Created before the first language change, so it remembers the language the test started
    // with.
    LanguageGuard guard;
    set_language("tr");
    const QTimeZone zone = QTimeZone::utc();
    const qint64 now = QDateTime(QDate(2026, 5, 5), QTime(12, 0), zone).toSecsSinceEpoch();
    ordered_json r = rec(R"({"type": "episode", "name": "x"})");
    r["_watched_at"] = now - 3600;
    EXPECT_EQ(history_menu_header(r, now, zone), QString::fromUtf8("Son izlenme: Bugün 11:00"));
    // Without a readable time the whole header is empty, rather than a label with nothing after
    // it.
    r["_watched_at"] = "never";
    EXPECT_EQ(history_menu_header(r, now, zone), QString());
    // A series is opened, since it has episodes to choose from, while an episode is played
    // directly.
    EXPECT_EQ(library_play_entry_text(rec(R"({"type": "series"})")), QString::fromUtf8("▶  Aç"));
    EXPECT_EQ(library_play_entry_text(rec(R"({"type": "episode"})")), QString::fromUtf8("▶  Oynat"));
    EXPECT_EQ(library_remove_entry_text("favorites"), QString::fromUtf8("♡  Favorilerden Çıkar"));
    EXPECT_EQ(library_remove_entry_text("history"), QString::fromUtf8("🗑  Geçmişten Kaldır"));
    set_language("en");
    // The record still holds the unreadable time, so the header is empty in English too.
    EXPECT_EQ(history_menu_header(r, now, zone), QString());
    r["_watched_at"] = now - 3600;
    // The label follows the language, while the relative time keeps the wording relative_when
    // gives it.
    EXPECT_EQ(history_menu_header(r, now, zone), QString::fromUtf8("Last watched: Bugün 11:00"));
}

TEST(LibraryLogic, EmptyStateAndClearTexts) {
    LanguageGuard guard;
    set_language("tr");
    // The pair holds the heading first and the explaining sentence second.
    EXPECT_EQ(library_empty_texts("favorites", "vod").first, QString::fromUtf8("Henüz favori film yok"));
    EXPECT_EQ(library_empty_texts("history", "live").second,
              QString::fromUtf8("İzlediğiniz kanallar burada, son izlenme sırasına göre listelenir."));
    // The tab key is replaced by its translated name in quotes, "Diziler" for series and "Live TV"
    // for live in English, and the count is put into the sentence.
    EXPECT_EQ(history_clear_message("series", 12),
              QString::fromUtf8("\"Diziler\" geçmişindeki 12 kayıt kalıcı olarak silinecek. Bu işlem geri alınamaz."));
    set_language("en");
    EXPECT_EQ(library_empty_texts("history", "series").first, QStringLiteral("No watched series yet"));
    EXPECT_EQ(history_clear_message("live", 3),
              QStringLiteral("All 3 entries in your \"Live TV\" history will be permanently deleted. This cannot be undone."));
}
