// The reveal gate keeps the main window off screen until the home page is
// ready (or gives up), holds a minimum time, fades the splash out and the
// window in, and reports once.
#include "ui/reveal_gate.h"

#include <QApplication>
#include <QSignalSpy>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace orvu;

namespace {

// Keeps the callback and does not answer it, so each test decides when the page is ready, with
// which result, or whether it answers at all. The -1 stands for not having been asked yet.
class FakeHomePage : public RevealReadyPage {
public:
    void when_ready(std::function<void(bool)> callback, int timeout_ms) override {
        callbacks.push_back(std::move(callback));
        asked_timeout = timeout_ms;
    }
    void prepare_reveal() override { ++prepare_calls; }

    std::vector<std::function<void(bool)>> callbacks;
    int asked_timeout = -1;
    int prepare_calls = 0;
};

// Holds the page without owning it. It may be null, which is how a window without a home page is
// played.
class FakeMainWindow : public QWidget, public RevealHost {
public:
    explicit FakeMainWindow(RevealReadyPage* page) : _page(page) { resize(400, 300); }
    RevealReadyPage* reveal_ready_page() override { return _page; }

private:
    RevealReadyPage* _page;
};

class FakeSplash : public QWidget, public RevealSplash {
public:
    // Calls done before returning, so the splash adds no wait of its own and what follows it runs
    // in the same turn.
    void smooth_close(std::function<void()> done) override {
        ++smooth_close_calls;
        close();
        done();
    }
    int smooth_close_calls = 0;
};

struct Deferred {
    int ms;
    std::function<void()> fn;
};

// A gate over fakes with an injected clock and deferral, and a 1 ms fade.
struct GateFixture {
    // The order of the members matters. The page comes before the window that points to it, and
    // the gate comes last, so it is destroyed first while the window, splash and login it was
    // given still exist.
    explicit GateFixture(bool with_page = true, int timeout_ms = MainWindowReveal::READY_TIMEOUT_MS)
        : window(with_page ? &page : nullptr) {
        splash.resize(200, 100);
        splash.show();
        login.resize(200, 100);
        login.show();
        gate = std::make_unique<MainWindowReveal>(&window, &splash, &login, timeout_ms);
        MainWindowReveal::Timing timing;
        // The fade alone is shortened; the minimum hold and the watchdog's extra time keep their
        // defaults, and the tests count on them.
        timing.fade_in_ms = 1;
        gate->set_timing_for_tests(timing);
        gate->set_clock_for_tests([this] { return now; });
        gate->set_deferral_for_tests([this](int ms, std::function<void()> fn) { deferred.push_back({ms, fn}); });
        // The gate switches this on when it is finished. It is set to off before and after each
        // test, so that closing a fixture's windows cannot quit the application the later tests
        // need.
        QApplication::setQuitOnLastWindowClosed(false);
    }
    ~GateFixture() { QApplication::setQuitOnLastWindowClosed(false); }

    // Runs the deferred calls recorded so far.
    void run_deferred() {
        // The list is taken out before the calls run, because a call may defer another one. That
        // goes into the emptied list and waits for the next run_deferred(), where it can be
        // checked first.
        auto pending = std::move(deferred);
        deferred.clear();
        for (auto& d : pending) d.fn();
    }

    qint64 now = 0;
    FakeHomePage page;
    FakeMainWindow window;
    FakeSplash splash;
    QWidget login;
    std::vector<Deferred> deferred;
    std::unique_ptr<MainWindowReveal> gate;
};

}  // namespace

TEST(RevealGate, StartShowsWindowOffScreenHidesLoginAndAsksHomePage) {
    GateFixture f;
    f.gate->start();
    EXPECT_TRUE(f.window.isVisible());
    // To Qt the window is visible, so it is laid out and can load, while the attribute keeps it
    // off the screen.
    EXPECT_TRUE(f.window.testAttribute(Qt::WA_DontShowOnScreen));
    EXPECT_TRUE(f.gate->is_offscreen());
    EXPECT_FALSE(f.login.isVisible());
    ASSERT_EQ(f.page.callbacks.size(), 1u);
    EXPECT_EQ(f.page.asked_timeout, 15000);
    EXPECT_TRUE(f.gate->watchdog_active());
    // 17500 ms in all: the watchdog must leave the home page its full time and step in only after
    // that.
    EXPECT_EQ(f.gate->watchdog_interval(), 15000 + 2500);
}

