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
//  - The stores and the account sync set such a file aside as soon as they
//    read it (see set_aside_unreadable_store) and go on with what can still
//    be read of the copy, so the user's entries come back at the next start
//    without a click, and the file is whole again.
//  - A store whose file could not be read says so (`read_failed`): the
//    account sync must not push such a store's empty state to other devices.
//  - A failed save is reported to SaveFailureNotice, which tells the user
//    that changes cannot be saved, and hears of every write that landed, so
//    the telling ends once the files are written again.
#include "core/json_io.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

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

// What can still be read of a JSON object that was cut short or damaged
// (a crash, a full disk): the object's members up to the first fault, where
// the containers of the first |partial_levels| levels (the top object is
// level 0) keep their complete members even when they are not complete
// themselves, and a deeper value counts only when it is whole. An empty
// object when the text does not begin as an object. Never throws.
ordered_json salvage_json_object(const QByteArray& bytes, int partial_levels);

// How the entries of a store file are counted: its top-level members
// (watch records, profiles), the members of its top-level lists (the
// favourites' and the history's kinds), or every value that is not an
// object, at any depth (the settings).
enum class StoreEntries { Members, InKinds, Values };

struct StoreSalvage {
    QString kept_as;      // where the unreadable file now is; "" when it could not be moved
    ordered_json doc = ordered_json::object();  // what could be read of it (see salvage_json_object)
};
// At load: moves the unreadable file |path| aside at once (as
// keep_broken_copy_logged, with |who|; the copy is kept, never deleted) and
// reads what it can of the copy; |tidy| (when given) then drops what is
// not whole enough to keep. The caller holds the file's lock and writes the
// whole file again. The damage is reported to StoreDamageNotice with the
// number of entries taken back (counted as |entries| says) and the
// translation key that |note_for| gives for what was read (when given and
// not empty: a line of its own under the file's line in the notice).
StoreSalvage set_aside_unreadable_store(const QString& path, int partial_levels, const char* who,
                                        StoreEntries entries = StoreEntries::Members,
                                        const std::function<void(ordered_json&)>& tidy = {},
                                        const std::function<QString(const ordered_json&)>& note_for = {});

// Per store: what the last load found, and the one move-aside before the
// first write over a file that could not be read.
class StoreFileGuard final {
public:
    // After each load; |kept_aside|: an unreadable file was already moved
    // aside at the load (no move is left for the first write).
    void note_read(StoreReadOutcome outcome, bool kept_aside = false);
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

// The process-wide report of failed saves. The first failure is signalled
// once; the window that tells the user claims the telling, so the user hears
// it once even when several windows listen. Once every file whose save
// failed has been written since, `recovered` is signalled and a later
// failure is told anew.
class SaveFailureNotice final : public QObject {
    Q_OBJECT

public:
    static SaveFailureNotice& instance();

    // Any thread. Only the first failure since the start (or the last
    // recovery) emits save_failed.
    void report(const QString& path, const QString& error);
    // Any thread, after each write that landed.
    void note_saved(const QString& path);
    bool has_failed() const { return _failed.load(); }
    // The file of the first failure told (or to be told); "" when none.
    QString failed_path() const;
    // True for the first caller after a failure; false before one and afterwards.
    bool claim_telling();
    void reset_for_tests();

Q_SIGNALS:
    void save_failed(const QString& path, const QString& error);
    void recovered();

private:
    SaveFailureNotice() = default;
    std::atomic<bool> _failed{false};
    std::atomic<bool> _told{false};
    mutable std::mutex _lock;
    std::vector<QString> _failing;  // files whose last write failed
    QString _first_path;
};

// One store file found damaged: which, where the damaged copy is kept and
// how many entries could be taken back from it.
struct StoreDamage {
    QString path;
    QString kept_as;
    int recovered = 0;
    QString note_key;  // a further line about what was lost (a translation key), or ""
};

// The process-wide report of store files found damaged (and set aside) since
// the last telling. Any thread reports; the window that tells the user takes
// every report at once, so damage found at one start is told in one notice.
class StoreDamageNotice final : public QObject {
    Q_OBJECT

public:
    static StoreDamageNotice& instance();

    void report(const StoreDamage& damage);  // any thread; signals damaged()
    bool has_reports() const;
    std::vector<StoreDamage> take_reports();

Q_SIGNALS:
    void damaged();

private:
    StoreDamageNotice() = default;
    mutable std::mutex _lock;
    std::vector<StoreDamage> _reports;
};

// The notice's text for |reports| in the interface's language: one line per
// file naming it, the number of entries recovered and where the damaged copy
// is kept (followed by the file's note, when it has one).
QString store_damage_message(const std::vector<StoreDamage>& reports);

inline void report_save_failure(const QString& path, const QString& error) {
    SaveFailureNotice::instance().report(path, error);
}
// A write of |path| that landed.
inline void report_save_done(const QString& path) { SaveFailureNotice::instance().note_saved(path); }

}  // namespace orvu
