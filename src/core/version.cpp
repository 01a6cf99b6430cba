/*
 * Works out where the program is installed and where its data goes, which service addresses it
 * uses, and whether one version is newer than another. Directories are resolved anew on each call,
 * so a changed install directory override shows from the next call on. An address getter
 * unscrambles the built-in bytes, and in a development run first looks for a replacement in JSON
 * files in the data directory, then in the install directory. The override path sits behind a
 * mutex and the run mode in an atomic; a second mutex serialises the write probe.
 */
#include "core/version.h"

#include "core/json_io.h"
#include "core/maker_addresses.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>

#include <atomic>
#include <climits>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvu {

// Also the name of the per-user data folder: changing it makes the program look in another folder
// and leaves existing data behind.
const char* const APP_NAME = "orvu Player";
const char* const APP_VERSION = "1.0.12";
const char* const PORTABLE_MARKER = "portable";

namespace {

// The built-in endpoints (build settings), stored scrambled.
template <size_t N>
QString _embedded(const unsigned char (&bytes)[N]) {
    // The last byte is the terminator the generated header adds.
    return unscramble_bytes(QByteArray(reinterpret_cast<const char*>(bytes), static_cast<int>(N - 1)),
                            maker_addresses::KEY);
}

// Guards _app_dir_override(). Both are function-local statics, built on first use, so they work
// even when called during static initialisation.
std::mutex& _override_mutex() {
    static std::mutex m;
    return m;
}
QString& _app_dir_override() {
    static QString dir;
    return dir;
}
// -1 leaves the answer to the build, 0 forces off and 1 forces on.
std::atomic<int> _dev_run_override{-1};

// Probes run one at a time so that one call's probe file never disturbs another's.
std::mutex& _probe_mutex() {
    static std::mutex m;
    return m;
}

// applicationDirPath() needs an application object; before one exists the folder comes from the
// /proc/self/exe link, which makes this path Linux-specific.
QString _real_app_dir() {
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    const QFileInfo exe(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")));
    return exe.absolutePath();
}

// Tests by really writing, because permission bits alone don't reveal a read-only mount or a full
// disk. The folder counts as writable only if the write, the close and the removal all succeed.
bool _probe_writable(const QString& dir) {
    if (dir.isEmpty())
        return false;
    const QString probe = QDir(dir).filePath(QStringLiteral(".write_test"));
    // Never waits: a pipe in the probe's place fails the open at once, as a
    // folder there does; only a regular file counts.
    const int fd = ::open(QFile::encodeName(probe).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0)
        return false;
    struct stat st {};
    // A pipe that already has a reader does open, so the type is checked on the descriptor itself.
    // Anything but a regular file is neither written to nor removed.
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const bool wrote = regular && ::write(fd, "1", 1) == 1;
    // Closed whatever happened before, so that no descriptor leaks; close can also report a write
    // error that came late.
    const bool closed = ::close(fd) == 0;
    const bool removed = regular && QFile::remove(probe);
    return wrote && closed && removed;
}

// Base folder of the per-user data directory: LOCALAPPDATA when set, else the
// XDG data home (default ~/.local/share).
QString _user_data_base() {
    const QString local = qEnvironmentVariable("LOCALAPPDATA");
    if (!local.isEmpty())
        return local;
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, as it would make the data folder depend on the current
    // directory.
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return xdg;
    return QDir(QDir::homePath()).filePath(QStringLiteral(".local/share"));
}

// The first non-empty text under |key| in the development override files.
QString _development_override(const char* key) {
    const QString data_dir = get_user_data_dir();
    const QString app_dir = get_app_dir();
    const QStringList files = {
        QDir(data_dir).filePath(QStringLiteral("config.json")),
        QDir(data_dir).filePath(QStringLiteral("settings.json")),
        QDir(app_dir).filePath(QStringLiteral("config.json")),
        QDir(app_dir).filePath(QStringLiteral("settings.json")),
    };
    // Order is precedence: the data directory beats the install directory, and config.json beats
    // settings.json. A file that can't be read, isn't an object, or has no non-empty string under
    // the key passes the search on to the next.
    for (const QString& path : files) {
        if (!QFileInfo::exists(path))
            continue;
        const std::optional<ordered_json> doc = read_json_file(path);
        if (!doc || !doc->is_object())
            continue;
        const auto it = doc->find(key);
        if (it == doc->end() || !it->is_string())
            continue;
        const std::string& value = it->get_ref<const std::string&>();
        if (!value.empty())
            return QString::fromStdString(value);
    }
    return QString();
}

QString _endpoint(const char* key, const QString& embedded) {
    if (is_development_run()) {
        const QString over = _development_override(key);
        if (!over.isEmpty())
            return over;
    }
    return embedded;
}

}  // namespace

QString get_app_dir() {
    {
        // Held only while the override is read and copied, and released before the real folder is
        // looked up.
        std::lock_guard<std::mutex> lock(_override_mutex());
        if (!_app_dir_override().isEmpty())
            return _app_dir_override();
    }
    return _real_app_dir();
}

void set_app_dir_override(const QString& dir) {
    std::lock_guard<std::mutex> lock(_override_mutex());
    _app_dir_override() = dir;
}

QString get_user_data_dir() {
    const QString app_dir = get_app_dir();
    // Only a folder marked portable keeps the data beside the program: a
    // development build's bin folder and a user's own install are writable
    // too, and the data must outlive both.
    if (!app_dir.isEmpty() && QFileInfo(QDir(app_dir).filePath(QString::fromLatin1(PORTABLE_MARKER))).isFile()) {
        // get_app_dir() has already released its own lock here, so the two mutexes are never held
        // together on this path.
        std::lock_guard<std::mutex> lock(_probe_mutex());
        if (_probe_writable(app_dir))
            return app_dir;
    }
    const QString dir = QDir(_user_data_base()).filePath(QString::fromUtf8(APP_NAME));
    QDir().mkpath(dir);  // a failure is the callers' to meet when they write
    // The folder holds the profiles, the account and the sync state: only its
    // user may open it.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    const QFileInfo info(dir);
    // A symbolic link is left alone, since changing permissions through it would alter its target.
    // A folder at 0755 becomes 0700; one already closed to others isn't touched.
    if (info.isDir() && !info.isSymLink() && (info.permissions() & others))
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return dir;
}

bool is_development_run() {
    const int mode = _dev_run_override.load();
    if (mode >= 0)
        return mode == 1;
#ifdef ORVU_PACKAGED
    return false;
#else
    return true;
#endif
}

void set_development_run_override(int mode) {
    // Normalises the mode, so 5 is stored as 1 and -7 as -1; is_development_run() relies on this
    // when it compares with 1.
    _dev_run_override.store(mode < 0 ? -1 : (mode ? 1 : 0));
}

QString unscramble_address(const QByteArray& base64_text, unsigned char key) {
    const auto decoded = QByteArray::fromBase64Encoding(base64_text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return QString();
    return unscramble_bytes(*decoded, key);
}

// XOR with the same key undoes itself, so this loop matches the one in scramble_address(). The
// array is taken by value, so the caller's bytes stay unchanged.
QString unscramble_bytes(QByteArray bytes, unsigned char key) {
    for (char& c : bytes)
        c = static_cast<char>(static_cast<unsigned char>(c) ^ key);
    QTextCodec* codec = QTextCodec::codecForName("UTF-8");
    QTextCodec::ConverterState state(QTextCodec::ConvertInvalidToNull);
    const QString text = codec->toUnicode(bytes.constData(), bytes.size(), &state);
    // invalidChars counts malformed sequences, remainingChars a sequence cut off at the end.
    // Without these checks a wrong key could yield garbled text instead of an empty address.
    if (state.invalidChars > 0 || state.remainingChars > 0)
        return QString();
    return text;
}

QByteArray scramble_address(const QString& address, unsigned char key) {
    QByteArray bytes = address.toUtf8();
    for (char& c : bytes)
        c = static_cast<char>(static_cast<unsigned char>(c) ^ key);
    return bytes.toBase64();
}

QString get_embedded_remote_url() { return _embedded(maker_addresses::STATUS); }

QString get_embedded_update_url() { return _embedded(maker_addresses::UPDATE); }

QString get_embedded_account_url() { return _embedded(maker_addresses::ACCOUNT); }

QString get_remote_status_url() { return _endpoint("remote_status_url", get_embedded_remote_url()); }

QString get_update_url() { return _endpoint("update_url", get_embedded_update_url()); }

QString get_account_api_url() { return _endpoint("account_api_url", get_embedded_account_url()); }

// Anything but ASCII 0-9 ends a run, so "1.0.12" gives (1, 0, 12) and "v2.1" gives (2, 1).
QVector<long long> parse_version(const QString& text) {
    QVector<long long> parts;
    long long current = 0;
    bool in_run = false;
    for (const QChar ch : text) {
        const ushort u = ch.unicode();
        if (u >= '0' && u <= '9') {
            const int digit = u - '0';
            // Tested before multiplying, because signed overflow is undefined. Once saturated, the
            // value stays at LLONG_MAX for the rest of the run.
            if (current > (LLONG_MAX - digit) / 10)
                current = LLONG_MAX;  // absurdly long runs saturate
            else
                current = current * 10 + digit;
            in_run = true;
        } else if (in_run) {
            parts.push_back(current);
            current = 0;
            in_run = false;
        }
    }
    // A run that reaches the end of the text has no separator after it to store it.
    if (in_run)
        parts.push_back(current);
    if (parts.isEmpty())
        parts.push_back(0);
    return parts;
}

bool is_version_outdated(const QString& current, const QString& remote) {
    QVector<long long> a = parse_version(current);
    QVector<long long> b = parse_version(remote);
    const int n = std::max(a.size(), b.size());
    a.resize(n);  // QVector::resize value-initialises: zero padding
    b.resize(n);
    // The first differing part decides, by number and not as text: 1.0.9 is older than 1.0.12.
    // Against 1.1, padded to (1, 1, 0), 1.0.12 is outdated at the second part; 1.0 and 1.0.0 are
    // equal.
    for (int i = 0; i < n; ++i) {
        if (a[i] != b[i])
            return b[i] > a[i];
    }
    return false;
}

}  // namespace orvu