TEST(RevealGate, ReadyEarlyStillWaitsOutTheMinimumHold) {
    GateFixture f;
    QSignalSpy revealed(f.gate.get(), &MainWindowReveal::revealed);
    f.gate->start();
    f.now = 100;
    f.page.callbacks.at(0)(true);
    ASSERT_EQ(f.deferred.size(), 1u);
    // The hold is 700 ms from the start, and 100 have passed.
    EXPECT_EQ(f.deferred[0].ms, 600);
    EXPECT_FALSE(f.gate->is_done());
    EXPECT_EQ(f.splash.smooth_close_calls, 0);

    f.now = 700;
    f.run_deferred();
    // Done means that the reveal has begun, not that it is over: the signal arrives after the
    // fade, which needs the event loop run by the wait below.
    EXPECT_TRUE(f.gate->is_done());
    EXPECT_FALSE(f.gate->watchdog_active());
    EXPECT_EQ(f.page.prepare_calls, 1);
    EXPECT_EQ(f.splash.smooth_close_calls, 1);

    ASSERT_TRUE(revealed.wait(2000));
    ASSERT_EQ(revealed.count(), 1);
    EXPECT_TRUE(revealed.at(0).at(0).toBool());
    EXPECT_FALSE(f.window.testAttribute(Qt::WA_DontShowOnScreen));
    EXPECT_TRUE(f.window.isVisible());
    EXPECT_DOUBLE_EQ(f.window.windowOpacity(), 1.0);
    // Until now the setting was off. With the main window up, closing the last window may end the
    // program again.
    EXPECT_TRUE(QApplication::quitOnLastWindowClosed());
}

TEST(RevealGate, HomePageGivingUpRevealsWithFalse) {
    GateFixture f;
    QSignalSpy revealed(f.gate.get(), &MainWindowReveal::revealed);
    f.gate->start();
    f.now = 15000;
    f.page.callbacks.at(0)(false);
    EXPECT_TRUE(f.gate->is_done());
    // At 15000 ms the hold is long over, so the reveal starts inside the callback with nothing put
    // off.
    EXPECT_TRUE(f.deferred.empty());
    ASSERT_TRUE(revealed.wait(2000));
    EXPECT_FALSE(revealed.at(0).at(0).toBool());
}

TEST(RevealGate, WatchdogAndLateAnswerRevealOnce) {
    GateFixture f(true, 0);
    MainWindowReveal::Timing timing;
    timing.fade_in_ms = 1;
    // The injected clock stands at 0 and this test runs no deferred calls, so with a hold the
    // reveal would be put off and never happen.
    timing.min_hold_ms = 0;
    timing.watchdog_extra_ms = 5;  // the watchdog fires 5 ms after start
    f.gate->set_timing_for_tests(timing);
    QSignalSpy revealed(f.gate.get(), &MainWindowReveal::revealed);
    f.gate->start();
    ASSERT_TRUE(revealed.wait(2000));
    // The window is already shown when this comes. The late true must neither send a second signal
    // nor change the false already reported, nor prepare the page again.
    f.page.callbacks.at(0)(true);  // the home page answers after the watchdog
    QApplication::processEvents();
    ASSERT_EQ(revealed.count(), 1);
    EXPECT_FALSE(revealed.at(0).at(0).toBool());
    EXPECT_EQ(f.page.prepare_calls, 1);
}

TEST(RevealGate, DestroyedSplashCountsAsNotVisible) {
    GateFixture f;
    auto* gone = new FakeSplash;
    gone->show();
    // A second gate over the same window, with a splash the test can delete itself. The fixture's
    // own gate is never started. No login window is given, which start() has to accept.
    MainWindowReveal gate(&f.window, gone, nullptr, 15000);
    MainWindowReveal::Timing timing;
    timing.fade_in_ms = 1;
    gate.set_timing_for_tests(timing);
    gate.set_clock_for_tests([&f] { return f.now; });
    QSignalSpy own(&gate, &MainWindowReveal::revealed);
    gate.start();
    // Deleted between start and reveal. The gate must notice this and go on without smooth_close()
    // on a dead pointer.
    delete gone;
    // Past the 700 ms hold, because this gate has no injected deferral that the test could run by
    // hand.
    f.now = 900;
    f.page.callbacks.back()(true);
    EXPECT_TRUE(gate.is_done());
    ASSERT_TRUE(own.wait(2000));
    EXPECT_TRUE(own.at(0).at(0).toBool());
}

TEST(RevealGate, WithoutHomePageRevealsOnNextTurnAfterTheHold) {
    GateFixture f(false);
    QSignalSpy revealed(f.gate.get(), &MainWindowReveal::revealed);
    f.gate->start();
    ASSERT_EQ(f.deferred.size(), 1u);
    // Without a page there is nobody to ask, but the reveal does not start inside start() itself.
    // It is put off by one turn, so the caller can finish first.
    EXPECT_EQ(f.deferred[0].ms, 0);
    f.now = 10;
    f.run_deferred();  // the next turn: still inside the hold
    ASSERT_EQ(f.deferred.size(), 1u);
    // Ten of the 700 ms have passed, so the same call puts itself off again for the rest.
    EXPECT_EQ(f.deferred[0].ms, 690);
    f.now = 700;
    f.run_deferred();
    EXPECT_TRUE(f.gate->is_done());
    ASSERT_TRUE(revealed.wait(2000));
    // No page to wait for counts as ready, not as giving up.
    EXPECT_TRUE(revealed.at(0).at(0).toBool());
    EXPECT_FALSE(f.login.isVisible());
}
