#pragma once
// Work on a short-lived thread that never keeps the process alive, whose
// result reaches |receiver| on the GUI thread, and only while the receiver
// still exists.
#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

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

}  // namespace orvu
