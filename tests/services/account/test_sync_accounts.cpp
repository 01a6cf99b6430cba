// The sync state belongs to one account: a state made for another account
// (or for none, as a state file of an earlier version is) is reset before
// any bootstrap, pull or push, and the sign-out's reset is on disk before
// the sign-out returns, even while a run is going.
#include "services/account/orvu_sync.h"

#include "core/stores.h"
#include "services/account/sync_codecs.h"
#include "support/fake_account.h"
#include "support/wait_until.h"
#include "sync_fixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

using namespace orvu;
using namespace orvu::test::sync;
using orvu::test::FakeAccountService;
using orvu::test::FakeResponse;
using orvu::test::wait_until;

namespace {

constexpr char OTHER_EMAIL[] = "ikinci@example.com";
constexpr char OTHER_PASSWORD[] = "baska-uzun-sifre";

bool holds_vod(const ordered_json& doc, const std::string& id) {
    if (!doc.is_object() || !doc.contains("vod")) return false;
    for (const ordered_json& item : doc["vod"])
        if (store_id_text(item.value("id", ordered_json())).toStdString() == id) return true;
    return false;
}

class AccountStateTest : public SyncServiceTest {
protected:
    AccountStateTest() {
        service.add_user(OTHER_EMAIL, OTHER_PASSWORD);
        // B's own favourite, pushed by another of B's devices before A
        // ever synchronised here.
        service.seed(OTHER_EMAIL, json::array({json{{"key", "fav:vod:9"},
                                                     {"payload", {{"id", "9"}, {"kind", "vod"}, {"name", "B'nin"}}},
                                                     {"updated_at", 5}}}));
    }
    std::string last_since() { return service.http().requests_for("/api/sync_pull").back().param("since"); }
};

}  // namespace

// A's sealed token can no longer be opened (or A signed out and the program
// ended before its reset): B signs in on the same device.
TEST_F(AccountStateTest, AnotherAccountNeverInheritsTheState) {
    for (const bool bootstrap_first : {false, true}) {
        SCOPED_TRACE(bootstrap_first ? "bootstrap at the next start" : "run at the next start");
        Device d(service);
        d.write("favorites.json", R"({"vod": [{"id": 1, "name": "A"}, {"id": 2, "name": "B"}]})");
        ordered_json table = ordered_json::object();
        d.engine->sync(table);
        d.engine->sync(table);  // the pull after the push moves the cursor
        ASSERT_GT(d.engine->cursor(), 0);
        EXPECT_EQ(d.engine->state_account(), QString::fromLatin1(EMAIL));
        EXPECT_EQ(d.json_of("orvu_sync_state.json")["account"], EMAIL);

        d.account->clear_sign_in();  // no sign-out's reset reached the state
        ASSERT_TRUE(d.account->login(QString::fromLatin1(OTHER_EMAIL), QString::fromLatin1(OTHER_PASSWORD)).first);
        d.rebuild();  // the next start
        if (bootstrap_first) {
            EXPECT_TRUE(d.engine->bootstrap());
            EXPECT_EQ(last_since(), "0");
        }
        d.engine->sync(table);
        EXPECT_EQ(last_since(), "0");
        // B's own favourite came in; what the device holds went to B's account,
        // and nothing was deleted anywhere.
        const ordered_json favs = d.json_of("favorites.json");
        EXPECT_EQ(vod_count(favs), 3u);
        EXPECT_TRUE(holds_vod(favs, "9"));
        std::vector<std::string> b_keys;
        for (const json& r : service.records(OTHER_EMAIL)) b_keys.push_back(r["key"]);
        EXPECT_NE(std::find(b_keys.begin(), b_keys.end(), "fav:vod:1"), b_keys.end());
        EXPECT_TRUE(pushed_deletions(service).empty());
        EXPECT_EQ(d.engine->state_account(), QString::fromLatin1(OTHER_EMAIL));
        EXPECT_EQ(d.json_of("orvu_sync_state.json")["account"], OTHER_EMAIL);

        // B's next run goes on from B's own cursor.
        const qint64 cursor = d.engine->cursor();
        d.rebuild();
        d.engine->sync(table);
        EXPECT_EQ(last_since(), std::to_string(cursor));
        QFile::remove(d.path("orvu_sync_state.json"));
        QFile::remove(d.path("favorites.json"));
    }
}

