#pragma once
// Work on a short-lived thread that never keeps the process alive, whose
// result reaches |receiver| on the GUI thread, and only while the receiver
// still exists.
#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <thread>
#include <utility>

namespace orvu {

template <class Work, class Deliver>
void run_detached(QObject* receiver, Work work, Deliver deliver) {
    QPointer<QObject> guard(receiver);
    std::thread([guard = std::move(guard), work = std::move(work), deliver = std::move(deliver)]() mutable {
        auto result = work();
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return;
        QMetaObject::invokeMethod(
            app,
            [guard = std::move(guard), result = std::move(result), deliver = std::move(deliver)]() mutable {
                if (guard)
                    deliver(std::move(result));
            },
            Qt::QueuedConnection);
    }).detach();
}

// As run_detached, with a limit: when no result has come |limit_ms| after the
// start, |give_up| runs instead (on the GUI thread, while the receiver
// exists) and the late result is dropped. |limit_ms| <= 0: no limit.
template <class Work, class Deliver, class GiveUp>
void run_detached_within(QObject* receiver, int limit_ms, Work work, Deliver deliver, GiveUp give_up) {
    // Read and written on the GUI thread only.
    auto settled = std::make_shared<bool>(false);
    run_detached(receiver, std::move(work), [settled, deliver = std::move(deliver)](auto result) mutable {
        if (*settled)
            return;
        *settled = true;
        deliver(std::move(result));
    });
    if (limit_ms > 0)
        QTimer::singleShot(limit_ms, receiver, [settled, give_up = std::move(give_up)]() mutable {
            if (*settled)
                return;
            *settled = true;
            give_up();
        });
}

}  // namespace orvu
