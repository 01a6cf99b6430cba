// SIGINT and SIGTERM reach the GUI thread through a self-pipe: the handler
// only writes one byte, a QSocketNotifier on the read end calls back.
//
// A GUI thread that is busy (a long computation, a blocking call) reads
// nothing, so the handler also writes to a second pipe that a watch thread
// reads: when the GUI thread has not taken the signal within a grace period,
// the watch thread ends the process itself, with the code a shell gives for
// that signal (128 + its number), once the caller's last step (the file
// writer's queued saves, bounded) has run.
#include "platform/platform.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <csignal>
#include <mutex>
#include <thread>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace orvu {

namespace {

// How long the GUI thread has to take a quit signal before the watch thread
// ends the process.
constexpr auto kQuitGrace = std::chrono::seconds(3);

int _pipe_fds[2] = {-1, -1};
int _watch_fds[2] = {-1, -1};

// Signals the GUI thread has taken, counted by the relay; the watch thread
// waits on it.
std::mutex _taken_mutex;
std::condition_variable _taken_cv;
unsigned long long _taken = 0;
// Run on the watch thread before it ends the process (guarded by _taken_mutex).
std::function<void()> _before_forced_exit;

void _on_signal(int sig) {
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(sig);
    ssize_t ignored = ::write(_pipe_fds[1], &byte, 1);
    ignored = ::write(_watch_fds[1], &byte, 1);
    (void)ignored;
    errno = saved;
}

void _note_taken(ssize_t count) {
    {
        std::lock_guard<std::mutex> lock(_taken_mutex);
        _taken += static_cast<unsigned long long>(count);
    }
    _taken_cv.notify_all();
}

// Reads the watch pipe (blocking) for the whole process life; every signal
// read must be taken by the GUI thread within kQuitGrace.
[[noreturn]] void _watch_quit_signals() {
    unsigned long long seen = 0;
    for (;;) {
        unsigned char byte = 0;
        const ssize_t n = ::read(_watch_fds[0], &byte, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // The pipe is gone: nothing more to watch.
            for (;;)
                ::pause();
        }
        ++seen;
        std::unique_lock<std::mutex> lock(_taken_mutex);
        if (_taken_cv.wait_for(lock, kQuitGrace, [&] { return _taken >= seen; }))
            continue;
        std::fprintf(stderr, "quit signal %d not taken by the busy GUI thread: ending now\n", int(byte));
        std::fflush(stderr);
        const std::function<void()> last_step = _before_forced_exit;
        lock.unlock();
        if (last_step) {
            try {
                last_step();
            } catch (...) {
            }
        }
        ::_exit(128 + int(byte));
    }
}

// Lives on the thread that installed the handlers; reads the pipe and calls back.
class SignalRelay final : public QObject {
public:
    explicit SignalRelay(int read_fd) : _notifier(read_fd, QSocketNotifier::Read, this) {
        QObject::connect(&_notifier, &QSocketNotifier::activated, this, [this, read_fd] {
            unsigned char bytes[64];
            ssize_t n;
            while ((n = ::read(read_fd, bytes, sizeof bytes)) > 0) {
                _note_taken(n);
                for (ssize_t i = 0; i < n; ++i) {
                    if (callback)
                        callback(static_cast<int>(bytes[i]));
                }
            }
        });
    }
    std::function<void(int)> callback;

private:
    QSocketNotifier _notifier;
};

SignalRelay* _relay = nullptr;

}  // namespace

bool install_quit_signal_handlers(std::function<void(int)> on_signal, std::function<void()> before_forced_exit) {
    if (!QCoreApplication::instance())
        return false;
    {
        std::lock_guard<std::mutex> lock(_taken_mutex);
        _before_forced_exit = std::move(before_forced_exit);
    }
    if (_pipe_fds[0] < 0) {
        if (::pipe2(_pipe_fds, O_CLOEXEC | O_NONBLOCK) != 0) {
            _pipe_fds[0] = _pipe_fds[1] = -1;
            return false;
        }
    }
    if (_watch_fds[0] < 0) {
        if (::pipe2(_watch_fds, O_CLOEXEC) != 0) {
            _watch_fds[0] = _watch_fds[1] = -1;
            return false;
        }
        // The handler must never block on a full pipe; the watch thread's
        // read end stays blocking.
        ::fcntl(_watch_fds[1], F_SETFL, ::fcntl(_watch_fds[1], F_GETFL) | O_NONBLOCK);
        std::thread(_watch_quit_signals).detach();
    }
    if (!_relay) {
        _relay = new SignalRelay(_pipe_fds[0]);
        // Ends with the application object, so that no notifier outlives it.
        QObject::connect(QCoreApplication::instance(), &QObject::destroyed, [] { _relay = nullptr; });
        _relay->setParent(QCoreApplication::instance());
    }
    _relay->callback = std::move(on_signal);

    struct sigaction sa {};
    sa.sa_handler = _on_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    const bool ok_int = ::sigaction(SIGINT, &sa, nullptr) == 0;
    const bool ok_term = ::sigaction(SIGTERM, &sa, nullptr) == 0;
    return ok_int && ok_term;
}

}  // namespace orvu
