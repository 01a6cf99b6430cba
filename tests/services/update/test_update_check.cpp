// The update check against the loopback maker server, the release-note and
// mandatory-flag readers, and the one transition with its minimum hold.
#include "services/update/update_check.h"
#include "services/update/update_gate.h"

#include "core/http_client.h"
#include "core/version.h"
#include "support/fake_services.h"
#include "support/temp_app_dir.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

using namespace orvu;
using test::FakeResponse;
using Kind = UpdateCheckResult::Kind;

namespace {

// Runs one check against the fake server and returns its result directly, so a test sets the
// manifest first, calls this, then reads the server's recorded requests. The client and the
// options live on this stack frame, which works because run_update_check has finished with them
// when it returns.
UpdateCheckResult check(test::FakeMakerServer& maker, int timeout_ms = 2000) {
    HttpClient client;  // closed on return, so that the fake server stops at once
    UpdateCheckOptions o;
    o.client = &client;
    o.timeout_ms = timeout_ms;
    // A fixed version rather than the program's own, so that the expected kinds stay right when
    // the program's version number moves on.
    o.current_version = QStringLiteral("1.0.12");
    return run_update_check(QString::fromStdString(maker.update_url()), o);
}

}  // namespace

TEST(UpdateCheck, VersionComparisonDecides) {
    struct Case {
        const char* manifest;
        Kind kind;
    };
    const Case cases[] = {
        {R"({"version":"1.0.12"})", Kind::UpToDate},
        {R"({"version":"1.0.11"})", Kind::UpToDate},
        {R"({"version":"beta"})", Kind::UpToDate},
        {R"({"version":2})", Kind::Found},
        {R"({"version":"1.0.12.1"})", Kind::Found},
        {R"({"version":" v1.0.13 "})", Kind::Found},
        {R"({"version":""})", Kind::Failed},
        {R"({"download_url":"x"})", Kind::Failed},
        {R"([{"version":"9"}])", Kind::Failed},
        {"not json", Kind::Failed},
    };
    // One server serves the whole table; each row replaces its answer before the check runs.
    test::FakeMakerServer maker;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.manifest);
        maker.set_manifest(FakeResponse::json(c.manifest));
        const UpdateCheckResult r = check(maker);
        EXPECT_EQ(r.kind, c.kind);
        if (c.kind == Kind::Found) {
            EXPECT_TRUE(r.manifest.contains("version"));
        }
    }
    // The two kinds of bad manifest give different texts. An object without a usable version gets
    // a fixed sentence, compared whole, while an array falls under the general error prefix, whose
    // remainder is left unchecked.
    maker.set_manifest(FakeResponse::json(R"({"version":""})"));
    EXPECT_EQ(check(maker).message, QStringLiteral("Sunucudan geçerli bir sürüm bilgisi alınamadı."));
    maker.set_manifest(FakeResponse::json(R"([])"));
    EXPECT_TRUE(check(maker).message.startsWith(QStringLiteral("Güncelleme kontrol hatası: ")));
}

TEST(UpdateCheck, RequestAndFailuresOfTheExchange) {
    test::FakeMakerServer maker;
    maker.set_manifest(FakeResponse::json(R"({"version":"1.0.12"})"));
    EXPECT_EQ(check(maker).kind, Kind::UpToDate);
    // Taken before the later exchanges add to the record, so a size of one shows that a check
    // sends a single request.
    const auto reqs = maker.server().requests_for(test::FakeMakerServer::UPDATE_PATH);
    ASSERT_EQ(reqs.size(), 1u);
    // The parameter and the no-cache header both keep a cache on the way from answering with an
    // old manifest. The value is not fixed, so the test asks only that there is one.
    EXPECT_FALSE(reqs[0].param("_t").empty());
    // The header names the program's real version, not the 1.0.12 that the helper passes for the
    // comparison.
    EXPECT_EQ(reqs[0].header("User-Agent"), std::string(APP_NAME) + "-Updater/" + APP_VERSION);
    EXPECT_EQ(reqs[0].header("Cache-Control"), "no-cache");

    // The body is a valid and newer manifest, so the status alone must cause the failure: a check
    // that ignored the 404 would report Found.
    maker.set_manifest(FakeResponse::json(R"({"version":"9"})", 404));
    UpdateCheckResult r = check(maker);
    EXPECT_EQ(r.kind, Kind::Failed);
    EXPECT_TRUE(r.message.startsWith(QStringLiteral("Bağlantı hatası: ")));

    FakeResponse slow = FakeResponse::json(R"({"version":"9"})");
    // The answer comes after 1500 ms and the check below waits 300 ms, so it must give up first.
    // With the helper's default of 2000 ms the same answer would arrive in time and count as an
    // update.
    slow.delay_ms = 1500;
    maker.set_manifest(slow);
    r = check(maker, 300);
    EXPECT_EQ(r.kind, Kind::Failed);
    EXPECT_TRUE(r.message.startsWith(QStringLiteral("Bağlantı hatası: ")));
}

