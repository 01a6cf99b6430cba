/*
 * Measures or clears a cache folder on the background pool and brings the size text back to the
 * GUI thread. The worker gets copies of the kind and folder and a share of Progress, so it doesn't
 * touch the job object. Progress answers is_running() and wait(); the watcher's end emits the
 * text, or deletes a detached job.
 */
#include "settings/cache_workers.h"

#include "core/background_run.h"
#include "settings/settings_logic.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace orvu {

namespace {

std::mutex& hook_mutex() {
    static std::mutex m;
    return m;
}

std::function<void()>& hook() {
    static std::function<void()> h;
    return h;
}

void run_hook() {
    std::function<void()> h;
    {
        std::lock_guard<std::mutex> lock(hook_mutex());
        // Copied under the lock but called outside it, so a hook that blocks doesn't hold up
        // setting another.
        h = hook();
    }
    if (h) h();
}

QString run_job(CacheJob::Kind kind, const QString& folder) {
    run_hook();
    if (kind == CacheJob::Kind::Measure) {
        try {
            return measure_cache_folder(folder);
        } catch (...) {
            return QStringLiteral("0.0 MB");
        }
    }
    try {
        clear_cache_folder(folder);
    } catch (...) {
    }
    return QStringLiteral("0.0 KB");
}

}  // namespace

// Whether the work has begun and ended; shared with the worker, which may
// outlive the job.
struct CacheJob::Progress {
    mutable std::mutex mutex;
    mutable std::condition_variable ended_cv;
    bool started = false;
    bool ended = false;
};

void set_cache_worker_hook_for_tests(std::function<void()> h) {
    std::lock_guard<std::mutex> lock(hook_mutex());
    hook() = std::move(h);
}

CacheJob::CacheJob(Kind kind, const QString& folder, QObject* parent)
    : QObject(parent), _kind(kind), _folder(folder), _progress(std::make_shared<Progress>()) {
    // Connected before start() sets a future, so a quick end isn't missed.
    connect(&_watcher, &QFutureWatcherBase::finished, this, [this] {
        if (_detached) {
            deleteLater();
            return;
        }
        if (background_work_stopped()) return;
        Q_EMIT finished(_watcher.result());
    });
}

CacheJob::~CacheJob() = default;

void CacheJob::start() {
    {
        std::lock_guard<std::mutex> lock(_progress->mutex);
        // A job runs once: a second start() does nothing.
        if (_progress->started) return;
        _progress->started = true;
    }
    _watcher.setFuture(start_background([kind = _kind, folder = _folder, progress = _progress] {
        const QString text = run_job(kind, folder);
        std::lock_guard<std::mutex> lock(progress->mutex);
        progress->ended = true;
        progress->ended_cv.notify_all();
        return text;
    }));
}

bool CacheJob::is_running() const {
    std::lock_guard<std::mutex> lock(_progress->mutex);
    return _progress->started && !_progress->ended;
}

bool CacheJob::wait(int wait_ms) const {
    std::unique_lock<std::mutex> lock(_progress->mutex);
    // With no work begun there is nothing to wait for.
    if (!_progress->started) return true;
    return _progress->ended_cv.wait_for(lock, std::chrono::milliseconds(wait_ms), [&] { return _progress->ended; });
}

void CacheJob::detach() {
    // This cuts only connections that the job sends from; the watcher's own connection to it
    // stays, and the later deletion depends on that.
    disconnect();  // its results go nowhere now
    if (!is_running()) {
        // The caller must not use the job after detach().
        delete this;
        return;
    }
    setParent(nullptr);
    // The watcher's end comes after the work's, so it deletes the job.
    _detached = true;
}

}  // namespace orvu
