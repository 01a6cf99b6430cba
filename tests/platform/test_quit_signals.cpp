// SIGINT and SIGTERM handed over to the GUI thread.
#include "platform/platform.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include <unistd.h>

using namespace orvu;

TEST(QuitSignals, ReachTheCallbackOnTheGuiThread) {
    std::vector<int> received;
    bool on_gui_thread = false;
    ASSERT_TRUE(install_quit_signal_handlers([&](int sig) {
        received.push_back(sig);
        on_gui_thread = QThread::currentThread() == QCoreApplication::instance()->thread();
    }));
    ::raise(SIGTERM);
    std::thread([] { ::kill(::getpid(), SIGINT); }).join();
    EXPECT_TRUE(orvu::test::wait_until([&] { return received.size() == size_t(2); }));
    EXPECT_EQ(received, (std::vector<int>{SIGTERM, SIGINT}));
    EXPECT_TRUE(on_gui_thread);
}

namespace {

// How many of this process's threads are the quit-signal watch thread.
int watch_threads() {
    int count = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "orvu-quit-watch")
            ++count;
    }
    return count;
}

}  // namespace

TEST(QuitSignals, TheWatchThreadEndsAndIsJoinedWhenAskedAndStartsAgain) {
    std::vector<int> received;
    ASSERT_TRUE(install_quit_signal_handlers([&](int sig) { received.push_back(sig); }));
    EXPECT_TRUE(quit_signal_watch_running_for_tests());
    EXPECT_EQ(watch_threads(), 1);

    stop_quit_signal_watch();
    EXPECT_FALSE(quit_signal_watch_running_for_tests());
    EXPECT_EQ(watch_threads(), 0);  // joined: the thread itself is gone
    stop_quit_signal_watch();       // a second stop is harmless
    EXPECT_FALSE(quit_signal_watch_running_for_tests());

    // A second install starts a new watch; signals still reach the callback.
    ASSERT_TRUE(install_quit_signal_handlers([&](int sig) { received.push_back(sig); }));
    EXPECT_TRUE(quit_signal_watch_running_for_tests());
    EXPECT_EQ(watch_threads(), 1);
    ::raise(SIGINT);
    EXPECT_TRUE(orvu::test::wait_until([&] { return received.size() == size_t(1); }));
    EXPECT_EQ(received, (std::vector<int>{SIGINT}));

    // A stop while a signal waits for the GUI thread ends the watch without
    // ending the process; the signal still reaches the callback.
    ::raise(SIGTERM);
    stop_quit_signal_watch();
    EXPECT_FALSE(quit_signal_watch_running_for_tests());
    EXPECT_EQ(watch_threads(), 0);
    EXPECT_TRUE(orvu::test::wait_until([&] { return received.size() == size_t(2); }));
    EXPECT_EQ(received, (std::vector<int>{SIGINT, SIGTERM}));

    ASSERT_TRUE(install_quit_signal_handlers([&](int sig) { received.push_back(sig); }));
    EXPECT_TRUE(quit_signal_watch_running_for_tests());
}

TEST(QuitSignalsDeathTest, ASignalTheBusyGuiThreadNeverTakesEndsTheProcessAfterTheLastStep) {
    // The child runs this program again (it has its own application object)
    // and keeps its GUI thread busy; a watch that was stopped and started
    // again still ends it, with the shell's code for SIGTERM.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            install_quit_signal_handlers([](int) {}, [] { std::fprintf(stderr, "last step ran\n"); });
            stop_quit_signal_watch();
            install_quit_signal_handlers([](int) {}, [] { std::fprintf(stderr, "last step ran\n"); });
            ::raise(SIGTERM);
            for (int i = 0; i < 600; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));  // busy: never reads its events
            std::_Exit(3);
        },
        ::testing::ExitedWithCode(128 + SIGTERM), "not taken by the busy GUI thread.*last step ran");
}
