// The account sync engine against the loopback account service.
#include "services/account/orvu_sync.h"

#include "core/file_writer.h"
#include "core/http_client.h"
#include "core/stores.h"
#include "services/account/orvu_account.h"
#include "services/account/sync_codecs.h"
#include "sync_fixture.h"
#include "support/fake_account.h"
#include "support/busy_writer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QCryptographicHash>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace orvu;
using namespace orvu::test::sync;
using orvu::test::FakeAccountService;
using nlohmann::json;

namespace {

json item_record(const std::string& key, const std::string& id, const std::string& name) {
    return {{"key", key}, {"payload", {{"id", id}, {"kind", "vod"}, {"name", name}, {"at", 1700000000000LL}}},
            {"updated_at", 5}};
}

mode_t mode_of(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : 0;
}

class SyncTest : public SyncServiceTest {};

}  // namespace

TEST_F(SyncTest, SignedOutDoesNothing) {
    Device device(service, false);
    ordered_json table{{"http://h/movie/1.mp4", {{"time", 5000}, {"type", "vod"}, {"stream_id", 1}}}};
    EXPECT_FALSE(device.engine->sync(table));
    EXPECT_FALSE(device.engine->bootstrap());
    EXPECT_EQ(service.pull_requests(), 0);
    EXPECT_EQ(service.push_requests(), 0);
    EXPECT_FALSE(QFile::exists(device.path("orvu_sync_state.json")));
}

