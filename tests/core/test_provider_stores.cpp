// Two provider accounts in one data folder: what one watched, kept or stopped
// is never offered for the other's item of the same id, and comes back whole
// when the first signs in again. Files of earlier versions (entries that name
// no provider) read as before. And a store whose write failed (a full disk)
// writes the change by itself once space is back.
#include "core/api.h"
#include "core/file_writer.h"
#include "core/profiles.h"
#include "core/stores.h"
#include "core/watch_records.h"
#include "support/wait_until.h"
#include "support/store_dir.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orvu;

namespace {

using Dir = test::StoreDir;

ordered_json film(int id, const char* name) { return {{"id", id}, {"name", name}, {"type", "vod"}}; }

QStringList names_of(const std::vector<ordered_json>& items) {
    QStringList out;
    for (const auto& i : items) out << QString::fromStdString(i.value("name", std::string()));
    return out;
}

const ordered_json kUserInfoA = {{"username", "ali"}, {"created_at", "1650000000"}};
const ordered_json kUserInfoB = {{"username", "ali"}, {"created_at", "1690000000"}};

}  // namespace

TEST(ProviderIdentity, StaysWhenThePanelMovesAndDiffersBetweenAccounts) {
    const QString a = provider_identity("http://a.example:8080", "ali", kUserInfoA);
    EXPECT_FALSE(a.isEmpty());
    // The same account at a new address.
    EXPECT_EQ(provider_identity("https://new-a.example", " ali ", kUserInfoA), a);
    // Another provider's account of the same user name, and another user on the same panel.
    EXPECT_NE(provider_identity("http://a.example:8080", "ali", kUserInfoB), a);
    EXPECT_NE(provider_identity("http://a.example:8080", "veli", kUserInfoA), a);
    // Without the panel's creation stamp: the address and the user name.
    const QString bare = provider_identity("http://a.example:8080", "ali", ordered_json::object());
    EXPECT_EQ(provider_identity("HTTP://A.EXAMPLE:8080/", "ali", nullptr), bare);
    EXPECT_NE(provider_identity("http://b.example:8080", "ali", nullptr), bare);
    EXPECT_TRUE(provider_identity("http://a.example", " ", kUserInfoA).isEmpty());
    // No password and no user name in it.
    EXPECT_FALSE(a.contains("ali"));
}

TEST(ProviderStores, EachProviderSeesOnlyItsOwnEntriesAndGetsThemBack) {
    Dir d;
    const QString A = QStringLiteral("pA"), B = QStringLiteral("pB");
    {
        FavoritesManager fav(d.path("favorites.json"));
        HistoryManager hist(d.path("history.json"));
        fav.set_provider(A);
        hist.set_provider(A);
        fav.toggle_favorite("vod", film(10002, "Son Kaçış (2019)"));
        hist.add_to_history("vod", film(10002, "Son Kaçış (2019)"));
        hist.add_to_history("series", {{"series_id", 7}, {"name", "A dizisi"}});
    }
    {
        FavoritesManager fav(d.path("favorites.json"));
        HistoryManager hist(d.path("history.json"));
        fav.set_provider(B);
        hist.set_provider(B);
        EXPECT_FALSE(fav.is_favorite("vod", QStringLiteral("10002")));
        EXPECT_TRUE(fav.get_favorites("vod").empty());
        EXPECT_EQ(fav.get_favorites_count("vod"), 0);
        EXPECT_TRUE(hist.get_history("vod").empty());
        EXPECT_EQ(hist.get_history_count("series"), 0);
        EXPECT_FALSE(hist.remove_from_history("vod", QStringLiteral("10002")));
        EXPECT_FALSE(hist.clear_history("series"));
        // B's own film of the same id is B's: a heart of its own, A's stays.
        EXPECT_TRUE(fav.toggle_favorite("vod", film(10002, "B filmi")));
        hist.add_to_history("vod", film(10002, "B filmi"));
        EXPECT_EQ(names_of(fav.get_favorites("vod")), QStringList{"B filmi"});
        EXPECT_EQ(names_of(hist.get_history("vod")), QStringList{"B filmi"});
        EXPECT_TRUE(hist.clear_history("vod"));
        EXPECT_FALSE(fav.toggle_favorite("vod", film(10002, "B filmi")));
    }
    FavoritesManager fav(d.path("favorites.json"));
    HistoryManager hist(d.path("history.json"));
    fav.set_provider(A);
    hist.set_provider(A);
    EXPECT_TRUE(fav.is_favorite("vod", ordered_json(10002)));
    EXPECT_EQ(names_of(fav.get_favorites("vod")), QStringList{"Son Kaçış (2019)"});
    EXPECT_EQ(names_of(hist.get_history("vod")), QStringList{"Son Kaçış (2019)"});
    EXPECT_EQ(names_of(hist.get_history("series")), QStringList{"A dizisi"});
}

