#pragma once
// The account sync engine: keeps resume points, provider profiles, favourites
// and history in step with the maker's account service. Each run pulls the
// remote changes since the last cursor, applies them, then pushes what changed
// here; orvu_sync_state.json remembers what was last synchronised so only real
// changes travel. No widgets; runs on a worker thread (sync) or on the caller's
// thread (bootstrap, reset).
#include "core/json_io.h"
#include "services/account/sync_buckets.h"

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

namespace orvu {

class OrvuAccount;

class OrvuSync {
public:
    using Clock = std::function<qint64()>;  // ms since the epoch

    OrvuSync(const QString& data_dir, OrvuAccount* account, Clock clock = {});
    virtual ~OrvuSync() = default;
    OrvuSync(const OrvuSync&) = delete;
    OrvuSync& operator=(const OrvuSync&) = delete;

    // One run over the watch-record table |table|, whose lock |table_lock| is
    // taken only around the run's own reads and writes of it (never across a
    // request). True when the run changed the table and ended without error.
    virtual bool sync(ordered_json& table, std::recursive_mutex& table_lock);
    // The same over a private copy of the records: true when |records| changed
    // in any way, also by a run that ended early, so the caller never drops a
    // change the shadow already counts as synchronised.
    virtual bool sync(ordered_json& records);
    // The start-up pull: profiles, favourites and history only; the cursor is
    // put back afterwards. True when local files changed.
    virtual bool bootstrap();
    // Forgets everything synchronised (after a sign-out). Waits for a run
    // that is going; see reset_at_sign_out for the GUI thread.
    virtual void reset();
    // The part of a reset that never waits: the run that is going ends at
    // its next step (its request is cancelled and it sends nothing more, nor
    // saves its state), and the next run, or reset(), starts from nothing.
    void request_reset();
    // At quit: the request under way is cancelled and the run that is going
    // ends without sending anything more. The engine is not used again.
    virtual void cancel_requests() { _cancel_requests = true; }
    // The sign-out's reset, for the GUI thread: request_reset, and the state
    // file says "nothing synchronised, for no account" before this returns,
    // so a quit right after the sign-out, or a run that was going, leaves
    // nothing of the old account's state for the next one. Never waits for
    // a run.
    virtual void reset_at_sign_out();
    bool reset_pending() const { return _reset_pending.load(); }

    // The account the state was made for (its e-mail in normal form; ""
    // for none). Before every bootstrap and run, a state made for another
    // account than the one signed in, or for none (a state file of an
    // earlier version names none), is reset: one account's cursor and
    // fingerprints never stand for another's.
    QString state_account() const;

    // Tells the engine that the store of the bucket with |prefix| ("fav:",
    // "hist:", "profile:") could not read its file (|blocked|): what the file
    // holds now is not what the user had. The bucket then pushes what it
    // holds but no deletions, and the next runs bring the account's entries
    // back (see recovering_buckets).
    void set_bucket_blocked(const QString& prefix, bool blocked);
    // The buckets whose file was lost (unreadable, missing, set aside as
    // broken) since they were last synchronised: their absent entries are
    // not deletions, and the account's entries are pulled back into them.
    // Kept in orvu_sync_state.json until that has been done.
    std::set<QString> recovering_buckets() const;

    // True after a run whose pull rewrote the profiles, favourites or history files.
    bool last_buckets_changed() const { return _last_buckets_changed.load(); }
    int sync_calls() const { return _sync_calls.load(); }

    // State as it stands (tests and diagnostics).
    qint64 cursor() const;
    ordered_json shadow_document() const;
    QString shadow_path() const { return _shadow_path; }
    // The installation's secret that keys the bucket fingerprints (mode 0600,
    // beside the shadow file; made on first use).
    QString fingerprint_key_path() const;

