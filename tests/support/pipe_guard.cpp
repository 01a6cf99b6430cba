#include "support/pipe_guard.h"

#include <QFile>

#include <chrono>
#include <future>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvu::test {

bool make_fifo(const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }

bool is_fifo(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
}

bool returns_without_a_writer(const QString& fifo, const std::function<void()>& load) {
    std::promise<void> done;
    std::future<void> returned = done.get_future();
    std::thread loader([&] {
        load();
        done.set_value();
    });
    // Generous: a load that does not wait on the pipe is done in milliseconds.
    bool by_itself = returned.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    const QByteArray native = QFile::encodeName(fifo);
    while (returned.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        by_itself = false;
        // A writer that opens and closes lets a waiting open or read go on (end of file).
        const int fd = ::open(native.constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    }
    loader.join();
    return by_itself;
}

}  // namespace orvu::test
