// The main window as the settings window's host: the live subtitle calls of
// the subtitle page reach the playing stream here.
#include "core/settings_manager.h"
#include "mainwindow/main_window.h"
#include "mainwindow/main_window_playback_host.h"
#include "player/engine.h"
#include "player/playback_controller.h"
#include "player/player_widgets.h"

namespace orvu {

bool MainWindow::settings_has_media_player() const { return media_player != nullptr || (_playback && _playback->engine()); }

void MainWindow::settings_apply_subtitle_styles_live() {
    // The player's live restyle of the playing stream comes with the track
    // menus; until it is there the stored style reaches the next stream
    // through its options.
}

void MainWindow::settings_set_spu_track(int track_id) {
    PlaybackEngine* engine = _playback ? _playback->engine() : nullptr;
    if (engine) engine->set_spu(track_id);
    if (track_id == -1) {
        SettingsManager::instance().set(QStringLiteral("subtitles.enabled"), false);
        if (_playback_host) _playback_host->show_toast(QStringLiteral("Altyazı Kapatıldı"));
    }
}

void MainWindow::settings_auto_select_subtitle_track(const QString& code) {
    if (_playback_host) _playback_host->auto_select_subtitle_track(code);
}

}  // namespace orvu