// Addresses that stand for "not configured" give UpToDate instead of an error, so an installation
// without a real update address shows no failure to its user.
TEST(UpdateCheck, PlaceholdersAndLocalManifests) {
    EXPECT_EQ(run_update_check(QString()).kind, Kind::UpToDate);
    EXPECT_EQ(run_update_check(QStringLiteral("https://example.com/u.json")).kind, Kind::UpToDate);
    // Names under .invalid never resolve, so UpToDate cannot come from an answer here: the address
    // itself must have been recognised.
    EXPECT_EQ(run_update_check(QStringLiteral("https://h.invalid/iptv_app/releases/latest")).kind, Kind::UpToDate);

    test::ScopedAppDir dir;
    // No current version is passed in this test, so the manifest uses 99 to stay above whatever
    // version the program has.
    ASSERT_TRUE(dir.write_file(QStringLiteral("update.json"), R"({"version":"99","mandatory":"hayır"})"));
    UpdateCheckResult r = run_update_check(QStringLiteral("file://update.json"));
    EXPECT_EQ(r.kind, Kind::Found);
    // The check hands the manifest on as it was read: the Turkish word for "no" is still text
    // here, and turning it into a flag is left to to_bool.
    EXPECT_EQ(r.manifest["mandatory"], "hayır");
    ASSERT_TRUE(dir.write_file(QStringLiteral("bad.json"), "{"));
    r = run_update_check(QStringLiteral("bad.json"));
    EXPECT_EQ(r.kind, Kind::Failed);
    EXPECT_TRUE(r.message.startsWith(QStringLiteral("Güncelleme kontrol hatası: ")));
}

