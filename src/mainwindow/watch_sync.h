#pragma once
// The watch records of one sign-in and the account sync over them: loading
// and saving resume_state.json, progress for cards and the details pane,
// marking watched or not, dismissal from the continue-watching rail, the
// account and its sync engine with their timers, and the account dialog.
// The rules themselves are in core/watch_records.h.
#include "core/json_io.h"
#include "core/store_file.h"
#include "core/watch_records.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QTimer;
template <typename T>
class QFutureWatcher;

namespace orvu {

class FavoritesManager;
class HistoryManager;
class OrvuAccount;
class OrvuSync;
class WindowDialogs;
class XtreamAPI;

class WatchSync final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WatchSync)

public:
    static constexpr int ORVU_PERIODIC_MS = 300000;
    static constexpr int ORVU_FIRST_SYNC_MS = 3000;
    static constexpr int ORVU_SYNC_DELAY_MS = 12000;
    // The pause before a failed save of the records is tried again.
    static constexpr int RETRY_INTERVAL_MS = 10000;

    // What the window gives: its provider client (record keys), its stores
    // (their read state for the sync, reloaded after it), the dialogs seam.
    struct Parts {
        std::shared_ptr<XtreamAPI> api;
        FavoritesManager* favorites = nullptr;
        HistoryManager* history = nullptr;
        WindowDialogs* dialogs = nullptr;
    };
    struct Hooks {
        std::function<bool()> closing;           // true once the window closes: no sync runs after it
        std::function<void()> records_changed;   // a card's progress changed (the grid repaints)
        std::function<void()> stores_reloaded;   // a sync rewrote the stores (hearts and library pages follow)
    };

    // Test seam: the account objects fail to build (no account, no sync).
    static void set_account_objects_fail_for_tests(bool fail);

    // Reads resume_state.json from |data_dir| (after the file writer is done
    // with it) and builds the account objects; the first sync comes 3 s later.
    WatchSync(const QString& data_dir, Parts parts, Hooks hooks, QObject* parent = nullptr);
    ~WatchSync() override;

    // ---- the records ----
    // The records are shared with the account-sync thread: each call below
    // reads or changes them under their lock, none hands the table out.
    ordered_json watch_history_copy() const;
    // Where |item|'s record lives when it plays |url| (never holds
    // credentials): the key of a record the item already has, or the
    // address's own key.
    QString record_key_for_stream(const QString& url, const ordered_json& item) const;
    // The record under |key|; none when the table holds nothing there.
    std::optional<ordered_json> watch_record(const QString& key) const;
    // The touch at a start (core/watch_records.h) of the record under |key|.
    void touch_record(const QString& key, const ordered_json& item, qint64 now_s);
    // |record| becomes the record under |key| (written with the next save).
    void store_record(const QString& key, const ordered_json& record);
    // A restart from the beginning: the record map under |key|, when there is
    // one, back at 0, not finished, stamped |now_s|.
    void rewind_record(const QString& key, qint64 now_s);
    // A copy of the records this sign-in's provider may see (the continue-watching rail's).
    ordered_json provider_records_copy() const;
    // Writes the records (atomic replace only: a failed write leaves the old
    // file whole, and is tried again by itself); |sync|: a sync follows.
    void save_records(bool sync = true) { _save_resume_state(sync); }
    // resume_state.json could not be read: the records in memory are not the
    // user's, so the account sync must not push them.
    bool resume_state_read_failed() const { return _resume_guard.read_failed(); }
    WatchProgress get_watch_progress(const ordered_json& item) const;
    void set_item_watched_status(const ordered_json& item, bool is_finished = true);
    void clear_item_watch_history(const ordered_json& item);
    int remove_from_continue_watching(const ordered_json& item);

    // ---- the account and its sync ----
    // A sync run |delay_ms| from now (the timer restarts).
    void schedule_sync(int delay_ms = ORVU_SYNC_DELAY_MS) { _schedule_orvu_sync(delay_ms); }
    // A sync run now (after the run under way, when one is).
    void run_sync_now() { _run_orvu_sync(); }
    void stop_sync_timers() { _stop_account_sync_timers(); }
    // At quit: the timers stop and a run under way is cancelled and waited
    // for (its result is dropped). Also done by the destructor.
    void stop_account_sync();
    bool sync_running() const;
    // The account dialog; a sign-in syncs soon, a sign-out resets the sync.
    void open_orvu_account_dialog();

    // ---- read and set by tests ----
    const std::shared_ptr<OrvuAccount>& account() const { return _orvu_account; }
    const std::shared_ptr<OrvuSync>& sync_engine() const { return _orvu_sync; }
    void set_account_for_tests(std::shared_ptr<OrvuAccount> account) { _orvu_account = std::move(account); }
    void set_sync_engine_for_tests(std::shared_ptr<OrvuSync> engine) { _orvu_sync = std::move(engine); }
    QTimer* periodic_timer() const { return _orvu_periodic; }
    QTimer* sync_timer() const { return _orvu_sync_timer; }  // made on first use
    void set_retry_interval_for_tests(int ms);

private:
    // The records of resume_state.json; older keys are shortened and the
    // file written back at once.
    void _save_resume_state(bool sync = true);
    void _schedule_orvu_sync(int delay_ms = ORVU_SYNC_DELAY_MS);
    void _run_orvu_sync();
    // After a sign-out: a run that is going stops at its next step, and the
    // shadow is emptied on a thread of its own once no run holds it.
    void _reset_orvu_sync();
    void _stop_account_sync_timers();
    ordered_json _load_resume_state();
    QStringList _former_providers() const;
    void _init_account_objects(const QString& data_dir);
    bool closing() const { return _hooks.closing && _hooks.closing(); }
    // A save of the records landed (|ok|) or failed: the retry stops or is armed.
    void _resume_written(bool ok);
    // On the GUI thread, once a sync run has ended: its records merged, the
    // stores reloaded when it rewrote their files.
    void _take_sync_result();
    struct SyncRunResult {
        ordered_json before;   // the records the run started from
        ordered_json records;  // what it made of them
        bool changed = false;
        bool buckets = false;
    };

    Parts _parts;
    Hooks _hooks;
    QString _resume_file;
    // What loading resume_state.json found; keeps an unreadable file aside
    // before the first save over it.
    mutable StoreFileGuard _resume_guard;
    ordered_json _watch_history = ordered_json::object();
    mutable std::recursive_mutex _watch_history_lock;
    std::shared_ptr<OrvuAccount> _orvu_account;
    std::shared_ptr<OrvuSync> _orvu_sync;
    QTimer* _orvu_periodic = nullptr;
    QTimer* _orvu_sync_timer = nullptr;
    QTimer* _resume_retry = nullptr;
    QFutureWatcher<SyncRunResult>* _sync_run = nullptr;  // the run under way (one at a time)
    bool _sync_again = false;                            // a run was asked for while one went on
    int _resume_retry_ms = RETRY_INTERVAL_MS;
};

}  // namespace orvu