TEST_F(SyncTest, TwoDevicesStayInStep) {
    Device a(service);
    a.write("profiles.json", R"({"Ev": {"name": "Ev", "url": "http://panel", "username": "u", "password": "p"}})");
    a.write("favorites.json", R"({"vod": [{"id": 10, "name": "Film", "artwork_url": "http://i/10.jpg"}]})");
    a.write("history.json", R"({"series": [{"id": 20, "name": "Dizi", "_watched_at": 1700000000}]})");
    ordered_json table_a{{"http://panel/movie/10.mkv",
                          {{"time", 600000}, {"duration", 5400000}, {"progress", 0.111}, {"finished", false},
                           {"stream_id", 10}, {"type", "vod"}, {"last_updated", 1700000100}}}};
    EXPECT_FALSE(a.engine->sync(table_a));
    EXPECT_EQ(pushed_keys(service), (std::vector<std::string>{"resume:vod:10", "profile:Ev", "fav:vod:10",
                                                              "hist:series:20"}));

    // The second device has played the same film to an earlier point.
    Device b(service);
    ordered_json table_b{{"http://other/movie/10.mkv",
                          {{"time", 1000}, {"duration", 5400000}, {"finished", true}, {"stream_id", 10},
                           {"type", "vod"}, {"last_updated", 1600000000}}}};
    EXPECT_TRUE(b.engine->sync(table_b));
    EXPECT_TRUE(b.engine->last_buckets_changed());
    const ordered_json& rec = table_b["http://other/movie/10.mkv"];
    EXPECT_EQ(rec["time"], 600000);
    EXPECT_EQ(rec["last_updated"], 1700000100);
    EXPECT_EQ(rec["finished"], true);  // kept
    EXPECT_EQ(b.json_of("profiles.json")["Ev"]["password"], "p");
    EXPECT_EQ(b.json_of("favorites.json")["vod"][0]["id"], 10);
    EXPECT_EQ(b.json_of("history.json")["series"][0]["_watched_at"], 1700000000);
    // What b just received is not sent back.
    EXPECT_EQ(service.push_requests(), 1);

    // Nothing changed anywhere: no push at all.
    EXPECT_FALSE(b.engine->sync(table_b));
    EXPECT_FALSE(a.engine->sync(table_a));
    EXPECT_EQ(service.push_requests(), 1);

    // b removes the favourite; a learns of it.
    b.write("favorites.json", R"({"vod": [], "series": [], "live": []})");
    b.engine->sync(table_b);
    EXPECT_EQ(pushed_keys(service).back(), "fav:vod:10");
    a.engine->sync(table_a);
    EXPECT_TRUE(a.json_of("favorites.json")["vod"].empty());
}

TEST_F(SyncTest, ResumeShadowRules) {
    Device d(service);
    service.seed(EMAIL, json::array({resume_record("resume:vod:5", 30000, 60000, 2000000000000LL),
                                     resume_record("resume:vod:6", 1000, 0, 2000000000000LL)}));
    ordered_json table{{"item_5", {{"time", 100}, {"duration", 60000}, {"type", "vod"}, {"stream_id", 5},
                                   {"last_updated", 1}}}};
    EXPECT_TRUE(d.engine->sync(table));
    EXPECT_EQ(table["item_5"]["time"], 30000);
    EXPECT_DOUBLE_EQ(table["item_5"]["progress"].get<double>(), 0.5);
    EXPECT_EQ(table.size(), 1u);  // film 6 was never played here: no record made
    EXPECT_EQ(service.push_requests(), 0);  // nothing new to tell

    // The same time again is skipped; a deletion removes record and shadow entry.
    table["item_5"]["time"] = 31000;
    table["item_5"]["last_updated"] = 2000000000;  // same second as the remote one
    service.seed(EMAIL, json::array({resume_record("resume:vod:5", 1, 60000, 2000000000000LL)}));
    d.engine->sync(table);
    EXPECT_EQ(table["item_5"]["time"], 31000);
    EXPECT_EQ(pushed_keys(service).back(), "resume:vod:5");

    service.seed(EMAIL, json::array({json{{"key", "resume:vod:5"}, {"payload", json::object()},
                                          {"updated_at", 2100000000000LL}, {"deleted", true}}}));
    EXPECT_TRUE(d.engine->sync(table));
    EXPECT_TRUE(table.empty());
    EXPECT_FALSE(d.engine->shadow_document()["items"].contains("resume:vod:5"));
}

TEST_F(SyncTest, TwoProvidersResumePointsOfOneIdTravelApart) {
    // One device watched film 10 of two providers to two places.
    Device a(service);
    ordered_json table_a{
        {"http://one/movie/10.mkv",
         {{"time", 600000}, {"duration", 5400000}, {"stream_id", 10}, {"type", "vod"}, {"last_updated", 1700000100},
          {"provider", "pOne"}}},
        {"http://two/movie/10.mkv#pTwo",
         {{"time", 90000}, {"duration", 3600000}, {"stream_id", 10}, {"type", "vod"}, {"last_updated", 1700000200},
          {"provider", "pTwo"}}}};
    a.engine->sync(table_a);
    EXPECT_EQ(pushed_keys(service), (std::vector<std::string>{"resume:vod:10@pOne", "resume:vod:10@pTwo"}));

    // Another device has each provider's film, and one of an earlier version
    // (no provider): each takes its own provider's point, the other none.
    Device b(service);
    ordered_json table_b{
        {"http://one/movie/10.mkv",
         {{"time", 1000}, {"duration", 5400000}, {"stream_id", 10}, {"type", "vod"}, {"last_updated", 1600000000},
          {"provider", "pOne"}}},
        {"http://two/movie/10.mkv",
         {{"time", 2000}, {"duration", 3600000}, {"stream_id", 10}, {"type", "vod"}, {"last_updated", 1600000000},
          {"provider", "pTwo"}}},
        {"http://old/movie/10.mkv",
         {{"time", 3000}, {"duration", 3600000}, {"stream_id", 10}, {"type", "vod"}, {"last_updated", 1600000000}}}};
    EXPECT_TRUE(b.engine->sync(table_b));
    EXPECT_EQ(table_b["http://one/movie/10.mkv"]["time"], 600000);
    EXPECT_EQ(table_b["http://two/movie/10.mkv"]["time"], 90000);
    EXPECT_EQ(table_b["http://old/movie/10.mkv"]["time"], 3000);

    // A device that does not know providers sends the plain key: only the
    // record that names no provider takes it.
    service.seed(EMAIL, json::array({resume_record("resume:vod:10", 45000, 3600000, 2000000000000LL)}));
    EXPECT_TRUE(b.engine->sync(table_b));
    EXPECT_EQ(table_b["http://old/movie/10.mkv"]["time"], 45000);
    EXPECT_EQ(table_b["http://one/movie/10.mkv"]["time"], 600000);
    EXPECT_EQ(table_b["http://two/movie/10.mkv"]["time"], 90000);
}

TEST_F(SyncTest, APlaceLeftHereAfterTheRemoteOneStays) {
    Device d(service);
    // Stopped here at 40:00 after another device's point at 10:00 was made.
    service.seed(EMAIL, json::array({resume_record("resume:vod:5", 600000, 5400000, 1700000000000LL)}));
    ordered_json table{{"item_5", {{"time", 2400000}, {"duration", 5400000}, {"type", "vod"}, {"stream_id", 5},
                                   {"last_updated", 1700000100}}}};
    d.engine->sync(table);
    EXPECT_EQ(table["item_5"]["time"], 2400000);
    EXPECT_EQ(table["item_5"]["last_updated"], 1700000100);
    EXPECT_EQ(pushed_keys(service).back(), "resume:vod:5");
    // A point made after the local one still takes its place.
    service.seed(EMAIL, json::array({resume_record("resume:vod:5", 3000000, 5400000, 1700000200000LL)}));
    EXPECT_TRUE(d.engine->sync(table));
    EXPECT_EQ(table["item_5"]["time"], 3000000);
}

TEST_F(SyncTest, LocalRemovalWinsOverRemoteChange) {
    Device d(service);
    d.write("favorites.json", R"({"vod": [{"id": 7, "name": "A"}]})");
    ordered_json table = ordered_json::object();
    d.engine->sync(table);
    ASSERT_EQ(pushed_keys(service).back(), "fav:vod:7");
    d.write("favorites.json", R"({"vod": []})");
    service.seed(EMAIL, json::array({json{{"key", "fav:vod:7"},
                                          {"payload", {{"id", "7"}, {"kind", "vod"}, {"name", "A yeni"}}},
                                          {"updated_at", 2000000000000LL}}}));
    d.engine->sync(table);
    EXPECT_TRUE(d.json_of("favorites.json")["vod"].empty());
    const json last = service.pushed_bodies().back()["items"].back();
    EXPECT_EQ(last["key"], "fav:vod:7");
    EXPECT_EQ(last["deleted"], true);
}

TEST_F(SyncTest, ChunksAndRefusedPush) {
    Device d(service);
    ordered_json table = ordered_json::object();
    for (int i = 1; i <= 1100; ++i)
        table["http://h/movie/" + std::to_string(i) + ".mp4"] = {{"time", 1000 + i}, {"type", "vod"}, {"stream_id", i}};
    service.refuse_pushes(503, 1);
    d.engine->sync(table);
    EXPECT_EQ(service.push_requests(), 1);  // the first refusal ends the push
    EXPECT_TRUE(d.engine->shadow_document()["items"].empty());

    d.engine->sync(table);
    const auto bodies = service.pushed_bodies();
    ASSERT_EQ(bodies.size(), 4u);
    EXPECT_EQ(bodies[1]["items"].size(), 500u);
    EXPECT_EQ(bodies[2]["items"].size(), 500u);
    EXPECT_EQ(bodies[3]["items"].size(), 100u);
    EXPECT_EQ(bodies[1]["device_id"], d.account->device_id().toStdString());
    EXPECT_EQ(d.engine->shadow_document()["items"].size(), 1100u);
}

TEST_F(SyncTest, CursorFollowsRepliesAndBootstrapPutsItBack) {
    Device d(service);
    d.write("profiles.json", "{}");
    service.seed(EMAIL, json::array({json{{"key", "profile:Uzak"},
                                          {"payload", {{"name", "Uzak"}, {"url", "http://r"}, {"username", "ru"},
                                                       {"password", "rp"}}},
                                          {"updated_at", 1}},
                                     resume_record("resume:series:77", 5000, 0, 2000000000000LL)}));
    ordered_json table{{"item_77", {{"time", 1}, {"type", "episode"}, {"stream_id", 77}}}};
    EXPECT_TRUE(d.engine->bootstrap());
    EXPECT_EQ(d.json_of("profiles.json")["Uzak"]["username"], "ru");
    EXPECT_EQ(d.engine->cursor(), 0);
    EXPECT_FALSE(d.engine->shadow_document()["items"].contains("resume:series:77"));

    // The next run receives the same records and applies the resume point.
    EXPECT_TRUE(d.engine->sync(table));
    EXPECT_EQ(table["item_77"]["time"], 5000);
    const qint64 cursor = d.engine->cursor();
    EXPECT_GT(cursor, 0);

    // A reply without a cursor (or 0) keeps it.
    service.http().queue_response("/api/sync_pull", orvu::test::FakeResponse::json(R"({"ok": true, "items": []})"));
    d.engine->sync(table);
    EXPECT_EQ(d.engine->cursor(), cursor);

    // reset: an empty shadow for no account, in the file's compact form.
    d.engine->reset();
    EXPECT_EQ(d.read("orvu_sync_state.json"),
              QByteArray(R"({"cursor": 0, "account": null, "items": {}, "buckets": {}})"));
}

TEST_F(SyncTest, PagesUntilNoMore) {
    Device d(service);
    service.set_page_limit(2);
    json seeded = json::array();
    for (int i = 1; i <= 5; ++i)
        seeded.push_back(json{{"key", "hist:vod:" + std::to_string(i)},
                              {"payload", {{"id", std::to_string(i)}, {"kind", "vod"}, {"name", "F"}, {"at", 1000}}},
                              {"updated_at", i}});
    service.seed(EMAIL, seeded);
    ordered_json table = ordered_json::object();
    d.engine->sync(table);
    EXPECT_EQ(service.pull_requests(), 3);
    EXPECT_EQ(d.json_of("history.json")["vod"].size(), 5u);
    EXPECT_EQ(service.push_requests(), 0);  // everything it has came from the service
}

TEST_F(SyncTest, EndlessPagingEndsThePullAsFailed) {
    // A service that always says more pages follow: the pull stops on its own,
    // keeps the records it was given, pushes nothing and reports the failure.
    const std::vector<std::pair<const char*, FakeAccountService::EndlessPulls>> modes{
        {"same cursor", FakeAccountService::EndlessPulls::SameCursor},
        {"cursor one further each page", FakeAccountService::EndlessPulls::NextCursor},
    };
    for (const auto& [name, mode] : modes) {
        SCOPED_TRACE(name);
        FakeAccountService peer;
        peer.add_user(EMAIL, PASSWORD);
        Device d(peer);
        peer.seed(EMAIL, json::array({json{{"key", "fav:vod:3"},
                                           {"payload", {{"id", "3"}, {"kind", "vod"}, {"name", "C"}}},
                                           {"updated_at", 5}}}));
        peer.set_endless_pulls(mode);
        d.write("history.json", R"({"vod": [{"id": 9, "name": "Yerel", "type": "vod"}]})");
        ordered_json table{{"item_1", {{"time", 5000}, {"type", "vod"}, {"stream_id", 1}}}};
        EXPECT_FALSE(d.engine->sync(table));
        EXPECT_LE(peer.pull_requests(), OrvuSync::MAX_PULL_PAGES);
        EXPECT_EQ(peer.push_requests(), 0);
        EXPECT_EQ(d.json_of("favorites.json")["vod"].size(), 1u);
        if (mode == FakeAccountService::EndlessPulls::SameCursor) {
            EXPECT_FALSE(d.engine->bootstrap());
        }
    }
}

TEST_F(SyncTest, UnreadableFileIsSetAsideAndTheAccountsEntriesComeBack) {
    Device d(service);
    d.write("favorites.json", R"({"vod": [{"id": 1, "name": "A"}, {"id": 2, "name": "B"}]})");
    ordered_json table = ordered_json::object();
    d.engine->sync(table);
    ASSERT_EQ(pushed_keys(service).size(), 2u);
    const qint64 cursor = d.engine->cursor();

    // The file is damaged (a crash mid-write): it is kept aside, no deletions
    // go out, and the account's entries and the remote change come back.
    const QByteArray broken = R"({"vod": [{"id": 1, "na)";
    d.write("favorites.json", broken);
    service.seed(EMAIL, json::array({json{{"key", "fav:vod:3"},
                                          {"payload", {{"id", "3"}, {"kind", "vod"}, {"name", "C"}}},
                                          {"updated_at", 5}}}));
    d.engine->sync(table);
    EXPECT_EQ(d.read("favorites.json.broken"), broken);
    EXPECT_EQ(d.json_of("favorites.json")["vod"].size(), 3u);
    EXPECT_TRUE(pushed_deletions(service).empty());
    EXPECT_GT(d.engine->cursor(), cursor);
    EXPECT_TRUE(d.engine->recovering_buckets().empty());
}

TEST_F(SyncTest, ShadowSurvivesANewEngine) {
    Device d(service);
    d.write("favorites.json", R"({"vod": [{"id": 1, "name": "A"}]})");
    ordered_json table{{"http://h/movie/1.mp4", {{"time", 5000}, {"type", "vod"}, {"stream_id", 1}}}};
    d.engine->sync(table);
    const int pushes = service.push_requests();
    d.rebuild();  // as the next start does
    d.engine->sync(table);
    EXPECT_EQ(service.push_requests(), pushes);
}

TEST_F(SyncTest, BlockedBucketPushesNoDeletionsAndGetsTheAccountsEntriesBack) {
    Device d(service);
    d.write("favorites.json", R"({"vod": [{"id": 1, "name": "A"}, {"id": 2, "name": "B"}]})");
    ordered_json table = ordered_json::object();
    d.engine->sync(table);
    ASSERT_EQ(pushed_keys(service).size(), 2u);
    // The store could not read its file and wrote a smaller one: what it
    // lacks is not removed anywhere, and the account's entries come back,
    // the remote change as well.
    d.write("favorites.json", R"({"vod": []})");
    d.engine->set_bucket_blocked(QString::fromLatin1(FAV_PREFIX), true);
    service.seed(EMAIL, json::array({json{{"key", "fav:vod:3"},
                                          {"payload", {{"id", "3"}, {"kind", "vod"}, {"name", "C"}}},
                                          {"updated_at", 5}}}));
    d.engine->sync(table);
    EXPECT_TRUE(pushed_deletions(service).empty());
    EXPECT_EQ(d.json_of("favorites.json")["vod"].size(), 3u);
    EXPECT_TRUE(d.engine->recovering_buckets().empty());
    EXPECT_TRUE(d.engine->last_buckets_changed());
}

TEST_F(SyncTest, StoreSavesAroundAPullKeepThePulledEntries) {
    // The stores were loaded before the pull and are not reloaded yet. Their
    // next save (a heart click, a film that starts) must not drop what the
    // pull wrote, or the next run would push it as deleted to every device.
    // Both orders: the pull lands before the store's change, or while the
    // store's save still waits in the writer's queue.
    for (const bool queued : {false, true}) {
        SCOPED_TRACE(queued ? "pull while the save is queued" : "pull before the change");
        FakeAccountService peer;
        peer.add_user(EMAIL, PASSWORD);
        Device d(peer);
        FileWriter writer;
        FavoritesManager fav(d.path("favorites.json"));
        HistoryManager hist(d.path("history.json"));
        peer.seed(EMAIL, json::array({item_record("fav:vod:1", "1", "Uzak"), item_record("hist:vod:1", "1", "Uzak")}));
        ordered_json table = ordered_json::object();
        if (queued) {
            fav.set_writer(&writer);
            hist.set_writer(&writer);
            std::mutex hold;  // keeps the writer busy until the pull is written
            hold.lock();
            test::keep_writer_busy(writer, hold, d.path("other.json"));
            fav.toggle_favorite("vod", {{"id", 2}, {"name", "Yerel"}});
            hist.add_to_history("vod", {{"id", 2}, {"name", "Yerel"}});
            // The writer is not the program's shared one, which the pull
            // would wait for: the pull lands while both saves still wait.
            d.engine->sync(table);
            hold.unlock();
            ASSERT_TRUE(writer.flush(5000));
        } else {
            d.engine->sync(table);
            fav.toggle_favorite("vod", {{"id", 2}, {"name", "Yerel"}});
            hist.add_to_history("vod", {{"id", 2}, {"name", "Yerel"}});
        }
        d.engine->sync(table);
        EXPECT_TRUE(pushed_deletions(peer).empty());
        EXPECT_EQ(d.json_of("favorites.json")["vod"].size(), 2u);
        EXPECT_EQ(d.json_of("history.json")["vod"].size(), 2u);
        const std::vector<std::string> keys = pushed_keys(peer);
        EXPECT_NE(std::find(keys.begin(), keys.end(), "fav:vod:2"), keys.end());

        // After the reload the main window makes, a real removal still goes
        // out as a deletion.
        fav.load();
        ASSERT_TRUE(fav.is_favorite("vod", QStringLiteral("1")));
        EXPECT_FALSE(fav.toggle_favorite("vod", {{"id", 1}}));
        ASSERT_TRUE(writer.flush(5000));
        d.engine->sync(table);
        EXPECT_EQ(pushed_deletions(peer), (std::vector<std::string>{"fav:vod:1"}));
    }
}

TEST_F(SyncTest, StateFileIsPrivateAndItsFingerprintsNeedTheInstallationsSecret) {
    Device d(service);
    d.write("profiles.json", R"({"Ev": {"name": "Ev", "url": "http://panel", "username": "u", "password": "p"}})");
    ordered_json table = ordered_json::object();
    d.engine->sync(table);
    EXPECT_EQ(mode_of(d.path("orvu_sync_state.json")), 0600u);
    EXPECT_EQ(mode_of(d.engine->fingerprint_key_path()), 0600u);

    // The stored fingerprint is not the plain digest of the profile (whose
    // password would then be open to offline guessing).
    const std::string stored = d.json_of("orvu_sync_state.json")["buckets"]["profile:Ev"];
    const QByteArray canonical = R"({"name": "Ev", "password": "p", "url": "http://panel", "username": "u"})";
    const std::string plain = QCryptographicHash::hash(canonical, QCryptographicHash::Sha1).toHex().left(12).toStdString();
    EXPECT_EQ(stored.size(), 12u);
    EXPECT_NE(stored, plain);

    // A file an older version left readable to all is closed at the next start.
    ::chmod(QFile::encodeName(d.path("orvu_sync_state.json")).constData(), 0644);
    d.rebuild();
    EXPECT_EQ(mode_of(d.path("orvu_sync_state.json")), 0600u);
}