TEST(UpdateCheck, ReleaseNotesTable) {
    struct Case {
        const char* json;
        QStringList notes;
    };
    // Notes arrive in many shapes and must come out as clean lines. The third row decodes to a
    // real line break, the fourth to a backslash followed by n, and both split into two notes.
    // Bullets, numbering such as "1)", outer quotes and trailing commas are removed, and empty or
    // null items are dropped. An object gives the notes of the wanted language; when it has
    // neither that nor English, as with de and fr, the notes of its languages are joined in order.
    const Case cases[] = {
        {R"("['a', 'b']")", {"a", "b"}},
        {R"("[\"a\", \"b\"]")", {"a", "b"}},
        {"\"• a\\nb\"", {"a", "b"}},
        {R"("• a\\nb")", {"a", "b"}},
        {R"("1) first")", {"first"}},
        {R"("\"quoted\",")", {"quoted"}},
        {R"({"tr":["bir","iki"],"en":["one"]})", {"bir", "iki"}},
        {R"({"de":["eins","zwei"],"fr":"trois"})", {"eins", "zwei", "trois"}},
        {R"(["- x", "* y", "✓ z", "", null, 3])", {"x", "y", "z", "3"}},
        {R"("[a', 'b]")", {"a", "b"}},
        {"null", {}},
        {R"([["nested", ["deeper"]]])", {"nested", "deeper"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(parse_release_notes(ordered_json::parse(c.json), QStringLiteral("tr")), c.notes);
    }
    // A full locale name finds its language: en_US picks the "en" list although "tr" stands first.
    EXPECT_EQ(parse_release_notes(ordered_json::parse(R"({"tr":["bir"],"en":["one"]})"), QStringLiteral("en_US")),
              QStringList{"one"});
    // The list is cut at 40 notes and keeps the beginning: of n0 to n49, the last one left is n39.
    ordered_json fifty = ordered_json::array();
    for (int i = 0; i < 50; ++i)
        fifty.push_back("n" + std::to_string(i));
    const QStringList forty = parse_release_notes(fifty, QStringLiteral("tr"));
    ASSERT_EQ(forty.size(), 40);
    EXPECT_EQ(forty.last(), QStringLiteral("n39"));
}

TEST(UpdateCheck, MandatoryFlagTable) {
    struct Case {
        const char* json;  // nullptr: key absent
        bool value;
    };
    // Doubt counts as mandatory: a missing key, null and an unknown word such as "maybe" all give
    // true. False needs a clear sign, which is false itself, 0, an empty string or a word for no.
    // Case and outer spaces do not matter, so " No " is false.
    const Case cases[] = {
        {"\"hayır\"", false}, {"\"off\"", false}, {"0", false},      {"\"\"", false},    {"\"maybe\"", true},
        {"null", true},       {nullptr, true},    {"\"EVET\"", true}, {"false", false},   {"2.5", true},
        {"\" No \"", false},  {"\"hayir\"", false}, {"\"on\"", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json ? c.json : "(absent)");
        // An absent key is passed as a null pointer, which differs from a JSON null value; the row
        // has no text to parse, so it is handled before the parser is called.
        if (!c.json) {
            EXPECT_EQ(to_bool(nullptr), c.value);
            continue;
        }
        const ordered_json v = ordered_json::parse(c.json);
        EXPECT_EQ(to_bool(&v), c.value);
    }
}

TEST(UpdateGate, ResultsWaitForTheHoldAndOnlyTheFirstActs) {
    // Each order of events ends in exactly one transition.
    struct Case {
        const char* name;
        bool early;  // the result comes before the hold ends
        UpdateTransitionGate::Action action;
    };
    // Both actions are tried with the result on either side of the end of the hold, since the gate
    // must act only once both have happened, in whichever order they come.
    for (const Case& c : {Case{"update early", true, UpdateTransitionGate::Action::Update},
                          Case{"update late", false, UpdateTransitionGate::Action::Update},
                          Case{"proceed early", true, UpdateTransitionGate::Action::Proceed},
                          Case{"proceed late", false, UpdateTransitionGate::Action::Proceed}}) {
        SCOPED_TRACE(c.name);
        int updates = 0, proceeds = 0;
        // A call with the right manifest adds 1 and one with a wrong or lost manifest adds 100, so
        // the final comparison with 1 checks the number of calls and the content together.
        UpdateTransitionGate gate([&](const ordered_json& m) { updates += m["version"] == "2" ? 1 : 100; },
                                  [&] { ++proceeds; });
        const ordered_json manifest = {{"version", "2"}};
        if (c.early) {
            gate.trigger(c.action, manifest);
            EXPECT_EQ(updates + proceeds, 0);  // parked
            gate.on_min_elapsed();
        } else {
            gate.on_min_elapsed();
            // The end of the hold alone does nothing: without a result there is no action to take
            // yet.
            EXPECT_EQ(updates + proceeds, 0);
            gate.trigger(c.action, manifest);
        }
        // By now the gate has acted. Neither a further result nor a second end of the hold may act
        // again, which the counts below would show as a 2 or as a call of the wrong kind.
        gate.trigger(UpdateTransitionGate::Action::Proceed);  // a second result is discarded
        gate.on_min_elapsed();
        EXPECT_EQ(updates, c.action == UpdateTransitionGate::Action::Update ? 1 : 0);
        EXPECT_EQ(proceeds, c.action == UpdateTransitionGate::Action::Proceed ? 1 : 0);
    }
}

TEST(UpdateCheckThread, EmitsExactlyOneSignalOnTheGuiThread) {
    test::FakeMakerServer maker;
    maker.set_manifest(FakeResponse::json(R"({"version":"50","release_notes":["x"]})"));
    const QString url = QString::fromStdString(maker.update_url());
    // The job builds its own client, so the client is created, used and closed on the worker
    // thread. The address is captured by value and does not depend on this function's variables.
    UpdateCheckThread thread(
        [url] {
            HttpClient client;
            UpdateCheckOptions o;
            o.client = &client;
            return run_update_check(url, o);
        },
        nullptr);
    int found = 0, others = 0;
    ordered_json manifest;
    // A connection without a receiver object runs the lambda on whichever thread emits. The signal
    // must therefore be emitted on the GUI thread itself, and that is also why the plain counters
    // and the manifest need no lock.
    QObject::connect(&thread, &UpdateCheckThread::update_found, [&](const ordered_json& m) {
        EXPECT_EQ(QThread::currentThread(), qApp->thread());
        manifest = m;
        ++found;
    });
    QObject::connect(&thread, &UpdateCheckThread::up_to_date, [&] { ++others; });
    QObject::connect(&thread, &UpdateCheckThread::check_failed, [&](const QString&) { ++others; });
    thread.start();
    // Waits for whichever signal comes first, so that a wrong one fails the counts below at once
    // instead of running into the time limit.
    ASSERT_TRUE(test::wait_until([&] { return found + others > 0; }));
    // Keeps the event loop turning a little longer, so that a second signal still on its way would
    // be counted.
    QTest::qWait(50);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(others, 0);
    EXPECT_EQ(manifest["release_notes"][0], "x");
}
