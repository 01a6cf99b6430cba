// The player page as the playback controller's and the video page's host: the
// page's video surface, and through its Shell the window's browse state,
// records, pages and questions.
#include "mainwindow/player_page_host.h"

#include "core/api.h"
#include "core/background_task.h"
#include "player/controls_autohide.h"
#include "player/player_widgets.h"
#include "player/playback_controller.h"

#include <QFileDialog>
#include <QTimer>

namespace orvu {

// ---- browse state ---------------------------------------------------------------------

ordered_json PlayerPage::StreamHost::current_active_item() const { return _p._shell.current_active_item(); }
// The host keeps no copy of the browse state. It holds a reference to the page alone, so a read
// after this call goes back to the window through the Shell.
void PlayerPage::StreamHost::set_current_active_item(const ordered_json& item) {
    _p._shell.set_current_active_item(item);
}
bool PlayerPage::StreamHost::series_view_active() const { return _p._shell.series_view_active(); }
QString PlayerPage::StreamHost::active_season() const { return _p._shell.active_season(); }
QString PlayerPage::StreamHost::card_list_season() const { return _p._shell.card_list_season(); }
// The shared pointer keeps the season lists alive for as long as the caller holds it, and const
// makes them read-only here, so changes have to go through the window.
std::shared_ptr<const ordered_json> PlayerPage::StreamHost::current_episodes_data() const {
    return _p._shell.current_episodes_data();
}
QString PlayerPage::StreamHost::current_series_id() const { return _p._shell.current_series_id(); }
QString PlayerPage::StreamHost::browse_mode() const { return _p._shell.browse_mode(); }
void PlayerPage::StreamHost::build_season_dropdown() { _p._shell.build_season_dropdown(); }
void PlayerPage::StreamHost::select_season(const QString& season_key) { _p._shell.select_season(season_key); }
void PlayerPage::StreamHost::open_series_details(const ordered_json& series) { _p._shell.open_series_details(series); }
void PlayerPage::StreamHost::set_active_season_quietly(const QString& season_key) {
    _p._shell.set_active_season_quietly(season_key);
}
// The return type needs its PlaybackHost:: prefix because a leading return type is looked up
// before the compiler enters the scope of StreamHost.
PlaybackHost::PendingReturn PlayerPage::StreamHost::take_pending_return() { return _p._shell.take_pending_return(); }
void PlayerPage::StreamHost::switch_mode(const QString& key) { _p._shell.switch_mode(key); }
bool PlayerPage::StreamHost::has_card_list() const { return _p._shell.has_card_list(); }
void PlayerPage::StreamHost::repaint_card_list() { _p._shell.repaint_card_list(); }
void PlayerPage::StreamHost::update_hero_details(const ordered_json& item) { _p._shell.update_hero_details(item); }

// ---- services and records ---------------------------------------------------------------

const XtreamAPI* PlayerPage::StreamHost::api() const { return _p._parts.api.get(); }
void PlayerPage::StreamHost::add_to_history(const QString& mode, const ordered_json& item) {
    _p._shell.add_to_history(mode, item);
}
QString PlayerPage::StreamHost::record_key_for(const QString& url, const ordered_json& item) const {
    return _p._shell.record_key_for(url, item);
}
// An empty optional is passed on as it is, so the caller has to test the result before reading a
// record from it.
std::optional<ordered_json> PlayerPage::StreamHost::watch_record(const QString& key) const {
    return _p._shell.watch_record(key);
}
void PlayerPage::StreamHost::touch_record(const QString& key, const ordered_json& item, qint64 now_s) {
    _p._shell.touch_record(key, item, now_s);
}
void PlayerPage::StreamHost::store_record(const QString& key, const ordered_json& record) {
    _p._shell.store_record(key, record);
}
void PlayerPage::StreamHost::rewind_record(const QString& key, qint64 now_s) { _p._shell.rewind_record(key, now_s); }
void PlayerPage::StreamHost::save_resume_state(bool sync) { _p._shell.save_resume_state(sync); }
WatchProgress PlayerPage::StreamHost::get_watch_progress(const ordered_json& item) const {
    return _p._shell.get_watch_progress(item);
}

// ---- pages ----------------------------------------------------------------------------------

bool PlayerPage::StreamHost::player_page_current() const { return _p._shell.player_page_current(); }

// The page is brought to the front first and then given the keyboard. Without the focus change a
// line edit of the window could keep it, and filter_key would go on reporting text_field_focused
// for keys pressed over the video.
void PlayerPage::StreamHost::show_player_page() {
    _p._shell.show_stack_page(_p._video_page);
    if (_p._video_page) _p._video_page->setFocus(Qt::OtherFocusReason);
}

// The arrow cursor is set on the window before the page changes, so a cursor set on it during
// playback does not stay behind on the browse page. Full screen is not touched here; that is
// leave_fullscreen's job.
void PlayerPage::StreamHost::show_browse_page() {
    if (_p._parts.window) _p._parts.window->setCursor(Qt::ArrowCursor);
    _p._shell.show_browse_page();
}


// is_fullscreen is true when either the window or the switch reports it, so a call in the normal
// state changes nothing.
void PlayerPage::StreamHost::leave_fullscreen() {
    if (_p.is_fullscreen()) _p.exit_fullscreen();
}

// ---- the video page -----------------------------------------------------------------------------

quintptr PlayerPage::StreamHost::video_window_id() { return _p._video_page ? _p._video_page->video_window_id() : 0; }
// Before the video page is built this gives a default QSize, which is invalid (-1 by -1) rather
// than 0 by 0; test it with isValid or isEmpty before computing with it.
QSize PlayerPage::StreamHost::video_page_size() const {
    // The area the picture is drawn in (it leaves room for the bars while they show).
    return _p._video_page ? _p._video_page->picture_area().size() : QSize();
}
// Without a seek bar the answer is false, so a missing bar never counts as being dragged.
bool PlayerPage::StreamHost::seek_bar_held() const {
    return _p._controls.seek_bar && _p._controls.seek_bar->is_dragging();
}

bool PlayerPage::StreamHost::ask_resume(const QString& time_text) { return _p._shell.ask_resume(time_text); }

void PlayerPage::StreamHost::show_unplayable() { _p.say_unplayable(); }

// A fresh check of the panel (the status popover's connection test) for the
// failure message; the badge follows its answer. The answer always comes: a
// test that fails on the pool (the task's error) answers with the client's
// state as it stands, and without a client the state is not known.
void PlayerPage::StreamHost::check_connection(std::function<void(const ConnectionState&)> done) {
    // A shared pointer of its own, copied into the task and the answer, keeps the client alive
    // until both are done with it.
    std::shared_ptr<XtreamAPI> client = _p._parts.api;
    if (!client) {
        // Answered on the next pass of the event loop, as a check would be.
        QTimer::singleShot(0, &_p, [done] {
            // Calling an empty std::function throws, so a caller that wants no answer may pass
            // one. With the page as the timer's context, the call is dropped if the page is
            // destroyed first.
            if (done) done(ConnectionState{});
        });
        return;
    }
    // Copied here so that the task does not read the page's member from a pool thread; a test set
    // later applies to the next check.
    std::function<void(XtreamAPI&)> test = _p._connection_test;
    auto* task = new BackgroundTask([client, test] {
        if (test) test(*client);
        else client->test_connection();
    });
    // The lambdas capture the page and not this host, because the page is the QObject that can
    // serve as the connections' context.
    PlayerPage* page = &_p;
    // Shared by success and failure. The badge is brought up to date before the caller hears the
    // answer, and the state is read at that moment, not when the check began.
    auto answer = [page, client, done] {
        page->_shell.sync_network_status();
        if (done) done(client->connection_state());
    };
    // The page as context makes the answer run in the page's thread even when the signal comes
    // from a pool thread, and drops the connection once the page is gone. The signal's own value
    // is ignored, as the client holds the outcome.
    QObject::connect(task->task_signals(), &TaskSignals::result, page, [answer](const QVariant&) { answer(); });
    QObject::connect(task->task_signals(), &TaskSignals::error, page, [answer](const QString&) { answer(); });
    // Started after both connections are made; a quick task could otherwise finish before anyone
    // listens, and the answer would be lost.
    _p._shell.start_task(task);
}

void PlayerPage::StreamHost::open_settings_page(int page) { _p._shell.open_settings(page); }

// Blocks until the dialog closes and returns an empty string when the user cancels, so the caller
// has to check for that. The subtitle filter comes first and is therefore the one preselected.
QString PlayerPage::StreamHost::pick_subtitle_file(const QString& caption) {
    return QFileDialog::getOpenFileName(
        _p._parts.window, caption, QString(),
        QString::fromUtf8("Altyazı Dosyaları (*.srt *.vtt *.ass *.sub);;Tüm Dosyalar (*)"));
}

// ---- VideoPageHost ---------------------------------------------------------------------------------------

void PlayerPage::StreamHost::video_toggle_play() { _p.toggle_play(); }
void PlayerPage::StreamHost::video_toggle_fullscreen() { _p.toggle_fullscreen(); }
void PlayerPage::StreamHost::video_wake_controls() { _p.wake_player_controls(); }
// The bar pointer is null until the control bar is built, and a call before that does nothing.
void PlayerPage::StreamHost::video_hide_seek_preview() {
    if (_p._controls.seek_bar) _p._controls.seek_bar->hide_bubble();
}
PlayerOsdToast* PlayerPage::StreamHost::video_osd_toast() const { return _p._osd_toast; }

}  // namespace orvu
