// Engine arguments and media options built from the settings, and the
// subtitle style tables; every argument list is also handed to libvlc_new.
#include "core/settings_manager.h"
#include "player/vlc_engine.h"
#include "player/vlc_options.h"
#include "support/temp_app_dir.h"

#include <gtest/gtest.h>

using namespace orvu;

namespace {

// Checks how stored settings become libVLC arguments and per-media options, and how the style
// helpers turn sizes, outline names and colours into numbers. The fixture's tests write through
// the shared SettingsManager instance, build a list and compare it whole, by a filtered prefix or
// by its tail, so the order of arguments is often part of the check. The platform is passed in as
// a value, which lets a Linux run check the Windows list too. The last test goes further and
// starts real engines from the built lists.
class VlcOptionsTest : public ::testing::Test {
protected:
    test::ScopedAppDir dir;
    SettingsManager& settings() { return SettingsManager::instance(); }
    void set(const char* key, const ordered_json& v) { settings().set(QString::fromLatin1(key), v); }
};

// What untouched settings give, compared as a whole: a new, dropped or moved argument needs a
// change here and often in the Windows list as well. The style numbers agree with the tables
// tested below: 100 and 16 belong to size 24, 16777215 is 0xFFFFFF, and 5 with 0 is the thick
// outline.
QStringList defaults_linux() {
    return {"--no-xlib",
            "--no-video-title-show",
            "--quiet",
            "--no-mouse-events",
            "--network-caching=1000",
            "--live-caching=1000",
            "--file-caching=1000",
            "--avcodec-hw=any",
            "--no-avcodec-corrupted",
            "--avcodec-error-resilience=4",
            "--no-input-fast-seek",
            "--spu",
            "--no-sub-autodetect-file",
            "--sub-language=tr,tur,turkish,eng,en",
            "--sub-text-scale=100",
            "--freetype-rel-fontsize=16",
            "--freetype-color=16777215",
            "--freetype-outline-thickness=5",
            "--freetype-outline-color=0",
            "--freetype-background-opacity=0"};
}

}  // namespace

TEST(SubtitleStyleTables, SizeRowsAndFallback) {
    struct Row {
        int size, scale, rel;
    };
    // The relative font size falls as the text grows, because libVLC's freetype renderer draws
    // larger text for a smaller number. Size 20 lies nearer to 18 but gets the values of 24, so an
    // unlisted size falls back to one fixed row and is not rounded to the closest.
    for (const Row& r : {Row{18, 65, 20}, Row{24, 100, 16}, Row{30, 150, 12}, Row{36, 220, 8}, Row{20, 100, 16},
                         Row{0, 100, 16}}) {
        const SubtitleSizeStyle s = subtitle_size_style(r.size);
        EXPECT_EQ(s.text_scale, r.scale) << r.size;
        EXPECT_EQ(s.rel_fontsize, r.rel) << r.size;
    }
}

TEST(SubtitleStyleTables, OutlineRows) {
    const SubtitleOutlineStyle none = subtitle_outline_style("none");
    EXPECT_EQ(none.outline_thickness, 1);  // not 0
    // An optional equals 0 only when it holds a value, so this also proves that the colour is set.
    EXPECT_EQ(none.outline_color, 0);
    EXPECT_FALSE(none.background_color.has_value());
    EXPECT_EQ(subtitle_outline_style("thin").outline_thickness, 2);
    // Upper case on purpose: the name is matched without regard to case.
    const SubtitleOutlineStyle box = subtitle_outline_style("BOX");
    EXPECT_EQ(box.outline_thickness, 0);
    // Unset is not the same as 0 here. A 0 is black and is passed on, while an unset colour leaves
    // its argument out of the list, as the box arguments further down show.
    EXPECT_FALSE(box.outline_color.has_value());
    EXPECT_EQ(box.background_opacity, 160);
    EXPECT_EQ(box.background_color, 0);
    // An unknown and an empty name must end up with the same style as "thick".
    for (const char* other : {"thick", "fancy", ""}) {
        const SubtitleOutlineStyle s = subtitle_outline_style(other);
        EXPECT_EQ(s.outline_thickness, 5) << other;
        EXPECT_EQ(s.background_opacity, 0) << other;
    }
}

TEST(SubtitleStyleTables, HexColors) {
    struct Row {
        const char* text;
        int value;
    };
    // Leading "#" signs are dropped, even two of them, and exactly six hex digits must remain: fa,
    // cc, 15 give 250 * 65536 + 204 * 256 + 21 = 16436245. Anything else becomes white. "+12345"
    // has the right length, but a number parser that accepts a sign would let it through, and the
    // trailing space must not be trimmed away.
    for (const Row& r : {Row{"#facc15", 16436245}, Row{"facc15", 16436245}, Row{"##000000", 0},
                         Row{"#FF0000", 0xFF0000}, Row{"#fff", 0xFFFFFF}, Row{"#ggcc15", 0xFFFFFF},
                         Row{"", 0xFFFFFF}, Row{"#facc15 ", 0xFFFFFF}, Row{"+12345", 0xFFFFFF}}) {
        EXPECT_EQ(hex_to_vlc_color(QString::fromLatin1(r.text)), r.value) << r.text;
    }
}

