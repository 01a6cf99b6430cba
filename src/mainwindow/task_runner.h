#pragma once
// The main window's task runner: runs background tasks on the global thread
// pool and keeps each one's signal carrier referenced until it reports, so
// the window (and its tests) can tell how many are still under way. Every
// part of the window starts its background work here.
#include <QList>
#include <QObject>
#include <QPointer>

class QThreadPool;

namespace orvu {

class BackgroundTask;
class TaskSignals;

class TaskRunner final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TaskRunner)

public:
    explicit TaskRunner(QObject* parent = nullptr);

    // Runs |task| on the pool and keeps it referenced until it reports.
    // Connect your own result handlers before calling.
    void start(BackgroundTask* task);
    // Tasks started here that have not reported yet.
    int active_count() const;

private:
    QThreadPool* _pool = nullptr;
    QList<QPointer<TaskSignals>> _active;
};

}  // namespace orvu
