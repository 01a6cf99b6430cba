#pragma once
// Waits for a condition while the event loop runs; returns whether it held
// within the time limit. (QTRY_* report to Qt Test, not to GoogleTest.)
#include <QElapsedTimer>
#include <QTest>
#include <functional>

namespace orvu::test {

inline bool wait_until(const std::function<bool()>& condition, int timeout_ms = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeout_ms) return false;
        QTest::qWait(10);
    }
    return true;
}

}  // namespace orvu::test
