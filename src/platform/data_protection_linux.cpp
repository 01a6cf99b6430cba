/*
 * Seals and opens byte strings with a secretbox key that is read from disk for each call and
 * created by the first seal when no key file exists. The mutex covers the folder override and the
 * loading or making of the key, while the encryption itself runs outside it on a local copy.
 * Failures of the key, the file or the authentication all come back as nullopt, without telling
 * them apart.
 */
#include "platform/data_protection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <sodium.h>

namespace orvu {
namespace {

std::mutex& _key_mutex() {
    static std::mutex m;
    return m;
}

QString& _key_dir_override() {
    static QString dir;
    return dir;
}

QString _default_key_dir() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored like an unset one, so the key's place does not depend
    // on the working directory.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir(QDir::homePath()).filePath(QStringLiteral(".config"));
    return QDir(base).filePath(QStringLiteral("orvu Player"));
}

// The caller must hold _key_mutex, because the override read here can be changed from another
// thread. The mutex is not recursive, so this function cannot take it itself.
QString _key_path_locked() {
    const QString dir = _key_dir_override().isEmpty() ? _default_key_dir() : _key_dir_override();
    return QDir(dir).filePath(QStringLiteral("seal.key"));
}

// Reads the key, making and storing a new one when there is none. Held under
// _key_mutex so two threads never make two keys.
std::optional<QByteArray> _load_or_make_key() {
    // sodium_init() returns 1 when the library is already initialised, so only a negative result
    // is a failure and repeated calls are fine.
    if (sodium_init() < 0)
        return std::nullopt;
    const QString path = _key_path_locked();
    QFile in(path);
    if (in.exists()) {
        // Without waiting, and a regular file only: a pipe or a device in the
        // key's place is no key (and is left alone, as a wrong one is).
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            return std::nullopt;
        struct stat st {};
        // The type is checked on the open descriptor, so the file tested is the very one read,
        // even if the path is replaced in between.
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
            !in.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            return std::nullopt;
        }
        // One byte more than a key is asked for, so an oversized file shows up as a wrong size:
        // with a 32-byte key, a 40-byte file yields 33 bytes and is refused.
        const QByteArray key = in.read(crypto_secretbox_KEYBYTES + 1);
        if (key.size() == static_cast<int>(crypto_secretbox_KEYBYTES))
            return key;
        // A key file of the wrong size cannot have sealed anything; it is
        // left alone rather than replaced, so nothing sealed is lost by mistake.
        return std::nullopt;
    }
    const QString dir = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(dir))
        return std::nullopt;
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QByteArray key(crypto_secretbox_KEYBYTES, '\0');
    randombytes_buf(key.data(), static_cast<size_t>(key.size()));
    // The key is written to a temporary file and takes its final name only at commit(), so an
    // interrupted write does not leave a short key that later calls would refuse.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return std::nullopt;
    // Set before the write, so the temporary file is already restricted to its owner when the key
    // bytes reach it.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (out.write(key) != key.size() || !out.commit())
        return std::nullopt;
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return key;
}

}  // namespace

QString protection_key_path() {
    std::lock_guard<std::mutex> guard(_key_mutex());
    return _key_path_locked();
}

void set_protection_key_dir(const QString& dir) {
    std::lock_guard<std::mutex> guard(_key_mutex());
    _key_dir_override() = dir;
}

std::optional<QByteArray> protect_data(const QByteArray& plain) {
    std::optional<QByteArray> key;
    {
        std::lock_guard<std::mutex> guard(_key_mutex());
        key = _load_or_make_key();
    }
    if (!key)
        return std::nullopt;
    // The layout is nonce, authentication tag, ciphertext. With a 24-byte nonce and a 16-byte tag,
    // 10 plain bytes become 50, and an empty input still gives 40.
    QByteArray out(static_cast<int>(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) + plain.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(plain.constData()),
                          static_cast<unsigned long long>(plain.size()), nonce,
                          reinterpret_cast<const unsigned char*>(key->constData()));
    sodium_memzero(key->data(), static_cast<size_t>(key->size()));
    return out;
}

std::optional<QByteArray> unprotect_data(const QByteArray& sealed) {
    constexpr int overhead = static_cast<int>(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES);
    // Exactly the overhead is allowed, as it is the sealed form of empty data. Anything shorter
    // would make the size of the plain buffer negative.
    if (sealed.size() < overhead)
        return std::nullopt;
    std::optional<QByteArray> key;
    {
        std::lock_guard<std::mutex> guard(_key_mutex());
        // Opening never makes a key: without one nothing could have been sealed.
        if (!QFileInfo::exists(_key_path_locked()))
            return std::nullopt;
        key = _load_or_make_key();
    }
    if (!key)
        return std::nullopt;
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.constData());
    QByteArray plain(sealed.size() - overhead, '\0');
    const int rc = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                              nonce + crypto_secretbox_NONCEBYTES,
                                              static_cast<unsigned long long>(sealed.size()) - crypto_secretbox_NONCEBYTES,
                                              nonce, reinterpret_cast<const unsigned char*>(key->constData()));
    // The key copy is wiped before the result is looked at, so a failed opening wipes it too.
    sodium_memzero(key->data(), static_cast<size_t>(key->size()));
    if (rc != 0)
        return std::nullopt;
    return plain;
}

}  // namespace orvu
