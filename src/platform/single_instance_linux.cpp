// The single-instance lock: a QLockFile in the per-user runtime directory.
#include "platform/platform.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

#include <chrono>
#include <thread>

namespace orvu {

namespace {
constexpr int ZOMBIE_RELEASE_WAIT_MS = 2000;
}

QString runtime_dir() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir;
}

InstanceLock::InstanceLock(const QString& name, const QString& dir)
    : _path(QDir(dir.isEmpty() ? runtime_dir() : dir).filePath(name + QStringLiteral(".lock"))),
      _file(std::make_unique<QLockFile>(_path)) {
    // Only a lock whose process is gone is stale, however old it is.
    _file->setStaleLockTime(0);
}

InstanceLock::~InstanceLock() { release(); }

bool InstanceLock::try_acquire() {
    if (_held)
        return true;
    QDir().mkpath(QFileInfo(_path).absolutePath());
    if (_file->tryLock(0)) {
        _held = true;
        return true;
    }
    if (_file->error() != QLockFile::LockFailedError)
        return false;
    // QLockFile takes over a lock whose process is gone, but counts a killed
    // process that its parent has not reaped yet (a zombie) as running.
    const qint64 pid = holder_pid();
    if (pid <= 0 || process_is_running(pid))
        return false;
    // The file stays locked until the dead process's last thread has let go
    // of it, which can come a moment after the process shows as a zombie.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ZOMBIE_RELEASE_WAIT_MS);
    for (;;) {
        if (_file->removeStaleLockFile() && _file->tryLock(0)) {
            _held = true;
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline || holder_pid() != pid)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

qint64 InstanceLock::holder_pid() const {
    qint64 pid = 0;
    QString host, app;
    if (!_file->getLockInfo(&pid, &host, &app))
        return 0;
    return pid;
}

void InstanceLock::release() {
    if (_held) {
        _file->unlock();
        _held = false;
    }
}

}  // namespace orvu
