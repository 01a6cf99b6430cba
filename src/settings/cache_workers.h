#pragma once
// The image-cache page's background job: measures the folder or empties it,
// once, on the process's background pool (core/background_run.h), and
// reports the size text through `finished(QString)` on the GUI thread.
#include <QFutureWatcher>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace orvu {

class CacheJob final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CacheJob)

public:
    enum class Kind { Measure, Clear };

    CacheJob(Kind kind, const QString& folder, QObject* parent = nullptr);
    ~CacheJob() override;

    void start();
    // True from start() until the work itself has ended (its result may
    // still be on its way to the GUI thread).
    bool is_running() const;
    // Waits up to |wait_ms| for the work to end; true when it has.
    bool wait(int wait_ms) const;
    // Lets a still running job outlive its owner: it loses its parent and
    // its receivers and deletes itself once its work has ended. A job that
    // is not running is deleted at once.
    void detach();

Q_SIGNALS:
    void finished(const QString& size_text);

private:
    struct Progress;
    const Kind _kind;
    const QString _folder;
    std::shared_ptr<Progress> _progress;
    QFutureWatcher<QString> _watcher;
    bool _detached = false;
};

// Test seam: runs at the start of every job's work, on its worker thread (a
// test holds a job there); an empty function removes it.
void set_cache_worker_hook_for_tests(std::function<void()> hook);

}  // namespace orvu
