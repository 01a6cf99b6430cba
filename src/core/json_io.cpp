#include "core/json_io.h"

#include "core/json_limits.h"

#include <QFile>
#include <QFileDevice>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvu {

SaveResult save_file_atomic(const QString& path, const QByteArray& data, bool private_file) {
    const QString tmp = path + QStringLiteral(".tmp");
    const QByteArray tmp_native = QFile::encodeName(tmp);
    const QByteArray target_native = QFile::encodeName(path);
    ::unlink(tmp_native.constData());
    const int fd = ::open(tmp_native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                          private_file ? 0600 : 0644);
    if (fd < 0) {
        return {false, QStringLiteral("cannot create %1: %2").arg(tmp, QString::fromLocal8Bit(strerror(errno)))};
    }
    if (private_file) ::fchmod(fd, 0600);
    const char* p = data.constData();
    qint64 left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR) continue;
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
    if (!json_depth_ok(std::string_view(bytes.constData(), size_t(bytes.size())))) return std::nullopt;
    ordered_json out = ordered_json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (out.is_discarded()) return std::nullopt;
    return out;
}

std::optional<QByteArray> read_capped(QFile& file, qint64 max_bytes) {
    if (file.size() > max_bytes) return std::nullopt;
    QByteArray bytes = file.read(max_bytes + 1);
    if (bytes.size() > max_bytes) return std::nullopt;
    return bytes;
}

std::optional<ordered_json> read_json_file(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const std::optional<QByteArray> bytes = read_capped(f);
    if (!bytes) return std::nullopt;
    return parse_json(*bytes);
}

}  // namespace orvu
