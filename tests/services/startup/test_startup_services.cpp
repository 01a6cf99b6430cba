// The services behind the start-up chain, put together: the splash held for
// its minimum time with early and late answers, an offered update opening the
// update window, the start gate failing closed into the lock window, and the
// status poll reaching the main window and the countdown.
#include "services/startup/orvu_startup_services.h"

#include "core/http_client.h"
#include "core/i18n.h"
#include "services/status/status_windows.h"
#include "services/update/update_dialog.h"
#include "support/fake_services.h"
#include "support/temp_app_dir.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace orvu;

namespace {

// The delay blocks whichever thread calls the returned function. Both values are captured by copy,
// so the function can outlive this call and gives the same answer each time it is asked.
UpdateCheckThread::CheckFunction answer_after(int ms, UpdateCheckResult result) {
    return [ms, result] {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return result;
    };
}

// The options keep only a pointer to the client, so the client must outlive every fetch made with
// them.
RemoteFetchOptions with(HttpClient& client) {
    RemoteFetchOptions o;
    o.client = &client;
    return o;
}

class StartupServicesTest : public ::testing::Test {
protected:
    void SetUp() override { set_process_end_function([this](int code) { ends.push_back(code); }); }
    void TearDown() override {
        // The installed function captures this fixture, so it is replaced with an empty one before
        // the fixture goes away.
        set_process_end_function({});
        // Windows a test left open are closed here, so that they don't carry over into the next
        // test. topLevelWidgets() returns a list of its own, so closing windows doesn't disturb
        // the loop.
        for (QWidget* w : QApplication::topLevelWidgets())
            w->close();
    }
    test::ScopedAppDir dir;
    std::vector<int> ends;
};

}  // namespace

TEST_F(StartupServicesTest, UpToDateWaitsOutTheHoldAndKeepsTheSplash) {
    struct Case {
        int answer_ms;
        int hold_ms;
    };
    // Each side is the slower one once: the first case has to wait for the hold (400 against 20),
    // the second for the answer (600 against 150).
    for (const Case& c : {Case{20, 400}, Case{600, 150}}) {
        SCOPED_TRACE(c.answer_ms);
        OrvuStartupServices services;
        services.set_splash_min_ms(c.hold_ms);
        services.set_update_check_function(answer_after(c.answer_ms, {UpdateCheckResult::Kind::UpToDate, {}, {}}));
        // Two clocks bracket the call. The one started before it can only read too long, which
        // suits the lower bound; the one started after it leaves out the time spent in the call,
        // which suits the upper bound.
        QElapsedTimer before, after;  // the hold and the check start inside the call
        qint64 since_before = -1, since_after = -1;
        int calls = 0;
        before.start();
        services.check_updates_and_run(
            [&] {
                since_before = before.elapsed();
                since_after = after.elapsed();
                ++calls;
            },
            true);
        after.start();
        EXPECT_TRUE(services.splash_visible());
        ASSERT_TRUE(test::wait_until([&] { return calls > 0; }, 5000));
        // The later of the two decides: at least 400 ms in the first case and 600 ms in the
        // second. The upper bounds are 1900 and 2100 ms, with slack for a busy machine.
        EXPECT_GE(since_before, std::max(c.answer_ms, c.hold_ms));
        EXPECT_LT(since_after, std::max(c.answer_ms, c.hold_ms) + 1500);
        EXPECT_TRUE(services.splash_visible());  // hold_splash: it stays up behind start-up
        EXPECT_EQ(services.update_splash()->status_text(), orvu::t(QStringLiteral("startup_preparing")));
        // Keeps the event loop running a little longer, so a second callback would have the chance
        // to show up in the count.
        QTest::qWait(50);
        EXPECT_EQ(calls, 1);
    }
}

