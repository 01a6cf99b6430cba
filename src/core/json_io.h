#pragma once
// Reading and writing the program's JSON files: UTF-8 with non-ASCII kept,
// key order preserved, and every save written to "<name>.tmp" first and then
// renamed over the target so a failed write never leaves a half file behind.
#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

class QFile;

namespace orvu {

using ordered_json = nlohmann::ordered_json;

struct SaveResult {
    bool ok = false;
    QString error;  // empty when ok
    explicit operator bool() const { return ok; }
};

// Writes |data| to "<path>.tmp", flushes it and renames it over |path|.
// |private_file| creates the file with mode 0600 (passwords, tokens, PIN).
// Writers of the same file on several threads take turns: the temporary
// file belongs to one of them from its creation to its rename.
SaveResult save_file_atomic(const QString& path, const QByteArray& data, bool private_file = false);

// JSON text as the program's files hold it: indent 2 (or compact with -1),
// non-ASCII characters kept as UTF-8, invalid UTF-8 replaced rather than thrown.
QByteArray dump_json(const ordered_json& value, int indent = 2);

SaveResult save_json_atomic(const QString& path, const ordered_json& value, int indent = 2,
                            bool private_file = false);

// Parses bytes; nullopt when they are not JSON or nest deeper than
// JSON_MAX_DEPTH (json_limits.h).
std::optional<ordered_json> parse_json(const QByteArray& bytes);

// The program's own files are read whole only up to this size: past it a file
// is taken as unreadable (as a broken one is) before any byte is read. Far above
// what the program writes (a 100,000-item catalogue cache is about 31 MB).
inline constexpr qint64 LOCAL_FILE_MAX_BYTES = 256LL * 1024 * 1024;

// The whole content of the open |file|, or nullopt when it is not a regular
// file or holds more than |max_bytes| (checked on the size first, then on what
// is read).
std::optional<QByteArray> read_capped(QFile& file, qint64 max_bytes = LOCAL_FILE_MAX_BYTES);

// One of the program's own files as read from disk. Only a regular file (or a
// link to one) is read: a device, a pipe or a folder in its place is
// Unreadable before a byte of it is read, as a file past |max_bytes| is.
enum class LocalFileOutcome { Missing, Unreadable, Ok };
struct LocalFile {
    LocalFileOutcome outcome = LocalFileOutcome::Missing;
    QByteArray bytes;  // Ok: the whole content
    QString error;     // Unreadable: why
};
LocalFile read_local_file(const QString& path, qint64 max_bytes = LOCAL_FILE_MAX_BYTES);

// Reads and parses a file; nullopt when it is missing, unreadable, not a
// regular file, larger than LOCAL_FILE_MAX_BYTES or not JSON.
std::optional<ordered_json> read_json_file(const QString& path);

}  // namespace orvu
