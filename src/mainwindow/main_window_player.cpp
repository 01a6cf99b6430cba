// MainWindow: the player's methods on the window: the control bar and the
// entry points to the playback controller (the watch records are in
// main_window_watch.cpp).
#include "mainwindow/main_window.h"

#include "core/api.h"
#include "core/i18n.h"
#include "core/settings_manager.h"
#include "core/stores.h"
#include "player/playback_controller.h"
#include "player/controls_autohide.h"
#include "player/player_widgets.h"
#include "mainwindow/details_text.h"
#include "mainwindow/season_view.h"
#include "mainwindow/watch_sync.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <thread>

namespace orvu {

// Builds the control bar, copies its widgets into the window's members and connects them. The
// bar's container is returned for the caller to place and is not stored here, although
// _player_control_widgets later reads it from controls_widget.
QWidget* MainWindow::_build_player_controls() {
    SettingsManager& settings = SettingsManager::instance();
    // The stored percentage becomes the slider's ratio: 80, also the default, gives 0.8. A value
    // out of range is clamped first, so 150 gives 1.0 and -5 gives 0.0.
    const double volume = std::clamp(settings.get_int(QStringLiteral("audio.volume"), 80), 0, 100) / 100.0;
    const PlayerControlWidgets c = build_player_control_bar(this, volume, _is_muted);
    time_label_cur = c.time_label_cur;
    seek_bar = c.seek_bar;
    time_label_dur = c.time_label_dur;
    res_badge = c.res_badge;
    live_badge = c.live_badge;
    restart_btn = c.restart_btn;
    prev_ep_btn = c.prev_ep_btn;
    r30_btn = c.r30_btn;
    r10_btn = c.r10_btn;
    vector_play_btn = c.vector_play_btn;
    f10_btn = c.f10_btn;
    f30_btn = c.f30_btn;
    next_ep_btn = c.next_ep_btn;
    sub_btn = c.sub_btn;
    audio_track_btn = c.audio_track_btn;
    aspect_btn = c.aspect_btn;
    speed_btn = c.speed_btn;
    volume_icon_btn = c.volume_icon_btn;
    volume_bar = c.volume_bar;
    fullscreen_btn = c.fullscreen_btn;

    // Seeking has a handler for each of the bar's two signals, because a moved handle and a
    // changed value are treated differently. The volume bar sends both to one handler, so the
    // sound follows either.
    connect(seek_bar, &ModernProgressBar::valueChanged, this, [this](float r) { _on_seek_bar_changed(r); });
    connect(seek_bar, &ModernProgressBar::sliderMoved, this, [this](float r) { _on_seek_bar_moved(r); });
    connect(volume_bar, &ModernProgressBar::valueChanged, this, [this](float r) { _on_volume_bar_changed(r); });
    connect(volume_bar, &ModernProgressBar::sliderMoved, this, [this](float r) { _on_volume_bar_changed(r); });
    connect(restart_btn, &QAbstractButton::clicked, this, &MainWindow::restart_playback);
    // The lambdas drop the bool result: a click has no use for knowing whether there was an
    // episode to go to.
    connect(prev_ep_btn, &QAbstractButton::clicked, this, [this] { play_prev_episode(); });
    connect(next_ep_btn, &QAbstractButton::clicked, this, [this] { play_next_episode(); });
    // Offsets are in milliseconds and negative ones go back: -30000 is 30 seconds towards the
    // start. They must match what the buttons' names promise.
    connect(r30_btn, &QAbstractButton::clicked, this, [this] { _seek_relative(-30000); });
    connect(r10_btn, &QAbstractButton::clicked, this, [this] { _seek_relative(-10000); });
    connect(vector_play_btn, &QAbstractButton::clicked, this, &MainWindow::toggle_play);
    connect(f10_btn, &QAbstractButton::clicked, this, [this] { _seek_relative(10000); });
    connect(f30_btn, &QAbstractButton::clicked, this, [this] { _seek_relative(30000); });
    connect(volume_icon_btn, &QAbstractButton::clicked, this, &MainWindow::toggle_mute);
    connect(fullscreen_btn, &QAbstractButton::clicked, this, &MainWindow::toggle_fullscreen);
    connect(sub_btn, &QAbstractButton::clicked, this, &MainWindow::_show_subtitle_menu);
    connect(audio_track_btn, &QAbstractButton::clicked, this, &MainWindow::_show_audio_track_menu);
    connect(aspect_btn, &QAbstractButton::clicked, this, &MainWindow::_show_aspect_ratio_menu);
    connect(speed_btn, &QAbstractButton::clicked, this, &MainWindow::_show_playback_speed_menu);
    return c.controls_widget;
}

// The reverse of the copying in _build_player_controls. A control added to PlayerControlWidgets
// has to be entered in both lists, or the struct returned here lacks it while the bar has it.
PlayerControlWidgets MainWindow::_player_control_widgets() const {
    PlayerControlWidgets c;
    c.controls_widget = controls_widget;
    c.time_label_cur = time_label_cur;
    c.seek_bar = seek_bar;
    c.time_label_dur = time_label_dur;
    c.res_badge = res_badge;
    c.live_badge = live_badge;
    c.restart_btn = restart_btn;
    c.prev_ep_btn = prev_ep_btn;
    c.r30_btn = r30_btn;
    c.r10_btn = r10_btn;
    c.vector_play_btn = vector_play_btn;
    c.f10_btn = f10_btn;
    c.f30_btn = f30_btn;
    c.next_ep_btn = next_ep_btn;
    c.sub_btn = sub_btn;
    c.audio_track_btn = audio_track_btn;
    c.aspect_btn = aspect_btn;
    c.speed_btn = speed_btn;
    c.volume_icon_btn = volume_icon_btn;
    c.volume_bar = volume_bar;
    c.fullscreen_btn = fullscreen_btn;
    return c;
}

// The playback spine runs in the controller (player/playback_controller.h);
// these are the window's entry points to it.
void MainWindow::play_current_item() {
    // The controller may be missing. This call and the plain forwards below then do nothing;
    // _stop_playback and _update_player_episode_nav have a fallback of their own.
    if (_playback) _playback->play_current_item();
}

void MainWindow::_start_playback(const QString& url, const QString& title) {
    if (_playback) _playback->_start_playback(url, title);
}

void MainWindow::_stop_playback() {
    // With a controller, the whole stop is left to it. Without one, the resume state is still
    // saved, so asking for a stop does not skip the save.
    if (_playback)
        _playback->_stop_playback();
    else
        _watch->_save_resume_state();
}

void MainWindow::_exit_player_to_browse() {
    if (_playback) _playback->_exit_player_to_browse();
}

void MainWindow::toggle_play() {
    if (_playback) _playback->toggle_play();
}

void MainWindow::restart_playback() {
    if (_playback) _playback->restart_playback();
}

void MainWindow::_update_seek_slider() {
    if (_playback) _playback->_update_seek_slider();
}

void MainWindow::_on_seek_bar_moved(double ratio) {
    if (_playback) _playback->_on_seek_bar_moved(ratio);
}

void MainWindow::_on_seek_bar_changed(double ratio) {
    if (_playback) _playback->_on_seek_bar_changed(ratio);
}

void MainWindow::_seek_relative(qint64 delta_ms) {
    // |delta_ms| is relative to the current position and signed; the skip buttons pass 10000 and
    // 30000 either way.
    if (_playback) _playback->_seek_relative(delta_ms);
}

void MainWindow::_on_volume_bar_changed(double ratio) {
    if (_playback) _playback->_on_volume_bar_changed(ratio);
}

void MainWindow::toggle_mute() {
    if (_playback) _playback->toggle_mute();
}

void MainWindow::_volume_step(int step) {
    if (_playback) _playback->_volume_step(step);
}

void MainWindow::_sync_player_audio_volume() {
    if (_playback) _playback->_sync_player_audio_volume();
}

void MainWindow::_update_video_resolution() {
    if (_playback) _playback->_update_video_resolution();
}

void MainWindow::_update_player_episode_nav() {
    if (_playback) {
        _playback->_update_player_episode_nav();
    } else {
        // With no controller there is nothing to step through, so the buttons are hidden instead
        // of keeping the state of an earlier episode.
        if (prev_ep_btn) prev_ep_btn->hide();
        if (next_ep_btn) next_ep_btn->hide();
    }
}

// False when there is no controller, so callers get the same answer as when the controller itself
// reports that nothing was started.
bool MainWindow::play_next_episode() { return _playback && _playback->play_next_episode(); }
bool MainWindow::play_prev_episode() { return _playback && _playback->play_prev_episode(); }

// The playing episode's series answered: its lists reach the player even when
// the details pane has moved on to another item and drops the answer.
void MainWindow::_offer_episodes_to_player(const QString& series_id, const ordered_json& reply) {
    // Replies for any other series end here, before any list is built. The test is on the series
    // the player waits for and not on the item in the details pane.
    if (!_playback || !_playback->awaits_episodes_of(series_id)) return;
    // The season view needs a series record to build the lists, but the player holds only an
    // episode. A small record is put together from what is known: for id "512" it has type
    // "series", id "512" and, as its name, the series_name of the playing episode.
    const ordered_json& playing = _playback->playing().item;
    ordered_json series = ordered_json::object();
    series["type"] = "series";
    series["id"] = series_id.toStdString();
    series["name"] = json_text(playing, "series_name").toStdString();
    // The lists are built by the season view's own routine, so the player gets them in the same
    // form as the browse page does.
    _playback->offer_series_episodes(series_id, _seasons->_episode_lists_of(reply, series));
}

// ---- auto-hide of the bars -------------------------------------------------------------

void MainWindow::_poll_global_mouse() {
    // The auto-hide object owns the logic of showing and fading the bars. Until it exists, this
    // and the three calls below have no effect, so timers and mouse events may reach them early.
    if (_autohide) _autohide->_poll_global_mouse();
}

void MainWindow::_wake_player_controls() {
    if (_autohide) _autohide->_wake_player_controls();
}

void MainWindow::_fade_out_controls() {
    if (_autohide) _autohide->_fade_out_controls();
}

void MainWindow::_on_fade_finished() {
    // The end of a fade is reported back to the object that started it in _fade_out_controls,
    // which keeps the fade's state in one place.
    if (_autohide) _autohide->_on_fade_finished();
}

}  // namespace orvu
