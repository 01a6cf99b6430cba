// The account sync when a file was lost, an id changed its written form, the
// user acts while a run goes on, or signs out during one: nothing the user
// kept is deleted, stripped or undone.
#include "services/account/orvu_sync.h"

#include "core/profiles.h"
#include "core/stores.h"
#include "services/account/sync_codecs.h"
#include "support/fake_account.h"
#include "support/wait_until.h"
#include "sync_fixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

using namespace orvu;
using namespace orvu::test::sync;
using orvu::test::FakeAccountService;
using orvu::test::FakeResponse;
using orvu::test::wait_until;

namespace {

bool has(const std::vector<std::string>& keys, const std::string& key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// One bucket file: what another device synchronised into it, and the user's
// step on this device through the program's own store of that file (true
// when the store found its file unreadable).
struct LostFileCase {
    const char* file;
    const char* prefix;
    const char* other_device_content;
    std::string step_key;
    std::function<bool(Device&)> step;
    std::function<size_t(const ordered_json&)> count;
    bool in_app_dir;  // the store writes the data directory's own file
};

const std::vector<LostFileCase>& lost_file_cases() {
    static const std::vector<LostFileCase> cases{
        {"favorites.json", FAV_PREFIX, R"({"vod": [{"id": 1, "name": "A"}, {"id": 2, "name": "B"}]})", "fav:vod:3",
         [](Device& d) {
             FavoritesManager store(d.path("favorites.json"));
             const bool failed = store.read_failed();
             EXPECT_TRUE(store.toggle_favorite("vod", {{"id", 3}, {"name", "C"}}));
             return failed;
         },
         vod_count, false},
        {"history.json", HIST_PREFIX,
         R"({"vod": [{"id": 1, "name": "A", "_watched_at": 1700000002}, {"id": 2, "name": "B", "_watched_at": 1700000001}]})",
         "hist:vod:3",
         [](Device& d) {
             HistoryManager store(d.path("history.json"), [] { return qint64(1800000000); });
             const bool failed = store.read_failed();
             store.add_to_history("vod", {{"id", 3}, {"name", "C"}});
             return failed;
         },
         vod_count, false},
        {"profiles.json", PROFILE_PREFIX,
         R"({"Ev": {"name": "Ev", "url": "http://p", "username": "u", "password": "p"},
             "Is": {"name": "Is", "url": "http://q", "username": "v", "password": "w"}})",
         "profile:Yeni",
         [](Device&) {
             const ProfilesUpdate up = store_profile(
                 QStringLiteral("Yeni"), make_provider_profile(QStringLiteral("Yeni"), QStringLiteral("http://y"),
                                                               QStringLiteral("yu"), QStringLiteral("yp")));
             EXPECT_TRUE(up.written);
             return true;  // the login window's save set the torn file aside
         },
         [](const ordered_json& doc) { return doc.is_object() ? doc.size() : size_t(0); }, true},
    };
    return cases;
}

// A run on a thread of its own whose first pull page takes |delay_ms| to
// come; built once that page has been asked for (the run has read the files).
class RunOverSlowPage {
public:
    RunOverSlowPage(FakeAccountService& service, OrvuSync& engine, const std::string& page, int delay_ms) {
        FakeResponse slow = FakeResponse::json(page);
        slow.delay_ms = delay_ms;
        service.http().queue_response("/api/sync_pull", slow);
        const int pulls = service.http().count("/api/sync_pull");
        _thread = std::thread([this, &engine] {
            ordered_json own = ordered_json::object();
            engine.sync(own);
            _done = true;
        });
        asked = wait_until([&] { return service.http().count("/api/sync_pull") > pulls; });
    }
    ~RunOverSlowPage() {
        if (_thread.joinable())
            _thread.join();
    }
    bool finished(int timeout_ms = 10000) { return wait_until([this] { return _done.load(); }, timeout_ms); }
    bool asked = false;

private:
    std::atomic<bool> _done{false};
    std::thread _thread;
};

class RecoveryTest : public SyncServiceTest {};

}  // namespace

