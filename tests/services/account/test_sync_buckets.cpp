// The profiles, favourites and history buckets over real files.
#include "services/account/sync_buckets.h"

#include "support/temp_app_dir.h"

#include <gtest/gtest.h>

using namespace orvu;
using orvu::test::ScopedAppDir;

namespace {

ordered_json file_json(const ScopedAppDir& dir, const char* name) {
    return *parse_json(dir.read_file(QString::fromLatin1(name)));
}

}  // namespace

TEST(ProfilesBucket, ReadsCompleteProfilesOnly) {
    ScopedAppDir dir;
    ASSERT_TRUE(dir.write_file(QStringLiteral("profiles.json"), R"({
        "Ev": {"name": "Ev", "url": " http://p:80 ", "username": "u", "password": "p", "user_info": {"x": 1}},
        "NoPass": {"url": "http://p", "username": "u", "password": ""},
        "Bare": {"url": "http://q", "username": "a", "password": "b"}})"));
    ProfilesBucket bucket(dir.path());
    const auto local = bucket.read_local();
    ASSERT_TRUE(local);
    ASSERT_EQ(local->size(), 2u);
    EXPECT_EQ((*local)["Ev"]["url"], "http://p:80");
    EXPECT_EQ((*local)["Bare"]["name"], "Bare");  // the key stands in for a missing name
    EXPECT_FALSE(local->contains("NoPass"));
}

TEST(ProfilesBucket, ApplyKeepsOtherFieldsAndSkipsIncomplete) {
    ScopedAppDir dir;
    ASSERT_TRUE(dir.write_file(QStringLiteral("profiles.json"),
                               R"({"Ev": {"name": "Ev", "url": "http://old", "username": "u", "password": "p",
                                   "user_info": {"exp_date": "1"}}, "Gone": {"url": "a", "username": "b", "password": "c"}})"));
    ProfilesBucket bucket(dir.path());
    ordered_json changes = ordered_json::object();
    changes["Ev"] = {{"name", "Ev"}, {"url", "http://new"}, {"username", "u"}, {"password", "p2"}};
    changes["Gone"] = nullptr;
    changes["Half"] = {{"url", "http://x"}, {"username", "u"}, {"password", " "}};
    changes["New"] = {{"url", "http://n"}, {"username", "nu"}, {"password", "np"}};
    EXPECT_TRUE(bucket.apply_remote(changes));
    const ordered_json profiles = file_json(dir, "profiles.json");
    EXPECT_EQ(profiles["Ev"]["url"], "http://new");
    EXPECT_EQ(profiles["Ev"]["user_info"]["exp_date"], "1");
    EXPECT_FALSE(profiles.contains("Gone"));
    EXPECT_FALSE(profiles.contains("Half"));
    EXPECT_EQ(profiles["New"]["name"], "New");
}

TEST(ItemsBucket, ReadBothShapesAndHistoryStamps) {
    ScopedAppDir dir;
    ASSERT_TRUE(dir.write_file(QStringLiteral("favorites.json"),
                               R"({"vod": [{"id": 5, "name": "A"}, {"stream_id": 6, "name": "B"}, {"name": "no id"}],
                                   "series": {"9": {"series_id": 9, "name": "S"}}, "live": []})"));
    ASSERT_TRUE(dir.write_file(QStringLiteral("history.json"),
                               R"({"vod": [{"id": 5, "name": "A", "_watched_at": 1700000000.75}]})"));
    FavoritesBucket favs(dir.path());
    const auto local = favs.read_local();
    ASSERT_TRUE(local);
    ASSERT_EQ(local->size(), 3u);
    EXPECT_EQ(local->begin().key(), "vod:5");  // kinds in order live, vod, series
    EXPECT_EQ((*local)["series:9"]["id"], "9");
    EXPECT_FALSE((*local)["vod:5"].contains("at"));

    HistoryBucket hist(dir.path());
    const auto h = hist.read_local();
    ASSERT_TRUE(h);
    EXPECT_EQ((*h)["vod:5"]["at"], 1700000000000LL);  // whole seconds x 1000
}

TEST(ItemsBucket, ApplyTwiceChangesOnceAndPlacesNewByWatchTime) {
    ScopedAppDir dir;
    ASSERT_TRUE(dir.write_file(QStringLiteral("history.json"), R"({"vod": [{"id": 1, "name": "Old"}]})"));
    HistoryBucket hist(dir.path());
    ordered_json changes = ordered_json::object();
    changes["vod:123"] = {{"id", "123"}, {"kind", "vod"}, {"name", "Yeni"}, {"at", 1700000000999LL}};
    EXPECT_TRUE(hist.apply_remote(changes));
    EXPECT_FALSE(hist.apply_remote(changes));  // same item again: nothing to write
    const ordered_json doc = file_json(dir, "history.json");
    ASSERT_EQ(doc["vod"].size(), 2u);
    EXPECT_EQ(doc["vod"][0]["id"], 123);  // watched later than the unstamped one; id as a number
    EXPECT_EQ(doc["vod"][0]["_watched_at"], 1700000000);
    EXPECT_TRUE(doc["live"].is_array());

    ordered_json removal = ordered_json::object();
    removal["vod:1"] = nullptr;
    removal["radio:1"] = nullptr;  // unknown kind: ignored
    EXPECT_TRUE(hist.apply_remote(removal));
    EXPECT_EQ(file_json(dir, "history.json")["vod"].size(), 1u);
}

