#pragma once
// The live restyle of a playing stream's subtitles. libVLC's public
// interface has no call for it, so the style variables are written through
// libVLC's core library (libvlccore) on the engine's internal instance
// object, the media player and the player's current input (through
// libvlc_get_input_thread where libVLC exports it, else found among the
// player's child objects). libvlccore is opened by absolute path from the
// folder of the libVLC library this process uses, never through the library
// search path. No widget headers.
#include "player/engine.h"

#include <QString>
#include <optional>
#include <vector>

struct libvlc_instance_t;
struct libvlc_media_player_t;

namespace orvu {

class SettingsManager;

// The seven variables in the order they are written, from the settings now:
// "sub-text-scale", "freetype-rel-fontsize", "freetype-color",
// "freetype-outline-thickness", "freetype-outline-color" (0),
// "freetype-background-opacity", "freetype-background-color" (0).
std::vector<SubtitleStyleVariable> subtitle_style_variables(const SettingsManager& settings);

// Writes |vars| on the engine's objects; false without an instance, when
// libvlccore cannot be opened (said once in the log) or on another failure
// (the console line "[SettingsManager] Altyazı ayarları canlı uygulanırken
// hata: " and the error).
bool apply_subtitle_styles_to_vlc(libvlc_instance_t* instance, libvlc_media_player_t* player,
                                  const std::vector<SubtitleStyleVariable>& vars);

// Whether libvlccore could be opened (said once in the log when not).
bool subtitle_restyle_available();

// The integer variable |name| as the media player, or its current input,
// holds it now; none when it is not set there, nothing plays (input) or
// libvlccore cannot be opened (diagnostics and tests).
std::optional<qint64> read_player_style_variable(libvlc_media_player_t* player, const char* name);
std::optional<qint64> read_input_style_variable(libvlc_media_player_t* player, const char* name);

// The libvlccore file the restyle opens ("" when none was found next to
// libVLC).
QString libvlccore_path();

}  // namespace orvu
