/*
 * Creates Ed25519 signing keys, signs whole update packages with them and checks the result by the
 * program's own rules. run_sign_tool picks the command and passes file paths and Base64 text
 * between the other functions, which return an empty string on success and the reason on failure.
 * A secret key lives in a SecretKey, which must be valid() before use; the ordinary buffers it
 * passes through on its way to or from disk are wiped on every return. Signing reads the key,
 * signs the package, then verifies it with the key's public half before the signature is printed.
 */
#include "sign_update.h"

#include "services/update/applier/update_package.h"

#include <QFile>
#include <QFileInfo>

#include <sodium.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvu {

// read_secret_key compares the first line with this text, so changing it makes existing key files
// unreadable.
const char* const SIGN_KEY_FILE_HEADER = "orvu-update-secret-key-ed25519";

namespace {

// A file from write_new_secret_key has 120 bytes: 30 of header, 88 of Base64 and two newlines. The
// cap also bounds the allocation and keeps the cast of the size to int in range.
constexpr qint64 MAX_KEY_FILE = 4096;

// Wipes a buffer that held key material before it is freed.
struct Wipe {
    // A reference, so the guard wipes whatever the buffer holds at scope end. Declare the guard
    // after its buffer: destruction runs in reverse, and the bytes must still exist then.
    QByteArray& bytes;
    ~Wipe() {
        if (!bytes.isEmpty())
            sodium_memzero(bytes.data(), static_cast<size_t>(bytes.size()));
    }
};

// Call it straight after the failing call, since later library calls may change errno.
QString errno_text() { return QString::fromLocal8Bit(std::strerror(errno)); }

// write() may take only part of the data: if it accepts 50 of 120 bytes, the next round starts at
// byte 50 with 70 left. A result of 0 counts as failure, which prevents an endless loop.
bool write_all(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

SecretKey::SecretKey() {
    // sodium_init() returns 1 when the library was already started, hence >= 0. If it or the
    // allocation fails, _bytes stays null and valid() reports it.
    if (sodium_init() >= 0)
        _bytes = static_cast<unsigned char*>(sodium_malloc(crypto_sign_SECRETKEYBYTES));
}

SecretKey::~SecretKey() {
    if (_bytes)
        sodium_free(_bytes);  // wipes before freeing
}

QString SecretKey::public_key_base64() const {
    if (!_bytes)
        return QString();
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    // A libsodium secret key ends with its public key, so this extracts those 32 bytes; in Base64
    // they make 44 characters.
    crypto_sign_ed25519_sk_to_pk(pk, _bytes);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(pk), sizeof pk).toBase64());
}

// Sets *public_key_base64 only on success; the pointer must not be null.
QString write_new_secret_key(const QString& path, QString* public_key_base64) {
    SecretKey key;
    if (!key.valid())
        return QStringLiteral("libsodium could not be started");
    const QByteArray target = QFile::encodeName(path);
    struct stat st {};
    // An early refusal before a key is made. lstat() does not follow links, so even a dangling
    // symbolic link counts as existing. A file that appears after this point is caught by link()
    // below.
    if (::lstat(target.constData(), &st) == 0)
        return QStringLiteral("%1 already exists; it is not overwritten").arg(path);
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    crypto_sign_keypair(pk, key.data());

    QByteArray encoded =
        QByteArray::fromRawData(reinterpret_cast<const char*>(key.data()), crypto_sign_SECRETKEYBYTES).toBase64();
    Wipe wipe_encoded{encoded};
    QByteArray text;
    Wipe wipe_text{text};
    // The reserve covers all 120 bytes. If an append had to grow the buffer, the old block would
    // be freed without passing through the guard.
    text.reserve(static_cast<int>(std::strlen(SIGN_KEY_FILE_HEADER)) + encoded.size() + 2);  // no copies left behind
    text.append(SIGN_KEY_FILE_HEADER).append('\n').append(encoded).append('\n');

    // Written to a private temporary file beside the target, then linked in
    // place: a half-written key never carries the target's name, and an
    // existing file is never replaced.
    QByteArray temp = target + ".XXXXXX";
    // mkstemp() replaces the X's in the buffer, so temp then holds the real name for link() and
    // unlink(). The file sits beside the target because a hard link cannot cross file systems.
    const int fd = ::mkstemp(temp.data());  // 0600
    if (fd < 0)
        return QStringLiteral("cannot create a file beside %1: %2").arg(path, errno_text());
    // fsync() comes before the link, so the contents are flushed before the target's name refers
    // to them.
    const bool written = ::fchmod(fd, 0600) == 0 && write_all(fd, text.constData(), static_cast<size_t>(text.size())) &&
                         ::fsync(fd) == 0;
    // Saved now because close() and unlink() may overwrite errno; it is used only if writing
    // failed.
    const QString write_error = errno_text();
    ::close(fd);
    if (!written) {
        ::unlink(temp.constData());
        return QStringLiteral("cannot write %1: %2").arg(path, write_error);
    }
    // Unlike rename(), link() fails with EEXIST when the target exists. On success both names
    // refer to one file, and the unlink() below drops the temporary one.
    if (::link(temp.constData(), target.constData()) != 0) {
        const bool exists = errno == EEXIST;
        const QString link_error = errno_text();
        ::unlink(temp.constData());
        return exists ? QStringLiteral("%1 already exists; it is not overwritten").arg(path)
                      : QStringLiteral("cannot write %1: %2").arg(path, link_error);
    }
    ::unlink(temp.constData());
    *public_key_base64 = key.public_key_base64();
    return QString();
}

