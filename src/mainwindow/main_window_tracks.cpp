// MainWindow: the track menus of the control bar (subtitles, audio, aspect
// ratio, speed) and the subtitle entry points the settings window uses. The
// menus' entries and operations are the playback controller's TrackActions;
// the window runs them as menus above the control bar, over their buttons.
#include "mainwindow/main_window.h"

#include "player/playback_controller.h"
#include "player/player_buttons.h"
#include "player/track_actions.h"
#include "player/track_menu_widget.h"

namespace orvu {

void MainWindow::_show_subtitle_menu() {
    if (_playback) run_track_menu(_playback->tracks()->subtitle_menu(), this, sub_btn);
}

void MainWindow::_show_audio_track_menu() {
    if (_playback) run_track_menu(_playback->tracks()->audio_menu(), this, audio_track_btn);
}

void MainWindow::_show_aspect_ratio_menu() {
    if (_playback) run_track_menu(_playback->tracks()->aspect_menu(), this, aspect_btn);
}

void MainWindow::_show_playback_speed_menu() {
    if (_playback) run_track_menu(_playback->tracks()->speed_menu(), this, speed_btn);
}

void MainWindow::_set_spu_track(int track_id, const QString& name) {
    if (_playback) _playback->tracks()->_set_spu_track(track_id, name);
}

void MainWindow::_auto_select_subtitle_track(const QString& language, int retries) {
    if (_playback) _playback->tracks()->_auto_select_subtitle_track(language, retries);
}

void MainWindow::apply_subtitle_styles_live() {
    if (_playback) _playback->tracks()->apply_subtitle_styles_live();
}

}  // namespace orvu
