#pragma once
// The application object of the GUI benchmarks: it times every event handled
// on the GUI thread (outermost only); the longest since the last reset is the
// longest the event loop was held up.
#include "event_wait.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>

#include <cstdio>
#include <ctime>

namespace orvu::bench {

class TimingApp final : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        if (_depth > 0) return QApplication::notify(receiver, event);
        ++_depth;
        QElapsedTimer timer;
        timer.start();
        const double cpu_start = thread_cpu_ms();
        const int type = event->type();
        const char* what = receiver ? receiver->metaObject()->className() : "";
        const bool result = QApplication::notify(receiver, event);
        const double ms = timer.nsecsElapsed() / 1e6;
        if (ms > longest_ms) {
            longest_ms = ms;
            longest_cpu_ms = thread_cpu_ms() - cpu_start;
            longest_event = type;
            longest_receiver = what;
        }
        --_depth;
        return result;
    }
    double longest_ms = 0.0;
    double longest_cpu_ms = 0.0;        // of it, the GUI thread's own CPU time (the rest it waited or was kept off)
    int longest_event = 0;              // QEvent::Type of the longest
    const char* longest_receiver = "";  // its receiver's class

    // Time the calling thread has spent ready to run but kept waiting for a
    // core by the scheduler (the kernel's schedstat), in ms; 0 when unknown.
    static double thread_run_delay_ms() {
        double delay_ns = 0;
        if (FILE* f = std::fopen("/proc/thread-self/schedstat", "r")) {
            unsigned long long on_cpu = 0, waiting = 0;
            if (std::fscanf(f, "%llu %llu", &on_cpu, &waiting) == 2) delay_ns = double(waiting);
            std::fclose(f);
        }
        return delay_ns / 1e6;
    }

    // CPU time of the calling thread.
    static double thread_cpu_ms() {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
    }

private:
    int _depth = 0;
};

}  // namespace orvu::bench
