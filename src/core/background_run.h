#pragma once
// The one road for background work of the parts that have no task runner of
// their own (the main window's parts use TaskRunner, the home page its pool):
// the process's background pool. Work started here is counted until it ends
// (tests read the count), can be waited for, and is cancelled at quit: work
// still queued then does not run. A result reaches its receiver on the GUI
// thread through a QFutureWatcher that the receiver owns, so a receiver gone
// by then gets nothing and no worker touches it.
//
// Use:
//     run_in_background(this, [client] { return client->authenticate(); },
//                       [this](const AuthResult& r) { ... });
#include "core/background_task.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <functional>
#include <vector>
#include <type_traits>
#include <utility>

namespace orvu {

// The pool every piece of work started here runs on (made at first use).
// Before the application object goes, its queued work is dropped and its
// running work waited for.
QThreadPool* background_pool();

// Work started here (queued or running) that has not ended yet.
int background_work_running();

// Waits up to |wait_ms| (negative: for ever) for the work started here to
// end; true when none is left.
bool wait_for_background_work(int wait_ms = -1);

// Quit: work still queued does not run (its receivers get nothing), then
// waits up to |wait_ms| (negative: for ever) for the running work to end.
// True when none is left. Work started afterwards does not run either.
bool stop_background_work(int wait_ms = -1);

// True once stop_background_work has been called.
bool background_work_stopped();

// Test seam: work started after this runs again (after a test of the quit).
void resume_background_work_for_tests();

namespace detail {
void background_work_began();
void background_work_ended();

// Ends its piece of work's count when it goes.
struct BackgroundCount {
    BackgroundCount() = default;
    ~BackgroundCount() { background_work_ended(); }
    BackgroundCount(const BackgroundCount&) = delete;
    BackgroundCount& operator=(const BackgroundCount&) = delete;
};
}  // namespace detail

// Runs |work| on the background pool; the future holds its result (a
// default value when the work was cancelled at quit before it began).
template <class Work>
auto start_background(Work work) -> QFuture<std::decay_t<decltype(work())>> {
    using R = std::decay_t<decltype(work())>;
    detail::background_work_began();
    return QtConcurrent::run(background_pool(), [work = std::move(work)]() mutable -> R {
        detail::BackgroundCount count;
        if (background_work_stopped()) {
            if constexpr (std::is_void<R>::value)
                return;
            else
                return R{};
        }
        return work();
    });
}

// Runs |work| on the background pool and hands its result to |deliver| on
// the GUI thread while |receiver| exists (never when |receiver| is null, nor
// when the work failed or was cancelled at quit).
template <class Work, class Deliver>
void run_in_background(QObject* receiver, Work work, Deliver deliver) {
    using R = std::decay_t<decltype(work())>;
    if (!receiver) {
        start_background(std::move(work));
        return;
    }
    auto* watcher = new QFutureWatcher<R>(receiver);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                     [watcher, deliver = std::move(deliver)]() mutable {
                         watcher->deleteLater();
                         if (background_work_stopped()) return;
                         try {
                             if constexpr (std::is_void<R>::value) {
                                 watcher->waitForFinished();
                                 deliver();
                             } else {
                                 deliver(watcher->result());
                             }
                         } catch (...) {
                             // A failed piece of work (or its receiver) must not escape into the event loop.
                         }
                     });
    watcher->setFuture(start_background(std::move(work)));
}

// Starts |task| on the background pool, counted like the work above; a task
// cancelled at quit before it began never reports.
void start_background_task(BackgroundTask* task);

// Runs |write| (a file save) on the pool of saves, which no other work
// shares: a save never waits behind a request that hangs. It runs even when
// it is still queued at quit, and the quit waits for it (see
// wait_for_background_writes); it is not counted as background work.
void start_background_write(std::function<void()> write);

// Saves started with start_background_write that have not ended yet.
int background_writes_pending();

// Waits up to |wait_ms| (negative: for ever) for every save started with
// start_background_write, also those started while it waits; true when
// none is left.
bool wait_for_background_writes(int wait_ms = -1);

// The pools of work that is not a save and that the quit stops: the
// process-wide Qt pool (the task runner's, the image fetches') always, and
// every pool registered here (the artwork loader's) while it exists.
void register_quit_pool(QThreadPool* pool);
void unregister_quit_pool(QThreadPool* pool);

// Quit: the queued work of those pools does not run, then waits up to
// |wait_ms| in all (negative: for ever) for their running work to end.
// True when none is left running.
bool stop_quit_pools(int wait_ms);

}  // namespace orvu
