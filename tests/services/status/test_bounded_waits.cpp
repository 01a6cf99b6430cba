// Waits on the maker's status and update endpoints end at their limits as a
// whole, whatever the peer does: a peer that drips its answer a byte at a
// time (never idle long enough for a read time-out) holds neither the status
// fetch, nor the start gate, nor the update check, and the watcher polls
// again after a fetch it gave up on.
#include "services/status/remote_status_watch.h"
#include "services/update/update_check.h"

#include "core/http_client.h"
#include "support/fake_services.h"
#include "support/wait_until.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace orvu;
using orvu::test::FakeHttpServer;
using orvu::test::FakeResponse;

namespace {

// Time allowed for one request in these tests. The dripping status body is 200 spaces plus 15
// characters, so at 150 ms a byte it needs about 32 s, while 600 ms lets through a handful of
// bytes.
constexpr int LIMIT_MS = 600;

// An answer that would take 30 s: one byte every 150 ms, well inside any read limit.
FakeResponse dripping() {
    FakeResponse r = FakeResponse::json(std::string(200, ' ') + R"({"status":"ok"})");
    r.chunked = true;
    r.chunk_bytes = 1;
    r.chunk_interval_ms = 150;
    return r;
}

// By the sum the first test pins for the defaults, two attempts plus one pause, these options come
// to 2 * 600 + 100 = 1300 ms. The time bounds below build on that figure.
RemoteFetchOptions short_fetch() {
    RemoteFetchOptions o;
    o.timeout_ms = LIMIT_MS;
    o.retry_pause_ms = 100;
    return o;
}

// Work that does not come back until released (at the end of the test, or
// after 10 s at most).
struct StuckFetch {
    using Flag = std::shared_ptr<std::atomic<bool>>;
    // Shared, because the worker's lambda holds its own copy of the pointer: a worker that is
    // still waiting when the test ends reads a live flag, not a member of a destroyed object.
    Flag release = std::make_shared<std::atomic<bool>>(false);
    StuckFetch() = default;
    // A copy would share the flag, and its destructor would release the worker too early.
    StuckFetch(const StuckFetch&) = delete;
    ~StuckFetch() { release->store(true); }
    // Static and given the flag alone, so a worker needs no pointer to the StuckFetch. It sleeps
    // in 10 ms steps, so it comes back soon after the release.
    static RemoteDocument wait(const Flag& flag) {
        for (int i = 0; i < 1000 && !flag->load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return std::nullopt;
    }
};

}  // namespace

TEST(BoundedWaits, DrippingStatusAnswerEndsAtTwoAttemptLimits) {
    test::FakeMakerServer maker;
    maker.set_status(dripping());
    QElapsedTimer clock;
    clock.start();
    const RemoteDocument doc = fetch_remote_status(QString::fromStdString(maker.status_url()), short_fetch());
    EXPECT_FALSE(doc.has_value());
    // 1300 + 2000 = 3300 ms: room for a slow machine, yet far below the 32 s of the full answer.
    EXPECT_LT(clock.elapsed(), remote_fetch_limit_ms(short_fetch()) + 2000);
    EXPECT_EQ(maker.status_requests(), 2);
    EXPECT_EQ(remote_fetch_limit_ms(), 2 * 4500 + 400);
}

TEST(BoundedWaits, StartGateFailsClosedOnADrippingOrStuckFetch) {
    test::FakeMakerServer maker;
    maker.set_status(dripping());
    const QString url = QString::fromStdString(maker.status_url());
    StuckFetch stuck;
    const std::vector<std::pair<const char*, RemoteFetchFunction>> fetches = {
        {"dripping peer", [url] { return fetch_remote_status(url, short_fetch()); }},
        {"fetch that never returns", [flag = stuck.release] { return StuckFetch::wait(flag); }},
    };
    for (const auto& [what, fetch] : fetches) {
        SCOPED_TRACE(what);
        StartupStatusCheck check(nullptr, fetch);
        // 300 ms more than the fetch needs, 1600 ms in all. The dripping fetch therefore gives up
        // by its own limit first, and for the stuck one this limit is what ends the wait.
        check.set_fetch_limit_for_tests(remote_fetch_limit_ms(short_fetch()) + 300);
        // Stays empty until the callback runs, which keeps "no answer yet" apart from "refused".
        std::optional<bool> ok;
        QElapsedTimer clock;
        clock.start();
        // Registering a callback is enough to start the check; there is no start() call here.
        check.when_done([&](bool passed, const ordered_json&) { ok = passed; });
        ASSERT_TRUE(test::wait_until([&] { return ok.has_value(); }, 8000));
        EXPECT_FALSE(*ok) << "no document: the gate stays closed";
        EXPECT_LT(clock.elapsed(), remote_fetch_limit_ms(short_fetch()) + 2000);
    }
}

TEST(BoundedWaits, WatcherPollsAgainAfterAFetchItGaveUpOn) {
    StuckFetch stuck;
    std::atomic<int> calls{0};
    RemoteStatusWatcher watcher(4, nullptr, [&calls, flag = stuck.release]() -> RemoteDocument {
        // fetch_add returns the old count, so the first call alone sees 0 and gets stuck. It does
        // not touch the counter again after its wait.
        if (calls.fetch_add(1) == 0)
            return StuckFetch::wait(flag);  // the first poll does not come back
        return ordered_json::parse(R"({"shutdown": true})");
    });
    watcher.set_intervals_for_tests(10, 100);
    watcher.set_fetch_limit_for_tests(300);
    int shutdowns = 0;
    QObject::connect(&watcher, &RemoteStatusWatcher::shutdown_received, [&] { ++shutdowns; });
    watcher.start();
    // The 5 s end before the 10 s that the stuck poll can last, so the shutdown must come from a
    // later poll and not from the first one returning.
    ASSERT_TRUE(test::wait_until([&] { return shutdowns == 1; }, 5000)) << "polls: " << calls.load();
    EXPECT_TRUE(watcher.shutting_down());
    EXPECT_GE(calls.load(), 2);
}

TEST(BoundedWaits, WatcherSeesAShutdownOrderAfterADrippingPoll) {
    test::FakeMakerServer maker;
    // One poll makes two attempts, so it takes two queued answers to spoil the first poll. The
    // next poll then gets the shutdown order.
    maker.queue_status(dripping());
    maker.queue_status(dripping());
    maker.set_status_json(R"({"shutdown": true})");
    const QString url = QString::fromStdString(maker.status_url());
    RemoteStatusWatcher watcher(4, nullptr, [url] { return fetch_remote_status(url, short_fetch()); });
    watcher.set_intervals_for_tests(10, 200);
    int shutdowns = 0;
    QObject::connect(&watcher, &RemoteStatusWatcher::shutdown_received, [&] { ++shutdowns; });
    QElapsedTimer clock;
    clock.start();
    watcher.start();
    ASSERT_TRUE(test::wait_until([&] { return shutdowns == 1; }, 8000));
    EXPECT_LT(clock.elapsed(), remote_fetch_limit_ms(short_fetch()) + 3000);
}

TEST(BoundedWaits, DrippingManifestFailsTheCheckAtItsLimit) {
    test::FakeMakerServer maker;
    FakeResponse manifest = dripping();
    // Complete, this manifest would offer version 9.0, so a check that waited for its end would
    // not report a failure.
    manifest.body = std::string(200, ' ') + R"({"version":"9.0"})";
    maker.set_manifest(manifest);
    UpdateCheckOptions o;
    o.timeout_ms = LIMIT_MS;
    QElapsedTimer clock;
    clock.start();
    const UpdateCheckResult result = run_update_check(QString::fromStdString(maker.update_url()), o);
    EXPECT_EQ(result.kind, UpdateCheckResult::Kind::Failed);
    EXPECT_TRUE(result.message.startsWith(QStringLiteral("Bağlantı hatası: "))) << result.message.toStdString();
    // One limit and not two: 600 + 2000 = 2600 ms.
    EXPECT_LT(clock.elapsed(), LIMIT_MS + 2000);
    EXPECT_EQ(UpdateCheckOptions().timeout_ms, 4000);
}

TEST(BoundedWaits, UpdateCheckThatNeverReturnsLetsStartUpGoOn) {
    StuckFetch stuck;
    // The work ends in Found once released, so an answer that got through after the limit would
    // show up in the counter.
    UpdateCheckThread check([flag = stuck.release] {
        StuckFetch::wait(flag);
        return UpdateCheckResult{UpdateCheckResult::Kind::Found, ordered_json{{"version", "9.0"}}, {}};
    }, nullptr);
    check.set_limit_ms(300);
    QString failed;
    int found = 0;
    QObject::connect(&check, &UpdateCheckThread::check_failed, [&](const QString& m) { failed = m; });
    QObject::connect(&check, &UpdateCheckThread::update_found, [&] { ++found; });
    check.start();
    ASSERT_TRUE(test::wait_until([&] { return !failed.isEmpty(); }, 3000));
    EXPECT_TRUE(failed.startsWith(QStringLiteral("Bağlantı hatası: "))) << failed.toStdString();
    stuck.release->store(true);
    // Runs the event loop long enough for the worker to wake and for a late signal to be
    // delivered. Without this wait the zero below would prove nothing.
    QTest::qWait(100);
    EXPECT_EQ(found, 0) << "the late answer is dropped";
}
