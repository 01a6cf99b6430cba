// MainWindow: the watch records on the window: loading and saving
// resume_state.json, progress for the cards and the details pane, marking
// watched or not, dismissal from the continue-watching rail, the card
// context menu and the account sync over the records. The rules themselves
// are in core/watch_records.h.
#include "mainwindow/main_window.h"

#include "core/api.h"
#include "core/background_task.h"
#include "core/file_writer.h"
#include "core/stores.h"
#include "core/watch_records.h"
#include "home/home_page.h"
#include "services/account/orvu_account.h"
#include "services/account/orvu_sync.h"
#include "services/account/sync_codecs.h"
#include "ui/smooth_list.h"
#include "mainwindow/window_dialogs.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QListWidget>
#include <QPointer>
#include <QTimer>
#include <cstdio>
#include <thread>

namespace orvu {

namespace {

qint64 now_unix_s() { return QDateTime::currentSecsSinceEpoch(); }

ordered_json record_of(const QListWidgetItem* row) {
    if (!row) return nullptr;
    const QVariant v = row->data(Qt::UserRole);
    if (v.userType() != qMetaTypeId<ordered_json>()) return nullptr;
    return v.value<ordered_json>();
}

}  // namespace

// ---- the file -------------------------------------------------------------------------------

ordered_json MainWindow::_load_resume_state() {
    const StoreRead read = read_store_json(_resume_file);
    _resume_guard.note_read(read.outcome);
    if (read.outcome == StoreReadOutcome::Unreadable)
        log_unreadable_store("[Player] Load error: ", _resume_file, read.error);
    if (read.outcome != StoreReadOutcome::Ok) return ordered_json::object();
    LoadedWatchRecords loaded = rekey_watch_records(read.doc);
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
void MainWindow::_save_resume_state(bool sync) {
    try {
        FileWriter::Write w;
        {
            std::lock_guard<std::recursive_mutex> guard(_watch_history_lock);
            _resume_guard.before_write(_resume_file, "[Player] ");
            w.data = dump_json(watch_history, 2);
        }
        w.path = _resume_file;
        QPointer<MainWindow> self(this);
        const QString path = _resume_file;
        w.done = [self, path, sync](const SaveResult& saved) {
            if (!saved.ok) {
                std::fprintf(stderr, "[Player] resume_state.json not saved: %s\n", qPrintable(saved.error));
                report_save_failure(path, saved.error);
                return;
            }
            if (!sync || !QCoreApplication::instance()) return;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self] {
                    if (self) self->_schedule_orvu_sync();
                },
                Qt::QueuedConnection);
        };
        shared_file_writer().write(std::move(w));
    } catch (...) {
    }
}

// ---- reading --------------------------------------------------------------------------------

WatchProgress MainWindow::get_watch_progress(const ordered_json& item) const {
    try {
        std::lock_guard<std::recursive_mutex> guard(_watch_history_lock);
        return compute_watch_progress(watch_history, api.get(), item);
    } catch (...) {
        return {};
    }
}

// ---- changes ----------------------------------------------------------------------------------

void MainWindow::set_item_watched_status(const ordered_json& item, bool is_finished) {
    bool changed = false;
    {
        std::lock_guard<std::recursive_mutex> guard(_watch_history_lock);
        changed = orvu::set_item_watched_status(watch_history, api.get(), item, is_finished, now_unix_s());
    }
    if (!item.is_object()) return;
    if (changed || is_finished) _save_resume_state();
    if (card_list) card_list->viewport()->update();
}

void MainWindow::clear_item_watch_history(const ordered_json& item) { set_item_watched_status(item, false); }

int MainWindow::remove_from_continue_watching(const ordered_json& item) {
    int marked = 0;
    {
        std::lock_guard<std::recursive_mutex> guard(_watch_history_lock);
        marked = orvu::remove_from_continue_watching(watch_history, item, now_unix_s());
    }
    if (marked > 0) _save_resume_state();
    return marked;
}

// ---- card context menu --------------------------------------------------------------------------

