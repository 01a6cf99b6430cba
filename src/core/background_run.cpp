#include "core/background_run.h"

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace orvu {

namespace {

// Enough for the few peers waited on at once (status, update check, account,
// the provider's account record, cache saves, the cache folder's size).
constexpr int BACKGROUND_POOL_THREADS = 8;

struct Count {
    std::mutex mutex;
    std::condition_variable ended;
    int running = 0;
};

Count& count() {
    static Count* c = new Count;  // never destroyed: workers may still end while the process does
    return *c;
}

std::atomic<bool> g_stopped{false};

void stop_at_app_end() { stop_background_work(-1); }

}  // namespace

QThreadPool* background_pool() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;  // never destroyed: see stop_at_app_end
        p->setMaxThreadCount(BACKGROUND_POOL_THREADS);
        p->setObjectName(QStringLiteral("background_pool"));
        // Before the application object and the static objects the work
        // uses go, the work has ended.
        qAddPostRoutine(stop_at_app_end);
        return p;
    }();
    return pool;
}

int background_work_running() {
    std::lock_guard<std::mutex> lock(count().mutex);
    return count().running;
}

bool wait_for_background_work(int wait_ms) {
    std::unique_lock<std::mutex> lock(count().mutex);
    auto none = [] { return count().running == 0; };
    if (wait_ms < 0) {
        count().ended.wait(lock, none);
        return true;
    }
    return count().ended.wait_for(lock, std::chrono::milliseconds(wait_ms), none);
}

bool stop_background_work(int wait_ms) {
    g_stopped = true;
    return wait_for_background_work(wait_ms);
}

bool background_work_stopped() { return g_stopped.load(); }

void resume_background_work_for_tests() { g_stopped = false; }

namespace detail {

void background_work_began() {
    std::lock_guard<std::mutex> lock(count().mutex);
    ++count().running;
}

void background_work_ended() {
    std::lock_guard<std::mutex> lock(count().mutex);
    --count().running;
    if (count().running == 0) count().ended.notify_all();
}

}  // namespace detail

void start_background_task(BackgroundTask* task) {
    if (!task) return;
    detail::background_work_began();
    background_pool()->start([task] {
        detail::BackgroundCount counted;
        std::unique_ptr<BackgroundTask> own(task);
        own->setAutoDelete(false);
        if (!background_work_stopped()) own->run();
    });
}

void start_background_write(std::function<void()> write) {
    if (!write) return;
    detail::background_work_began();
    background_pool()->start([write = std::move(write)] {
        detail::BackgroundCount counted;
        write();
    });
}

}  // namespace orvu
