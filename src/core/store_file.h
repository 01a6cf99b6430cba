#pragma once
// The program's own store files (favourites, history, watch records,
// category counts, settings) when what is on disk cannot be read or a save
// fails.
//
//  - A file that does not parse (truncated by a crash or a full disk, a
//    stray byte, nested too deeply; or a folder, a device or a pipe in its
//    place) is never silently replaced: before the first write over it, it is moved aside as
//    "<name>.broken" ("<name>.broken.2", ".3", ... when an older copy is
//    already there, so no copy is ever overwritten), and the move is logged.
//  - A store whose file could not be read says so (`read_failed`): the
//    account sync must not push such a store's empty state to other devices.
//  - A failed save is reported to SaveFailureNotice, which tells the user
//    once per run that changes cannot be saved.
#include "core/json_io.h"

#include <QObject>
#include <QString>

#include <atomic>

namespace orvu {

enum class StoreReadOutcome { Missing, Unreadable, Ok };

struct StoreRead {
    StoreReadOutcome outcome = StoreReadOutcome::Missing;
    ordered_json doc;  // Ok: the parsed object
    QString error;     // Unreadable: why
};

// Reads and parses |path| (depth-limited, see json_limits.h); anything but a
// JSON object is Unreadable. Nothing is changed on disk.
StoreRead read_store_json(const QString& path);

// Moves |path| aside under the first free name of "<path>.broken",
// "<path>.broken.2", "<path>.broken.3", ... Returns that name, or "" when
// the move failed (or |path| does not exist).
QString keep_broken_copy(const QString& path);
// The same, and logs the move (or that it failed) with |who| as the line's prefix.
QString keep_broken_copy_logged(const QString& path, const char* who);

// Per store: what the last load found, and the one move-aside before the
// first write over a file that could not be read.
class StoreFileGuard final {
public:
    // After each load.
    void note_read(StoreReadOutcome outcome);
    // True while the store's file could not be read at its last load (its
    // state in memory is then not what the user had).
    bool read_failed() const { return _read_failed; }
    // Right before writing |path|: after a failed read, the file is kept
    // aside once (logged with |who| as the line's prefix).
    void before_write(const QString& path, const char* who);

private:
    bool _read_failed = false;
    bool _keep_pending = false;
};

// Logs an unreadable store file with |who| as the line's prefix.
void log_unreadable_store(const char* who, const QString& path, const QString& error);

// The process-wide report of failed saves. The first failure of the run is
// signalled once; the window that tells the user claims the telling, so the
// user hears it once even when several windows listen.
class SaveFailureNotice final : public QObject {
    Q_OBJECT

public:
    static SaveFailureNotice& instance();

    // Any thread. Only the first call of a run emits save_failed.
    void report(const QString& path, const QString& error);
    bool has_failed() const { return _failed.load(); }
    // True for the first caller after a failure; false before one and afterwards.
    bool claim_telling();
    void reset_for_tests();

Q_SIGNALS:
    void save_failed(const QString& path, const QString& error);

private:
    SaveFailureNotice() = default;
    std::atomic<bool> _failed{false};
    std::atomic<bool> _told{false};
};

inline void report_save_failure(const QString& path, const QString& error) {
    SaveFailureNotice::instance().report(path, error);
}

}  // namespace orvu
