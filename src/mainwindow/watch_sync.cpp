#include "mainwindow/watch_sync.h"

#include "core/api.h"
#include "core/file_writer.h"
#include "core/profiles.h"
#include "core/stores.h"
#include "core/watch_records.h"
#include "mainwindow/window_dialogs.h"
#include "services/account/orvu_account.h"
#include "services/account/orvu_sync.h"
#include "services/account/sync_codecs.h"

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFutureWatcher>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <cstdio>
#include <stdexcept>

namespace orvu {

namespace {

bool g_account_objects_fail = false;

qint64 now_unix_s() { return QDateTime::currentSecsSinceEpoch(); }

}  // namespace

void WatchSync::set_account_objects_fail_for_tests(bool fail) { g_account_objects_fail = fail; }

WatchSync::WatchSync(const QString& data_dir, Parts parts, Hooks hooks, QObject* parent)
    : QObject(parent), _parts(std::move(parts)), _hooks(std::move(hooks)) {
    // The stores show what this sign-in's provider account watched and kept.
    const QString provider = watch_provider_of(_parts.api.get());
    // What earlier builds filed under the account's creation stamp becomes
    // the account's own once, so that it is found at every sign-in.
    const QStringList former = _former_providers();
    if (_parts.favorites) {
        _parts.favorites->set_provider(provider);
        _parts.favorites->adopt_former_entries(former);
    }
    if (_parts.history) {
        _parts.history->set_provider(provider);
        _parts.history->adopt_former_entries(former);
    }
    _resume_file = QDir(data_dir).filePath(QStringLiteral("resume_state.json"));
    shared_file_writer().flush(5000);  // a window before this one may still be saving it
    bool adopted = false;
    {
        ordered_json loaded = _load_resume_state();
        std::lock_guard<std::recursive_mutex> guard(_watch_history_lock);
        _watch_history = std::move(loaded);
        adopted = adopt_former_records(_watch_history, provider, former);
    }
    if (adopted) _save_resume_state(false);
    _init_account_objects(data_dir);
}

WatchSync::~WatchSync() { stop_account_sync(); }

void WatchSync::_init_account_objects(const QString& dir) {
    try {
        if (g_account_objects_fail) throw std::runtime_error("account objects disabled");
        _orvu_account = std::make_shared<OrvuAccount>(dir);
        _orvu_sync = std::make_shared<OrvuSync>(dir, _orvu_account.get());
        _schedule_orvu_sync(ORVU_FIRST_SYNC_MS);
        _orvu_periodic = new QTimer(this);
        _orvu_periodic->setInterval(ORVU_PERIODIC_MS);
        connect(_orvu_periodic, &QTimer::timeout, this, &WatchSync::_run_orvu_sync);
        _orvu_periodic->start();
    } catch (const std::exception&) {
        _orvu_sync.reset();
        _orvu_account.reset();
        if (_orvu_sync_timer) _orvu_sync_timer->stop();
        if (_orvu_periodic) _orvu_periodic->stop();
    }
}

QStringList WatchSync::_former_providers() const {
    const XtreamAPI* api = _parts.api.get();
    if (!api) return {};
    ordered_json profiles;
    try {
        profiles = load_profiles();
    } catch (...) {
    }
    return former_providers(profiles, api->base_url(), api->username(), api->user_info());
}

void WatchSync::_stop_account_sync_timers() {
    if (_orvu_sync_timer) _orvu_sync_timer->stop();
    if (_orvu_periodic) _orvu_periodic->stop();
}

// ---- the file -------------------------------------------------------------------------------

ordered_json WatchSync::_load_resume_state() {
    const StoreRead read = read_store_json(_resume_file);
    ordered_json doc = read.doc;
    bool rewrite = false;
    if (read.outcome == StoreReadOutcome::Unreadable) {
        log_unreadable_store("[Player] Load error: ", _resume_file, read.error);
        // Set aside at once (kept); the records that can still be read of
        // the copy (whole records only) are the table, written back at once.
        const StoreSalvage salvage = set_aside_unreadable_store(_resume_file, 1, "[Player] ");
        _resume_guard.note_read(read.outcome, !salvage.kept_as.isEmpty());
        if (salvage.kept_as.isEmpty()) return ordered_json::object();
        doc = salvage.doc;
        rewrite = true;
    } else {
        _resume_guard.note_read(read.outcome);
    }
    if (!doc.is_object()) return ordered_json::object();
    LoadedWatchRecords loaded = rekey_watch_records(doc);
    loaded.rewritten = loaded.rewritten || rewrite;
    if (loaded.rewritten) {
        // Older keys held the user name and password: the file is written
        // back at once with the short keys (no account sync for this).
        const SaveResult saved = save_json_atomic(_resume_file, loaded.table, 2);
        if (!saved.ok) std::fprintf(stderr, "[Player] resume_state.json not saved: %s\n", qPrintable(saved.error));
    }
    return std::move(loaded.table);
}

// The table is serialised under its lock on the GUI thread and written on
// the file writer's thread, so starting and stopping playback never waits for
// the disk. Writes of the file run in order (a queued one takes the newer
// table), and a failed write leaves the old file whole (no direct rewrite).
void WatchSync::_save_resume_state(bool sync) {
    try {
        FileWriter::Write w;
        {
            std::lock_guard<std::recursive_mutex> guard(_watch_history_lock);
            _resume_guard.before_write(_resume_file, "[Player] ");
            w.data = dump_json(_watch_history, 2);
        }
        w.path = _resume_file;
        QPointer<WatchSync> self(this);
        const QString path = _resume_file;
        w.done = [self, path, sync](const SaveResult& saved) {
            if (!saved.ok) {
                std::fprintf(stderr, "[Player] resume_state.json not saved: %s\n", qPrintable(saved.error));
                report_save_failure(path, saved.error);
            }
            if (!QCoreApplication::instance()) return;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, ok = saved.ok, sync] {
                    if (!self) return;
                    self->_resume_written(ok);
                    if (ok && sync) self->_schedule_orvu_sync();
                },
                Qt::QueuedConnection);
        };
        shared_file_writer().write(std::move(w));
    } catch (...) {
    }
}