    static constexpr int PAGE_LIMIT = 500;
    // One pull reads at most this many pages (50,000 records; the next run goes
    // on from the last applied page): past it, or on a page that says more
    // follow without moving the cursor forward, the run ends as failed.
    static constexpr int MAX_PULL_PAGES = 100;
    static constexpr int PUSH_CHUNK = 500;
    // Each page and each chunk, as a whole exchange.
    static constexpr int REQUEST_TIMEOUT_MS = 20000;
    void set_request_timeout_for_tests(int ms) { _timeout_ms = ms; }

private:
    struct PullOutcome {
        bool table_changed = false;
        bool error = false;  // the run ends (no push)
    };
    struct BucketView {
        SyncBucket* bucket = nullptr;
        bool readable = false;
        ordered_json local;  // local key -> payload
    };

    bool _can_run() const;
    // Forgets the state in memory and, with |save|, on disk.
    void _reset_locked(bool save = true);
    // Resets, in memory, a state made for another account than the signed-in one.
    void _adopt_account_locked();
    // The start of a bootstrap or run: a reset asked for is done and a state
    // made for another account let go, in memory only; the step's save at
    // its end writes the file once (a reset is written at once when no step
    // follows). False when the step cannot run.
    bool _start_step_locked();
    QString _signed_in_account() const;
    std::vector<BucketView> _read_buckets();
    void _note_lost(const SyncBucket& bucket, const BucketView& view, const std::set<QString>& newly_blocked);
    bool _shadow_holds(const std::string& prefix) const;
    bool _set_aside_since_last_save(const QString& path) const;
    bool _recovering(const SyncBucket& bucket) const;
    void _collect_pending_deletes(const std::vector<BucketView>& views);
    // One page of sync_pull since |since|: the reply, or nothing when its
    // `ok` is not true. Throws where the run must end.
    std::optional<ordered_json> _fetch_page(qint64 since);
    // Applies |changes| to |view|'s bucket and moves the bucket shadow to
    // what the file now holds for those keys. False when not all applied.
    bool _apply_changes(BucketView& view, const ordered_json& changes);
    PullOutcome _pull(ordered_json* table, std::recursive_mutex* table_lock, std::vector<BucketView>& views);
    // Brings the account's entries back into the recovering buckets: a pull
    // from the start that only fills in entries missing here.
    void _recover(std::vector<BucketView>& views);
    bool _push(ordered_json& table, std::recursive_mutex& table_lock, const std::vector<BucketView>& views);
    bool _run(ordered_json& table, std::recursive_mutex& table_lock, bool* table_touched);
    void _load_shadow();
    void _load_fingerprint_key();
    QString _fingerprint_of(const ordered_json& payload) const;
    // Writes the state; skipped while a reset is pending (|even_then|: the
    // reset's own save), so that a run that was going when the user signed
    // out never writes its state over the reset one.
    void _save_shadow(bool even_then = false) const;
    qint64 _now() const;

    QString _data_dir;
    OrvuAccount* _account;
    Clock _clock;
    int _timeout_ms = REQUEST_TIMEOUT_MS;
    std::vector<std::unique_ptr<SyncBucket>> _buckets;
    QString _shadow_path;
    QByteArray _fingerprint_key;

    mutable std::mutex _lock;
    ordered_json _shadow = ordered_json::object();         // resume key -> {p, t}
    ordered_json _bucket_shadow = ordered_json::object();  // full key -> fingerprint
    qint64 _cursor = 0;
    QString _state_account;  // see state_account
    mutable std::mutex _state_file_lock;  // around each write of the state file
    std::set<std::string> _pending_deletes;
    std::set<QString> _recover_prefixes;  // see recovering_buckets
    mutable qint64 _shadow_saved_ms = 0;  // the shadow file's last save (0: none readable)
    mutable std::mutex _blocked_lock;
    std::set<QString> _blocked;
    std::set<QString> _blocked_noted;  // already taken for a recovery
    std::atomic<bool> _reset_pending{false};
    std::atomic<bool> _cancel_requests{false};
    std::atomic<bool> _last_buckets_changed{false};
    std::atomic<int> _sync_calls{0};
};

}  // namespace orvu