TEST_F(VlcOptionsTest, DefaultsOnLinuxAndWindows) {
    EXPECT_EQ(get_vlc_args(settings(), VlcPlatform::Linux), defaults_linux());
    // Against the Linux list this one has no --no-xlib, names a video output and a font, and gets
    // dxva2 where Linux gets "any" from the same untouched settings.
    const QStringList windows{"--no-video-title-show", "--quiet", "--no-mouse-events", "--network-caching=1000",
                              "--live-caching=1000", "--file-caching=1000", "--avcodec-hw=dxva2", "--vout=direct3d11",
                              "--no-avcodec-corrupted", "--avcodec-error-resilience=4", "--no-input-fast-seek",
                              "--spu", "--no-sub-autodetect-file", "--freetype-font=Arial",
                              "--sub-language=tr,tur,turkish,eng,en", "--sub-text-scale=100",
                              "--freetype-rel-fontsize=16", "--freetype-color=16777215",
                              "--freetype-outline-thickness=5", "--freetype-outline-color=0",
                              "--freetype-background-opacity=0"};
    EXPECT_EQ(get_vlc_args(settings(), VlcPlatform::Windows), windows);
    // Holds only in a Linux build, unlike the two comparisons above, which name their platform.
    EXPECT_EQ(current_vlc_platform(), VlcPlatform::Linux);
}

TEST_F(VlcOptionsTest, HardwareDecodingTable) {
    struct Row {
        const char* value;
        const char* linux_arg;  // nullptr: no decoder argument
    };
    // "dxva2" (the choice "DirectX") is the Windows decoder, which does not
    // exist here: this platform's own, VA-API, stands for it.
    for (const Row& r : {Row{"auto", "--avcodec-hw=any"}, Row{"D3D11VA", "--avcodec-hw=d3d11va"},
                         Row{"dxva2", "--avcodec-hw=vaapi"}, Row{" DXVA2 ", "--avcodec-hw=vaapi"},
                         Row{"none", "--avcodec-hw=none"}, Row{"cuda", nullptr}}) {
        set("player.hw_acceleration", r.value);
        const QStringList args = get_vlc_args(settings(), VlcPlatform::Linux);
        // The whole filtered list is compared, so a decoder argument given twice would fail as
        // well as a wrong one.
        QStringList hw = args.filter(QStringLiteral("--avcodec-hw="));
        // Values are trimmed and matched without regard to case, as " DXVA2 " shows. An unknown
        // name such as "cuda" gets no decoder argument at all, not the automatic one.
        if (r.linux_arg)
            EXPECT_EQ(hw, QStringList{QString::fromLatin1(r.linux_arg)}) << r.value;
        else
            EXPECT_TRUE(hw.isEmpty()) << r.value;
        EXPECT_TRUE(args.filter(QStringLiteral("--vout")).isEmpty()) << r.value;
        // On Windows the video output goes with a recognised decoder value, "none" included, and
        // is missing for an unknown one. That is why the Linux column can serve as the expectation
        // here too.
        const bool windows_vout = get_vlc_args(settings(), VlcPlatform::Windows).contains("--vout=direct3d11");
        EXPECT_EQ(windows_vout, r.linux_arg != nullptr) << r.value;
    }
}

// The GPU decoder choice on each platform, and the stored choice kept.
TEST_F(VlcOptionsTest, TheDirectXChoiceIsEachPlatformsOwnDecoder) {
    struct Row {
        VlcPlatform platform;
        const char* decoder;
    };
    set("player.hw_acceleration", "dxva2");
    // The setting is written once, before the loop, so only the platform differs between the rows.
    for (const Row& r : {Row{VlcPlatform::Linux, "vaapi"}, Row{VlcPlatform::Windows, "dxva2"},
                         Row{VlcPlatform::Other, "any"}}) {
        EXPECT_EQ(platform_gpu_decoder(r.platform), QString::fromLatin1(r.decoder));
        const QStringList hw = get_vlc_args(settings(), r.platform).filter(QStringLiteral("--avcodec-hw="));
        EXPECT_EQ(hw, QStringList{QStringLiteral("--avcodec-hw=") + QString::fromLatin1(r.decoder)}) << r.decoder;
    }
    // The value may be translated only while a list is built. Writing "vaapi" back would lose the
    // user's choice and give the next platform the wrong starting point.
    EXPECT_EQ(settings().get_string(QStringLiteral("player.hw_acceleration")), QStringLiteral("dxva2"))
        << "the stored choice stays";
}

