#pragma once
// Acting on a modal dialog from inside its own event loop: the test arms the
// poll, then makes the call that opens the dialog and blocks. Header-only,
// for tests that link Qt Widgets.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>
#include <memory>

namespace orvu::test {

// Runs |act| once on the first dialog of type T that is the active modal
// widget, polled every 10 ms from the event loop. The poll ends after |act|,
// with |owner| when one is given, or after |timeout_ms|.
template <class T>
void when_modal(std::function<void(T*)> act, QObject* owner = nullptr, int timeout_ms = 8000) {
    auto* timer = new QTimer(owner);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, clock, act, timeout_ms] {
        if (T* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(dialog);
        } else if (clock->elapsed() > timeout_ms) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

}  // namespace orvu::test
