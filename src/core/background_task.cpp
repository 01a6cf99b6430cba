#include "core/background_task.h"

#include "core/crash_log.h"
#include "core/redact.h"

#include <QMetaObject>

#include <exception>

namespace orvu {

void register_task_metatypes() {
    static const int id = qRegisterMetaType<orvu::ordered_json>("orvu::ordered_json");
    Q_UNUSED(id);
}

BackgroundTask::BackgroundTask(Function fn) : _fn(std::move(fn)), _signals(new TaskSignals) {
    register_task_metatypes();
    setAutoDelete(true);
}

BackgroundTask::~BackgroundTask() {
    // A task dropped without running never reports; its carrier goes with it.
    if (!_ran) _signals->deleteLater();
}

void BackgroundTask::run() {
    _ran = true;
    ensure_crash_signal_stack();
    QVariant value;
    QString failure;
    bool failed = false;
    try {
        if (_fn) value = _fn();
    } catch (const std::exception& e) {
        failed = true;
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failed = true;
        failure = QStringLiteral("unknown error");
    }
    // Captured resources are released here, on the worker, not later on the GUI thread.
    _fn = nullptr;
    if (failed) {
        // Failure texts may quote request addresses; they never carry credentials.
        failure = redact(failure);
    }

    // Delivered on the carrier's (GUI) thread; the carrier lives until then and
    // deletes itself afterwards. Receivers destroyed meanwhile are already
    // disconnected, so nothing reaches them.
    TaskSignals* carrier = _signals;
    QMetaObject::invokeMethod(
        carrier,
        [carrier, failed, value = std::move(value), failure = std::move(failure)]() {
            try {
                if (failed)
                    Q_EMIT carrier->error(failure);
                else
                    Q_EMIT carrier->result(value);
            } catch (...) {
                // A receiver's failure must not escape into the event loop.
            }
            carrier->deleteLater();
        },
        Qt::QueuedConnection);
}

}  // namespace orvu
