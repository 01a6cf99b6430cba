// SIGINT and SIGTERM reach the GUI thread through a self-pipe: the handler
// only writes one byte, a QSocketNotifier on the read end calls back.
#include "platform/platform.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace orvu {

namespace {

int _pipe_fds[2] = {-1, -1};

void _on_signal(int sig) {
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(sig);
    ssize_t ignored = ::write(_pipe_fds[1], &byte, 1);
    (void)ignored;
    errno = saved;
}

// Lives on the thread that installed the handlers; reads the pipe and calls back.
class SignalRelay final : public QObject {
public:
    explicit SignalRelay(int read_fd) : _notifier(read_fd, QSocketNotifier::Read, this) {
        QObject::connect(&_notifier, &QSocketNotifier::activated, this, [this, read_fd] {
            unsigned char bytes[64];
            ssize_t n;
            while ((n = ::read(read_fd, bytes, sizeof bytes)) > 0) {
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

bool install_quit_signal_handlers(std::function<void(int)> on_signal) {
    if (!QCoreApplication::instance())
        return false;
    if (_pipe_fds[0] < 0) {
        if (::pipe2(_pipe_fds, O_CLOEXEC | O_NONBLOCK) != 0) {
            _pipe_fds[0] = _pipe_fds[1] = -1;
            return false;
        }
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
