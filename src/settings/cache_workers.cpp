#include "settings/cache_workers.h"

#include "settings/settings_logic.h"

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
        h = hook();
    }
    if (h) h();
}

}  // namespace

void set_cache_worker_hook_for_tests(std::function<void()> h) {
    std::lock_guard<std::mutex> lock(hook_mutex());
    hook() = std::move(h);
}

void CacheCalcWorker::run() {
    run_hook();
    QString text;
    try {
        text = measure_cache_folder(_folder);
    } catch (...) {
        text = QStringLiteral("0.0 MB");
    }
    Q_EMIT finished(text);
}

void CacheClearWorker::run() {
    run_hook();
    try {
        clear_cache_folder(_folder);
    } catch (...) {
    }
    Q_EMIT finished(QStringLiteral("0.0 KB"));
}

void detach_cache_worker(QThread* worker) {
    if (!worker) return;
    worker->disconnect();  // its results go nowhere now
    if (!worker->isRunning()) {
        worker->wait();
        delete worker;
        return;
    }
    worker->setParent(nullptr);
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    // An end between the check above and the connection is caught here
    // (deleteLater may safely be asked twice).
    if (!worker->isRunning()) worker->deleteLater();
}

}  // namespace orvu