// A state file of an earlier version names no account: it is reset once.
TEST_F(AccountStateTest, StateThatNamesNoAccountIsResetBeforeTheFirstRun) {
    Device d(service);
    d.write("favorites.json", R"({"vod": [{"id": 1, "name": "A"}]})");
    ordered_json table = ordered_json::object();
    d.engine->sync(table);
    ordered_json state = d.json_of("orvu_sync_state.json");
    state.erase("account");
    state["cursor"] = 1000000;  // past everything the service holds
    d.write("orvu_sync_state.json", QByteArray::fromStdString(state.dump()));
    d.rebuild();
    EXPECT_EQ(d.engine->state_account(), QString());
    service.seed(EMAIL, json::array({json{{"key", "fav:vod:7"},
                                          {"payload", {{"id", "7"}, {"kind", "vod"}, {"name", "Uzak"}}},
                                          {"updated_at", 6}}}));
    d.engine->sync(table);
    EXPECT_EQ(last_since(), "0");
    EXPECT_TRUE(holds_vod(d.json_of("favorites.json"), "7"));
    EXPECT_TRUE(pushed_deletions(service).empty());
    EXPECT_EQ(d.json_of("orvu_sync_state.json")["account"], EMAIL);
}

// The sign-out's reset is on disk when it returns, though a run holds the
// engine; the run that was going saves nothing over it, and a quit right
// after the sign-out leaves the next start nothing of A's.
TEST_F(AccountStateTest, SignOutResetIsOnDiskBeforeItReturns) {
    Device d(service);
    d.write("favorites.json", R"({"vod": [{"id": 1, "name": "A"}]})");
    ordered_json table = ordered_json::object();
    d.engine->sync(table);
    d.engine->sync(table);  // the pull after the push moves the cursor
    ASSERT_GT(d.engine->cursor(), 0);

    FakeResponse slow = FakeResponse::json(R"({"ok": true, "items": [], "cursor": 77, "has_more": false})");
    slow.delay_ms = 1500;
    service.http().queue_response("/api/sync_pull", slow);
    const int pulls = service.http().count("/api/sync_pull");
    std::atomic<bool> done{false};
    std::thread run([&] {
        ordered_json own = ordered_json::object();
        d.engine->sync(own);
        done = true;
    });
    ASSERT_TRUE(wait_until([&] { return service.http().count("/api/sync_pull") > pulls; }));

    QElapsedTimer clock;
    clock.start();
    d.account->clear_sign_in();
    d.engine->reset_at_sign_out();
    EXPECT_LT(clock.elapsed(), 1000);  // never waits for the run
    auto state_is_reset = [&] {
        const ordered_json state = d.json_of("orvu_sync_state.json");
        return state.is_object() && state["cursor"] == 0 && state["account"].is_null() && state["buckets"].empty() &&
               state["items"].empty();
    };
    EXPECT_TRUE(state_is_reset());
    ASSERT_TRUE(wait_until([&] { return done.load(); }, 10000));
    run.join();
    EXPECT_TRUE(state_is_reset());

    // The program ends here; B signs in at the next start.
    ASSERT_TRUE(d.account->login(QString::fromLatin1(OTHER_EMAIL), QString::fromLatin1(OTHER_PASSWORD)).first);
    d.rebuild();
    EXPECT_EQ(d.engine->cursor(), 0);
    EXPECT_TRUE(d.engine->shadow_document()["buckets"].empty());
    d.engine->sync(table);
    EXPECT_EQ(last_since(), "0");
    EXPECT_TRUE(holds_vod(d.json_of("favorites.json"), "9"));
}
