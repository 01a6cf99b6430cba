#pragma once
// What the settings window reaches of the window that opens it: the live
// subtitle operations of the player. The main window implements it; the
// settings window finds it as its parent and skips every call when the parent
// is missing or is no SettingsHost. The names carry a prefix so that they do
// not meet the host's own operations (apply_subtitle_styles_live,
// _set_spu_track, _auto_select_subtitle_track), which they call. No widget
// headers here.
#include <QString>

namespace orvu {

class SettingsHost {
public:
    virtual ~SettingsHost() = default;

    // Whether the host has a media player (whether a stream plays or not).
    virtual bool settings_has_media_player() const = 0;
    // Whether a stream is in the player (opening, playing or paused): only
    // then do the subtitle track calls below reach the engine.
    virtual bool settings_stream_loaded() const = 0;
    // Applies the stored subtitle size, colour and outline to the playing
    // stream without restarting it; nothing without a media player.
    virtual void settings_apply_subtitle_styles_live() = 0;
    // Selects subtitle track |track_id|; -1 turns subtitles off (and stores
    // subtitles.enabled false when the engine takes it; the settings window
    // stores its own choice itself).
    virtual void settings_set_spu_track(int track_id) = 0;
    // Selects the playing stream's subtitle track that matches |code|.
    virtual void settings_auto_select_subtitle_track(const QString& code) = 0;
};

}  // namespace orvu