TEST_F(VlcOptionsTest, LanguageArguments) {
    struct Row {
        const char* sub;
        const char* audio;
        const char* sub_arg;    // nullptr: none
        const char* audio_arg;  // nullptr: none
    };
    // Turkish and English expand to their own names followed by the other language as a fallback,
    // while another code such as "de" stands alone. "original" and an empty value leave the
    // argument out for both kinds. "off" does so for subtitles only; as an audio value it is
    // passed on like any code.
    for (const Row& r : {Row{"tr", "original", "--sub-language=tr,tur,turkish,eng,en", nullptr},
                         Row{"en", "tr", "--sub-language=en,eng,english,tr,tur", "--audio-language=tr,tur,turkish,eng,en"},
                         Row{"off", "en", nullptr, "--audio-language=en,eng,english,tr,tur"},
                         Row{"original", "", nullptr, nullptr}, Row{"", "de", nullptr, "--audio-language=de"},
                         Row{"de", "off", "--sub-language=de", "--audio-language=off"}}) {
        set("subtitles.default_lang", r.sub);
        set("audio.default_lang", r.audio);
        const QStringList args = get_vlc_args(settings(), VlcPlatform::Linux);
        const QStringList sub = args.filter(QStringLiteral("--sub-language="));
        const QStringList audio = args.filter(QStringLiteral("--audio-language="));
        EXPECT_EQ(sub, r.sub_arg ? QStringList{QString::fromLatin1(r.sub_arg)} : QStringList{}) << r.sub;
        EXPECT_EQ(audio, r.audio_arg ? QStringList{QString::fromLatin1(r.audio_arg)} : QStringList{}) << r.audio;
    }
}

TEST_F(VlcOptionsTest, SubtitleStyleArgumentsAndMediaOptions) {
    set("subtitles.font_size", 30);
    set("subtitles.color", "#facc15");
    set("subtitles.outline", "box");
    set("player.buffer_size", 2500);
    const QStringList args = get_vlc_args(settings(), VlcPlatform::Linux);
    // The style arguments close the list. A box has six of them, like the default style, but with
    // a background colour at the end in place of the outline colour.
    const QStringList tail = args.mid(args.size() - 6);
    EXPECT_EQ(tail, (QStringList{"--sub-text-scale=150", "--freetype-rel-fontsize=12", "--freetype-color=16436245",
                                 "--freetype-outline-thickness=0", "--freetype-background-opacity=160",
                                 "--freetype-background-color=0"}));
    // The one buffer setting feeds the network, live and file caches; the media options below
    // check all three.
    EXPECT_TRUE(args.contains("--live-caching=2500"));

    // The same style values as in the engine's list, with ":" in place of "--", the form libVLC
    // takes for options of a single media.
    EXPECT_EQ(get_subtitle_media_options(settings()),
              (QStringList{":spu", ":sub-text-scale=150", ":freetype-rel-fontsize=12", ":freetype-color=16436245",
                           ":freetype-outline-thickness=0", ":freetype-background-opacity=160",
                           ":freetype-background-color=0"}));
    const QStringList media = get_stream_media_options(settings());
    EXPECT_EQ(media.mid(0, 7), (QStringList{"http-user-agent=Mozilla/5.0", ":network-caching=2500",
                                            ":live-caching=2500", ":file-caching=2500", ":no-avcodec-corrupted",
                                            ":avcodec-error-resilience=4", ":no-input-fast-seek"}));
    // The subtitle options follow the first seven entries unchanged. An option added to the front
    // part moves this border, so both sevens have to change together.
    EXPECT_EQ(media.mid(7), get_subtitle_media_options(settings()));
}

TEST_F(VlcOptionsTest, DefaultMediaSubtitleOptions) {
    // After ":spu" these are the last six default engine arguments again, so an engine and its
    // media agree on the style.
    EXPECT_EQ(get_subtitle_media_options(settings()),
              (QStringList{":spu", ":sub-text-scale=100", ":freetype-rel-fontsize=16", ":freetype-color=16777215",
                           ":freetype-outline-thickness=5", ":freetype-outline-color=0",
                           ":freetype-background-opacity=0"}));
}

// libvlc_new refuses an unknown option: every list this platform builds must
// create an engine.
TEST_F(VlcOptionsTest, EveryBuiltListCreatesAnEngine) {
    struct Variant {
        const char* key;
        ordered_json value;
    };
    const std::vector<std::vector<Variant>> variants{
        {},
        {{"subtitles.outline", "box"}, {"subtitles.font_size", 36}, {"player.hw_acceleration", "none"}},
        {{"subtitles.outline", "none"}, {"subtitles.default_lang", "de"}, {"audio.default_lang", "en"}},
        {{"subtitles.outline", "thin"}, {"subtitles.default_lang", "off"}, {"player.hw_acceleration", "dxva2"},
         {"player.buffer_size", 300}},
    };
    // Settings are not reset between variants, so each one also runs with what earlier ones
    // stored: the last still has font size 36 from the second and audio language "en" from the
    // third.
    for (size_t i = 0; i < variants.size(); ++i) {
        for (const Variant& v : variants[i]) set(v.key, v.value);
        const QStringList args = get_vlc_args(settings());
        // The dummy audio output lets the engine start on a machine without a sound device.
        VlcEngine engine(args + QStringList{"--aout=adummy"});
        EXPECT_TRUE(engine.is_valid()) << i << ": " << args.join(' ').toStdString();
    }
    // The counter-check: without it, the loop above would also pass if is_valid() accepted every
    // list.
    EXPECT_FALSE(VlcEngine({"--surely-not-an-option"}).is_valid());
}
