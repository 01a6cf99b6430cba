// The start-up status check (one answer per callback, on the GUI thread, in
// order) and the watcher (first check, then the interval, never two fetches
// at once, a shutdown order ends the polling).
#include "services/status/remote_status_watch.h"

#include "core/http_client.h"
#include "support/fake_services.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace orvu;

namespace {

RemoteFetchOptions with(HttpClient& client) {
    RemoteFetchOptions o;
    // The options merely point to the client, so the caller must keep it alive until the last
    // fetch has ended. The time limits stay at their defaults.
    o.client = &client;
    return o;
}

RemoteFetchFunction fixed(const char* json) {
    // Copied into a string that the lambda then owns, so the fetch does not depend on the caller's
    // pointer. Null and "" both come to mean "no document".
    const std::string text = json ? json : "";
    return [text]() -> RemoteDocument {
        if (text.empty())
            return std::nullopt;
        return ordered_json::parse(text);
    };
}

}  // namespace

TEST(StartupStatusCheck, CallsEveryCallbackOnceInOrderOnTheGuiThread) {
    StartupStatusCheck check(nullptr, fixed(R"({"status":"ok"})"));
    std::vector<std::string> calls;
    check.when_done([&](bool ok, const ordered_json&) {
        // The callbacks may touch windows, so they have to run on the application's thread
        // wherever the fetch ran.
        EXPECT_EQ(QThread::currentThread(), qApp->thread());
        calls.push_back(ok ? "first ok" : "first locked");
    });
    check.when_done([&](bool, const ordered_json&) { calls.push_back("second"); });
    // start() was not called: the first when_done() has set the check going.
    EXPECT_TRUE(check.started());
    ASSERT_TRUE(test::wait_until([&] { return calls.size() == 2; }));
    EXPECT_EQ(calls, (std::vector<std::string>{"first ok", "second"}));

    // After the result: on the next event-loop turn, never at once.
    bool late = false;
    check.when_done([&](bool ok, const ordered_json&) { late = ok; });
    // A callback that ran inside when_done() could surprise a caller that is still setting itself
    // up, so a late one also goes through the event loop.
    EXPECT_FALSE(late);
    ASSERT_TRUE(test::wait_until([&] { return late; }));
    // Gives a wrongly repeated callback time to arrive before the count is checked again.
    QTest::qWait(30);
    EXPECT_EQ(calls.size(), 2u);
}

TEST(StartupStatusCheck, FailsClosedAndSwallowsCallbackErrors) {
    // The cast gives the null pointer the same type as the literals; without it the list would
    // have no common element type and would not compile.
    for (const char* body : {static_cast<const char*>(nullptr), "{}", "[]", R"({"shutdown":true,"title":"Kapalı"})"}) {
        SCOPED_TRACE(body ? body : "(none)");
        StartupStatusCheck check(nullptr, fixed(body));
        check.start();
        check.start();  // once only
        int calls = 0;
        ordered_json lock;
        // Registered first on purpose: its exception must not keep the next callback from getting
        // the result.
        check.when_done([](bool, const ordered_json&) { throw std::runtime_error("callback boom"); });
        check.when_done([&](bool ok, const ordered_json& data) {
            EXPECT_FALSE(ok);
            lock = data;
            ++calls;
        });
        ASSERT_TRUE(test::wait_until([&] { return calls == 1; }));
        ASSERT_TRUE(lock.is_object());
        // The document's own title appears for the shutdown order alone; the other three bodies
        // are no usable document and share the verification title. The null test has to come
        // first, since a string cannot be built from a null pointer.
        EXPECT_EQ(lock["title"], body && std::string(body).find("Kapal") != std::string::npos
                                     ? "Kapalı"
                                     : "Güvenlik Doğrulaması Başarısız");
    }
}

TEST(StartupStatusCheck, FetchesTheRealEndpointOnce) {
    test::FakeMakerServer maker;
    HttpClient client;  // closed before the server, which then stops at once
    maker.set_status_json(R"({"announcement":{"title":"Hoş geldiniz","id":"w1"}})");
    const QString url = QString::fromStdString(maker.status_url());
    StartupStatusCheck check(nullptr, [url, &client] { return fetch_remote_status(url, with(client)); });
    bool done = false, ok = false;
    check.when_done([&](bool o, const ordered_json&) {
        ok = o;
        done = true;
    });
    ASSERT_TRUE(test::wait_until([&] { return done; }));
    EXPECT_TRUE(ok);
    EXPECT_EQ(maker.status_requests(), 1);
    // The check also fills the process-wide announcement cache. The id "w1" proves that the entry
    // comes from this document and not from an earlier test.
    const auto [active, info] = get_current_active_announcement();
    EXPECT_TRUE(active);
    EXPECT_EQ(info["id"], "w1");
}