// After a refusal key->valid() is still true, so callers must go by the returned text. The checks
// use fstat() on the open descriptor, so they describe the very file that is read.
QString read_secret_key(const QString& path, SecretKey* key) {
    if (!key->valid())
        return QStringLiteral("libsodium could not be started");
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return QStringLiteral("cannot read the key file %1: %2").arg(path, errno_text());
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return QStringLiteral("%1 is not a key file").arg(path);
    }
    // Any permission bit for group or others refuses the file: 0640 & 077 is 040, while 0600 and
    // 0400 give 0.
    if ((st.st_mode & 077) != 0) {
        ::close(fd);
        return QStringLiteral("the key file %1 can be read by others (mode %2); run chmod 600 on it")
            .arg(path)
            .arg(st.st_mode & 0777, 3, 8, QLatin1Char('0'));
    }
    if (st.st_size > MAX_KEY_FILE) {
        ::close(fd);
        return QStringLiteral("%1 is not a key file").arg(path);
    }
    QByteArray text(static_cast<int>(st.st_size), '\0');
    Wipe wipe_text{text};
    ssize_t got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(fd, text.data() + got, static_cast<size_t>(text.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    ::close(fd);
    // Catches read errors and a file that shrank after fstat(). An empty file passes here and is
    // refused for having no newline.
    if (got != text.size())
        return QStringLiteral("cannot read the key file %1").arg(path);

    const QString damaged = QStringLiteral("%1 is not an update-signing key file (or it is damaged)").arg(path);
    const int eol = text.indexOf('\n');
    if (eol < 0 || text.left(eol).trimmed() != SIGN_KEY_FILE_HEADER)
        return damaged;
    // Trimmed by index so that the Base64 can be decoded through a view of text, without another
    // copy of the secret to wipe.
    int begin = eol + 1, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromRawData(text.constData() + begin, end - begin),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    Wipe wipe_decoded{decoded.decoded};
    if (!decoded || decoded.decoded.size() != crypto_sign_SECRETKEYBYTES)
        return damaged;
    // The stored public half must be the one its seed gives.
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    // Reads the first 32 decoded bytes as the seed and writes the complete rebuilt key into *key.
    // A change in either stored half then shows up as a difference from the file's 64 bytes.
    crypto_sign_seed_keypair(pk, key->data(), reinterpret_cast<const unsigned char*>(decoded.decoded.constData()));
    if (sodium_memcmp(key->data(), decoded.decoded.constData(), crypto_sign_SECRETKEYBYTES) != 0) {
        sodium_memzero(key->data(), crypto_sign_SECRETKEYBYTES);
        return damaged;
    }
    return QString();
}

// Ed25519 needs the whole message in memory, so the package is mapped, or read in full if mapping
// fails. The mapping lasts as long as f, which outlives the signing call.
QString sign_package(const SecretKey& key, const QString& package, QString* signature_base64) {
    if (!key.valid())
        return QStringLiteral("no key");
    QFile f(package);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read %1: %2").arg(package, f.errorString());
    const qint64 size = f.size();
    QByteArray copy;
    static const unsigned char empty = 0;
    const unsigned char* data = &empty;
    // An empty file is not mapped; data keeps pointing at the static byte and a length of 0 is
    // signed.
    if (size > 0) {
        data = f.map(0, size);
        if (!data) {
            copy = f.readAll();
            if (copy.size() != size)
                return QStringLiteral("cannot read %1").arg(package);
            data = reinterpret_cast<const unsigned char*>(copy.constData());
        }
    }
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, data, static_cast<unsigned long long>(size), key.data());
    *signature_base64 = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(sig), sizeof sig).toBase64());
    return QString();
}

