#pragma once
// The application object of the GUI benchmarks: it times every event handled
// on the GUI thread (outermost only); the longest since the last reset is the
// longest the event loop was held up.
#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>

namespace orvu::bench {

class TimingApp final : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        if (_depth > 0) return QApplication::notify(receiver, event);
        ++_depth;
        QElapsedTimer timer;
        timer.start();
        const bool result = QApplication::notify(receiver, event);
        longest_ms = std::max(longest_ms, timer.nsecsElapsed() / 1e6);
        --_depth;
        return result;
    }
    double longest_ms = 0.0;

private:
    int _depth = 0;
};

}  // namespace orvu::bench
