#pragma once
// The image-cache page's two workers: one measures the folder, one empties
// it. Each runs once and reports its size text through `finished(QString)`
// (apart from QThread's own finished notification).
#include <QString>
#include <QThread>
#include <functional>

namespace orvu {

class CacheCalcWorker final : public QThread {
    Q_OBJECT
public:
    CacheCalcWorker(const QString& folder, QObject* parent = nullptr) : QThread(parent), _folder(folder) {}

Q_SIGNALS:
    void finished(const QString& size_text);

protected:
    void run() override;

private:
    const QString _folder;
};

class CacheClearWorker final : public QThread {
    Q_OBJECT
public:
    CacheClearWorker(const QString& folder, QObject* parent = nullptr) : QThread(parent), _folder(folder) {}

Q_SIGNALS:
    void finished(const QString& size_text);

protected:
    void run() override;

private:
    const QString _folder;
};

// Test seam: runs at the start of every worker's run(), on its thread (a
// test holds a worker there); an empty function removes it.
void set_cache_worker_hook_for_tests(std::function<void()> hook);

// Lets a still running worker outlive its owner: it loses its parent and
// deletes itself once its thread has ended. A worker that is not running is
// deleted at once.
void detach_cache_worker(QThread* worker);

}  // namespace orvu
