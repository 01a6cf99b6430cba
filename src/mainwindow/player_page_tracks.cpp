// The track menus of the control bar (subtitles, audio, aspect ratio, speed)
// and the subtitle entry points the settings window uses (through the main
// window's settings host). The menus' entries and operations are the playback
// controller's TrackActions; the page runs them as menus of the window, above
// the control bar, over their buttons.
#include "mainwindow/player_page.h"

#include "player/playback_controller.h"
#include "player/player_buttons.h"
#include "player/track_actions.h"
#include "player/track_menu_widget.h"

namespace orvu {

void PlayerPage::show_subtitle_menu() {
    if (_playback) run_track_menu(_playback->tracks()->subtitle_menu(), _parts.window, _controls.sub_btn);
}

void PlayerPage::show_audio_track_menu() {
    if (_playback) run_track_menu(_playback->tracks()->audio_menu(), _parts.window, _controls.audio_track_btn);
}

void PlayerPage::show_aspect_ratio_menu() {
    if (_playback) run_track_menu(_playback->tracks()->aspect_menu(), _parts.window, _controls.aspect_btn);
}

void PlayerPage::show_playback_speed_menu() {
    if (_playback) run_track_menu(_playback->tracks()->speed_menu(), _parts.window, _controls.speed_btn);
}

void PlayerPage::set_spu_track(int track_id, const QString& name) {
    if (_playback) _playback->tracks()->set_spu_track(track_id, name);
}

void PlayerPage::auto_select_subtitle_track(const QString& language, int retries) {
    if (_playback) _playback->tracks()->auto_select_subtitle_track(language, retries);
}

void PlayerPage::apply_subtitle_styles_live() {
    if (_playback) _playback->tracks()->apply_subtitle_styles_live();
}

bool PlayerPage::has_media_player() const { return _media_player != nullptr || (_playback && _playback->engine()); }

}  // namespace orvu