TEST_F(StartupServicesTest, AFailedCheckProceedsAndAnOfferedUpdateOpensTheWindowAfterTheSplash) {
    {
        OrvuStartupServices services;
        services.set_splash_min_ms(50);
        services.set_update_check_function(answer_after(0, {UpdateCheckResult::Kind::Failed, {}, "Bağlantı hatası: x"}));
        int calls = 0;
        services.check_updates_and_run([&] { ++calls; }, true);
        ASSERT_TRUE(test::wait_until([&] { return calls == 1; }, 3000));
    }
    OrvuStartupServices services;
    services.set_splash_min_ms(50);
    const ordered_json manifest = {{"version", "9.0"}, {"mandatory", false}, {"release_notes", {"a"}}};
    services.set_update_check_function(answer_after(0, {UpdateCheckResult::Kind::Found, manifest, {}}));
    int proceeds = 0;
    services.check_updates_and_run([&] { ++proceeds; }, true);
    ASSERT_TRUE(test::wait_until([&] { return services.update_dialog() != nullptr; }, 3000));
    EXPECT_FALSE(services.splash_visible());  // faded out before the window opened
    auto* dialog = qobject_cast<UpdateDialog*>(services.update_dialog());
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->new_version(), QStringLiteral("9.0"));
    // While the window waits for the user's choice, start-up must not go on.
    EXPECT_EQ(proceeds, 0);
    // Choosing twice must still continue start-up only once: the count goes from 0 to 1, not 2.
    dialog->choose_later();
    dialog->choose_later();
    EXPECT_EQ(proceeds, 1);
}

TEST_F(StartupServicesTest, TheGateFailsClosedIntoTheLockWindow) {
    test::FakeMakerServer maker;
    HttpClient client;  // closed before the server, which then stops at once
    // An empty object is valid JSON and the server does deliver it, yet the gate must not pass on
    // it.
    maker.set_status_json("{}");
    const QString url = QString::fromStdString(maker.status_url());
    OrvuStartupServices services;
    services.set_status_fetch_function([url, &client] { return fetch_remote_status(url, with(client)); });
    // The check is started before anyone listens; the callback registered below must still get its
    // result.
    services.start_status_check();
    bool done = false;
    ordered_json lock;
    services.when_status_done([&](bool ok, const ordered_json& data) {
        EXPECT_FALSE(ok);
        // The data arrives by reference, so it is copied to be used after the callback has
        // returned.
        lock = data;
        done = true;
    });
    ASSERT_TRUE(test::wait_until([&] { return done; }));
    EXPECT_EQ(maker.status_requests(), 1);  // one fetch for both calls

    int closed = 0;
    services.show_maintenance_lock(lock, [&] { ++closed; });
    auto* dialog = qobject_cast<MaintenanceLockDialog*>(services.maintenance_dialog());
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(dialog->title_text(), QStringLiteral("Güvenlik Doğrulaması Başarısız"));
    dialog->reject();  // closed some other way (Alt+F4): the chain's quit runs
    EXPECT_EQ(closed, 1);
}

TEST_F(StartupServicesTest, ThePollReachesTheMainWindowAndAShutdownOpensTheCountdown) {
    test::FakeMakerServer maker;
    HttpClient client;
    maker.set_status_json(R"({"announcement":{"title":"Duyuru","id":"d1"}})");
    const QString url = QString::fromStdString(maker.status_url());
    OrvuStartupServices services;
    // The function holds a reference to the client, so the client is declared before the services
    // and destroyed after them.
    services.set_status_fetch_function([url, &client] { return fetch_remote_status(url, with(client)); });
    services.set_poll_intervals_for_tests(10, 40);
    std::vector<std::pair<bool, std::string>> states;
    services.set_announcement_sink([&](bool active, const ordered_json& info) {
        // An announcement without an id is recorded with an empty string instead of throwing.
        states.emplace_back(active, info.value("id", ""));
    });
    QWidget main_window;
    services.set_main_window(&main_window);
    services.start_remote_controller();
    ASSERT_TRUE(test::wait_until([&] { return !states.empty(); }));
    EXPECT_EQ(states.front(), (std::pair<bool, std::string>{true, "d1"}));

    // The document changes while polling goes on, so a later poll has to pick up the shutdown.
    maker.set_status_json(R"({"shutdown":"yes","countdown":5})");
    ASSERT_TRUE(test::wait_until([&] { return services.remote_watcher()->active_dialog() != nullptr; }));
    auto* countdown = qobject_cast<ShutdownCountdownDialog*>(services.remote_watcher()->active_dialog());
    ASSERT_NE(countdown, nullptr);
    EXPECT_TRUE(countdown->isVisible());
    EXPECT_EQ(countdown->seconds_left(), 5);
    // The count is taken once the countdown is open; with the short intervals set above, polling
    // that went on would raise it during the wait.
    const int polls = maker.status_requests();
    QTest::qWait(150);
    EXPECT_EQ(maker.status_requests(), polls);  // no further polls
    services.stop_remote_poll();
    // The ticking stops before the dialog is deleted, so the countdown can't run out in the test.
    // Deleting it here also means TearDown no longer finds it among the open windows.
    countdown->stop_ticking_for_tests();
    delete countdown;
}
