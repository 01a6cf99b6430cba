/*
 * Carries the playback side's requests over to the main window, so that the player can run without
 * knowing the window's widgets. Browse state, watch records and the mute state stay with the
 * window and its parts, and are read there at the time of the call. Page changes set the stack
 * first and then refresh the chrome, which depends on the current page. The control setters write
 * straight to the control bar's widgets and mostly do nothing while a widget is missing. The
 * connection test runs as a background task and answers through a callback.
 */
#include "mainwindow/main_window_playback_host.h"

#include "catalogue/content_item.h"
#include "core/api.h"
#include "core/background_task.h"
#include "core/i18n.h"
#include "mainwindow/details_pane.h"
#include "mainwindow/watch_sync.h"
#include "mainwindow/window_dialogs.h"
#include "mainwindow/main_window.h"
#include "ui/smooth_list.h"
#include "player/controls_autohide.h"
#include "player/player_widgets.h"
#include "player/playback_controller.h"

#include <QDateTime>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QSignalBlocker>
#include <QLabel>
#include <QPropertyAnimation>
#include <QStackedWidget>

namespace orvu {

namespace {

// Takes null, so apply_control_set and its neighbours can list controls without testing each one.
void set_shown(QWidget* w, bool shown) {
    if (w) w->setVisible(shown);
}

}  // namespace

// ---- browse state ---------------------------------------------------------------------

ordered_json MainWindowPlaybackHost::current_active_item() const { return _w._details->current_item(); }
void MainWindowPlaybackHost::set_current_active_item(const ordered_json& item) { _w._details->set_current_item(item); }
bool MainWindowPlaybackHost::series_view_active() const { return _w._seasons->series_view_active(); }
QString MainWindowPlaybackHost::active_season() const { return _w._seasons->active_season(); }
QString MainWindowPlaybackHost::card_list_season() const { return _w._seasons->card_list_season(); }
// The caller shares ownership: the lists it received stay alive, read-only through this pointer,
// even after the season view has moved on to another series.
std::shared_ptr<const ordered_json> MainWindowPlaybackHost::current_episodes_data() const {
    return _w._seasons->lists();
}
QString MainWindowPlaybackHost::current_series_id() const { return _w._seasons->series_id(); }
QString MainWindowPlaybackHost::browse_mode() const { return _w.mode; }
void MainWindowPlaybackHost::set_drill_down_on_load(bool on) { _w._seasons->set_drill_down_on_load(on); }
void MainWindowPlaybackHost::build_season_dropdown() { _w._seasons->_build_season_dropdown(); }
void MainWindowPlaybackHost::select_season(const QString& season_key) { _w._seasons->_select_season(season_key); }
void MainWindowPlaybackHost::request_item_details(const ordered_json& item) { _w._details->_request_item_details(item); }

// One call fills both fields through pointers. Without a pages host they keep the defaults of
// PendingReturn.
PlaybackHost::PendingReturn MainWindowPlaybackHost::take_pending_return() {
    PendingReturn pending;
    if (_w._pages) _w._pages->take_pending_return(&pending.home, &pending.library);
    return pending;
}

// ---- services and records ---------------------------------------------------------------

const XtreamAPI* MainWindowPlaybackHost::api() const { return _w.api.get(); }
HistoryManager* MainWindowPlaybackHost::history_manager() const { return _w.history_manager.get(); }
void MainWindowPlaybackHost::on_library_data_changed(const QString& kind) {
    if (_w._pages) _w._pages->_on_library_data_changed(kind);
}
// Gives the window's own records and not a copy, so changes made through the reference are seen by
// the window. Hold watch_history_lock while using them; it is recursive, so a thread that has it
// may call code that takes it again.
ordered_json& MainWindowPlaybackHost::watch_history() { return _w._watch->watch_history(); }
std::recursive_mutex& MainWindowPlaybackHost::watch_history_lock() { return _w._watch->watch_history_lock(); }
void MainWindowPlaybackHost::save_resume_state(bool sync) { _w._watch->_save_resume_state(sync); }

// ---- pages ----------------------------------------------------------------------------------

bool MainWindowPlaybackHost::player_page_current() const { return _w._player_page_active(); }

// The stack changes first because _apply_window_chrome looks at the current page; called earlier,
// it would keep the chrome of the page being left. Focus goes to the video page last, once it is
// on show, so that key presses reach it.
void MainWindowPlaybackHost::show_player_page() {
    if (_w.main_stack && _w.video_page) _w.main_stack->setCurrentWidget(_w.video_page);
    _w._close_chrome_popovers();
    _w._apply_window_chrome();
    if (_w.video_page) _w.video_page->setFocus(Qt::OtherFocusReason);
}

void MainWindowPlaybackHost::show_browse_page() {
    // Whatever cursor the window had over the player, the browse page starts with the arrow.
    _w.setCursor(Qt::ArrowCursor);
    if (_w.main_stack && _w.browse_page) _w.main_stack->setCurrentWidget(_w.browse_page);
    _w._apply_window_chrome();
}

void MainWindowPlaybackHost::switch_mode(const QString& key) { _w.switch_mode(key); }
bool MainWindowPlaybackHost::has_card_list() const { return _w.grid() && _w.grid()->card_list() != nullptr; }
void MainWindowPlaybackHost::repaint_card_list() {
    // Qt's item views paint their items on the viewport, so the viewport is what has to be
    // updated. update() queues the repaint, and several calls in a row can end up as one.
    if (_w.grid() && _w.grid()->card_list()) _w.grid()->card_list()->viewport()->update();
}
void MainWindowPlaybackHost::update_hero_details(const ordered_json& item) { _w._details->_update_hero_details_instant(item); }

bool MainWindowPlaybackHost::is_fullscreen() const { return _w._is_fullscreen(); }
void MainWindowPlaybackHost::exit_fullscreen() { _w.exit_fullscreen(); }
// Changes the button alone; the window itself leaves fullscreen through exit_fullscreen.
void MainWindowPlaybackHost::reset_fullscreen_button() { set_fullscreen_button_state(_w.fullscreen_btn, false); }

// ---- the video page -----------------------------------------------------------------------------

quintptr MainWindowPlaybackHost::video_window_id() { return _w.video_page ? _w.video_page->video_window_id() : 0; }
QSize MainWindowPlaybackHost::video_page_size() const { return _w.video_page ? _w.video_page->size() : QSize(); }
void MainWindowPlaybackHost::set_aspect_ratio_mode(const QString& mode) {
    // The engine is passed along so that the page can apply the mode to it; it is null while there
    // is no controller.
    if (_w.video_page) _w.video_page->set_aspect_ratio_mode(mode, _w._playback ? _w._playback->shared_engine() : nullptr);
}

// ---- controls ----------------------------------------------------------------------------------------

void MainWindowPlaybackHost::set_header_title(const QString& title) {
    if (_w.header_title_label) _w.header_title_label->setText(title);
}
QString MainWindowPlaybackHost::header_title() const {
    return _w.header_title_label ? _w.header_title_label->text() : QString();
}

void MainWindowPlaybackHost::show_controls_at_full_opacity() {
    if (_w._autohide) _w._autohide->show_at_full_opacity();
}

void MainWindowPlaybackHost::hide_player_overlays() {
    if (_w._autohide) _w._autohide->hide_all();
}

void MainWindowPlaybackHost::wake_player_controls() { _w._wake_player_controls(); }

void MainWindowPlaybackHost::set_play_button_playing(bool playing) {
    if (_w.vector_play_btn) _w.vector_play_btn->set_playing(playing);
}

void MainWindowPlaybackHost::set_speed_button_rate(double rate) {
    if (_w.speed_btn) _w.speed_btn->set_playback_rate(rate);
}

// Switches the bar between live and recorded content. Live has no times, skip buttons or restart,
// and shows its badge instead. The resolution badge goes in both cases, since it belongs to the
// previous stream until show_resolution_badge is called again.
void MainWindowPlaybackHost::apply_control_set(bool live) {
    set_shown(_w.time_label_cur, !live);
    set_shown(_w.time_label_dur, !live);
    set_shown(_w.live_badge, live);
    set_shown(_w.res_badge, false);
    // The buttons are of different classes, and a braced list needs a single element type, hence
    // the casts to QWidget*.
    for (QWidget* b : {static_cast<QWidget*>(_w.r10_btn), static_cast<QWidget*>(_w.r30_btn),
                       static_cast<QWidget*>(_w.f10_btn), static_cast<QWidget*>(_w.f30_btn),
                       static_cast<QWidget*>(_w.restart_btn)})
        set_shown(b, !live);
    // The episode buttons of a film or an episode are set by the controller.
    if (live) {
        set_shown(_w.prev_ep_btn, false);
        set_shown(_w.next_ep_btn, false);
    }
}

// Clears the length and the bubble but not the bar's position, which is set through
// set_seek_value.
void MainWindowPlaybackHost::reset_seek_bar() {
    if (!_w.seek_bar) return;
    _w.seek_bar->set_duration(0);
    _w.seek_bar->hide_bubble();
}
void MainWindowPlaybackHost::set_seek_duration(qint64 ms) {
    if (_w.seek_bar) _w.seek_bar->set_duration(ms);
}
void MainWindowPlaybackHost::set_seek_value(double value) {
    if (_w.seek_bar) _w.seek_bar->setValue(value);
}
void MainWindowPlaybackHost::set_current_time_text(const QString& text) {
    if (_w.time_label_cur) _w.time_label_cur->setText(text);
}
void MainWindowPlaybackHost::set_duration_text(const QString& text) {
    if (_w.time_label_dur) _w.time_label_dur->setText(text);
}

void MainWindowPlaybackHost::show_live_state() {
    set_shown(_w.time_label_cur, false);
    set_shown(_w.time_label_dur, false);
    set_shown(_w.live_badge, true);
    if (_w.seek_bar) {
        // A live stream has no length to measure a position against, so the bar is drawn full
        // (1.0) with a duration of 0.
        _w.seek_bar->setValue(1.0);
        _w.seek_bar->set_duration(0);
    }
}

double MainWindowPlaybackHost::seek_bar_value() const { return _w.seek_bar ? _w.seek_bar->value() : 0.0; }

bool MainWindowPlaybackHost::resolution_badge_visible() const {
    // isHidden reports the badge's own state. isVisible would also be false while the bar around
    // it is hidden, and the badge would then seem to be missing.
    return _w.res_badge && !_w.res_badge->isHidden();
}

void MainWindowPlaybackHost::show_resolution_badge(const QString& text, const QString& style_sheet) {
    QLabel* badge = _w.res_badge;
    if (!badge) return;
    // The style is applied together with a new text only, so repeated calls with the same text
    // cost nothing. A given text must therefore always come with the same style. The size is
    // adjusted last, as it depends on both.
    if (badge->text() != text) {
        badge->setText(text);
        badge->setStyleSheet(style_sheet);
        badge->adjustSize();
    }
    if (badge->isHidden()) badge->show();
}

void MainWindowPlaybackHost::hide_resolution_badge() { set_shown(_w.res_badge, false); }

// -1.0 means there is no slider, which a caller can tell from a slider at 0.0.
double MainWindowPlaybackHost::volume_slider_value() const { return _w.volume_bar ? _w.volume_bar->value() : -1.0; }
bool MainWindowPlaybackHost::volume_slider_dragging() const { return _w.volume_bar && _w.volume_bar->is_dragging; }
void MainWindowPlaybackHost::set_volume_slider_value(double value) {
    if (_w.volume_bar) _w.volume_bar->setValue(value);
}
bool MainWindowPlaybackHost::is_muted() const { return _w._is_muted; }
void MainWindowPlaybackHost::set_muted(bool muted) { _w._is_muted = muted; }
int MainWindowPlaybackHost::pre_mute_volume() const { return _w._pre_mute_volume; }
void MainWindowPlaybackHost::set_pre_mute_volume(int volume) { _w._pre_mute_volume = volume; }
void MainWindowPlaybackHost::show_volume_state(bool muted, double level) {
    VectorVolumeButton* button = _w.volume_icon_btn;
    if (!button) return;
    // A negative level means "unknown" and keeps the level drawn so far; the -1.0 of
    // volume_slider_value can be passed straight in. The mute state is set either way.
    if (level >= 0.0) button->set_volume_level(level);
    button->set_muted(muted);
}
void MainWindowPlaybackHost::show_volume_bubble() {
    if (_w.volume_bar) _w.volume_bar->show_transient_bubble();
}
void MainWindowPlaybackHost::poll_global_mouse() { _w._poll_global_mouse(); }

bool MainWindowPlaybackHost::ask_resume(const QString& time_text) { return _w._dialogs->ask_resume(time_text); }

void MainWindowPlaybackHost::show_toast(const QString& text) {
    if (_w.osd_toast) _w.osd_toast->show_toast(text);
}

// Unlike a toast, the notice and the waiting text have clear calls here, and whoever shows one is
// expected to clear it.
void MainWindowPlaybackHost::show_stream_failure(const QString& text) {
    if (_w.osd_toast) _w.osd_toast->show_notice(text);
}

void MainWindowPlaybackHost::clear_stream_failure() {
    if (_w.osd_toast) _w.osd_toast->clear_notice();
}

void MainWindowPlaybackHost::show_stream_waiting(const QString& text) {
    if (_w.osd_toast) _w.osd_toast->show_waiting(text);
}

void MainWindowPlaybackHost::clear_stream_waiting() {
    if (_w.osd_toast) _w.osd_toast->clear_waiting();
}

// The connection test of the status popover; the badge follows its answer.
void MainWindowPlaybackHost::check_connection(std::function<void(const ConnectionState&)> done) {
    // The task and the callback hold their own share of the client, so it lives until the answer
    // is handled even if the window's api is replaced meanwhile. Without a client |done| is not
    // called, so a caller must not wait for it.
    std::shared_ptr<XtreamAPI> client = _w.api;
    if (!client) return;
    auto* task = new BackgroundTask([client] { client->test_connection(); });
    MainWindow* window = &_w;
    // With the window as context, the callback runs in the window's thread and is dropped if the
    // window is destroyed first. The badge is synced before |done|, so both show the same answer.
    QObject::connect(task->task_signals(), &TaskSignals::result, window, [window, client, done](const QVariant&) {
        window->_sync_network_status();
        done(client->connection_state());
    });
    // Started after the connection is made; a quick answer could otherwise be emitted before
    // anyone listens.
    _w._start_task(task);
}

void MainWindowPlaybackHost::open_settings_page(int page) { _w.open_settings_dialog(page); }

QString MainWindowPlaybackHost::pick_subtitle_file(const QString& caption) {
    // Returns an empty string when the user cancels. The first filter is the one preselected; the
    // second lets any file through.
    return QFileDialog::getOpenFileName(&_w, caption, QString(),
                                        QString::fromUtf8("Altyazı Dosyaları (*.srt *.vtt *.ass *.sub);;Tüm Dosyalar (*)"));
}

void MainWindowPlaybackHost::set_active_season_quietly(const QString& season_key) {
    _w._seasons->set_active_season_quietly(season_key);
}

void MainWindowPlaybackHost::show_episode_buttons(const EpisodeNavState& state) {
    PremiumEpisodeNavButton* buttons[] = {_w.prev_ep_btn, _w.next_ep_btn};
    // When the buttons are not wanted, both are hidden and their state is left alone. Otherwise
    // both are shown and a missing neighbour only disables its button: with prev_enabled false,
    // the previous button stays in place, greyed, with prev_tip as its tooltip.
    for (PremiumEpisodeNavButton* b : buttons)
        if (b && !state.shown) b->hide();
    if (!state.shown) return;
    if (PremiumEpisodeNavButton* b = _w.prev_ep_btn) {
        b->show();
        b->setEnabled(state.prev_enabled);
        b->set_tooltip_text(state.prev_tip);
    }
    if (PremiumEpisodeNavButton* b = _w.next_ep_btn) {
        b->show();
        b->setEnabled(state.next_enabled);
        b->set_tooltip_text(state.next_tip);
    }
}

// ---- VideoPageHost ---------------------------------------------------------------------------------------

void MainWindowPlaybackHost::video_toggle_play() { _w.toggle_play(); }
void MainWindowPlaybackHost::video_toggle_fullscreen() { _w.toggle_fullscreen(); }
// Goes through the same call as the controller's own request, so movement over the video and
// playback events wake the controls alike.
void MainWindowPlaybackHost::video_wake_controls() { wake_player_controls(); }
void MainWindowPlaybackHost::video_hide_seek_preview() {
    if (_w.seek_bar) _w.seek_bar->hide_bubble();
}
PlayerOsdToast* MainWindowPlaybackHost::video_osd_toast() const { return _w.osd_toast; }

}  // namespace orvu
