// SIGINT and SIGTERM reach the GUI thread through a self-pipe: the handler
// only writes one byte, a QSocketNotifier on the read end calls back.
//
// A GUI thread that is busy (a long computation, a blocking call) reads
// nothing, so the handler also writes to a second pipe that a watch thread
// reads: when the GUI thread has not taken the signal within a grace period,
// the watch thread ends the process itself, with the code a shell gives for
// that signal (128 + its number), once the caller's last step (the file
// writer's queued saves, bounded) has run. The watch thread is owned: the
// quit path asks it to end and joins it just before the process ends.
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
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace orvu {

namespace {

// How long the GUI thread has to take a quit signal before the watch thread
// ends the process.
constexpr auto kQuitGrace = std::chrono::seconds(3);

int _pipe_fds[2] = {-1, -1};
int _watch_fds[2] = {-1, -1};

// Signals the GUI thread has taken, counted by the relay, and signals the
// watch thread has read; the watch thread waits for the first to reach the
// second. Both count for the whole process, across watch threads.
std::mutex _taken_mutex;
std::condition_variable _taken_cv;
unsigned long long _taken = 0;
unsigned long long _seen = 0;
// Set when the watch thread is asked to end (guarded by _taken_mutex).
bool _stop_watch = false;
// Run on the watch thread before it ends the process (guarded by _taken_mutex).
std::function<void()> _before_forced_exit;
// Readable once the watch thread is asked to end.
int _stop_fd = -1;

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

// Reads the watch pipe until it is asked to end; every signal read must be
// taken by the GUI thread within kQuitGrace.
void _watch_quit_signals() {
    for (;;) {
        pollfd fds[2] = {{_watch_fds[0], POLLIN, 0}, {_stop_fd, POLLIN, 0}};
        const int ready = ::poll(fds, 2, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0 || fds[1].revents != 0)
            return;  // asked to end (or nothing left to wait on)
        unsigned char byte = 0;
        const ssize_t n = ::read(_watch_fds[0], &byte, 1);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return;  // the pipe is gone: nothing more to watch
        std::unique_lock<std::mutex> lock(_taken_mutex);
        const unsigned long long seen = ++_seen;
        _taken_cv.wait_for(lock, kQuitGrace, [&] { return _stop_watch || _taken >= seen; });
        if (_stop_watch)
            return;
        if (_taken >= seen)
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

// Owns the watch thread; the quit path ends it (stop_quit_signal_watch), and
// so does the end of a process that returns from main.
class QuitWatch final {
public:
    QuitWatch() = default;
    QuitWatch(const QuitWatch&) = delete;
    QuitWatch& operator=(const QuitWatch&) = delete;
    ~QuitWatch() { stop(); }

    bool start() {
        std::lock_guard<std::mutex> guard(_owner_mutex);
        if (_thread.joinable())
            return true;
        if (_stop_fd < 0) {
            _stop_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
            if (_stop_fd < 0)
                return false;
        }
        {
            std::lock_guard<std::mutex> lock(_taken_mutex);
            _stop_watch = false;
        }
        eventfd_t drained = 0;
        (void)::eventfd_read(_stop_fd, &drained);  // a stop asked of an earlier thread
        try {
            _thread = std::thread(_watch_quit_signals);
        } catch (...) {
            return false;
        }
        ::pthread_setname_np(_thread.native_handle(), "orvu-quit-watch");
        return true;
    }

    void stop() {
        std::lock_guard<std::mutex> guard(_owner_mutex);
        if (!_thread.joinable())
            return;
        if (_thread.get_id() == std::this_thread::get_id()) {
            // Only the watch thread's own last step could get here; it ends
            // the process right after.
            return;
        }
        {
            std::lock_guard<std::mutex> lock(_taken_mutex);
            _stop_watch = true;
        }
        _taken_cv.notify_all();
        (void)::eventfd_write(_stop_fd, 1);
        _thread.join();
    }

    bool running() {
        std::lock_guard<std::mutex> guard(_owner_mutex);
        return _thread.joinable();
    }

private:
    std::mutex _owner_mutex;
    std::thread _thread;
};

// Made before main and after the state above (so it goes first at the end).
QuitWatch _quit_watch;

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
    }
    if (!_quit_watch.start())
        return false;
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

void stop_quit_signal_watch() { _quit_watch.stop(); }

bool quit_signal_watch_running_for_tests() { return _quit_watch.running(); }

}  // namespace orvu
