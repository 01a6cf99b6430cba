#include "core/background_run.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <algorithm>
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

// The saves' own threads: a few saves of different files may run at once.
constexpr int WRITE_POOL_THREADS = 2;

struct Count {
    std::mutex mutex;
    std::condition_variable ended;
    int running = 0;

    void began() {
        std::lock_guard<std::mutex> lock(mutex);
        ++running;
    }
    void ended_one() {
        std::lock_guard<std::mutex> lock(mutex);
        --running;
        if (running == 0) ended.notify_all();
    }
    int now() {
        std::lock_guard<std::mutex> lock(mutex);
        return running;
    }
    bool wait_for_none(int wait_ms) {
        std::unique_lock<std::mutex> lock(mutex);
        auto none = [this] { return running == 0; };
        if (wait_ms < 0) {
            ended.wait(lock, none);
            return true;
        }
        return ended.wait_for(lock, std::chrono::milliseconds(wait_ms), none);
    }
};

Count& count() {
    static Count* c = new Count;  // never destroyed: workers may still end while the process does
    return *c;
}

Count& write_count() {
    static Count* c = new Count;  // never destroyed, as above
    return *c;
}

std::atomic<bool> g_stopped{false};

void stop_at_app_end() { stop_background_work(-1); }
void writes_at_app_end() { wait_for_background_writes(-1); }

// A pool that is never destroyed: before the application object and the
// static objects its work uses go, |at_app_end| has waited for that work.
QThreadPool* make_process_pool(const QString& name, int threads, void (*at_app_end)()) {
    auto* p = new QThreadPool;
    p->setMaxThreadCount(threads);
    p->setObjectName(name);
    qAddPostRoutine(at_app_end);
    return p;
}

QThreadPool* write_pool() {
    static QThreadPool* pool = make_process_pool(QStringLiteral("write_pool"), WRITE_POOL_THREADS, writes_at_app_end);
    return pool;
}

std::mutex& quit_pools_lock() {
    static std::mutex m;
    return m;
}
std::vector<QThreadPool*>& quit_pools() {
    static auto* pools = new std::vector<QThreadPool*>;  // lives for the whole process
    return *pools;
}

}  // namespace

QThreadPool* background_pool() {
    static QThreadPool* pool =
        make_process_pool(QStringLiteral("background_pool"), BACKGROUND_POOL_THREADS, stop_at_app_end);
    return pool;
}

int background_work_running() { return count().now(); }

bool wait_for_background_work(int wait_ms) { return count().wait_for_none(wait_ms); }

bool stop_background_work(int wait_ms) {
    g_stopped = true;
    return wait_for_background_work(wait_ms);
}

bool background_work_stopped() { return g_stopped.load(); }

void resume_background_work_for_tests() { g_stopped = false; }

namespace detail {

void background_work_began() { count().began(); }

void background_work_ended() { count().ended_one(); }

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
    write_count().began();
    write_pool()->start([write = std::move(write)] {
        struct Counted {
            ~Counted() { write_count().ended_one(); }
        } counted;
        try {
            write();
        } catch (...) {
            // A failed save must not take the pool's thread down.
        }
    });
}

int background_writes_pending() { return write_count().now(); }

bool wait_for_background_writes(int wait_ms) { return write_count().wait_for_none(wait_ms); }

void register_quit_pool(QThreadPool* pool) {
    if (!pool) return;
    std::lock_guard<std::mutex> g(quit_pools_lock());
    quit_pools().push_back(pool);
}

void unregister_quit_pool(QThreadPool* pool) {
    std::lock_guard<std::mutex> g(quit_pools_lock());
    auto& pools = quit_pools();
    pools.erase(std::remove(pools.begin(), pools.end(), pool), pools.end());
}

bool stop_quit_pools(int wait_ms) {
    // Held throughout, so a registered pool is not destroyed while it is
    // waited for (its owner unregisters it first).
    std::lock_guard<std::mutex> g(quit_pools_lock());
    std::vector<QThreadPool*> pools = quit_pools();
    pools.insert(pools.begin(), QThreadPool::globalInstance());
    for (QThreadPool* pool : pools) pool->clear();  // a dropped task never reports
    QDeadlineTimer deadline(wait_ms < 0 ? QDeadlineTimer::Forever : qint64(wait_ms));
    bool all = true;
    for (QThreadPool* pool : pools) {
        const qint64 left = deadline.isForever() ? -1 : std::max<qint64>(0, deadline.remainingTime());
        all = pool->waitForDone(int(left)) && all;
    }
    return all;
}

}  // namespace orvu