void MainWindow::_on_card_context_menu(const QPoint& pos) {
    if (!card_list) return;
    QListWidgetItem* row = card_list->itemAt(pos);
    if (!row) return;
    const ordered_json item = record_of(row);
    if (!item.is_object()) return;
    const std::string type = item.value("type", "");
    if (type != "episode" && type != "vod") return;

    // The menu runs its own loop, in which the window may go or the list be
    // refilled: no row is held across it. The card's place and record are
    // kept, and Play goes only to the same record still at that place.
    const int at = card_list->row(row);
    QPointer<MainWindow> self(this);
    const std::optional<CardMenuEntry> chosen =
        _dialogs->run_card_menu(card_menu_entries(get_watch_progress(item)), card_list->viewport()->mapToGlobal(pos));
    if (!self || !chosen) return;
    switch (*chosen) {
        case CardMenuEntry::Play: {
            QListWidgetItem* now = card_list && at < card_list->count() ? card_list->item(at) : nullptr;
            if (now && record_of(now) == item) on_item_double_clicked(now);
            return;
        }
        case CardMenuEntry::MarkWatched:
            set_item_watched_status(item, true);
            _update_hero_details_instant(item);
            return;
        case CardMenuEntry::Reset:
            clear_item_watch_history(item);
            _update_hero_details_instant(item);
            return;
    }
}

// ---- account sync --------------------------------------------------------------------------------

void MainWindow::_schedule_orvu_sync(int delay_ms) {
    if (!orvu_sync || _closing) return;
    if (!_orvu_sync_timer) {
        _orvu_sync_timer = new QTimer(this);
        _orvu_sync_timer->setSingleShot(true);
        connect(_orvu_sync_timer, &QTimer::timeout, this, &MainWindow::_run_orvu_sync);
    }
    _orvu_sync_timer->start(delay_ms);
}

void MainWindow::_reset_orvu_sync() {
    std::shared_ptr<OrvuSync> engine = orvu_sync;
    if (!engine) return;
    engine->request_reset();
    std::thread([engine] {
        try {
            engine->reset();
        } catch (...) {
        }
    }).detach();
}

void MainWindow::_run_orvu_sync() {
    if (!orvu_sync || _closing) return;
    ordered_json before;
    {
        std::lock_guard<std::recursive_mutex> guard(_watch_history_lock);
        before = watch_history;
    }
    std::shared_ptr<OrvuSync> engine = orvu_sync;
    // A store whose file could not be read holds less than the user had:
    // the sync takes none of its missing entries for removed and brings the
    // account's back.
    engine->set_bucket_blocked(QString::fromLatin1(FAV_PREFIX), favorites_manager && favorites_manager->read_failed());
    engine->set_bucket_blocked(QString::fromLatin1(HIST_PREFIX), history_manager && history_manager->read_failed());
    std::shared_ptr<OrvuAccount> account = orvu_account;  // kept alive for the engine
    QPointer<MainWindow> self(this);
    // A short-lived thread that never keeps the process alive; its result is
    // applied on the GUI thread only while the window still stands.
    std::thread([engine, account, before, self]() mutable {
        try {
            ordered_json records = before;
            const bool changed = engine->sync(records);
            const bool buckets = engine->last_buckets_changed();
            if (!changed && !buckets) return;
            QMetaObject::invokeMethod(
                qApp,
                [self, before = std::move(before), records = std::move(records), changed, buckets] {
                    MainWindow* w = self.data();
                    if (!w || w->_closing) return;
                    if (changed) {
                        bool taken = false;
                        {
                            // The player went on writing while the sync ran: per
                            // record the later change stays, and what it wrote is
                            // never removed.
                            std::lock_guard<std::recursive_mutex> guard(w->_watch_history_lock);
                            taken = merge_synced_records(w->watch_history, before, records);
                        }
                        if (taken) w->_save_resume_state(false);
                    }
                    if (buckets) {
                        QTimer::singleShot(0, w, [w] {
                            if (w->favorites_manager) w->favorites_manager->load();
                            if (w->history_manager) w->history_manager->load();
                            // Hearts and library pages show the new state at once.
                            if (w->home_page) w->home_page->_repaint_cards();
                            if (w->card_list) w->card_list->viewport()->update();
                            w->_on_library_data_changed();
                        });
                    }
                },
                Qt::QueuedConnection);
        } catch (...) {
        }
    }).detach();
}

}  // namespace orvu
