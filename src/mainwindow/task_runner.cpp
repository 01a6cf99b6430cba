/*
 * Tracks tasks on the global pool through weak pointers to their signal carriers, dropped on a
 * result or an error.
 */
#include "mainwindow/task_runner.h"

#include "core/background_task.h"

#include <QThreadPool>
#include <algorithm>

namespace orvu {

TaskRunner::TaskRunner(QObject* parent) : QObject(parent), _pool(QThreadPool::globalInstance()) {}

void TaskRunner::start(BackgroundTask* task) {
    if (!task) return;
    QPointer<TaskSignals> carrier(task->task_signals());
    _active.append(carrier);
    // Only compared inside release, so the address may outlive the carrier.
    TaskSignals* raw = carrier.data();
    auto release = [this, raw] {
        _active.erase(std::remove_if(_active.begin(), _active.end(),
                                     [raw](const QPointer<TaskSignals>& p) { return p.isNull() || p == raw; }),
                      _active.end());
    };
    // Connected before the pool gets the task, which could otherwise report unheard.
    connect(raw, &TaskSignals::result, this, release);
    connect(raw, &TaskSignals::error, this, release);
    _pool->start(task);
}

int TaskRunner::active_count() const {
    int n = 0;
    // A carrier deleted without reporting stays listed as null until a later release.
    for (const auto& p : _active)
        if (!p.isNull()) ++n;
    return n;
}

}  // namespace orvu
