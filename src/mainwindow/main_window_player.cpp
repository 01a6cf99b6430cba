// MainWindow: the player's methods on the window: the control bar, the entry
// points to the playback controller, the watch records (loaded, saved, read
// for progress) and the account sync over them.
#include "mainwindow/main_window.h"

#include "core/api.h"
#include "core/i18n.h"
#include "core/settings_manager.h"
#include "core/stores.h"
#include "player/playback_controller.h"
#include "player/controls_autohide.h"
#include "player/player_widgets.h"
#include "services/orvu_account.h"
#include "services/orvu_account_dialog.h"
#include "services/orvu_sync.h"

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

QWidget* MainWindow::_build_player_controls() {
    SettingsManager& settings = SettingsManager::instance();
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

    connect(seek_bar, &ModernProgressBar::valueChanged, this, [this](float r) { _on_seek_bar_changed(r); });
    connect(seek_bar, &ModernProgressBar::sliderMoved, this, [this](float r) { _on_seek_bar_moved(r); });
    connect(volume_bar, &ModernProgressBar::valueChanged, this, [this](float r) { _on_volume_bar_changed(r); });
    connect(volume_bar, &ModernProgressBar::sliderMoved, this, [this](float r) { _on_volume_bar_changed(r); });
    connect(restart_btn, &QAbstractButton::clicked, this, &MainWindow::restart_playback);
    connect(prev_ep_btn, &QAbstractButton::clicked, this, [this] { play_prev_episode(); });
    connect(next_ep_btn, &QAbstractButton::clicked, this, [this] { play_next_episode(); });
    connect(r30_btn, &QAbstractButton::clicked, this, [this] { _seek_relative(-30000); });
    connect(r10_btn, &QAbstractButton::clicked, this, [this] { _seek_relative(-10000); });
    connect(vector_play_btn, &QAbstractButton::clicked, this, &MainWindow::toggle_play);
    connect(f10_btn, &QAbstractButton::clicked, this, [this] { _seek_relative(10000); });
    connect(f30_btn, &QAbstractButton::clicked, this, [this] { _seek_relative(30000); });
    connect(volume_icon_btn, &QAbstractButton::clicked, this, &MainWindow::toggle_mute);
    connect(fullscreen_btn, &QAbstractButton::clicked, this, &MainWindow::toggle_fullscreen);
    // The track menus (subtitles, audio, aspect, speed) connect sub_btn,
    // audio_track_btn, aspect_btn and speed_btn.
    return c.controls_widget;
}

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
    if (_playback) _playback->play_current_item();
}

void MainWindow::_start_playback(const QString& url, const QString& title) {
    if (_playback) _playback->_start_playback(url, title);
}

void MainWindow::_stop_playback() {
    if (_playback)
        _playback->_stop_playback();
    else
        _save_resume_state();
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
    const bool episode = current_active_item.is_object() && current_active_item.value("type", "") == "episode";
    if (prev_ep_btn) prev_ep_btn->setVisible(episode);
    if (next_ep_btn) next_ep_btn->setVisible(episode);
}

// Episode navigation is not built yet: no episode is started and the keys
// N, P and Shift/Ctrl+arrows fall through to their other meanings.
bool MainWindow::play_next_episode() { return false; }
bool MainWindow::play_prev_episode() { return false; }

// ---- auto-hide of the bars -------------------------------------------------------------

void MainWindow::_poll_global_mouse() {
    if (_autohide) _autohide->_poll_global_mouse();
}

void MainWindow::_wake_player_controls() {
    if (_autohide) _autohide->_wake_player_controls();
}

void MainWindow::_fade_out_controls() {
    if (_autohide) _autohide->_fade_out_controls();
}

void MainWindow::_on_fade_finished() {
    if (_autohide) _autohide->_on_fade_finished();
}

void MainWindow::_on_card_context_menu(const QPoint& pos) {}

void MainWindow::remove_from_continue_watching(const ordered_json& item) {}

// ---- watch records -----------------------------------------------------------------------

ordered_json MainWindow::_load_resume_state() const {
    const StoreRead read = read_store_json(_resume_file);
    _resume_guard.note_read(read.outcome);
    if (read.outcome == StoreReadOutcome::Unreadable)
        log_unreadable_store("[Player] Load error: ", _resume_file, read.error);
    return read.outcome == StoreReadOutcome::Ok ? read.doc : ordered_json::object();
}

void MainWindow::_save_resume_state(bool sync) {
    try {
        ordered_json copy;
        {
            std::lock_guard<std::recursive_mutex> guard(_watch_history_lock);
            copy = watch_history;
        }
        _resume_guard.before_write(_resume_file, "[Player] ");
        const SaveResult saved = save_json_atomic(_resume_file, copy, 2);
        if (!saved.ok) {
            std::fprintf(stderr, "[Player] resume_state.json not saved: %s\n", qPrintable(saved.error));
            report_save_failure(_resume_file, saved.error);
        }
    } catch (...) {
    }
    if (sync) _schedule_orvu_sync();
}

WatchProgress MainWindow::get_watch_progress(const ordered_json& item) const {
    try {
        const XtreamAPI* client = api.get();
        StreamUrlFn url_for;
        if (client) {
            url_for = [client](const QString& type, const QString& id, const QString& ext) {
                return type == QLatin1String("episode") ? client->get_series_episode_url(id, ext)
                                                        : client->get_vod_url(id, ext);
            };
        }
        std::lock_guard<std::recursive_mutex> guard(_watch_history_lock);
        return compute_watch_progress(item, watch_history, url_for);
    } catch (...) {
        return {};
    }
}

// ---- account sync --------------------------------------------------------------------------

void MainWindow::_schedule_orvu_sync(int delay_ms) {
    if (!orvu_sync || _closing) return;
    if (!_orvu_sync_timer) {
        _orvu_sync_timer = new QTimer(this);
        _orvu_sync_timer->setSingleShot(true);
        connect(_orvu_sync_timer, &QTimer::timeout, this, &MainWindow::_run_orvu_sync);
    }
    _orvu_sync_timer->start(delay_ms);
}

void MainWindow::_run_orvu_sync() {
    if (!orvu_sync || _closing) return;
    ordered_json before;
    {
        std::lock_guard<std::recursive_mutex> guard(_watch_history_lock);
        before = watch_history;
    }
    std::shared_ptr<OrvuSync> engine = orvu_sync;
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
                        {
                            // Only entries the sync changed are taken over, so that
                            // what the player wrote meanwhile stays.
                            std::lock_guard<std::recursive_mutex> guard(w->_watch_history_lock);
                            for (auto it = records.begin(); it != records.end(); ++it) {
                                const auto old = before.find(it.key());
                                if (old == before.end() || *old != *it) w->watch_history[it.key()] = *it;
                            }
                            for (auto it = before.begin(); it != before.end(); ++it)
                                if (!records.contains(it.key())) w->watch_history.erase(it.key());
                        }
                        w->_save_resume_state(false);
                    }
                    if (buckets) {
                        QTimer::singleShot(0, w, [w] {
                            if (w->favorites_manager) w->favorites_manager->load();
                            if (w->history_manager) w->history_manager->load();
                        });
                    }
                },
                Qt::QueuedConnection);
        } catch (...) {
        }
    }).detach();
}

}  // namespace orvu
