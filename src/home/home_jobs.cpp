/*
 * Runs background tasks on a small private thread pool and caps how many queued jobs are in
 * flight. A submitted job waits in arrival order until _pump wraps it in a BackgroundTask,
 * connects its signals and starts it, by default through run_bg, which also records the signal
 * carrier under the owner. The result or error signal frees the slot, runs the handler and pumps
 * again. The counter and the queue have no lock, so submit and signal delivery must share one
 * thread.
 */
#include "home/home_jobs.h"

#include "core/background_run.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>

namespace orvu {

namespace {
void stop_home_pool_at_app_end() { stop_home_pool(-1); }
}  // namespace

QThreadPool* home_pool() {
    // Never destroyed; before the application object and the static objects
    // its work uses go (the parsers' patterns), its queued work is dropped
    // and its running work waited for.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(HOME_POOL_THREADS);
        p->setObjectName(QStringLiteral("home_pool"));
        qAddPostRoutine(stop_home_pool_at_app_end);
        register_quit_pool(p);  // the quit drops its queued work with the other pools'
        return p;
    }();
    return pool;
}

bool stop_home_pool(int wait_ms) {
    QThreadPool* pool = home_pool();
    // Clearing first limits the wait to tasks already started; otherwise it would cover the whole
    // queue.
    pool->clear();  // a dropped task never reports
    return pool->waitForDone(wait_ms);
}

HomeTaskSet* HomeTaskSet::of(QObject* owner) {
    if (!owner) return nullptr;
    if (auto* set = owner->findChild<HomeTaskSet*>(QString(), Qt::FindDirectChildrenOnly)) return set;
    return new HomeTaskSet(owner);
}

int HomeTaskSet::running() const {
    int n = 0;
    for (const auto& t : _tasks) n += t ? 1 : 0;
    return n;
}

void HomeTaskSet::add(TaskSignals* carrier) {
    if (!carrier) return;
    // Forget carriers that have delivered (they delete themselves).
    QVector<QPointer<TaskSignals>> live;
    for (const auto& t : _tasks)
        if (t) live << t;
    live << QPointer<TaskSignals>(carrier);
    _tasks = std::move(live);
}

void run_bg(QObject* owner, BackgroundTask* task, QThreadPool* pool) {
    if (!task) return;
    // The carrier is taken before the start: from then on a worker may finish the task, and a
    // QRunnable is by default deleted after its run.
    if (HomeTaskSet* set = HomeTaskSet::of(owner)) set->add(task->task_signals());
    (pool ? pool : home_pool())->start(task);
}

// A limit of 0 or less becomes 1, as _pump would otherwise start nothing.
JobQueue::JobQueue(QObject* task_owner, int limit, QObject* parent)
    : QObject(parent), _task_owner(task_owner), _limit(limit > 0 ? limit : 1) {}

void JobQueue::submit(Function fn, ResultHandler on_result, ErrorHandler on_error, QObject* target) {
    Job job;
    job.fn = std::move(fn);
    job.on_result = std::move(on_result);
    job.on_error = std::move(on_error);
    job.target = target;
    // A null QPointer alone could not tell a destroyed target from one never given.
    job.has_target = target != nullptr;
    _queue.push_back(std::move(job));
    _pump();
}

void JobQueue::_pump() {
    while (_running < _limit && !_queue.empty()) {
        Job job = std::move(_queue.front());
        _queue.pop_front();
        auto* task = new BackgroundTask(job.fn);
        // Counted, and already off the queue, before the start, so a starter that reports at once
        // re-enters _pump with correct numbers. With a limit of 2 and three jobs, the third waits
        // until _done or _failed lowers the count.
        ++_running;
        connect(task->task_signals(), &TaskSignals::result, this,
                [this, job](const QVariant& value) { _done(job, value); });
        connect(task->task_signals(), &TaskSignals::error, this, [this, job](const QString&) { _failed(job); });
        if (_starter)
            _starter(task);
        else
            run_bg(_task_owner.data(), task);
    }
}

// The slot is given back before the handler runs and the pump follows the catch blocks, so a
// throwing handler cannot stall the queue.
void JobQueue::_done(const Job& job, const QVariant& value) {
    --_running;
    if (job.on_result && (!job.has_target || job.target)) {
        try {
            job.on_result(value);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "[HomePage] iş sonucu işlenemedi: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "[HomePage] iş sonucu işlenemedi: bilinmeyen hata\n");
        }
    }
    _pump();
}

void JobQueue::_failed(const Job& job) {
    --_running;
    if (job.on_error && (!job.has_target || job.target)) {
        try {
            job.on_error();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "[HomePage] iş hatası işlenemedi: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "[HomePage] iş hatası işlenemedi: bilinmeyen hata\n");
        }
    }
    _pump();
}

}  // namespace orvu