TEST(RemoteStatusWatcher, PollsAtTheIntervalWithoutOverlap) {
    test::FakeMakerServer maker;
    test::FakeResponse slow = test::FakeResponse::json(R"({"status":"ok"})");
    slow.delay_ms = 130;  // longer than the interval: ticks during a fetch are dropped
    maker.set_status(slow);
    HttpClient client;
    const QString url = QString::fromStdString(maker.status_url());
    RemoteStatusWatcher watcher(4, nullptr, [url, &client] { return fetch_remote_status(url, with(client)); });
    // First check after 30 ms, then a tick each 50 ms.
    watcher.set_intervals_for_tests(30, 50);
    int states = 0;
    // The signal comes with each valid answer and not just on a change: the state is false
    // throughout, yet the count has to reach 4.
    QObject::connect(&watcher, &RemoteStatusWatcher::announcement_state_changed,
                     [&](bool active, const ordered_json&) {
                         EXPECT_FALSE(active);
                         ++states;
                     });
    const auto start = std::chrono::steady_clock::now();
    watcher.start();
    // start() just arms the timer; the first request waits for its delay.
    EXPECT_EQ(maker.status_requests(), 0);
    ASSERT_TRUE(test::wait_until([&] { return states >= 4; }));
    watcher.stop_polling();
    // Stopping the timer does not cancel a running fetch. The wait makes the server's records
    // final before they are read.
    ASSERT_TRUE(test::wait_until([&] { return !watcher.inflight(); }));
    EXPECT_EQ(maker.max_concurrent_status(), 1);
    const auto times = maker.status_times();
    ASSERT_GE(times.size(), 4u);
    // 5 ms less than the set delay, to allow for an early timer.
    EXPECT_GE(times[0] - start, std::chrono::milliseconds(25));  // the first check comes after its delay
    // With a request at 0 ms, the ticks at 50 and 100 ms fall into the 130 ms answer and are lost,
    // so the next request leaves at about 150 ms. The bound is the answer time less 5 ms.
    for (size_t i = 1; i < times.size(); ++i)
        EXPECT_GE(times[i] - times[i - 1], std::chrono::milliseconds(125));
}

TEST(RemoteStatusWatcher, InvalidAnswersChangeNothingAndAShutdownEndsPolling) {
    std::atomic<int> fetches{0};
    // Atomic like the counter, because the test changes it while a fetch on another thread may be
    // reading it.
    std::atomic<int> phase{0};
    RemoteStatusWatcher watcher(4, nullptr, [&]() -> RemoteDocument {
        ++fetches;
        switch (phase.load()) {
        case 0:
            return ordered_json::parse(R"({"announcement":true,"title":"A"})");
        case 1:
            return ordered_json::object();  // valid JSON, but no document
        default:
            return ordered_json::parse(R"({"status":"shutdown","countdown":3})");
        }
    });
    watcher.set_intervals_for_tests(10, 20);
    std::vector<bool> states;
    std::vector<ordered_json> shutdowns;
    QObject::connect(&watcher, &RemoteStatusWatcher::announcement_state_changed,
                     [&](bool active, const ordered_json&) { states.push_back(active); });
    QObject::connect(&watcher, &RemoteStatusWatcher::shutdown_received,
                     [&](const ordered_json& info) { shutdowns.push_back(info); });
    watcher.start();
    ASSERT_TRUE(test::wait_until([&] { return !states.empty(); }));
    EXPECT_TRUE(states.front());
    phase = 1;
    const size_t seen = states.size();
    const int before = fetches;
    // Waits for three further fetches, so that the empty answers have really been handled before
    // the states are counted.
    ASSERT_TRUE(test::wait_until([&] { return fetches >= before + 3; }));
    EXPECT_LE(states.size(), seen + 1);  // at most one answer of phase 0 still in flight
    phase = 2;
    ASSERT_TRUE(test::wait_until([&] { return shutdowns.size() == 1; }));
    // The order came through the status field, and the document's countdown still travels with the
    // signal.
    EXPECT_EQ(shutdowns[0]["countdown"], 3);
    EXPECT_TRUE(watcher.shutting_down());
    EXPECT_FALSE(watcher.polling());
    const int after = fetches;
    // Even an explicit request must not fetch once a shutdown has been received. The 80 ms below
    // cover four intervals of 20 ms, so a timer left running would show as well.
    watcher.check_now();
    QTest::qWait(80);
    EXPECT_EQ(fetches, after);
    EXPECT_EQ(shutdowns.size(), 1u);
}
