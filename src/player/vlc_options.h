#pragma once
// The libVLC engine arguments and per-stream media options built from the
// settings, and the subtitle style tables the live restyle also applies.
// No widget headers.
#include <QString>
#include <QStringList>
#include <optional>

namespace orvu {

class SettingsManager;

// Which platform's argument list to build; defaults to the one we run on.
enum class VlcPlatform { Linux, Windows, Other };
VlcPlatform current_vlc_platform();

// One row of the subtitle size table (by `subtitles.font_size`).
struct SubtitleSizeStyle {
    int text_scale = 100;     // "sub-text-scale", percent
    int rel_fontsize = 16;    // "freetype-rel-fontsize"
};
// 18, 24, 30 and 36 have their own rows; any other size uses the row of 24.
SubtitleSizeStyle subtitle_size_style(int font_size);

// One row of the outline table (by `subtitles.outline`, lower-cased).
struct SubtitleOutlineStyle {
    int outline_thickness = 5;
    std::optional<int> outline_color = 0;        // 0xRRGGBB; none for "box"
    int background_opacity = 0;                   // 0..255
    std::optional<int> background_color;          // 0xRRGGBB; only for "box"
};
// "none", "thin", "box" and "thick"; any other value counts as "thick".
SubtitleOutlineStyle subtitle_outline_style(const QString& outline);

// "#RRGGBB" (any number of leading "#") as 0xRRGGBB; anything else gives
// 16777215 (white).
int hex_to_vlc_color(const QString& color);

// The "--avcodec-hw" value of the GPU decoder choice (`player.hw_acceleration`
// "dxva2", shown as the platform's decoder): "dxva2" on Windows, "vaapi" (the
// VA-API decoder) on Linux, "any" elsewhere. The stored choice stays "dxva2".
QString platform_gpu_decoder(VlcPlatform platform);

// The engine arguments for a new libVLC instance, empty entries dropped;
// never fails on missing keys (defaults apply).
QStringList get_vlc_args(const SettingsManager& settings, VlcPlatform platform = current_vlc_platform());

// The subtitle options every stream's media gets (":spu", the size, colour
// and outline values, each with a leading ":").
QStringList get_subtitle_media_options(const SettingsManager& settings);

// All options of one stream's media, in the order they are added: the user
// agent, the three caching values, the decoder options, then the subtitle
// options above.
QStringList get_stream_media_options(const SettingsManager& settings);

}  // namespace orvu
