// A test program (the ordinary test entry) whose teardown hangs after all of
// its tests passed, run by test_test_entry. Teardown.Hangs leaves an object
// on the application that never lets go when the application ends;
// Teardown.Quiet leaves nothing.
#include <QApplication>
#include <QObject>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

TEST(Teardown, Hangs) {
    auto* stuck = new QObject(qApp);
    QObject::connect(stuck, &QObject::destroyed, [] {
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    });
    SUCCEED();
}

TEST(Teardown, Quiet) { SUCCEED(); }
