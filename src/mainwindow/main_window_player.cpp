// MainWindow: the player's methods on the window: the control bar, the entry
// points to the playback controller, the watch records (loaded, saved, read
// for progress) and the account sync over them.
#include "mainwindow/main_window.h"

#include "core/api.h"
#include "core/i18n.h"
#include "core/settings_manager.h"
#include "core/stores.h"
#include "player/playback_controller.h"
#include "player/player_widgets.h"
#include "services/orvu_account_stub.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>
#include <thread>

namespace orvu {

namespace {

QLabel* hud_label(const QString& text, const QString& style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(style);
    return label;
}

}  // namespace

QWidget* MainWindow::_build_player_controls() {
    auto* bar = new FrostedHUDBar(true, this);
    bar->setObjectName(QStringLiteral("PlayerControlBar"));
    bar->setFixedHeight(108);
    auto* v = new QVBoxLayout(bar);
    v->setContentsMargins(36, 18, 36, 16);
    v->setSpacing(10);

    auto* seek_row = new QHBoxLayout();
    seek_row->setSpacing(12);
    const QString time_style = QStringLiteral("color: #e2e8f0; font-size: 12px; font-weight: 600; background: transparent;");
    time_label_cur = hud_label(QStringLiteral("00:00"), time_style, bar);
    seek_bar = new PlayerValueBar(bar);
    time_label_dur = hud_label(QStringLiteral("00:00"), time_style, bar);
    seek_row->addWidget(time_label_cur);
    seek_row->addWidget(seek_bar, 1);
    seek_row->addWidget(time_label_dur);
    v->addLayout(seek_row);

    auto* row = new QHBoxLayout();
    row->setSpacing(10);
    auto button = [bar](const QString& glyph, const QString& tip, int size = 38) {
        return new PlayerIconButton(glyph, tip, size, bar);
    };
    const QString badge_style = QStringLiteral(
        "color: #e2e8f0; font-size: 11px; font-weight: 700; background: rgba(255,255,255,0.08); "
        "border: 1px solid rgba(255,255,255,0.16); border-radius: 6px; padding: 2px 8px;");
    res_badge = hud_label(QString(), badge_style, bar);
    res_badge->hide();
    live_badge = hud_label(QString::fromUtf8("CANLI"), badge_style, bar);
    live_badge->hide();
    restart_btn = button(QString::fromUtf8("⟲"), t(QStringLiteral("hero_restart")) + QStringLiteral(" (R)"));
    prev_ep_btn = button(QString::fromUtf8("⏮"), t(QStringLiteral("player_prev_ep")) + QStringLiteral(" (P)"));
    r30_btn = button(QStringLiteral("30"), QStringLiteral("30 saniye geri"));
    r10_btn = button(QStringLiteral("10"), QStringLiteral("10 saniye geri"));
    vector_play_btn = button(QString::fromUtf8("▶"), QString(), 46);
    f10_btn = button(QStringLiteral("10"), QString::fromUtf8("10 saniye ileri"));
    f30_btn = button(QStringLiteral("30"), QString::fromUtf8("30 saniye ileri"));
    next_ep_btn = button(QString::fromUtf8("⏭"), t(QStringLiteral("player_next_ep")) + QStringLiteral(" (N)"));
    prev_ep_btn->hide();
    next_ep_btn->hide();
    sub_btn = button(QStringLiteral("CC"), t(QStringLiteral("player_subtitles")));
    audio_track_btn = button(QString::fromUtf8("♪"), t(QStringLiteral("player_audio_tracks")));
    aspect_btn = button(QString::fromUtf8("▭"), QStringLiteral("Görüntü Oranı"));
    speed_btn = button(QStringLiteral("1x"), QStringLiteral("Oynatma Hızı"));
    volume_icon_btn = button(_is_muted ? QString::fromUtf8("🔇") : QString::fromUtf8("🔊"), QStringLiteral("Ses"));
    volume_bar = new PlayerValueBar(bar);
    volume_bar->setFixedWidth(110);
    volume_bar->set_value(SettingsManager::instance().get_int(QStringLiteral("audio.volume"), 80) / 100.0);
    fullscreen_btn = button(QString::fromUtf8("⛶"), t(QStringLiteral("player_fullscreen")) + QStringLiteral(" (F)"));

    row->addWidget(res_badge);
    row->addWidget(live_badge);
    row->addWidget(restart_btn);
    row->addStretch(1);
    for (PlayerIconButton* b : {prev_ep_btn, r30_btn, r10_btn, vector_play_btn, f10_btn, f30_btn, next_ep_btn})
        row->addWidget(b);
    row->addStretch(1);
    for (PlayerIconButton* b : {sub_btn, audio_track_btn, aspect_btn, speed_btn, volume_icon_btn}) row->addWidget(b);
    row->addWidget(volume_bar);
    row->addWidget(fullscreen_btn);
    v->addLayout(row);

    connect(fullscreen_btn, &QAbstractButton::clicked, this, &MainWindow::toggle_fullscreen);
    connect(vector_play_btn, &QAbstractButton::clicked, this, &MainWindow::toggle_play);
    connect(restart_btn, &QAbstractButton::clicked, this, &MainWindow::restart_playback);
    return bar;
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

void MainWindow::toggle_fullscreen() {
    if (isFullScreen() || _fullscreen_active) {
        _fullscreen_active = false;
        if (_was_maximized)
            showMaximized();
        else
            showNormal();
        if (fullscreen_btn) fullscreen_btn->tip_text = t(QStringLiteral("player_fullscreen")) + QStringLiteral(" (F)");
    } else {
        _was_maximized = isMaximized();
        _fullscreen_active = true;
        showFullScreen();
        if (fullscreen_btn)
            fullscreen_btn->tip_text = t(QStringLiteral("player_exit_fullscreen")) + QStringLiteral(" (ESC / F)");
    }
    QTimer::singleShot(60, this, [this] {
        if (_player_page_active() && video_page) video_page->sync_overlay_geometry();
    });
}

void MainWindow::_update_player_episode_nav() {
    const bool episode = current_active_item.is_object() && current_active_item.value("type", "") == "episode";
    if (prev_ep_btn) prev_ep_btn->setVisible(episode);
    if (next_ep_btn) next_ep_btn->setVisible(episode);
}

void MainWindow::_update_seek_slider() {
    if (_playback) _playback->_update_seek_slider();
}

void MainWindow::_poll_global_mouse() {}

void MainWindow::_on_fade_finished() {
    if (_is_controls_visible || !controls_widget || controls_widget->windowOpacity() > 0.02) return;
    if (header_bar) header_bar->hide();
    controls_widget->hide();
}

void MainWindow::_on_card_context_menu(const QPoint& pos) {}

void MainWindow::remove_from_continue_watching(const ordered_json& item) {}

// ---- watch records -----------------------------------------------------------------------

ordered_json MainWindow::_load_resume_state() const {
    const std::optional<ordered_json> loaded = read_json_file(_resume_file);
    return (loaded && loaded->is_object()) ? *loaded : ordered_json::object();
}

void MainWindow::_save_resume_state(bool sync) {
    try {
        ordered_json copy;
        {
            std::lock_guard<std::recursive_mutex> guard(_watch_history_lock);
            copy = watch_history;
        }
        const SaveResult saved = save_json_atomic(_resume_file, copy, 2);
        if (!saved.ok) std::fprintf(stderr, "[Player] resume_state.json not saved: %s\n", qPrintable(saved.error));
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
