/*
 * Turns the stored player, subtitle and audio settings into libVLC option strings: arguments for a
 * new instance, and a second list for the media of each stream. Both lists take the buffer length
 * and the subtitle style from the same helpers, so they agree as long as the settings do not
 * change between the two calls. The style tables map a setting to a fixed row and use a default
 * row for a value they do not know. Nothing is cached here: each call reads the settings again.
 */
#include "player/vlc_options.h"

#include "core/settings_manager.h"

namespace orvu {

namespace {

// Trims and lower-cases the value so that plain equality tests can follow: a stored " DXVA2 "
// compares equal to "dxva2". The fallback goes through the same steps.
QString lower_setting(const SettingsManager& s, const char* key, const char* fallback) {
    return s.get_string(QLatin1String(key), QLatin1String(fallback)).trimmed().toLower();
}

// In milliseconds, as libVLC's caching options expect. The value is passed on as stored, without a
// range check.
int buffer_ms(const SettingsManager& s) { return s.get_int(QStringLiteral("player.buffer_size"), 1000); }

// The subtitle style values shared by the instance arguments ("--") and the
// media options (":"), in their order.
QStringList subtitle_style_entries(const SettingsManager& s, const QString& prefix) {
    const SubtitleSizeStyle size = subtitle_size_style(s.get_int(QStringLiteral("subtitles.font_size"), 24));
    const int color = hex_to_vlc_color(s.get_string(QStringLiteral("subtitles.color"), QStringLiteral("#ffffff")));
    const SubtitleOutlineStyle outline = subtitle_outline_style(lower_setting(s, "subtitles.outline", "thick"));
    QStringList out;
    out << prefix + QStringLiteral("sub-text-scale=%1").arg(size.text_scale)
        << prefix + QStringLiteral("freetype-rel-fontsize=%1").arg(size.rel_fontsize)
        << prefix + QStringLiteral("freetype-color=%1").arg(color);
    out << prefix + QStringLiteral("freetype-outline-thickness=%1").arg(outline.outline_thickness);
    // Tests whether a colour is present, not its value: 0 is black and must be written. For "box"
    // the option is left out and libVLC keeps its own setting.
    if (outline.outline_color) out << prefix + QStringLiteral("freetype-outline-color=%1").arg(*outline.outline_color);
    out << prefix + QStringLiteral("freetype-background-opacity=%1").arg(outline.background_opacity);
    if (outline.background_color)
        out << prefix + QStringLiteral("freetype-background-color=%1").arg(*outline.background_color);
    return out;
}

// Gives the whole argument, option name included, or a null string that get_vlc_args() drops at
// its end. The code is compared as stored, without trimming or lower-casing.
QString language_list(const QString& code, const char* option, bool off_means_none) {
    if (code.isEmpty() || code == QLatin1String("original")) return {};
    if (off_means_none && code == QLatin1String("off")) return {};
    const QString head = QLatin1String(option);
    // Tracks label the same language in different ways, so several spellings are listed by
    // preference, followed by the other language as a fallback. Other codes are passed on alone.
    if (code == QLatin1String("tr")) return head + QStringLiteral("tr,tur,turkish,eng,en");
    if (code == QLatin1String("en")) return head + QStringLiteral("en,eng,english,tr,tur");
    return head + code;
}

}  // namespace

VlcPlatform current_vlc_platform() {
#if defined(Q_OS_WIN)
    return VlcPlatform::Windows;
#elif defined(Q_OS_LINUX)
    return VlcPlatform::Linux;
#else
    return VlcPlatform::Other;
#endif
}

// The two numbers run in opposite directions: the scale is a percentage, while the relative size
// divides the video height, so a smaller number gives larger text. Size 36 therefore pairs 220
// with 8, and size 18 pairs 65 with 20.
SubtitleSizeStyle subtitle_size_style(int font_size) {
    switch (font_size) {
        case 18: return {65, 20};
        case 30: return {150, 12};
        case 36: return {220, 8};
        default: return {100, 16};
    }
}

SubtitleOutlineStyle subtitle_outline_style(const QString& outline) {
    const QString o = outline.trimmed().toLower();
    if (o == QLatin1String("none")) return {1, 0, 0, std::nullopt};
    if (o == QLatin1String("thin")) return {2, 0, 0, std::nullopt};
    // The box replaces the outline: thickness 0, no outline colour, and a black background at 160
    // of 255, about 63 percent opaque.
    if (o == QLatin1String("box")) return {0, std::nullopt, 160, 0};
    return {5, 0, 0, std::nullopt};
}

int hex_to_vlc_color(const QString& color) {
    constexpr int white = 0xFFFFFF;
    QString digits = color;
    while (digits.startsWith(QLatin1Char('#'))) digits.remove(0, 1);
    if (digits.size() != 6) return white;
    // toInt() also takes a sign, so "-12345" would pass the length test and come out negative.
    // Checking each character first rules that out.
    for (const QChar c : digits) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
              (c >= QLatin1Char('A') && c <= QLatin1Char('F'))))
            return white;
    }
    bool ok = false;
    // "#ff8000" becomes 0xFF8000, which the callers write in decimal as 16744448.
    const int value = digits.toInt(&ok, 16);
    return ok ? value : white;
}

