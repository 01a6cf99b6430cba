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

TEST(ProviderIdentity, IsThePanelAndTheUserNameWhateverThePanelsStampsDo) {
    const QString a = provider_identity("http://a.example:8080", "ali");
    EXPECT_FALSE(a.isEmpty());
    // Scheme and host in any case, a trailing slash, blanks around the name.
    EXPECT_EQ(provider_identity("HTTP://A.EXAMPLE:8080/", " ali "), a);
    // Another user on the same panel, and the same user name on another panel.
    EXPECT_NE(provider_identity("http://a.example:8080", "veli"), a);
    EXPECT_NE(provider_identity("http://b.example:8080", "ali"), a);
    EXPECT_NE(provider_identity("http://a.example:8080/panel", "ali"), a);
    EXPECT_TRUE(provider_identity("http://a.example", " ").isEmpty());
    // No password and no user name in it.
    EXPECT_FALSE(a.contains("ali"));
    // The name earlier builds gave an account whose panel sends a creation stamp.
    const QString stamped = stamped_provider_identity("ali", kUserInfoA);
    EXPECT_FALSE(stamped.isEmpty());
    EXPECT_NE(stamped, a);
    EXPECT_EQ(stamped_provider_identity(" ali ", kUserInfoA), stamped);
    EXPECT_NE(stamped_provider_identity("ali", kUserInfoB), stamped);
    EXPECT_TRUE(stamped_provider_identity("ali", ordered_json::object()).isEmpty());
    EXPECT_TRUE(stamped_provider_identity("", kUserInfoA).isEmpty());
}