QString verify_signed_package(const QString& public_key_base64, const QString& signature_base64,
                              const QString& package, QString* version) {
    const auto key =
        QByteArray::fromBase64Encoding(public_key_base64.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!key || key.decoded.size() != crypto_sign_PUBLICKEYBYTES)
        return QStringLiteral("the public key is not the Base64 of 32 bytes");
    if (!QFileInfo(package).isFile())
        return QStringLiteral("no package at %1").arg(package);
    // The program's own checks, the signature first; an empty offered
    // version asks for no particular version.
    const QString refused = check_update_package(package, signature_base64, key.decoded, QString());
    if (!refused.isEmpty())
        return refused;
    // Reached only for an accepted package. If the entry cannot be read, *version keeps its old
    // value and the result is still success.
    if (version) {
        QByteArray bytes;
        const QString prefix = zip_copy_source_prefix(list_zip(package).names);
        if (read_zip_entry(package, prefix + QLatin1String(UPDATE_VERSION_FILE), 256, &bytes))
            *version = QString::fromUtf8(bytes).trimmed();
    }
    return QString();
}

namespace {

void print(std::FILE* to, const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    // The text goes through "%s", so a percent sign in a path is not taken as a format.
    std::fprintf(to, "%s\n", bytes.constData());
}

void usage(std::FILE* err) {
    print(err, QStringLiteral("usage:\n"
                              "  orvu-sign-update keygen <secret-key-file>\n"
                              "  orvu-sign-update sign <secret-key-file> <package>\n"
                              "  orvu-sign-update verify <public-key-base64> <signature-base64> <package>"));
}

void fail(std::FILE* err, const QString& why) { print(err, QStringLiteral("orvu-sign-update: ") + why); }

}  // namespace

// Expects the arguments without the program name. Returns 0 on success, 1 when a command fails and
// 2 for an unknown command or a wrong number of arguments.
int run_sign_tool(const QStringList& args, std::FILE* out, std::FILE* err) {
    const QString command = args.value(0);
    if (command == QLatin1String("keygen") && args.size() == 2) {
        QString public_key;
        const QString error = write_new_secret_key(args[1], &public_key);
        if (!error.isEmpty()) {
            fail(err, error);
            return 1;
        }
        // Only the key goes to out, so it can be captured by a script while the instructions go to
        // err.
        print(out, public_key);
        print(err, QStringLiteral("Secret key written to %1 (mode 0600): keep it private and out of any repository.\n"
                                  "Build the program with -DORVU_UPDATE_PUBLIC_KEY=%2")
                       .arg(args[1], public_key));
        return 0;
    }
    if (command == QLatin1String("sign") && args.size() == 3) {
        SecretKey key;
        QString error = read_secret_key(args[1], &key);
        QString signature;
        if (error.isEmpty())
            error = sign_package(key, args[2], &signature);
        if (!error.isEmpty()) {
            fail(err, error);
            return 1;
        }
        // Read back through the program's own check, as the update window
        // will: a package the program refuses gets no signature to publish.
        QString version;
        // The public half comes from the signing key itself; the message below prints it for
        // comparison with the one built into the program.
        const QString refused = verify_signed_package(key.public_key_base64(), signature, args[2], &version);
        if (!refused.isEmpty()) {
            fail(err, QStringLiteral("the program will refuse this package: ") + refused);
            return 1;
        }
        print(out, signature);
        print(err, QStringLiteral("Signed package version %1 for the key %2").arg(version, key.public_key_base64()));
        return 0;
    }
    if (command == QLatin1String("verify") && args.size() == 4) {
        QString version;
        const QString refused = verify_signed_package(args[1], args[2], args[3], &version);
        if (!refused.isEmpty()) {
            fail(err, QStringLiteral("refused: ") + refused);
            return 1;
        }
        print(out, QStringLiteral("OK: the signature verifies; package version %1").arg(version));
        return 0;
    }
    usage(err);
    return 2;
}

}  // namespace orvu
