#pragma once
// The application object of the GUI benchmarks: it times every event handled
// on the GUI thread (outermost only); the longest since the last reset is the
// longest the event loop was held up.
#include "event_wait.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>

namespace orvu::bench {

class TimingApp final : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        if (_depth > 0) return QApplication::notify(receiver, event);
        ++_depth;
        QElapsedTimer timer;
        timer.start();
        const int type = event->type();
        const char* what = receiver ? receiver->metaObject()->className() : "";
        const bool result = QApplication::notify(receiver, event);
        const double ms = timer.nsecsElapsed() / 1e6;
        if (ms > longest_ms) {
            longest_ms = ms;
            longest_event = type;
            longest_receiver = what;
        }
        --_depth;
        return result;
    }
    double longest_ms = 0.0;
    int longest_event = 0;              // QEvent::Type of the longest
    const char* longest_receiver = "";  // its receiver's class

private:
    int _depth = 0;
};

}  // namespace orvu::bench