TEST_F(RecoveryTest, TornFileThenRestartAndAUserStepDeletesNothingAndBringsTheEntriesBack) {
    for (const LostFileCase& c : lost_file_cases()) {
        // The run after the user's step comes in the same session (the main
        // window tells the engine the store could not read its file) or only
        // after the next start.
        for (const bool restart_before_run : {false, true}) {
            SCOPED_TRACE(std::string(c.file) + (restart_before_run ? ", restart before the run" : ", same session"));
            FakeAccountService peer;
            peer.add_user(EMAIL, PASSWORD);
            Device a(peer);
            a.write(c.file, c.other_device_content);
            ordered_json table_a = ordered_json::object();
            a.engine->sync(table_a);
            ASSERT_EQ(pushed_keys(peer).size(), 2u);

            if (c.in_app_dir)  // the data directory starts afresh for each case
                for (const char* name : {"orvu_sync_state.json", "profiles.json", "profiles.json.broken"})
                    QFile::remove(scope.file_path(QString::fromLatin1(name)));
            Device b(peer, true, c.in_app_dir ? scope.path() : QString());
            ordered_json table_b = ordered_json::object();
            b.engine->sync(table_b);
            ASSERT_EQ(c.count(b.json_of(c.file)), 2u);

            b.write(c.file, R"({"vod": [{"id": 1, "na)");  // a crash tore the file
            b.rebuild();                                     // the next start
            const bool store_failed = c.step(b);
            ASSERT_TRUE(QFileInfo::exists(b.path(c.file) + QStringLiteral(".broken")));
            if (restart_before_run)
                b.rebuild();
            else
                b.engine->set_bucket_blocked(QString::fromLatin1(c.prefix), store_failed);
            b.engine->sync(table_b);

            EXPECT_TRUE(pushed_deletions(peer).empty());
            EXPECT_EQ(c.count(b.json_of(c.file)), 3u);
            EXPECT_TRUE(has(pushed_keys(peer), c.step_key));
            EXPECT_TRUE(b.engine->recovering_buckets().empty());
            // Nothing left to tell, and the other device gets the new entry.
            const int pushes = peer.push_requests();
            b.rebuild();
            b.engine->sync(table_b);
            EXPECT_EQ(peer.push_requests(), pushes);
            a.engine->sync(table_a);
            EXPECT_EQ(c.count(a.json_of(c.file)), 3u);
        }
    }
}

// Favourites and history synchronised to the account; a crash tears both
// files; the program starts again, twice, and the user clicks nothing. The
// torn files are set aside at once (the start-up pull, or the stores' load
// when that pull could not run) and every entry is back from the account
// (and from what could still be read of the copy), with no deletion pushed.
TEST_F(RecoveryTest, TornFilesComeBackAtTheNextStartWithoutAClick) {
    for (const bool start_up_pull : {true, false}) {
        SCOPED_TRACE(start_up_pull ? "the start-up pull" : "the stores' load, then the window's sync");
        FakeAccountService peer;
        peer.add_user(EMAIL, PASSWORD);
        Device d(peer);
        d.write("favorites.json", R"({"vod": [{"id": 1, "name": "A"}, {"id": 2, "name": "B"}],
                                      "series": [{"id": 7, "name": "S"}]})");
        d.write("history.json", R"({"vod": [{"id": 1, "name": "A", "_watched_at": 1700000002},
                                            {"id": 2, "name": "B", "_watched_at": 1700000001}]})");
        ordered_json table = ordered_json::object();
        d.engine->sync(table);
        ASSERT_EQ(pushed_keys(peer).size(), 5u);

        const QByteArray torn_favorites = R"({"vod": [{"id": 1, "na)";
        const QByteArray torn_history = R"({"vod": [{"id": 1, "name": "A", "_watched_at": 1700000002}, {"id": 2, "na)";
        d.write("favorites.json", torn_favorites);
        d.write("history.json", torn_history);
        d.rebuild();  // the next start
        if (start_up_pull) {
            EXPECT_TRUE(d.engine->bootstrap());
        } else {
            FavoritesManager favorites(d.path("favorites.json"));
            HistoryManager history(d.path("history.json"));
            EXPECT_EQ(history.get_history_count("vod"), 1);  // what the copy still held
            d.engine->set_bucket_blocked(QString::fromLatin1(FAV_PREFIX), favorites.read_failed());
            d.engine->set_bucket_blocked(QString::fromLatin1(HIST_PREFIX), history.read_failed());
            d.engine->sync(table);
        }
        EXPECT_EQ(d.read("favorites.json.broken"), torn_favorites);
        EXPECT_EQ(d.read("history.json.broken"), torn_history);
        EXPECT_TRUE(pushed_deletions(peer).empty());
        // What the window's stores show at this start and at the one after.
        for (int start = 0; start < 2; ++start) {
            FavoritesManager favorites(d.path("favorites.json"));
            HistoryManager history(d.path("history.json"));
            EXPECT_EQ(favorites.get_favorites_count("vod"), 2) << start;
            EXPECT_EQ(favorites.get_favorites_count("series"), 1) << start;
            EXPECT_EQ(history.get_history_count("vod"), 2) << start;
            EXPECT_FALSE(favorites.read_failed()) << start;
            EXPECT_FALSE(history.read_failed()) << start;
        }
        EXPECT_FALSE(QFileInfo::exists(d.path("favorites.json.broken.2")));
        EXPECT_TRUE(d.engine->recovering_buckets().empty());
    }
}

