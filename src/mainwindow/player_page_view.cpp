// The player page's widgets bound to the playback controller's state
// (player/player_state.h): the header's title, the play and speed buttons,
// the time line and its labels, the live and resolution badges, the volume
// bar and button, the messages over the video, the episode buttons, the
// aspect mode and the bars' fading follow what the controller publishes.
// Each binding renders the state it is given and decides nothing.
#include "mainwindow/player_page.h"

#include "player/controls_autohide.h"
#include "player/playback_controller.h"
#include "player/player_state.h"
#include "player/player_widgets.h"
#include "player/resolution_badge.h"

#include <QLabel>

namespace orvu {

namespace {

void set_shown(QWidget* w, bool shown) {
    if (w) w->setVisible(shown);
}

}  // namespace

void PlayerPage::_bind_player_state() {
    const PlayerState* state = _playback->player_state();
    PlayerControlWidgets& c = _controls;

    connect(state, &PlayerState::title_changed, this, [this](const QString& title) {
        if (_header.header_title_label) _header.header_title_label->setText(title);
    });
    connect(state, &PlayerState::playing_changed, this, [&c](bool playing) {
        if (c.vector_play_btn) c.vector_play_btn->set_playing(playing);
    });
    connect(state, &PlayerState::rate_changed, this, [&c](double rate) {
        if (c.speed_btn) c.speed_btn->set_playback_rate(rate);
    });

    // A start: both bars at full opacity, then the controls of a live channel
    // (episode buttons hidden) or of a film or episode (the episode buttons
    // follow the state); the resolution badge waits for the picture.
    connect(state, &PlayerState::stream_began, this, [this, &c](bool live) {
        if (_autohide) _autohide->show_at_full_opacity();
        set_shown(c.time_label_cur, !live);
        set_shown(c.time_label_dur, !live);
        set_shown(c.live_badge, live);
        set_shown(c.res_badge, false);
        for (QWidget* b : {static_cast<QWidget*>(c.r10_btn), static_cast<QWidget*>(c.r30_btn),
                           static_cast<QWidget*>(c.f10_btn), static_cast<QWidget*>(c.f30_btn),
                           static_cast<QWidget*>(c.restart_btn)})
            set_shown(b, !live);
        if (live) {
            set_shown(c.prev_ep_btn, false);
            set_shown(c.next_ep_btn, false);
        }
    });
    connect(state, &PlayerState::live_timeline_shown, this, [&c] {
        set_shown(c.time_label_cur, false);
        set_shown(c.time_label_dur, false);
        set_shown(c.live_badge, true);
        if (c.seek_bar) {
            c.seek_bar->setValue(1.0);
            c.seek_bar->set_duration(0);
        }
    });

    // ---- the time line ----
    connect(state, &PlayerState::position_changed, this, [&c](double position) {
        if (c.seek_bar) c.seek_bar->setValue(position);
    });
    connect(state, &PlayerState::length_changed, this, [&c](qint64 ms) {
        if (c.seek_bar) c.seek_bar->set_duration(ms);  // no length: the preview bubble goes too
    });
    connect(state, &PlayerState::time_text_changed, this, [&c](const QString& text) {
        if (c.time_label_cur) c.time_label_cur->setText(text);
    });
    connect(state, &PlayerState::length_text_changed, this, [&c](const QString& text) {
        if (c.time_label_dur) c.time_label_dur->setText(text);
    });

    // ---- the resolution badge: its name and look from the picture's size ----
    connect(state, &PlayerState::picture_size_changed, this, [&c](const QSize& size) {
        QLabel* badge = c.res_badge;
        if (!badge) return;
        const std::optional<ResolutionBadge> look = resolution_badge_for(size.width(), size.height());
        if (!look) {
            badge->setVisible(false);
            return;
        }
        if (badge->text() != look->text) {
            badge->setText(look->text);
            badge->setStyleSheet(look->style_sheet);
            badge->adjustSize();
        }
        if (badge->isHidden()) badge->show();
    });

    // ---- volume ----
    connect(state, &PlayerState::volume_changed, this, [&c](double volume) {
        if (c.volume_bar) c.volume_bar->setValue(volume);
    });
    connect(state, &PlayerState::volume_button_changed, this, [&c](bool muted, double level) {
        VectorVolumeButton* button = c.volume_icon_btn;
        if (!button) return;
        if (level >= 0.0) button->set_volume_level(level);
        button->set_muted(muted);
    });
    connect(state, &PlayerState::volume_flashed, this, [&c] {
        if (c.volume_bar) c.volume_bar->show_transient_bubble();
    });

    // ---- over the video ----
    connect(state, &PlayerState::failure_changed, this, [this](const QString& text) {
        if (!_osd_toast) return;
        if (text.isEmpty()) _osd_toast->clear_notice();
        else _osd_toast->show_notice(text);
    });
    connect(state, &PlayerState::waiting_changed, this, [this](const QString& text) {
        if (!_osd_toast) return;
        if (text.isEmpty()) _osd_toast->clear_waiting();
        else _osd_toast->show_waiting(text);
    });
    connect(state, &PlayerState::toasted, this, &PlayerPage::show_toast);

    // ---- episodes and the picture ----
    connect(state, &PlayerState::episode_nav_changed, this, [&c](const EpisodeNavState& nav) {
        PremiumEpisodeNavButton* buttons[] = {c.prev_ep_btn, c.next_ep_btn};
        for (PremiumEpisodeNavButton* b : buttons)
            if (b && !nav.shown) b->hide();
        if (!nav.shown) return;
        if (PremiumEpisodeNavButton* b = c.prev_ep_btn) {
            b->show();
            b->setEnabled(nav.prev_enabled);
            b->set_tooltip_text(nav.prev_tip);
        }
        if (PremiumEpisodeNavButton* b = c.next_ep_btn) {
            b->show();
            b->setEnabled(nav.next_enabled);
            b->set_tooltip_text(nav.next_tip);
        }
    });
    connect(state, &PlayerState::aspect_mode_changed, this, [this](const QString& mode) {
        if (_video_page) _video_page->set_aspect_ratio_mode(mode, _playback ? _playback->shared_engine() : nullptr);
    });

    // ---- the bars ----
    connect(state, &PlayerState::controls_woken, this, &PlayerPage::wake_player_controls);
    connect(state, &PlayerState::left, this, [this, &c] {
        set_fullscreen_button_state(c.fullscreen_btn, false);
        if (_autohide) _autohide->hide_all();
    });
    connect(_playback->mouse_poll_timer(), &QTimer::timeout, this, [this] {
        if (_autohide) _autohide->poll_global_mouse();
    });
}

}  // namespace orvu
