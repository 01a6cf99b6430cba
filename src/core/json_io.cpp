/*
 * Saves and loads whole files, with JSON on top. A save passes through the depth-free serialiser
 * to a flushed temporary file that is then renamed over the target, under a lock kept per path. A
 * load checks the kind and size of the opened file, collects its bytes under a cap and only then
 * hands them to the parser. Failures come back as values: a result with an error text, an outcome,
 * or nullopt.
 */
#include "core/json_io.h"

#include "core/json_limits.h"

#include <QFile>
#include <QFileDevice>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <cstring>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvu {

namespace {

// One lock per target file for the whole process: the temporary file is
// "<name>.tmp", and a second writer of the same file (another thread) must
// never unlink it, write into it or rename it while the first one is still
// filling it. Held from the temporary file's creation to its rename.
std::mutex& _replace_lock(const QString& path) {
    static std::mutex registry_lock;
    static auto* locks = new std::map<QString, std::unique_ptr<std::mutex>>;  // lives for the whole process
    // The absolute path is the key, so a relative and an absolute spelling of one file share a
    // lock; symbolic links are not resolved.
    const QString key = QFileInfo(path).absoluteFilePath();
    std::lock_guard<std::mutex> g(registry_lock);
    std::unique_ptr<std::mutex>& slot = (*locks)[key];
    if (!slot) slot = std::make_unique<std::mutex>();
    // Entries are never erased and each mutex has its own heap block, so the reference stays valid
    // after the registry lock is released.
    return *slot;
}

}  // namespace

SaveResult save_file_atomic(const QString& path, const QByteArray& data, bool private_file) {
    std::lock_guard<std::mutex> replacing(_replace_lock(path));
    const QString tmp = path + QStringLiteral(".tmp");
    const QByteArray tmp_native = QFile::encodeName(tmp);
    const QByteArray target_native = QFile::encodeName(path);
    ::unlink(tmp_native.constData());
    // The mode given here applies only to a newly created file, hence the unlink of a leftover
    // first.
    const int fd = ::open(tmp_native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                          private_file ? 0600 : 0644);
    if (fd < 0) {
        return {false, QStringLiteral("cannot create %1: %2").arg(tmp, QString::fromLocal8Bit(strerror(errno)))};
    }
    // The umask can clear bits of the mode passed to open; this sets exactly 0600 before any
    // content is written.
    if (private_file) ::fchmod(fd, 0600);
    const char* p = data.constData();
    qint64 left = data.size();
    // One write may take only part of the data: of 10 bytes, 4 may go first, then the loop
    // continues at offset 4 with 6 left.
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR) continue;
            // The text is taken before close and unlink, which can overwrite errno.
            const QString err = QString::fromLocal8Bit(strerror(errno));
            ::close(fd);
            ::unlink(tmp_native.constData());
            return {false, QStringLiteral("cannot write %1: %2").arg(tmp, err)};
        }
        p += n;
        left -= n;
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        const QString err = QString::fromLocal8Bit(strerror(errno));
        ::unlink(tmp_native.constData());
        return {false, QStringLiteral("cannot flush %1: %2").arg(tmp, err)};
    }
    // Both names are in the same folder, so the rename swaps the file in one step; until then the
    // target keeps its old content.
    if (::rename(tmp_native.constData(), target_native.constData()) != 0) {
        const QString err = QString::fromLocal8Bit(strerror(errno));
        ::unlink(tmp_native.constData());
        return {false, QStringLiteral("cannot replace %1: %2").arg(path, err)};
    }
    return {true, {}};
}

QByteArray dump_json(const ordered_json& value, int indent) {
    const std::string text = value.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
    return QByteArray::fromStdString(text);
}

SaveResult save_json_atomic(const QString& path, const ordered_json& value, int indent, bool private_file) {
    return save_file_atomic(path, dump_json(value, indent), private_file);
}