QString platform_gpu_decoder(VlcPlatform platform) {
    switch (platform) {
        case VlcPlatform::Windows: return QStringLiteral("dxva2");
        case VlcPlatform::Linux: return QStringLiteral("vaapi");
        case VlcPlatform::Other: break;
    }
    return QStringLiteral("any");
}

QStringList get_vlc_args(const SettingsManager& s, VlcPlatform platform) {
    const bool windows = platform == VlcPlatform::Windows;
    QStringList args;
    if (platform == VlcPlatform::Linux) args << QStringLiteral("--no-xlib");
    args << QStringLiteral("--no-video-title-show") << QStringLiteral("--quiet") << QStringLiteral("--no-mouse-events");

    const int buffer = buffer_ms(s);
    args << QStringLiteral("--network-caching=%1").arg(buffer) << QStringLiteral("--live-caching=%1").arg(buffer)
         << QStringLiteral("--file-caching=%1").arg(buffer);

    const QString hw = lower_setting(s, "player.hw_acceleration", "auto");
    // Empty on other platforms. It is appended below without a further test, and removeAll() takes
    // the empty entry out again.
    const QString d3d11 = windows ? QStringLiteral("--vout=direct3d11") : QString();
    // A value that matches no branch adds neither a decoder nor a video output argument, which
    // leaves both choices to libVLC.
    if (hw == QLatin1String("auto")) {
        if (windows)
            args << QStringLiteral("--avcodec-hw=dxva2") << d3d11;
        else
            args << QStringLiteral("--avcodec-hw=any");
    } else if (hw == QLatin1String("dxva2")) {
        // The stored choice names the Windows decoder; elsewhere it stands
        // for the platform's own GPU decoder.
        args << QStringLiteral("--avcodec-hw=") + platform_gpu_decoder(platform) << d3d11;
    } else if (hw == QLatin1String("d3d11va") || hw == QLatin1String("none")) {
        args << QStringLiteral("--avcodec-hw=") + hw << d3d11;
    }

    args << QStringLiteral("--no-avcodec-corrupted") << QStringLiteral("--avcodec-error-resilience=4")
         << QStringLiteral("--no-input-fast-seek") << QStringLiteral("--spu") << QStringLiteral("--no-sub-autodetect-file");
    if (windows) args << QStringLiteral("--freetype-font=Arial");

    args << language_list(s.get_string(QStringLiteral("subtitles.default_lang"), QStringLiteral("tr")), "--sub-language=",
                          true);
    args << language_list(s.get_string(QStringLiteral("audio.default_lang"), QStringLiteral("original")),
                          "--audio-language=", false);
    args << subtitle_style_entries(s, QStringLiteral("--"));

    // Must come after the last append: the video output and both language arguments can be empty
    // strings, which are not valid options.
    args.removeAll(QString());
    return args;
}

QStringList get_subtitle_media_options(const SettingsManager& s) {
    QStringList out{QStringLiteral(":spu")};
    out << subtitle_style_entries(s, QStringLiteral(":"));
    return out;
}

// Repeats the caching, decoder error and subtitle values of the instance at media level, so a
// setting changed since the engine started still reaches the next stream. The hardware decoder and
// the languages are not repeated; a change to those needs a new argument list.
QStringList get_stream_media_options(const SettingsManager& s) {
    const int buffer = buffer_ms(s);
    QStringList out;
    out << QStringLiteral("http-user-agent=Mozilla/5.0") << QStringLiteral(":network-caching=%1").arg(buffer)
        << QStringLiteral(":live-caching=%1").arg(buffer) << QStringLiteral(":file-caching=%1").arg(buffer)
        << QStringLiteral(":no-avcodec-corrupted") << QStringLiteral(":avcodec-error-resilience=4")
        << QStringLiteral(":no-input-fast-seek");
    out << get_subtitle_media_options(s);
    return out;
}

}  // namespace orvu