TEST_F(RecoveryTest, MissingFileOrOneStillUnreadableAtTheNextStartIsNoRemoval) {
    Device d(service);
    d.write("favorites.json", R"({"vod": [{"id": 1, "name": "A"}, {"id": 2, "name": "B"}]})");
    ordered_json table = ordered_json::object();
    d.engine->sync(table);

    // Missing while the shadow holds its keys: they come back.
    QFile::remove(d.path("favorites.json"));
    d.engine->sync(table);
    EXPECT_TRUE(pushed_deletions(service).empty());
    EXPECT_EQ(vod_count(d.json_of("favorites.json")), 2u);

    // Unreadable: the run sets it aside at once and brings the entries back.
    d.write("favorites.json", R"({"vod": [{"id": 1, "na)");
    d.engine->sync(table);
    EXPECT_TRUE(pushed_deletions(service).empty());
    EXPECT_EQ(vod_count(d.json_of("favorites.json")), 2u);
    EXPECT_TRUE(QFileInfo::exists(d.path("favorites.json.broken")));
    EXPECT_FALSE(d.json_of("orvu_sync_state.json").contains("recover"));

    // When the account cannot be asked then, the loss is remembered across a
    // restart, even when the file is later replaced without a broken copy.
    d.write("favorites.json", R"({"vod": [{"id": 1, "na)");
    for (int i = 0; i < 2; ++i)  // the pull and the recovery's pull
        service.http().queue_response("/api/sync_pull", FakeResponse::json(R"({"ok": false})", 503));
    d.engine->sync(table);
    EXPECT_EQ(d.json_of("orvu_sync_state.json")["recover"], ordered_json::array({"fav:"}));
    d.write("favorites.json", R"({"vod": [{"id": 9, "name": "Yeni"}]})");
    d.rebuild();
    EXPECT_EQ(d.engine->recovering_buckets(), std::set<QString>{QStringLiteral("fav:")});
    d.engine->sync(table);
    EXPECT_TRUE(pushed_deletions(service).empty());
    EXPECT_EQ(vod_count(d.json_of("favorites.json")), 3u);
    EXPECT_FALSE(d.json_of("orvu_sync_state.json").contains("recover"));

    // Once recovered, a real removal goes out again.
    d.write("favorites.json", R"({"vod": [{"id": 1, "name": "A"}, {"id": 9, "name": "Yeni"}]})");
    d.engine->sync(table);
    EXPECT_EQ(pushed_deletions(service), (std::vector<std::string>{"fav:vod:2"}));
}

TEST_F(RecoveryTest, KeysOfAnEarlierWrittenFormAreTheSameEntries) {
    Device d(service);
    d.write("favorites.json", R"({"vod": [{"id": 200, "name": "A"}, {"id": 205, "name": "B"}]})");
    ordered_json table = ordered_json::object();
    d.engine->sync(table);
    const int pushes = service.push_requests();

    // The shadow as an earlier version wrote it.
    ordered_json state = d.json_of("orvu_sync_state.json");
    ordered_json& buckets = state["buckets"];
    buckets["fav:vod:200.0"] = buckets["fav:vod:200"];
    buckets["fav:vod: 205 "] = buckets["fav:vod:205"];
    buckets.erase("fav:vod:200");
    buckets.erase("fav:vod:205");
    d.write("orvu_sync_state.json", QByteArray::fromStdString(state.dump()));
    d.rebuild();
    d.engine->sync(table);
    EXPECT_EQ(service.push_requests(), pushes);  // neither an addition nor a deletion
    EXPECT_TRUE(d.engine->shadow_document()["buckets"].contains("fav:vod:200"));

    // A record pulled under such a key changes the entry it names.
    service.seed(EMAIL, json::array({json{{"key", "fav:vod:200.0"},
                                          {"payload", {{"id", "200.0"}, {"kind", "vod"}, {"name", "A2"}}},
                                          {"updated_at", 9}}}));
    d.engine->sync(table);
    const ordered_json favs = d.json_of("favorites.json");
    ASSERT_EQ(vod_count(favs), 2u);
    EXPECT_EQ(favs["vod"][0]["name"], "A2");
    EXPECT_TRUE(pushed_deletions(service).empty());
}

