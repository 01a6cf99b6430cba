// The player page: the libVLC engine and the controller over it, the video
// page and its two bars, and the entry points to the playback controller
// (player/playback_controller.h), which runs the playback itself.
#include "mainwindow/player_page.h"

#include "catalogue/item_details.h"

#include "core/api.h"
#include "core/i18n.h"
#include "core/settings_manager.h"
#include "core/stores.h"
#include "mainwindow/navigation_logic.h"
#include "mainwindow/player_page_host.h"
#include "player/controls_autohide.h"
#include "player/fullscreen_switch.h"
#include "player/playback_controller.h"
#include "player/player_widgets.h"
#include "player/vlc_engine.h"
#include "player/vlc_options.h"

#include <QPropertyAnimation>
#include <QTimer>
#include <algorithm>
#include <stdexcept>

namespace orvu {

namespace {

QStringList g_extra_vlc_args;

}  // namespace

void PlayerPage::set_extra_vlc_args_for_tests(const QStringList& args) { g_extra_vlc_args = args; }

PlayerPage::PlayerPage(Parts parts, Shell& shell, QObject* parent)
    : QObject(parent), _parts(std::move(parts)), _shell(shell) {
    // The libVLC engine, the saved volume and mute state, the controller.
    _init_engine();
    // Full screen, and the player's timers (started by the player).
    _fullscreen = std::make_unique<FullscreenSwitch>(
        _parts.window, [this] { wake_player_controls(); }, [this] { sync_overlays_if_shown(); });
    // The 500 ms tick and the 100 ms pointer poll are the playback controller's.
    _seek_timer = _playback->seek_timer();
    _mouse_poll_timer = _playback->mouse_poll_timer();
}

PlayerPage::~PlayerPage() {
    release_engine();
    delete _playback;  // before the host it refers to
    _playback = nullptr;
}

PlaybackHost* PlayerPage::host() const { return _playback_host.get(); }

void PlayerPage::_init_engine() {
    SettingsManager& settings = SettingsManager::instance();
    QStringList args = get_vlc_args(settings);
    args << g_extra_vlc_args;
    args.removeAll(QString());
    _vlc_args_used = args;

    std::unique_ptr<VlcEngine> engine = make_app_vlc_engine(args);
    if (!engine) throw std::runtime_error("libVLC could not be started");
    // libVLC's log names stream addresses: the credentials are masked in it.
    if (_parts.api) engine->set_log_secrets({_parts.api->username(), _parts.api->password()});
    _vlc_engine = std::shared_ptr<VlcEngine>(std::move(engine));
    _vlc_instance = _vlc_engine->instance();
    _media_player = _vlc_engine->native_player();

    const int volume = std::clamp(settings.get_int(QStringLiteral("audio.volume"), 80), 0, 100);
    const bool muted = settings.get_bool(QStringLiteral("audio.muted"), false);
    _vlc_engine->set_volume(muted ? 0 : volume);
    if (muted) _vlc_engine->set_mute(true);

    _playback_host = std::make_unique<StreamHost>(*this);
    _playback = new PlaybackController(*_playback_host, _vlc_engine, this);
    _playback->player_state()->set_muted(muted);
    _bind_player_state();
}

PlayerState* PlayerPage::player_state() const { return _playback->player_state(); }
bool PlayerPage::is_muted() const { return _playback->player_state()->muted(); }
int PlayerPage::pre_mute_volume() const { return _playback->player_state()->pre_mute_volume(); }

void PlayerPage::release_engine() {
    // The controller silences and stops the player; the engine then releases
    // the player and the instance.
    if (_playback) _playback->release_engine();
    _vlc_engine.reset();
    _media_player = nullptr;
    _vlc_instance = nullptr;
}

// ---- the page and its bars ----------------------------------------------------------------

QWidget* PlayerPage::build_page(QWidget* stack) {
    QWidget* window = _parts.window;
    _video_page = new VideoPlayerContainer(stack);
    _video_page->setObjectName(QStringLiteral("VideoPage"));
    _video_frame = _video_page->video_frame();
    _video_page->set_host(_playback_host.get());
    if (_vlc_engine) _video_page->lend_spare_windows(*_vlc_engine);

    _osd_toast = new PlayerOsdToast(_video_page);
    _video_page->set_toast(_osd_toast);

    _header = build_player_header_bar(window);
    connect(_header.top_back_btn, &QAbstractButton::clicked, this, &PlayerPage::exit_player_to_browse);

    _build_player_controls();
    if (_fullscreen) _fullscreen->set_button(_controls.fullscreen_btn);

    // The bars' fading; its two opacity animations are header_anim and fade_anim.
    ControlsAutoHide::Hooks hooks;
    hooks.player_page_current = [this] { return _shell.player_page_current(); };
    hooks.engine_playing = [this] { return _playback && _playback->engine() && _playback->engine()->is_playing(); };
    hooks.sync_overlays = [this] {
        if (_video_page) _video_page->sync_overlay_geometry();
    };
    make_bar_keyboard(_header, _controls);
    hooks.keyboard_on_bars = [this] { return _controls.keyboard && _controls.keyboard->active(); };
    hooks.pointer_moved = [this] {
        if (_controls.keyboard) _controls.keyboard->clear();
    };
    // A child of the window, as the bars are.
    _autohide =
        new ControlsAutoHide(ControlsAutoHide::Parts{window, _video_page, _header.header_bar, _controls.controls_widget,
                                                     _controls.seek_bar, _controls.volume_bar},
                             hooks, window);
    _header_anim = _autohide->header_anim();
    _fade_anim = _autohide->fade_anim();

    _video_page->setup_overlays(_header.header_bar, _controls.controls_widget);
    return _video_page;
}

QWidget* PlayerPage::_build_player_controls() {
    SettingsManager& settings = SettingsManager::instance();
    const double volume = std::clamp(settings.get_int(QStringLiteral("audio.volume"), 80), 0, 100) / 100.0;
    _controls = build_player_control_bar(_parts.window, volume, is_muted());
    const PlayerControlWidgets& c = _controls;
    // The bar shows the volume the player starts with.
    _playback->player_state()->set_volume(volume);

    connect(c.seek_bar, &ModernProgressBar::valueChanged, this, [this](float r) { seek_bar_changed(r); });
    connect(c.seek_bar, &ModernProgressBar::sliderMoved, this, [this](float r) { seek_bar_moved(r); });
    connect(c.volume_bar, &ModernProgressBar::valueChanged, this, [this](float r) { volume_bar_changed(r); });
    connect(c.volume_bar, &ModernProgressBar::sliderMoved, this, [this](float r) { volume_bar_changed(r); });
    connect(c.restart_btn, &QAbstractButton::clicked, this, &PlayerPage::restart_playback);
    connect(c.prev_ep_btn, &QAbstractButton::clicked, this, [this] { play_prev_episode(); });
    connect(c.next_ep_btn, &QAbstractButton::clicked, this, [this] { play_next_episode(); });
    connect(c.r30_btn, &QAbstractButton::clicked, this, [this] { seek_relative(-30000); });
    connect(c.r10_btn, &QAbstractButton::clicked, this, [this] { seek_relative(-10000); });
    connect(c.vector_play_btn, &QAbstractButton::clicked, this, &PlayerPage::toggle_play);
    connect(c.f10_btn, &QAbstractButton::clicked, this, [this] { seek_relative(10000); });
    connect(c.f30_btn, &QAbstractButton::clicked, this, [this] { seek_relative(30000); });
    connect(c.volume_icon_btn, &QAbstractButton::clicked, this, &PlayerPage::toggle_mute);
    connect(c.fullscreen_btn, &QAbstractButton::clicked, this, &PlayerPage::toggle_fullscreen);
    connect(c.sub_btn, &QAbstractButton::clicked, this, &PlayerPage::show_subtitle_menu);
    connect(c.audio_track_btn, &QAbstractButton::clicked, this, &PlayerPage::show_audio_track_menu);
    connect(c.aspect_btn, &QAbstractButton::clicked, this, &PlayerPage::show_aspect_ratio_menu);
    connect(c.speed_btn, &QAbstractButton::clicked, this, &PlayerPage::show_playback_speed_menu);
    return c.controls_widget;
}

// The playback spine runs in the controller; these are the page's entry
// points to it.
void PlayerPage::play_current_item() {
    if (_playback) _playback->play_current_item();
}

void PlayerPage::start_playback(const QString& url, const QString& title) {
    if (url.isEmpty()) {
        say_unplayable();
        return;
    }
    if (_playback) _playback->start_playback(url, title);
}

void PlayerPage::say_unplayable() {
    const QString text = t(QStringLiteral("play_err_no_address"));
    if (_shell.player_page_current()) show_toast(text);
    else _shell.show_browse_message(t(QStringLiteral("play_err_title")), text);
}

void PlayerPage::stop_playback() {
    if (_playback)
        _playback->stop_playback();
    else
        _shell.save_resume_state(true);
}

void PlayerPage::exit_player_to_browse() {
    if (_playback) _playback->exit_player_to_browse();
}

void PlayerPage::toggle_play() {
    if (_playback) _playback->toggle_play();
}

void PlayerPage::restart_playback() {
    if (_playback) _playback->restart_playback();
}

void PlayerPage::seek_bar_moved(double ratio) {
    if (_playback) _playback->seek_bar_moved(ratio);
}

void PlayerPage::seek_bar_changed(double ratio) {
    if (_playback) _playback->seek_bar_changed(ratio);
}

void PlayerPage::seek_relative(qint64 delta_ms) {
    if (_playback) _playback->seek_relative(delta_ms);
}

void PlayerPage::volume_bar_changed(double ratio) {
    // A drag's changes are one gesture until the bar is released.
    if (_playback) _playback->volume_bar_changed(ratio, _controls.volume_bar && _controls.volume_bar->is_dragging());
}

void PlayerPage::toggle_mute() {
    if (_playback) _playback->toggle_mute();
}

void PlayerPage::volume_step(int step) {
    if (_playback) _playback->volume_step(step);
}

void PlayerPage::update_player_episode_nav() {
    if (_playback) {
        _playback->update_player_episode_nav();
    } else {
        if (_controls.prev_ep_btn) _controls.prev_ep_btn->hide();
        if (_controls.next_ep_btn) _controls.next_ep_btn->hide();
    }
}

bool PlayerPage::play_next_episode() { return _playback && _playback->play_next_episode(); }
bool PlayerPage::play_prev_episode() { return _playback && _playback->play_prev_episode(); }

// The playing episode's series answered: its lists reach the player even when
// the details pane has moved on to another item and drops the answer.
void PlayerPage::offer_episodes_to_player(const QString& series_id, const ordered_json& reply) {
    if (!_playback || !_playback->awaits_episodes_of(series_id)) return;
    const ordered_json& playing = _playback->playing().item;
    const ordered_json series = series_of_episode(playing, series_id);
    _playback->offer_series_episodes(series_id, _shell.episode_lists_of(reply, series));
}

bool PlayerPage::stream_loaded() const { return _playback && _playback->stream_loaded(); }

void PlayerPage::show_toast(const QString& text) {
    if (_osd_toast) _osd_toast->show_toast(text);
}

// ---- auto-hide of the bars -------------------------------------------------------------

void PlayerPage::wake_player_controls() {
    if (_autohide) _autohide->wake_player_controls();
}

// ---- the window's events ------------------------------------------------------------------

void PlayerPage::sync_overlays_if_shown() {
    if (_shell.player_page_current() && _video_page) _video_page->sync_overlay_geometry();
}

void PlayerPage::window_state_changed(bool away) {
    if (away) {
        if (_header.header_bar) _header.header_bar->hide();
        if (_controls.controls_widget) _controls.controls_widget->hide();
        for (ModernProgressBar* slider : {_controls.seek_bar, _controls.volume_bar})
            if (slider) slider->hide_bubble();
    } else {
        sync_overlays_if_shown();
    }
}

void PlayerPage::retranslate() { retranslate_player_controls(_controls, is_fullscreen()); }

// ---- closing ----------------------------------------------------------------------------------

void PlayerPage::apply_volume_at_close() {
    if (!_controls.controls_widget || !_controls.volume_bar) return;
    SettingsManager& settings = SettingsManager::instance();
    const bool muted = is_muted();
    const std::optional<int> volume = volume_to_store(_controls.volume_bar->value(), muted);
    if (volume) settings.set_unsaved(QStringLiteral("audio.volume"), *volume);
    settings.set_unsaved(QStringLiteral("audio.muted"), muted);
    // A change still waiting for its write (the volume of the last gesture)
    // goes with these; the close's flush of the writer puts it on disk.
    settings.save_in_background();
}

void PlayerPage::stop_timers() {
    for (QTimer* timer : {_seek_timer, _mouse_poll_timer})
        if (timer) timer->stop();
}

}  // namespace orvu