TEST(Buckets, UnreadableFileIsSetAsideAndWhatCanStillBeReadIsKept) {
    ScopedAppDir dir;
    const QByteArray broken = R"({"vod": [{"id": 1, "name": "Tam"}, {"id": 2, "name": "Kayıp")";  // cut short
    ASSERT_TRUE(dir.write_file(QStringLiteral("favorites.json"), broken));
    FavoritesBucket favs(dir.path());
    const auto local = favs.read_local();
    ASSERT_TRUE(local.has_value());
    EXPECT_TRUE(favs.last_read_set_aside());
    EXPECT_EQ(local->size(), 1u);
    EXPECT_TRUE(local->contains("vod:1"));
    // Kept as it was, never deleted; the file is whole again.
    EXPECT_EQ(dir.read_file(QStringLiteral("favorites.json.broken")), broken);
    EXPECT_TRUE(read_json_file(dir.file_path(QStringLiteral("favorites.json"))));
    ASSERT_TRUE(favs.read_local());
    EXPECT_FALSE(favs.last_read_set_aside());

    // Nothing is applied over a file that cannot be read.
    ASSERT_TRUE(dir.write_file(QStringLiteral("favorites.json"), broken));
    ordered_json changes = ordered_json::object();
    changes["vod:2"] = {{"id", "2"}, {"kind", "vod"}, {"name", "X"}};
    EXPECT_FALSE(favs.apply_remote(changes));
    EXPECT_TRUE(favs.last_apply_failed());
    EXPECT_EQ(dir.read_file(QStringLiteral("favorites.json")), broken);

    // A missing file is an empty one.
    HistoryBucket hist(dir.path());
    const auto none = hist.read_local();
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
    EXPECT_FALSE(hist.last_read_set_aside());
}

TEST(Buckets, FailedWriteIsNotAChange) {
    ScopedAppDir dir;
    // A folder where the temporary file must go makes the write fail.
    ASSERT_TRUE(dir.write_file(QStringLiteral("favorites.json.tmp/block"), "x"));
    FavoritesBucket favs(dir.path());
    ordered_json changes = ordered_json::object();
    changes["vod:2"] = {{"id", "2"}, {"kind", "vod"}, {"name", "X"}};
    EXPECT_FALSE(favs.apply_remote(changes));
    EXPECT_TRUE(favs.last_apply_failed());
}

TEST(ItemsBucket, RemoteFieldsAreLaidOverTheLocalEntry) {
    // An episode card's series name, title, season, number and artwork are
    // not on the wire: they stay after a remote change of the entry.
    ScopedAppDir dir;
    ASSERT_TRUE(dir.write_file(QStringLiteral("history.json"), R"({"series": [{"id": 77, "type": "series",
        "name": "Bölüm 3", "series_name": "Dizi", "full_title": "Dizi - S01E03", "season": 1, "episode_num": 3,
        "cover": "http://i/77.jpg", "plot": "Yerel özet", "_watched_at": 1700000000}]})"));
    HistoryBucket hist(dir.path());
    ordered_json changes = ordered_json::object();
    changes["series:77"] = {{"id", "77"}, {"kind", "series"}, {"name", "Bölüm 3 (yeni)"}, {"plot", ""},
                            {"at", 1700000500000LL}};
    EXPECT_TRUE(hist.apply_remote(changes));
    const ordered_json entry = file_json(dir, "history.json")["series"][0];
    EXPECT_EQ(entry["name"], "Bölüm 3 (yeni)");
    EXPECT_EQ(entry["_watched_at"], 1700000500);
    EXPECT_EQ(entry["series_name"], "Dizi");
    EXPECT_EQ(entry["full_title"], "Dizi - S01E03");
    EXPECT_EQ(entry["season"], 1);
    EXPECT_EQ(entry["episode_num"], 3);
    EXPECT_EQ(entry["cover"], "http://i/77.jpg");
    EXPECT_EQ(entry["plot"], "Yerel özet");  // the wire's empty plot is no plot
}

