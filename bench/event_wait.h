#pragma once
// Waits of the GUI benchmarks that keep the event loop running.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <functional>

namespace orvu::bench {

// Runs the event loop until |done| holds; false on time-out.
inline bool pump_until(const std::function<bool()>& done, int timeout_ms) {
    QElapsedTimer total;
    total.start();
    while (!done()) {
        if (total.elapsed() > timeout_ms) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

// Waits |ms| with the event loop running.
inline void dwell(int ms) {
    QElapsedTimer timer;
    timer.start();
    pump_until([&] { return timer.elapsed() >= ms; }, ms + 1000);
}

}  // namespace orvu::bench
