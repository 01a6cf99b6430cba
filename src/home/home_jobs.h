#pragma once
// The home page's own worker pool (3 threads, separate from the process-wide
// pool), run_bg, which starts a BackgroundTask on it and keeps its signal
// carrier referenced until it reports, and JobQueue, which lets at most a
// fixed number of queued jobs run at once. GUI thread; no widget headers.
#include "core/background_task.h"

#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <QVariant>
#include <QVector>

#include <deque>
#include <functional>

namespace orvu {

inline constexpr int HOME_POOL_THREADS = 3;

// The home worker pool, made at first use; stopped (stop_home_pool) before
// the application object goes.
QThreadPool* home_pool();

// Quit: the home pool's queued work is dropped (it never reports) and its
// running work waited for up to |wait_ms| (negative: for ever); true when
// none is left.
bool stop_home_pool(int wait_ms);

// The running home tasks of one host window (its `_home_tasks`): the signal
// carriers of the tasks started through run_bg until they report.
class HomeTaskSet final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HomeTaskSet)

public:
    // The set kept under |owner| (made at first use).
    static HomeTaskSet* of(QObject* owner);
    int running() const;

    void add(TaskSignals* carrier);

private:
    explicit HomeTaskSet(QObject* owner) : QObject(owner) {}
    QVector<QPointer<TaskSignals>> _tasks;
};

// Starts |task| on the home pool (or |pool| when given) and keeps it in
// |owner|'s task set until its result or error has been delivered. Connect
// the task's handlers before calling.
void run_bg(QObject* owner, BackgroundTask* task, QThreadPool* pool = nullptr);

// Runs queued jobs on the home pool, at most |limit| at once, in submission
// order. Results and errors come back on the GUI thread.
class JobQueue final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(JobQueue)

public:
    using Function = std::function<QVariant()>;
    using ResultHandler = std::function<void(const QVariant&)>;
    using ErrorHandler = std::function<void()>;
    // Starts one task (test seam; default: run_bg on the home pool).
    using Starter = std::function<void(BackgroundTask*)>;

    JobQueue(QObject* task_owner, int limit, QObject* parent = nullptr);

    // Queues a job. The handlers are skipped when |target| (if given) has been
    // destroyed by the time the job reports.
    void submit(Function fn, ResultHandler on_result, ErrorHandler on_error = {}, QObject* target = nullptr);

    int limit() const { return _limit; }
    int running() const { return _running; }
    int waiting() const { return int(_queue.size()); }

    void set_starter_for_tests(Starter starter) { _starter = std::move(starter); }

private:
    struct Job {
        Function fn;
        ResultHandler on_result;
        ErrorHandler on_error;
        QPointer<QObject> target;
        bool has_target = false;
    };
    void _pump();
    void _done(const Job& job, const QVariant& value);
    void _failed(const Job& job);

    QPointer<QObject> _task_owner;
    int _limit;
    int _running = 0;
    std::deque<Job> _queue;
    Starter _starter;
};

}  // namespace orvu