std::optional<ordered_json> parse_json(const QByteArray& bytes) {
    // Depth is checked on the raw bytes, before the parser builds any nested value.
    if (!json_depth_ok(std::string_view(bytes.constData(), size_t(bytes.size())))) return std::nullopt;
    // The last argument turns exceptions off, so bad input gives a discarded value instead.
    ordered_json out = ordered_json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (out.is_discarded()) return std::nullopt;
    return out;
}

std::optional<QByteArray> read_capped(QFile& file, qint64 max_bytes) {
    struct stat st {};
    if (file.handle() < 0 || ::fstat(file.handle(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    if (file.size() > max_bytes) return std::nullopt;
    // Asking for one byte past the cap exposes a file that grew after the size check: with a cap
    // of 10, an 11th byte means rejection.
    QByteArray bytes = file.read(max_bytes + 1);
    if (bytes.size() > max_bytes) return std::nullopt;
    return bytes;
}

namespace {

QString _errno_text() { return QString::fromLocal8Bit(strerror(errno)); }

QString _kind_of(mode_t mode) {
    if (S_ISDIR(mode)) return QStringLiteral("a folder stands in its place");
    if (S_ISCHR(mode) || S_ISBLK(mode)) return QStringLiteral("a device stands in its place");
    if (S_ISFIFO(mode)) return QStringLiteral("a pipe stands in its place");
    if (S_ISSOCK(mode)) return QStringLiteral("a socket stands in its place");
    return QStringLiteral("it is not a regular file");
}

}  // namespace

LocalFile read_local_file(const QString& path, qint64 max_bytes) {
    LocalFile out;
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    // lstat does not follow links, so a dangling link counts as present here and ends as
    // Unreadable at open, not as Missing.
    if (::lstat(native.constData(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return out;  // Missing
        out.outcome = LocalFileOutcome::Unreadable;
        out.error = _errno_text();
        return out;
    }
    // Preset so that the failure returns below need to fill in only the error.
    out.outcome = LocalFileOutcome::Unreadable;
    // O_NONBLOCK: opening a pipe must not wait for a writer; it changes nothing
    // for a regular file.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        out.error = _errno_text();  // a link to nowhere, no permission...
        return out;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // Asks the open descriptor, so the checks concern the very file being read, even if the path
    // was replaced since lstat.
    if (::fstat(fd, &st) != 0) {
        out.error = _errno_text();
        return out;
    }
    if (!S_ISREG(st.st_mode)) {
        out.error = _kind_of(st.st_mode);
        return out;
    }
    const QString too_large = QStringLiteral("the file is larger than %1 MB").arg(max_bytes / (1024 * 1024));
    if (st.st_size > max_bytes) {
        out.error = too_large;
        return out;
    }
    QByteArray bytes;
    // The spare byte lets end of file show without growing the buffer: 100 bytes get 101, and the
    // second read returns 0.
    bytes.resize(int(std::min<qint64>(qint64(st.st_size) + 1, max_bytes + 1)));
    qint64 got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (got > max_bytes) {
                out.error = too_large;  // grew while being read
                return out;
            }
            // A full buffer means the file grew: 101 becomes 4298, but never more than one byte
            // past the cap.
            bytes.resize(int(std::min<qint64>(got * 2 + 4096, max_bytes + 1)));
        }
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0) {
            if (errno == EINTR) continue;
            out.error = _errno_text();
            return out;
        }
        if (n == 0) break;
        got += n;
    }
    if (got > max_bytes) {
        out.error = too_large;
        return out;
    }
    bytes.resize(int(got));
    out.outcome = LocalFileOutcome::Ok;
    out.bytes = std::move(bytes);
    return out;
}

// Missing and unreadable files look alike here; read_local_file tells them apart.
std::optional<ordered_json> read_json_file(const QString& path) {
    const LocalFile file = read_local_file(path);
    if (file.outcome != LocalFileOutcome::Ok) return std::nullopt;
    return parse_json(file.bytes);
}

}  // namespace orvu