TEST_F(RecoveryTest, AUserStepDuringARunIsNotUndoneAndIsPushed) {
    Device d(service);
    HistoryManager history(d.path("history.json"), [] { return qint64(1800000000); });
    history.add_to_history("vod", {{"id", 1}, {"name", "Film"}});
    ordered_json table = ordered_json::object();
    d.engine->sync(table);
    ASSERT_TRUE(has(pushed_keys(service), "hist:vod:1"));

    // Another device's version of the entry arrives in a page that takes a
    // while; the user watches the film again meanwhile.
    RunOverSlowPage run(service, *d.engine,
                        R"({"ok": true, "cursor": 900, "has_more": false, "items": [{"key": "hist:vod:1",
                            "updated_at": 9, "payload": {"id": "1", "kind": "vod", "name": "Uzak",
                            "at": 1700000000000}}]})",
                        2000);
    ASSERT_TRUE(run.asked);
    HistoryManager later(d.path("history.json"), [] { return qint64(1800000100); });
    later.add_to_history("vod", {{"id", 1}, {"name", "Film"}});
    ASSERT_TRUE(run.finished());

    const ordered_json file = d.json_of("history.json");
    ASSERT_EQ(vod_count(file), 1u);
    EXPECT_EQ(file["vod"][0]["name"], "Film");
    EXPECT_EQ(file["vod"][0]["_watched_at"], 1800000100);
    d.engine->sync(table);
    const json last = service.records(EMAIL);
    bool found = false;
    for (const json& r : last)
        if (r["key"] == "hist:vod:1") {
            found = true;
            EXPECT_EQ(r["payload"]["at"], 1800000100000LL);
            EXPECT_EQ(r["payload"]["name"], "Film");
        }
    EXPECT_TRUE(found);
}

TEST_F(RecoveryTest, SignOutDuringARunEndsItAtOnceAndTheNextStartsFromNothing) {
    Device d(service);
    d.write("favorites.json", R"({"vod": [{"id": 1, "name": "A"}]})");
    ordered_json table = ordered_json::object();
    d.engine->sync(table);
    const int pushes = service.push_requests();

    d.write("favorites.json", R"({"vod": [{"id": 1, "name": "A"}, {"id": 2, "name": "B"}]})");
    RunOverSlowPage run(service, *d.engine, R"({"ok": true, "items": [], "cursor": 0, "has_more": false})", 4000);
    ASSERT_TRUE(run.asked);
    QElapsedTimer clock;
    clock.start();
    d.account->clear_sign_in();
    d.engine->request_reset();
    EXPECT_LT(clock.elapsed(), 1000);  // nothing waits for the run
    // The run's request is cancelled: it ends well before the page would come.
    EXPECT_TRUE(run.finished(3000));
    EXPECT_EQ(service.push_requests(), pushes);
    EXPECT_TRUE(d.engine->reset_pending());

    // Signed in again, the next run starts from nothing.
    ASSERT_TRUE(d.account->login(QString::fromLatin1(EMAIL), QString::fromLatin1(PASSWORD)).first);
    d.engine->sync(table);
    EXPECT_FALSE(d.engine->reset_pending());
    const std::vector<orvu::test::FakeRequest> asked = service.http().requests_for("/api/sync_pull");
    EXPECT_EQ(asked.back().param("since"), "0");
}

TEST_F(RecoveryTest, UnreadableStateFileIsKeptAsideAndTheRunDeletesNothing) {
    Device d(service);
    d.write("favorites.json", R"({"vod": [{"id": 1, "name": "A"}, {"id": 2, "name": "B"}]})");
    ordered_json table = ordered_json::object();
    d.engine->sync(table);

    const QByteArray torn = R"({"cursor": 3, "items": {"resume:v)";
    d.write("orvu_sync_state.json", torn);
    d.write("favorites.json", R"({"vod": [{"id": 1, "name": "A"}]})");  // removed since the last good run
    d.rebuild();
    EXPECT_EQ(d.read("orvu_sync_state.json.broken"), torn);
    d.engine->sync(table);
    EXPECT_TRUE(pushed_deletions(service).empty());
    EXPECT_EQ(vod_count(d.json_of("favorites.json")), 2u);  // it came back, as the log says
    EXPECT_TRUE(d.json_of("orvu_sync_state.json")["buckets"].contains("fav:vod:2"));
}