// Writes land in order: after a failed one (a full disk) the table is
// written again a retry interval later, and again while it fails; the write
// that lands ends the retries.
void WatchSync::_resume_written(bool ok) {
    if (ok) {
        if (_resume_retry) _resume_retry->stop();
        return;
    }
    if (!_resume_retry) {
        _resume_retry = new QTimer(this);
        _resume_retry->setSingleShot(true);
        _resume_retry->setInterval(_resume_retry_ms);
        connect(_resume_retry, &QTimer::timeout, this, [this] {
            if (!closing()) _save_resume_state();
        });
    }
    if (!_resume_retry->isActive()) _resume_retry->start();
}

void WatchSync::set_retry_interval_for_tests(int ms) {
    _resume_retry_ms = ms;
    if (_resume_retry) _resume_retry->setInterval(ms);
}

// ---- reading --------------------------------------------------------------------------------

ordered_json WatchSync::watch_history_copy() const {
    std::lock_guard<std::recursive_mutex> guard(_watch_history_lock);
    return _watch_history;
}

QString WatchSync::record_key_for_stream(const QString& url, const ordered_json& item) const {
    std::lock_guard<std::recursive_mutex> guard(_watch_history_lock);
    return orvu::record_key_for_stream(url, _parts.api.get(), item, _watch_history);
}

std::optional<ordered_json> WatchSync::watch_record(const QString& key) const {
    std::lock_guard<std::recursive_mutex> guard(_watch_history_lock);
    const auto it = _watch_history.find(key.toStdString());
    if (it == _watch_history.end()) return std::nullopt;
    return *it;
}

ordered_json WatchSync::provider_records_copy() const {
    std::lock_guard<std::recursive_mutex> guard(_watch_history_lock);
    return watch_records_of_provider(_watch_history, _parts.api.get());
}

WatchProgress WatchSync::get_watch_progress(const ordered_json& item) const {
    try {
        std::lock_guard<std::recursive_mutex> guard(_watch_history_lock);
        return compute_watch_progress(_watch_history, _parts.api.get(), item);
    } catch (...) {
        return {};
    }
}

// ---- changes ----------------------------------------------------------------------------------

void WatchSync::set_item_watched_status(const ordered_json& item, bool is_finished) {
    bool changed = false;
    {
        std::lock_guard<std::recursive_mutex> guard(_watch_history_lock);
        changed = orvu::set_item_watched_status(_watch_history, _parts.api.get(), item, is_finished, now_unix_s());
    }
    if (!item.is_object()) return;
    if (changed || is_finished) _save_resume_state();
    if (_hooks.records_changed) _hooks.records_changed();
}

void WatchSync::touch_record(const QString& key, const ordered_json& item, qint64 now_s) {
    std::lock_guard<std::recursive_mutex> guard(_watch_history_lock);
    touch_watch_record(_watch_history, key, item, now_s, _parts.api.get());
}

void WatchSync::store_record(const QString& key, const ordered_json& record) {
    std::lock_guard<std::recursive_mutex> guard(_watch_history_lock);
    _watch_history[key.toStdString()] = record;
}

void WatchSync::rewind_record(const QString& key, qint64 now_s) {
    std::lock_guard<std::recursive_mutex> guard(_watch_history_lock);
    rewind_watch_record(_watch_history, key, now_s);
}

void WatchSync::clear_item_watch_history(const ordered_json& item) { set_item_watched_status(item, false); }