TEST(ProviderIdentity, FormerStampsOfAnAccountAreNotedAndFoundAgain) {
    const ordered_json stamp_now = {{"username", "ali"}, {"created_at", "1700000300"}};
    ordered_json profiles = {
        {"Ev", {{"url", "http://a.example:8080"}, {"username", "ali"}, {"password", "x"}, {"user_info", kUserInfoA}}},
        {"Başka", {{"url", "http://b.example"}, {"username", "ali"}, {"password", "y"}, {"user_info", kUserInfoB}}},
    };
    // A sign-in whose answer carries another stamp: the replaced one is noted, once.
    ordered_json& home = profiles["Ev"];
    EXPECT_TRUE(note_former_provider(home, stamp_now));
    home["user_info"] = stamp_now;
    EXPECT_FALSE(note_former_provider(home, stamp_now));
    EXPECT_EQ(home["former_providers"], ordered_json::array({stamped_provider_identity("ali", kUserInfoA).toStdString()}));
    // A profile without a stamp, or one whose stamp stays, notes nothing.
    ordered_json bare = {{"username", "ali"}, {"user_info", ordered_json::object()}};
    EXPECT_FALSE(note_former_provider(bare, stamp_now));
    EXPECT_FALSE(bare.contains("former_providers"));
    // The list stays short.
    ordered_json moving = {{"username", "ali"}, {"user_info", kUserInfoA}};
    for (int i = 0; i < 20; ++i) {
        const ordered_json next = {{"created_at", std::to_string(1700000000 + i)}};
        note_former_provider(moving, next);
        moving["user_info"] = next;
    }
    EXPECT_EQ(moving["former_providers"].size(), kMaxFormerProviders);

    // What an account's entries may be filed under: this answer's stamp, and
    // the stamps its profiles held and noted; never another account's.
    const QStringList former = former_providers(profiles, "HTTP://a.example:8080/", "ali", stamp_now);
    EXPECT_EQ(former, (QStringList{stamped_provider_identity("ali", stamp_now),
                                   stamped_provider_identity("ali", kUserInfoA)}));
    EXPECT_FALSE(former.contains(stamped_provider_identity("ali", kUserInfoB)));
    EXPECT_FALSE(former.contains(provider_identity("http://a.example:8080", "ali")));
    EXPECT_TRUE(former_providers(ordered_json::object(), "http://c.example", "ali", ordered_json::object()).isEmpty());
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
    EXPECT_EQ(watch_provider_of(&a), provider_identity(a.base_url(), "ali"));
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

TEST(ProviderStores, EntriesFiledUnderAFormerStampBecomeTheAccountsOwnInTheirPlace) {
    Dir d;
    const QString own = provider_identity("http://a.example:8080", "ali");
    const std::string former = stamped_provider_identity("ali", kUserInfoA).toStdString();
    const std::string other = stamped_provider_identity("ali", kUserInfoB).toStdString();
    // As an earlier build filed them: under the account's stamp-based name,
    // beside another account's entry of the same id and one of no provider.
    d.write("favorites.json", ordered_json{{"vod",
                                            {{{"id", 1}, {"name", "Bir"}, {"_provider", former}},
                                             {{"id", 2}, {"name", "İki"}},
                                             {{"id", 1}, {"name", "Başkasının"}, {"_provider", other}},
                                             {{"id", 3}, {"name", "Üç"}, {"_provider", former}}}},
                                           {"series", ordered_json::array()},
                                           {"live", ordered_json::array()}}
                                  .dump()
                                  .c_str());
    {
        FavoritesManager fav(d.path("favorites.json"));
        fav.set_provider(own);
        EXPECT_EQ(fav.get_favorites_count("vod"), 1);  // before: only the entry of no provider
        EXPECT_TRUE(fav.adopt_former_entries({QString::fromStdString(former)}));
        EXPECT_FALSE(fav.adopt_former_entries({QString::fromStdString(former)}));  // once
        EXPECT_EQ(names_of(fav.get_favorites("vod")), (QStringList{"Bir", "İki", "Üç"}));
        fav.save();
    }
    // Written so: the next sign-in finds them without knowing the stamp, and
    // the other account's entry is untouched.
    FavoritesManager fav(d.path("favorites.json"));
    fav.set_provider(own);
    EXPECT_EQ(names_of(fav.get_favorites("vod")), (QStringList{"Bir", "İki", "Üç"}));
    EXPECT_FALSE(fav.toggle_favorite("vod", film(1, "Bir")));  // a heart removed stays removed
    fav.save();
    FavoritesManager again(d.path("favorites.json"));
    again.set_provider(own);
    EXPECT_FALSE(again.adopt_former_entries({QString::fromStdString(former)}));
    EXPECT_EQ(names_of(again.get_favorites("vod")), (QStringList{"İki", "Üç"}));
    FavoritesManager theirs(d.path("favorites.json"));
    theirs.set_provider(QString::fromStdString(other));
    EXPECT_EQ(names_of(theirs.get_favorites("vod")), (QStringList{"İki", "Başkasının"}));
}

TEST(ProviderRecords, RecordsFiledUnderAFormerStampBecomeTheAccountsOwn) {
    const QString own = QStringLiteral("pOwn");
    const QStringList former = {QStringLiteral("pOld")};
    auto rec = [](int time, qint64 at, const char* provider) {
        ordered_json r{{"time", time}, {"duration", 3600000}, {"stream_id", "5"}, {"type", "vod"},
                       {"last_updated", at}};
        if (provider) r["provider"] = provider;
        return r;
    };
    ordered_json table{{"http://a/movie/5.mkv", rec(1000, 10, "pOld")},
                       {"http://a/movie/6.mkv", rec(2000, 10, "pOther")},
                       {"http://a/movie/7.mkv", rec(3000, 10, nullptr)},
                       {"http://a/movie/6.mkv#pOld", rec(4000, 20, "pOld")},
                       {"http://a/movie/8.mkv#pOwn", rec(5000, 30, "pOwn")},
                       {"http://a/movie/8.mkv#pOld", rec(6000, 20, "pOld")}};
    EXPECT_TRUE(adopt_former_records(table, own, former));
    EXPECT_EQ(table["http://a/movie/5.mkv"]["provider"], "pOwn");
    EXPECT_EQ(table["http://a/movie/6.mkv"]["provider"], "pOther");
    EXPECT_FALSE(table["http://a/movie/7.mkv"].contains("provider"));
    // A record beside another account's takes the account's own fragment.
    EXPECT_FALSE(table.contains("http://a/movie/6.mkv#pOld"));
    EXPECT_EQ(table["http://a/movie/6.mkv#pOwn"]["time"], 4000);
    EXPECT_EQ(table["http://a/movie/6.mkv#pOwn"]["provider"], "pOwn");
    // Of two records of one item the one changed last stays.
    EXPECT_FALSE(table.contains("http://a/movie/8.mkv#pOld"));
    EXPECT_EQ(table["http://a/movie/8.mkv#pOwn"]["time"], 5000);
    EXPECT_EQ(table.size(), 5u);
    EXPECT_FALSE(adopt_former_records(table, own, former));
    EXPECT_FALSE(adopt_former_records(table, own, {}));
}