TEST(ItemsBucket, PulledHistoryTakesItsPlaceByWatchTime) {
    ScopedAppDir dir;
    ASSERT_TRUE(dir.write_file(QStringLiteral("history.json"),
                               R"({"vod": [{"id": 3, "_watched_at": 300}, {"id": 1, "_watched_at": 100}]})"));
    HistoryBucket hist(dir.path());
    ordered_json changes = ordered_json::object();
    changes["vod:2"] = {{"id", "2"}, {"kind", "vod"}, {"at", 200000}};  // between the two
    changes["vod:1"] = {{"id", "1"}, {"kind", "vod"}, {"at", 400000}};  // watched again elsewhere: newest
    changes["vod:4"] = {{"id", "4"}, {"kind", "vod"}, {"at", 50000}};   // the oldest
    EXPECT_TRUE(hist.apply_remote(changes));
    const ordered_json doc = file_json(dir, "history.json");
    std::vector<int> ids;
    for (const auto& item : doc["vod"]) ids.push_back(item["id"].get<int>());
    EXPECT_EQ(ids, (std::vector<int>{1, 3, 2, 4}));
}

TEST(Buckets, AnEntryChangedSinceTheRunReadItIsLeftAsTheUserMadeIt) {
    ScopedAppDir dir;
    ASSERT_TRUE(dir.write_file(QStringLiteral("favorites.json"), R"({"vod": [{"id": 1, "name": "A"}]})"));
    ASSERT_TRUE(dir.write_file(QStringLiteral("profiles.json"),
                               R"({"Ev": {"name": "Ev", "url": "http://p", "username": "u", "password": "p"}})"));
    FavoritesBucket favs(dir.path());
    ProfilesBucket profiles(dir.path());
    const ordered_json seen_favs = *favs.read_local();
    const ordered_json seen_profiles = *profiles.read_local();
    // Meanwhile the user removes the favourite, adds another and changes the profile's password.
    ASSERT_TRUE(dir.write_file(QStringLiteral("favorites.json"), R"({"vod": [{"id": 2, "name": "B"}]})"));
    ASSERT_TRUE(dir.write_file(QStringLiteral("profiles.json"),
                               R"({"Ev": {"name": "Ev", "url": "http://p", "username": "u", "password": "new"}})"));

    ordered_json fav_changes = ordered_json::object();
    fav_changes["vod:1"] = {{"id", "1"}, {"kind", "vod"}, {"name", "A uzak"}};
    fav_changes["vod:2"] = nullptr;
    fav_changes["vod:3"] = {{"id", "3"}, {"kind", "vod"}, {"name", "C"}};
    EXPECT_TRUE(favs.apply_remote(fav_changes, &seen_favs));
    EXPECT_EQ(favs.last_skipped(), (std::vector<std::string>{"vod:1", "vod:2"}));
    const ordered_json doc = file_json(dir, "favorites.json");
    std::vector<int> ids;
    for (const auto& item : doc["vod"]) ids.push_back(item["id"].get<int>());
    EXPECT_EQ(ids, (std::vector<int>{2, 3}));

    ordered_json profile_changes = ordered_json::object();
    profile_changes["Ev"] = {{"name", "Ev"}, {"url", "http://p"}, {"username", "u"}, {"password", "remote"}};
    EXPECT_FALSE(profiles.apply_remote(profile_changes, &seen_profiles));
    EXPECT_EQ(file_json(dir, "profiles.json")["Ev"]["password"], "new");
}

// Two provider accounts' favourites of the same id are two entries on the
// wire, each carrying its provider, and come back as two; an entry that names
// no provider (a file of an earlier version, or a device that does not know
// the field) keeps today's key and form.
TEST(ItemsBucket, EntriesOfTwoProvidersWithOneIdStayTwoAndCarryTheirProvider) {
    ScopedAppDir dir;
    ASSERT_TRUE(dir.write_file(QStringLiteral("favorites.json"), R"({"vod": [
        {"id": 10002, "name": "A filmi", "_provider": "pa1"},
        {"id": 10002, "name": "B filmi", "_provider": "pb2"},
        {"id": 7, "name": "Eski"}], "series": [], "live": []})"));
    FavoritesBucket favs(dir.path());
    const auto local = favs.read_local();
    ASSERT_TRUE(local);
    ASSERT_EQ(local->size(), 3u);
    EXPECT_EQ((*local)["vod:10002@pa1"]["provider"], "pa1");
    EXPECT_EQ((*local)["vod:10002@pb2"]["name"], "B filmi");
    EXPECT_FALSE((*local)["vod:7"].contains("provider"));

    // On another device: both arrive and stay two entries with their providers.
    ScopedAppDir other;
    FavoritesBucket there(other.path());
    EXPECT_TRUE(there.apply_remote(*local));
    const ordered_json vod = file_json(other, "favorites.json")["vod"];
    ASSERT_EQ(vod.size(), 3u);
    EXPECT_EQ(vod[0]["_provider"], "pa1");
    EXPECT_EQ(vod[1]["_provider"], "pb2");
    EXPECT_FALSE(vod[2].contains("_provider"));
    // A provider that is no short token is not taken.
    ordered_json odd = ordered_json::object();
    odd["vod:8@x"] = {{"id", "8"}, {"kind", "vod"}, {"name", "Tuhaf"}, {"provider", "a b/c"}};
    EXPECT_TRUE(there.apply_remote(odd));
    EXPECT_FALSE(file_json(other, "favorites.json")["vod"][3].contains("_provider"));
}