int WatchSync::remove_from_continue_watching(const ordered_json& item) {
    int marked = 0;
    {
        std::lock_guard<std::recursive_mutex> guard(_watch_history_lock);
        marked = orvu::remove_from_continue_watching(_watch_history, item, now_unix_s(), _parts.api.get());
    }
    if (marked > 0) _save_resume_state();
    return marked;
}

// ---- account sync --------------------------------------------------------------------------------

void WatchSync::_schedule_orvu_sync(int delay_ms) {
    if (!_orvu_sync || closing()) return;
    if (!_orvu_sync_timer) {
        _orvu_sync_timer = new QTimer(this);
        _orvu_sync_timer->setSingleShot(true);
        connect(_orvu_sync_timer, &QTimer::timeout, this, &WatchSync::_run_orvu_sync);
    }
    _orvu_sync_timer->start(delay_ms);
}

void WatchSync::open_orvu_account_dialog() {
    if (!_orvu_account || !_parts.dialogs) return;
    try {
        const bool was_signed_in = _orvu_account->is_logged_in();
        std::shared_ptr<OrvuAccount> account = _orvu_account;  // kept through the dialog's loop
        QPointer<WatchSync> self(this);
        const int answer = _parts.dialogs->run_account_dialog(account.get());
        if (!self) return;
        // A sign-out counts however the dialog was closed (its request may
        // still have been running).
        const bool signed_out = !account->is_logged_in();
        if (signed_out && (was_signed_in || answer == QDialog::Accepted)) {
            _reset_orvu_sync();
            return;
        }
        if (answer == QDialog::Accepted && !signed_out) _schedule_orvu_sync(200);
    } catch (...) {
    }
}

void WatchSync::_reset_orvu_sync() {
    // On disk before the sign-out returns; never waits for a run.
    if (_orvu_sync) _orvu_sync->reset_at_sign_out();
}

void WatchSync::_run_orvu_sync() {
    if (!_orvu_sync || closing()) return;
    ordered_json before;
    before = watch_history_copy();
    std::shared_ptr<OrvuSync> engine = _orvu_sync;
    // A store whose file could not be read holds less than the user had:
    // the sync takes none of its missing entries for removed and brings the
    // account's back.
    FavoritesManager* favorites = _parts.favorites;
    HistoryManager* history = _parts.history;
    engine->set_bucket_blocked(QString::fromLatin1(FAV_PREFIX), favorites && favorites->read_failed());
    engine->set_bucket_blocked(QString::fromLatin1(HIST_PREFIX), history && history->read_failed());
    std::shared_ptr<OrvuAccount> account = _orvu_account;  // kept alive for the engine
    // One run at a time, on the pool; its result is applied on the GUI thread
    // by the watcher, which dies with this object (a late result is dropped).
    if (_sync_run && _sync_run->isRunning()) {
        _sync_again = true;
        return;
    }
    if (!_sync_run) {
        _sync_run = new QFutureWatcher<SyncRunResult>(this);
        connect(_sync_run, &QFutureWatcherBase::finished, this, [this] { _take_sync_result(); });
    }
    _sync_run->setFuture(QtConcurrent::run([engine, account, before = std::move(before)]() {
        SyncRunResult out;
        out.before = before;
        out.records = before;
        try {
            out.changed = engine->sync(out.records);
            out.buckets = engine->last_buckets_changed();
        } catch (...) {
            out.changed = out.buckets = false;
        }
        return out;
    }));
}

void WatchSync::_take_sync_result() {
    if (!_sync_run || !_sync_run->future().isFinished() || _sync_run->future().resultCount() == 0) return;
    const SyncRunResult r = _sync_run->future().result();
    if (closing()) return;
    if (r.changed) {
        bool taken = false;
        {
            // The player went on writing while the sync ran: per record the
            // later change stays, and what it wrote is never removed.
            std::lock_guard<std::recursive_mutex> guard(_watch_history_lock);
            taken = merge_synced_records(_watch_history, r.before, r.records);
        }
        if (taken) _save_resume_state(false);
    }
    if (r.buckets) {
        if (_parts.favorites) _parts.favorites->load();
        if (_parts.history) _parts.history->load();
        // Hearts and library pages show the new state at once.
        if (_hooks.stores_reloaded) _hooks.stores_reloaded();
    }
    if (_sync_again) {
        _sync_again = false;
        _run_orvu_sync();
    }
}

bool WatchSync::sync_running() const { return _sync_run && _sync_run->isRunning(); }

void WatchSync::stop_account_sync() {
    _stop_account_sync_timers();
    _sync_again = false;
    if (!sync_running()) return;
    // The run's request is cancelled and it sends nothing more; the engine
    // is not used again after this.
    if (_orvu_sync) _orvu_sync->cancel_requests();
    _sync_run->disconnect(this);
    _sync_run->waitForFinished();
}

}  // namespace orvu
