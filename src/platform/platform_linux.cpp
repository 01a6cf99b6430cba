// Linux: processes, immediate exit, and the identity calls that only Windows
// has (kept as no-ops so that the start-up code reads the same everywhere).
#include "platform/platform.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace orvu {

namespace {

// Process state letter from /proc/PID/stat ('R', 'S', 'Z', ...), 0 when unreadable.
char _process_state(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = f.readAll();
    // "pid (comm) S ..." - comm may hold spaces and parentheses: take the last ')'.
    const int close = line.lastIndexOf(')');
    if (close < 0 || close + 2 >= line.size())
        return 0;
    return line.at(close + 2);
}

QString _strip_deleted(QString path) {
    static const QString suffix = QStringLiteral(" (deleted)");
    if (path.endsWith(suffix))
        path.chop(suffix.size());
    return path;
}

}  // namespace

bool process_is_running(qint64 pid) {
    if (pid <= 0)
        return false;
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
        return false;
    const char state = _process_state(pid);
    // A process we may not signal (EPERM) still exists; an unreadable stat
    // file right after a successful kill(0) means it just went away.
    return state != 0 && state != 'Z' && state != 'X';
}

bool process_runs_our_program(qint64 pid) {
    if (pid <= 0)
        return false;
    const QString theirs = QStringLiteral("/proc/%1/exe").arg(pid);
    const QByteArray theirs_native = QFile::encodeName(theirs);
    struct stat a {}, b {};
    // stat() follows the link even when the file was replaced on disk.
    if (::stat(theirs_native.constData(), &a) == 0 && ::stat("/proc/self/exe", &b) == 0)
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    // Fall back to the path the links name (a program file updated in place
    // shows as "<path> (deleted)" in the older process).
    const QString their_path = _strip_deleted(QFile::symLinkTarget(theirs));
    const QString our_path = _strip_deleted(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")));
    return !their_path.isEmpty() && their_path == our_path;
}

bool terminate_process(qint64 pid) {
    if (pid <= 0 || pid == static_cast<qint64>(::getpid()))
        return false;
    return ::kill(static_cast<pid_t>(pid), SIGKILL) == 0;
}

bool wait_for_process_exit(qint64 pid, int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(qMax(0, timeout_ms));
    for (;;) {
        if (!process_is_running(pid))
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void exit_process_now(int code) {
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(code);
}

bool set_app_user_model_id(const QString& /*id*/) { return false; }

bool add_library_search_directory(const QString& /*dir*/) { return false; }

}  // namespace orvu
