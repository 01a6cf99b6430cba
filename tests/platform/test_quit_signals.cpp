// SIGINT and SIGTERM handed over to the GUI thread.
#include "platform/platform.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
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
