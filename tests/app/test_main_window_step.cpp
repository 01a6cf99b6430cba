// The main window as the start-up chain's step: built for a signed-in client,
// revealed through the reveal gate once its home page is ready, handing its
// logout request on, and releasing playback for the clean-up.
#include "app/main_window_step.h"

#include "app/cleanup.h"
#include "core/background_run.h"
#include "core/file_writer.h"
#include "core/stores.h"
#include "core/watch_records.h"

#include "core/api.h"
#include "ui/reveal_gate.h"
#include "mainwindow/main_window.h"
#include "mainwindow/watch_sync.h"
#include "support/busy_writer.h"
#include "support/fake_panel.h"
#include "support/test_gate.h"
#include "support/temp_app_dir.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTest>
#include <QThreadPool>
#include <QWidget>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

using namespace orvu;

namespace {

bool wait_for(const std::function<bool()>& done, int ms = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QTest::qWait(5);
    return done();
}

class MainWindowStepTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.is_valid());
        panel.set_catalogue(test::small_catalogue());
        PlayerPage::set_extra_vlc_args_for_tests({QStringLiteral("--aout=adummy"), QStringLiteral("--vout=dummy")});
        QApplication::setQuitOnLastWindowClosed(false);
    }
    void TearDown() override {
        step.reset();
        QThreadPool::globalInstance()->waitForDone(10000);
        QApplication::setQuitOnLastWindowClosed(false);
    }
    ProviderClient client() {
        return std::make_shared<XtreamAPI>(QString::fromStdString(panel.base_url()), QStringLiteral("demo"),
                                           QStringLiteral("secret"));
    }

    test::ScopedAppDir dir;
    test::FakePanel panel;
    std::unique_ptr<MainWindowStep> step;
};

}  // namespace

TEST_F(MainWindowStepTest, RevealsTheWindowOnceTheHomePageIsReady) {
    int logouts = 0;
    step = make_main_window_factory()(client(), [&] { ++logouts; });
    auto* adapter = static_cast<MainWindowAdapter*>(step.get());
    ASSERT_TRUE(step->window());
    EXPECT_FALSE(step->window()->isVisible());

    QWidget login;
    login.setAttribute(Qt::WA_DontShowOnScreen, true);
    login.show();
    bool revealed = false;
    bool ready = false;
    step->start_reveal(nullptr, &login, [&](bool ok) {
        revealed = true;
        ready = ok;
    });
    ASSERT_TRUE(adapter->reveal());
    MainWindowReveal::Timing fast;
    fast.min_hold_ms = 0;
    fast.fade_in_ms = 1;
    adapter->reveal()->set_timing_for_tests(fast);
    EXPECT_TRUE(step->window()->isVisible());  // laid out off screen
    EXPECT_FALSE(login.isVisible());

    // The reveal may wait out the home page's picture grace after its data.
    ASSERT_TRUE(wait_for([&] { return revealed; }, 20000));
    EXPECT_TRUE(ready);
    EXPECT_TRUE(step->window()->isVisible());
    EXPECT_FALSE(step->window()->testAttribute(Qt::WA_DontShowOnScreen));
    EXPECT_TRUE(QApplication::quitOnLastWindowClosed());

    // The window's logout request reaches the chain.
    adapter->main_window()->log_out();
    EXPECT_EQ(logouts, 1);
    step->set_logging_out(true);
    EXPECT_TRUE(adapter->main_window()->is_logging_out());
}

TEST_F(MainWindowStepTest, ReleasePlaybackLetsGoOfTheEngine) {
    step = make_main_window_factory()(client(), [] {});
    auto* adapter = static_cast<MainWindowAdapter*>(step.get());
    ASSERT_TRUE(adapter->main_window()->player()->media_player());
    step->release_playback();
    EXPECT_EQ(adapter->main_window()->player()->media_player(), nullptr);
    EXPECT_EQ(adapter->main_window()->player()->vlc_instance(), nullptr);
    step->release_playback();  // a second call finds nothing left
}