TEST(ProviderStores, AFileOfEarlierVersionsLoadsAndItsEntriesStayEveryonesUntilReplayed) {
    Dir d;
    d.write("favorites.json", R"({"vod":[{"id":5,"name":"Eski"}],"series":[],"live":[]})");
    d.write("history.json", R"({"vod":[{"id":5,"name":"Eski","_watched_at":100}],"series":[],"live":[]})");
    FavoritesManager fav(d.path("favorites.json"));
    HistoryManager hist(d.path("history.json"));
    fav.set_provider(QStringLiteral("pB"));
    hist.set_provider(QStringLiteral("pB"));
    EXPECT_TRUE(fav.is_favorite("vod", QStringLiteral("5")));
    EXPECT_EQ(names_of(hist.get_history("vod")), QStringList{"Eski"});
    // Played again: the entry is the provider's now (one entry, not two).
    hist.add_to_history("vod", film(5, "Yeni"));
    EXPECT_EQ(names_of(hist.get_history("vod")), QStringList{"Yeni"});
    // A heart removed from an entry of an earlier version removes it.
    EXPECT_FALSE(fav.toggle_favorite("vod", film(5, "Eski")));
    EXPECT_EQ(fav.get_favorites_count("vod"), 0);
    fav.save();
    hist.save();
    HistoryManager other(d.path("history.json"));
    other.set_provider(QStringLiteral("pA"));
    EXPECT_TRUE(other.get_history("vod").empty());
}

TEST(ProviderRecords, LookupsNeverCrossProvidersAndAMovedPanelKeepsItsRecords) {
    XtreamAPI a("http://127.0.0.1:1", "ali", "pw", ProviderCache::Paths{});
    XtreamAPI b("http://127.0.0.1:2", "veli", "pw", ProviderCache::Paths{});
    XtreamAPI a_moved("http://127.0.0.1:3", "ali", "pw", ProviderCache::Paths{});
    ordered_json table = ordered_json::object();
    const ordered_json item = film(10002, "Son Kaçış (2019)");
    const QString key_a = record_key_for_stream(a.get_vod_url(QStringLiteral("10002")), &a, item, table);
    table[key_a.toStdString()] = tick_watch_record(26000, 3600000, item, 1000, &a);
    EXPECT_EQ(compute_watch_progress(table, &a, item).position_ms, 26000);
    // B's film 10002: no progress, no resume, no record to take over.
    EXPECT_EQ(compute_watch_progress(table, &b, item).position_ms, 0);
    const QString key_b = record_key_for_stream(b.get_vod_url(QStringLiteral("10002")), &b, item, table);
    EXPECT_NE(key_b, key_a);
    EXPECT_EQ(remove_from_continue_watching(table, item, 2000, &b), 0);
    EXPECT_FALSE(set_item_watched_status(table, &b, item, false, 2000));
    EXPECT_TRUE(table.contains(key_a.toStdString()));
    // The same account at a new address finds its record and plays on it.
    // (Without a creation stamp from the panel, the account key names the
    // provider; give both clients the same stamp as a real panel would.)
    EXPECT_EQ(watch_provider_of(&a), provider_identity(a.base_url(), "ali", nullptr));
    ordered_json moved = ordered_json::object();
    const ordered_json stamped = {{"time", 26000}, {"duration", 3600000}, {"progress", 0.01},
                                  {"finished", false}, {"stream_id", "10002"}, {"type", "vod"},
                                  {"last_updated", 1000}, {"provider", watch_provider_of(&a_moved).toStdString()}};
    moved[key_a.toStdString()] = stamped;
    EXPECT_EQ(compute_watch_progress(moved, &a_moved, item).position_ms, 26000);
    EXPECT_EQ(record_key_for_stream(a_moved.get_vod_url(QStringLiteral("10002")), &a_moved, item, moved), key_a);
    // Two accounts on one panel: the second's record goes beside the first's.
    XtreamAPI a_second_user("http://127.0.0.1:1", "veli", "pw", ProviderCache::Paths{});
    const QString key_second = record_key_for_stream(a_second_user.get_vod_url(QStringLiteral("10002")),
                                                     &a_second_user, item, table);
    EXPECT_NE(key_second, key_a);
    table[key_second.toStdString()] = tick_watch_record(9000, 3600000, item, 1100, &a_second_user);
    EXPECT_EQ(compute_watch_progress(table, &a, item).position_ms, 26000);
    EXPECT_EQ(compute_watch_progress(table, &a_second_user, item).position_ms, 9000);
    EXPECT_EQ(record_key_for_stream(a.get_vod_url(QStringLiteral("10002")), &a, item, table), key_a);
    // A record of an earlier version (no provider) is everyone's, as before.
    ordered_json old = ordered_json::object();
    old["http://127.0.0.1:9/movie/10002.mp4"] = {{"time", 5000}, {"duration", 3600000}, {"stream_id", "10002"}};
    EXPECT_EQ(compute_watch_progress(old, &b, item).position_ms, 5000);
}

TEST(StoreRetry, AChangeAFullDiskRefusedIsWrittenByItselfOnceSpaceIsBack) {
    for (const bool with_writer : {false, true}) {
        SCOPED_TRACE(with_writer ? "on the writer" : "in place");
        Dir d;
        FavoritesManager fav(d.path("favorites.json"));
        if (with_writer) fav.set_writer(&shared_file_writer());
        fav.set_retry_interval_for_tests(40);
        ASSERT_TRUE(QDir(d.dir.path()).mkdir("favorites.json.tmp"));  // the disk is full
        fav.toggle_favorite("vod", film(1, "Bir"));
        shared_file_writer().flush();
        EXPECT_TRUE(fav.has_unsaved_changes());
        // Still full: the retries fail quietly and the change stays pending.
        QTest::qWait(150);
        EXPECT_TRUE(fav.has_unsaved_changes());
        ASSERT_TRUE(QDir(d.dir.path()).rmdir("favorites.json.tmp"));  // space is back
        // No other change, no quit: the store writes it by itself.
        EXPECT_TRUE(test::wait_until([&] { return d.read("favorites.json").contains("Bir"); }, 5000));
        EXPECT_TRUE(test::wait_until([&] { return !fav.has_unsaved_changes(); }, 5000));
    }
}
