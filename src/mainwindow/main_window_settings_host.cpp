// The main window as the settings window's host: the live subtitle calls of
// the subtitle page reach the playing stream through the player page's track
// operations (player_page_tracks.cpp).
#include "mainwindow/main_window.h"

namespace orvu {

bool MainWindow::settings_has_media_player() const { return _player && _player->has_media_player(); }

bool MainWindow::settings_stream_loaded() const { return _player && _player->stream_loaded(); }

void MainWindow::settings_apply_subtitle_styles_live() {
    if (_player) _player->apply_subtitle_styles_live();
}

void MainWindow::settings_set_spu_track(int track_id) {
    if (_player) _player->set_spu_track(track_id);
}

void MainWindow::settings_auto_select_subtitle_track(const QString& code) {
    if (_player) _player->auto_select_subtitle_track(code);
}

}  // namespace orvu
