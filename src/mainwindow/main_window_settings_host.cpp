// The main window as the settings window's host: the live subtitle calls of
// the subtitle page reach the playing stream through the window's own track
// operations (main_window_tracks.cpp).
#include "mainwindow/main_window.h"
#include "player/playback_controller.h"

namespace orvu {

bool MainWindow::settings_has_media_player() const { return media_player != nullptr || (_playback && _playback->engine()); }

bool MainWindow::settings_stream_loaded() const { return _playback && _playback->stream_loaded(); }

void MainWindow::settings_apply_subtitle_styles_live() { apply_subtitle_styles_live(); }

void MainWindow::settings_set_spu_track(int track_id) { _set_spu_track(track_id); }

void MainWindow::settings_auto_select_subtitle_track(const QString& code) { _auto_select_subtitle_track(code); }

}  // namespace orvu
