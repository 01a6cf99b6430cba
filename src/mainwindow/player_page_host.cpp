// The player page as the playback controller's and the video page's host: the
// page's own bars and video surface, and through its Shell the window's
// browse state, stores, pages and chrome.
#include "mainwindow/player_page_host.h"

#include "catalogue/content_item.h"
#include "core/api.h"
#include "core/background_task.h"
#include "core/i18n.h"
#include "mainwindow/details_pane.h"
#include "mainwindow/watch_sync.h"
#include "mainwindow/window_dialogs.h"
#include "mainwindow/pages_host.h"
#include "mainwindow/season_view.h"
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
#include <QListWidget>
#include <QPropertyAnimation>
#include <QTimer>

namespace orvu {

namespace {

void set_shown(QWidget* w, bool shown) {
    if (w) w->setVisible(shown);
}

}  // namespace

// ---- browse state ---------------------------------------------------------------------

ordered_json PlayerPage::StreamHost::current_active_item() const { return _p._shell.details()->current_item(); }
void PlayerPage::StreamHost::set_current_active_item(const ordered_json& item) {
    _p._shell.details()->set_current_item(item);
}
bool PlayerPage::StreamHost::series_view_active() const { return _p._shell.seasons()->series_view_active(); }
QString PlayerPage::StreamHost::active_season() const { return _p._shell.seasons()->active_season(); }
QString PlayerPage::StreamHost::card_list_season() const { return _p._shell.seasons()->card_list_season(); }
std::shared_ptr<const ordered_json> PlayerPage::StreamHost::current_episodes_data() const {
    return _p._shell.seasons()->lists();
}
QString PlayerPage::StreamHost::current_series_id() const { return _p._shell.seasons()->series_id(); }
QString PlayerPage::StreamHost::browse_mode() const { return _p._shell.mode(); }
void PlayerPage::StreamHost::set_drill_down_on_load(bool on) { _p._shell.seasons()->set_drill_down_on_load(on); }
void PlayerPage::StreamHost::build_season_dropdown() { _p._shell.seasons()->build_season_dropdown(); }
void PlayerPage::StreamHost::select_season(const QString& season_key) {
    _p._shell.seasons()->select_season(season_key);
}
void PlayerPage::StreamHost::request_item_details(const ordered_json& item) {
    _p._shell.details()->request_item_details(item);
}

PlaybackHost::PendingReturn PlayerPage::StreamHost::take_pending_return() {
    PendingReturn pending;
    if (PagesHost* pages = _p._shell.pages()) pages->take_pending_return(&pending.home, &pending.library);
    return pending;
}

// ---- services and records ---------------------------------------------------------------

const XtreamAPI* PlayerPage::StreamHost::api() const { return _p._parts.api.get(); }
HistoryManager* PlayerPage::StreamHost::history_manager() const { return _p._shell.history_manager(); }
void PlayerPage::StreamHost::on_library_data_changed(const QString& kind) {
    if (PagesHost* pages = _p._shell.pages()) pages->on_library_data_changed(kind);
}
QString PlayerPage::StreamHost::record_key_for(const QString& url, const ordered_json& item) const {
    return _p._shell.watch()->record_key_for_stream(url, item);
}
std::optional<ordered_json> PlayerPage::StreamHost::watch_record(const QString& key) const {
    return _p._shell.watch()->watch_record(key);
}
void PlayerPage::StreamHost::touch_record(const QString& key, const ordered_json& item, qint64 now_s) {
    _p._shell.watch()->touch_record(key, item, now_s);
}
void PlayerPage::StreamHost::store_record(const QString& key, const ordered_json& record) {
    _p._shell.watch()->store_record(key, record);
}
void PlayerPage::StreamHost::rewind_record(const QString& key, qint64 now_s) {
    _p._shell.watch()->rewind_record(key, now_s);
}
void PlayerPage::StreamHost::save_resume_state(bool sync) { _p._shell.watch()->save_records(sync); }
WatchProgress PlayerPage::StreamHost::get_watch_progress(const ordered_json& item) const {
    return _p._shell.watch()->get_watch_progress(item);
}

// ---- pages ----------------------------------------------------------------------------------

bool PlayerPage::StreamHost::player_page_current() const { return _p._shell.player_page_current(); }

void PlayerPage::StreamHost::show_player_page() {
    _p._shell.show_stack_page(_p._video_page);
    if (_p._video_page) _p._video_page->setFocus(Qt::OtherFocusReason);
}

void PlayerPage::StreamHost::show_browse_page() {
    if (_p._parts.window) _p._parts.window->setCursor(Qt::ArrowCursor);
    _p._shell.show_browse_page();
}

void PlayerPage::StreamHost::switch_mode(const QString& key) { _p._shell.switch_mode(key); }
bool PlayerPage::StreamHost::has_card_list() const { return _p._shell.browse_grid() != nullptr; }
void PlayerPage::StreamHost::repaint_card_list() {
    if (QListWidget* grid = _p._shell.browse_grid()) grid->viewport()->update();
}
void PlayerPage::StreamHost::update_hero_details(const ordered_json& item) {
    _p._shell.details()->update_hero_details_instant(item);
}

bool PlayerPage::StreamHost::is_fullscreen() const { return _p.is_fullscreen(); }
void PlayerPage::StreamHost::exit_fullscreen() { _p.exit_fullscreen(); }
void PlayerPage::StreamHost::reset_fullscreen_button() {
    set_fullscreen_button_state(_p._controls.fullscreen_btn, false);
}

// ---- the video page -----------------------------------------------------------------------------

quintptr PlayerPage::StreamHost::video_window_id() { return _p._video_page ? _p._video_page->video_window_id() : 0; }
QSize PlayerPage::StreamHost::video_page_size() const {
    // The area the picture is drawn in (it leaves room for the bars while they show).
    return _p._video_page ? _p._video_page->picture_area().size() : QSize();
}
void PlayerPage::StreamHost::set_aspect_ratio_mode(const QString& mode) {
    if (_p._video_page)
        _p._video_page->set_aspect_ratio_mode(mode, _p._playback ? _p._playback->shared_engine() : nullptr);
}

// ---- controls ----------------------------------------------------------------------------------------

void PlayerPage::StreamHost::set_header_title(const QString& title) {
    if (_p._header.header_title_label) _p._header.header_title_label->setText(title);
}
QString PlayerPage::StreamHost::header_title() const {
    return _p._header.header_title_label ? _p._header.header_title_label->text() : QString();
}

void PlayerPage::StreamHost::show_controls_at_full_opacity() {
    if (_p._autohide) _p._autohide->show_at_full_opacity();
}

void PlayerPage::StreamHost::hide_player_overlays() {
    if (_p._autohide) _p._autohide->hide_all();
}

void PlayerPage::StreamHost::wake_player_controls() { _p.wake_player_controls(); }

void PlayerPage::StreamHost::set_play_button_playing(bool playing) {
    if (_p._controls.vector_play_btn) _p._controls.vector_play_btn->set_playing(playing);
}

void PlayerPage::StreamHost::set_speed_button_rate(double rate) {
    if (_p._controls.speed_btn) _p._controls.speed_btn->set_playback_rate(rate);
}

void PlayerPage::StreamHost::apply_control_set(bool live) {
    set_shown(_p._controls.time_label_cur, !live);
    set_shown(_p._controls.time_label_dur, !live);
    set_shown(_p._controls.live_badge, live);
    set_shown(_p._controls.res_badge, false);
    for (QWidget* b : {static_cast<QWidget*>(_p._controls.r10_btn), static_cast<QWidget*>(_p._controls.r30_btn),
                       static_cast<QWidget*>(_p._controls.f10_btn), static_cast<QWidget*>(_p._controls.f30_btn),
                       static_cast<QWidget*>(_p._controls.restart_btn)})
        set_shown(b, !live);
    // The episode buttons of a film or an episode are set by the controller.
    if (live) {
        set_shown(_p._controls.prev_ep_btn, false);
        set_shown(_p._controls.next_ep_btn, false);
    }
}

void PlayerPage::StreamHost::reset_seek_bar() {
    if (!_p._controls.seek_bar) return;
    _p._controls.seek_bar->set_duration(0);
    _p._controls.seek_bar->hide_bubble();
}
void PlayerPage::StreamHost::set_seek_duration(qint64 ms) {
    if (_p._controls.seek_bar) _p._controls.seek_bar->set_duration(ms);
}
void PlayerPage::StreamHost::set_seek_value(double value) {
    if (_p._controls.seek_bar) _p._controls.seek_bar->setValue(value);
}
void PlayerPage::StreamHost::set_current_time_text(const QString& text) {
    if (_p._controls.time_label_cur) _p._controls.time_label_cur->setText(text);
}
void PlayerPage::StreamHost::set_duration_text(const QString& text) {
    if (_p._controls.time_label_dur) _p._controls.time_label_dur->setText(text);
}

void PlayerPage::StreamHost::show_live_state() {
    set_shown(_p._controls.time_label_cur, false);
    set_shown(_p._controls.time_label_dur, false);
    set_shown(_p._controls.live_badge, true);
    if (_p._controls.seek_bar) {
        _p._controls.seek_bar->setValue(1.0);
        _p._controls.seek_bar->set_duration(0);
    }
}

double PlayerPage::StreamHost::seek_bar_value() const {
    return _p._controls.seek_bar ? _p._controls.seek_bar->value() : 0.0;
}

bool PlayerPage::StreamHost::resolution_badge_visible() const {
    return _p._controls.res_badge && !_p._controls.res_badge->isHidden();
}

void PlayerPage::StreamHost::show_resolution_badge(const QString& text, const QString& style_sheet) {
    QLabel* badge = _p._controls.res_badge;
    if (!badge) return;
    if (badge->text() != text) {
        badge->setText(text);
        badge->setStyleSheet(style_sheet);
        badge->adjustSize();
    }
    if (badge->isHidden()) badge->show();
}

void PlayerPage::StreamHost::hide_resolution_badge() { set_shown(_p._controls.res_badge, false); }

double PlayerPage::StreamHost::volume_slider_value() const {
    return _p._controls.volume_bar ? _p._controls.volume_bar->value() : -1.0;
}
bool PlayerPage::StreamHost::volume_slider_dragging() const {
    return _p._controls.volume_bar && _p._controls.volume_bar->is_dragging();
}
void PlayerPage::StreamHost::set_volume_slider_value(double value) {
    if (_p._controls.volume_bar) _p._controls.volume_bar->setValue(value);
}
bool PlayerPage::StreamHost::is_muted() const { return _p._is_muted; }
void PlayerPage::StreamHost::set_muted(bool muted) { _p._is_muted = muted; }
int PlayerPage::StreamHost::pre_mute_volume() const { return _p._pre_mute_volume; }
void PlayerPage::StreamHost::set_pre_mute_volume(int volume) { _p._pre_mute_volume = volume; }
void PlayerPage::StreamHost::show_volume_state(bool muted, double level) {
    VectorVolumeButton* button = _p._controls.volume_icon_btn;
    if (!button) return;
    if (level >= 0.0) button->set_volume_level(level);
    button->set_muted(muted);
}
void PlayerPage::StreamHost::show_volume_bubble() {
    if (_p._controls.volume_bar) _p._controls.volume_bar->show_transient_bubble();
}
void PlayerPage::StreamHost::poll_global_mouse() {
    if (_p._autohide) _p._autohide->poll_global_mouse();
}

bool PlayerPage::StreamHost::ask_resume(const QString& time_text) { return _p._shell.dialogs()->ask_resume(time_text); }

void PlayerPage::StreamHost::show_toast(const QString& text) { _p.show_toast(text); }
void PlayerPage::StreamHost::show_unplayable() { _p.say_unplayable(); }

void PlayerPage::StreamHost::show_stream_failure(const QString& text) {
    if (_p._osd_toast) _p._osd_toast->show_notice(text);
}

void PlayerPage::StreamHost::clear_stream_failure() {
    if (_p._osd_toast) _p._osd_toast->clear_notice();
}

void PlayerPage::StreamHost::show_stream_waiting(const QString& text) {
    if (_p._osd_toast) _p._osd_toast->show_waiting(text);
}

void PlayerPage::StreamHost::clear_stream_waiting() {
    if (_p._osd_toast) _p._osd_toast->clear_waiting();
}

// A fresh check of the panel (the status popover's connection test) for the
// failure message; the badge follows its answer. The answer always comes: a
// test that fails on the pool (the task's error) answers with the client's
// state as it stands, and without a client the state is not known.
void PlayerPage::StreamHost::check_connection(std::function<void(const ConnectionState&)> done) {
    std::shared_ptr<XtreamAPI> client = _p._parts.api;
    if (!client) {
        // Answered on the next pass of the event loop, as a check would be.
        QTimer::singleShot(0, &_p, [done] {
            if (done) done(ConnectionState{});
        });
        return;
    }
    std::function<void(XtreamAPI&)> test = _p._connection_test;
    auto* task = new BackgroundTask([client, test] {
        if (test) test(*client);
        else client->test_connection();
    });
    PlayerPage* page = &_p;
    auto answer = [page, client, done] {
        page->_shell.sync_network_status();
        if (done) done(client->connection_state());
    };
    QObject::connect(task->task_signals(), &TaskSignals::result, page, [answer](const QVariant&) { answer(); });
    QObject::connect(task->task_signals(), &TaskSignals::error, page, [answer](const QString&) { answer(); });
    _p._shell.start_task(task);
}

void PlayerPage::StreamHost::open_settings_page(int page) { _p._shell.open_settings(page); }

QString PlayerPage::StreamHost::pick_subtitle_file(const QString& caption) {
    return QFileDialog::getOpenFileName(
        _p._parts.window, caption, QString(),
        QString::fromUtf8("Altyazı Dosyaları (*.srt *.vtt *.ass *.sub);;Tüm Dosyalar (*)"));
}

void PlayerPage::StreamHost::set_active_season_quietly(const QString& season_key) {
    _p._shell.seasons()->set_active_season_quietly(season_key);
}

void PlayerPage::StreamHost::show_episode_buttons(const EpisodeNavState& state) {
    PremiumEpisodeNavButton* buttons[] = {_p._controls.prev_ep_btn, _p._controls.next_ep_btn};
    for (PremiumEpisodeNavButton* b : buttons)
        if (b && !state.shown) b->hide();
    if (!state.shown) return;
    if (PremiumEpisodeNavButton* b = _p._controls.prev_ep_btn) {
        b->show();
        b->setEnabled(state.prev_enabled);
        b->set_tooltip_text(state.prev_tip);
    }
    if (PremiumEpisodeNavButton* b = _p._controls.next_ep_btn) {
        b->show();
        b->setEnabled(state.next_enabled);
        b->set_tooltip_text(state.next_tip);
    }
}

// ---- VideoPageHost ---------------------------------------------------------------------------------------

void PlayerPage::StreamHost::video_toggle_play() { _p.toggle_play(); }
void PlayerPage::StreamHost::video_toggle_fullscreen() { _p.toggle_fullscreen(); }
void PlayerPage::StreamHost::video_wake_controls() { wake_player_controls(); }
void PlayerPage::StreamHost::video_hide_seek_preview() {
    if (_p._controls.seek_bar) _p._controls.seek_bar->hide_bubble();
}
PlayerOsdToast* PlayerPage::StreamHost::video_osd_toast() const { return _p._osd_toast; }

}  // namespace orvu