// The clean-up of a quit (or a quit signal) while a film plays: the stop's
// save of the film's last position is queued on the file writer, which is
// still busy with an earlier write; the clean-up ends the process only once
// it has landed, with no "*.tmp" left.
TEST_F(MainWindowStepTest, TheCleanUpEndsOnlyOnceThePlayingFilmsPositionIsOnDisk) {
    step = make_main_window_factory()(client(), [] {});
    MainWindow* w = static_cast<MainWindowAdapter*>(step.get())->main_window();
    shared_file_writer().flush();
    const std::string key = "http://panel/movie/5001.mkv";
    w->watch()->store_record(QString::fromStdString(key),
                             tick_watch_record(1234000, 5400000, {{"type", "vod"}, {"id", "5001"}}, 1800000000));
    std::mutex hold;
    hold.lock();
    test::keep_writer_busy(shared_file_writer(), hold, dir.file_path(QStringLiteral("busy.json")));
    std::thread release_later([&hold] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        hold.unlock();
    });

    Cleanup cleanup;
    bool ended = false;
    cleanup.set_release_resources([this] { step->release_playback(); });
    cleanup.set_end_process([&](int code) { ended = code == 0; });
    cleanup.run();
    release_later.join();
    EXPECT_TRUE(ended);
    const std::optional<ordered_json> saved = parse_json(dir.read_file(QStringLiteral("resume_state.json")));
    ASSERT_TRUE(saved);
    EXPECT_EQ((*saved)[key]["time"], 1234000);
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*.tmp")}, QDir::Files).isEmpty());
}

// The quit while the panel never answers: its requests hang on the window's
// pools, and work that hangs holds every thread of the background pool. A
// heart clicked just before the quit and a save started then (a catalogue
// cache's) are both on disk when the process ends, and the end comes within
// a few seconds.
TEST_F(MainWindowStepTest, TheQuitLandsEverySaveAskedForWhileThePanelNeverAnswers) {
    auto never = std::make_shared<test::Gate>();
    test::PanelFailure hang;
    hang.status = 0;
    hang.before_answer = [never] { never->wait(); };
    panel.fail_action("*", hang);
    step = make_main_window_factory()(client(), [] {});
    MainWindow* w = static_cast<MainWindowAdapter*>(step.get())->main_window();
    ASSERT_TRUE(wait_for([&] { return never->was_reached(); }, 10000));  // a request hangs
    for (int i = 0; i < background_pool()->maxThreadCount(); ++i) start_background([never] { never->wait(); });

    const QString cache = dir.file_path(QStringLiteral("cache_data.json"));
    start_background_write([cache] { save_file_atomic(cache, "{\"saved\": true}"); });
    ASSERT_TRUE(w->favorites_manager()->toggle_favorite(
        QStringLiteral("vod"), {{"id", 5001}, {"name", "Kara"}, {"type", "vod"}}));  // the heart

    Cleanup cleanup;
    bool ended = false;
    cleanup.set_release_resources([this] { step->release_playback(); });
    cleanup.set_end_process([&](int code) { ended = code == 0; });
    QElapsedTimer clock;
    clock.start();
    cleanup.run();
    const qint64 took = clock.elapsed();
    RecordProperty("quit_ms", int(took));
    std::printf("the quit took %lld ms\n", static_cast<long long>(took));
    EXPECT_TRUE(ended);
    EXPECT_LT(took, 5000);

    const std::optional<ordered_json> favorites = parse_json(dir.read_file(QStringLiteral("favorites.json")));
    ASSERT_TRUE(favorites);
    ASSERT_EQ((*favorites)["vod"].size(), 1u);
    EXPECT_EQ((*favorites)["vod"][0]["id"], 5001);
    EXPECT_EQ(dir.read_file(QStringLiteral("cache_data.json")), "{\"saved\": true}");

    never->release();
    resume_background_work_for_tests();
}
