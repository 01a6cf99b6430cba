// The track menus on the real libVLC engine under the X server: a Matroska
// film with two subtitle tracks (made by ffmpeg, served by the fake panel),
// the automatic choice by language, track, delay, speed and aspect entries,
// an external .srt file added while it plays, and the live restyle's
// variables read back from the player and its input.
#include "core/settings_manager.h"
#include "player/playback_controller.h"
#include "player/subtitle_restyle.h"
#include "player/track_actions.h"
#include "player/video_page.h"
#include "player/vlc_engine.h"
#include "player/vlc_options.h"
#include "support/fake_panel.h"
#include "support/fake_playback_host.h"
#include "support/real_player_rig.h"
#include "support/media_fixtures.h"
#include "support/temp_app_dir.h"
#include "support/wait_until.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <vlc/vlc.h>

using namespace orvu;

namespace {

const std::string kUser = "user-kx";
const std::string kPass = "pw-Zq81x";
constexpr int kWait = 10000;  // upper bound for a condition; tests return as soon as it holds

QString u(const char* text) { return QString::fromUtf8(text); }

const MenuEntry* find(const MenuEntries& entries, const QString& text) {
    for (const MenuEntry& e : entries) {
        if (e.text == text) return &e;
        if (const MenuEntry* child = find(e.children, text)) return child;
    }
    return nullptr;
}

// The entry whose text contains |part| (track names are the engine's).
const MenuEntry* find_containing(const MenuEntries& entries, const QString& part) {
    for (const MenuEntry& e : entries)
        if (e.kind == MenuEntry::Kind::Action && e.text.contains(part)) return &e;
    return nullptr;
}

int real_tracks(const QList<TrackDescription>& list) {
    int n = 0;
    for (const TrackDescription& t : list)
        if (t.id != -1) ++n;
    return n;
}

int track_id_containing(const QList<TrackDescription>& list, const QString& part) {
    for (const TrackDescription& t : list)
        if (t.id != -1 && t.name.contains(part)) return t.id;
    return -100;
}

class RealTracksTest : public ::testing::Test, protected test::RealPlayerRig {
protected:
    static void SetUpTestSuite() {
        media_dir = new QTemporaryDir;
        made = test::make_mkv_with_subtitles(media_dir->filePath("film.mkv"), 12) &&
               test::write_srt(media_dir->filePath(u("dış altyazı.srt")), QStringLiteral("External line"), 12);
    }
    static void TearDownTestSuite() {
        delete media_dir;
        media_dir = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(made) << "ffmpeg could not make the fixtures";
        SettingsManager& s = SettingsManager::instance();
        s.set(QStringLiteral("subtitles.default_lang"), "en");
        s.set(QStringLiteral("subtitles.enabled"), true);
        panel = std::make_unique<test::FakePanel>(kUser, kPass);
        panel->add_stream_file("movie", "56", "mkv", media_dir->filePath("film.mkv").toStdString(), "video/x-matroska");
        engine = make_engine(s);
        ASSERT_TRUE(engine->is_valid());

        ASSERT_TRUE(show_player(*panel, kUser, kPass, dir.file_path("history.json")));
    }
    void TearDown() override {
        // libVLC 3 may hold a stop for up to 6 s when a subtitle is decoded
        // just as the video decoder goes (its subtitle decoder waits for a
        // video output): the stop gets that time here, not the close's.
        if (controller) controller->stop_playback();
        test::wait_until([&] { return !engine || !engine->busy(); }, 15000);
        controller.reset();
        engine.reset();
    }

    // Starts the film and waits for its two subtitle tracks.
    void play_film() {
        QSignalSpy first(controller.get(), &PlaybackController::first_playing_tick);
        host->item = {{"type", "vod"}, {"id", 56}, {"name", "Altyazılı Film"}, {"ext", "mkv"}};
        controller->play_current_item();
        ASSERT_TRUE(test::wait_until([&] { return first.count() == 1; }, kWait));
        ASSERT_TRUE(test::wait_until([&] { return real_tracks(engine->spu_tracks()) == 2; }, kWait));
    }
    TrackActions& actions() { return *controller->tracks(); }

    static QTemporaryDir* media_dir;
    static bool made;
    test::ScopedAppDir dir;
    std::unique_ptr<test::FakePanel> panel;
};

QTemporaryDir* RealTracksTest::media_dir = nullptr;
bool RealTracksTest::made = false;

}  // namespace

TEST_F(RealTracksTest, MenusActOnTheRunningStream) {
    play_film();
    const QList<TrackDescription> list = engine->spu_tracks();
    const int forced = track_id_containing(list, QStringLiteral("English"));
    const int turkish = track_id_containing(list, u("Türkçe"));
    ASSERT_NE(forced, -100) << "libVLC names the track by its title";
    ASSERT_NE(turkish, -100);
    // "en" has one track, a forced one: the automatic choice takes it.
    EXPECT_TRUE(test::wait_until([&] { return engine->current_spu() == forced; }, kWait));

    // Subtitle menu: the Turkish track, then off.
    MenuEntries menu = actions().subtitle_menu();
    const MenuEntry* tr_entry = find_containing(menu, u("Türkçe"));
    ASSERT_TRUE(tr_entry);
    tr_entry->run();
    EXPECT_TRUE(test::wait_until([&] { return engine->current_spu() == turkish; }, kWait));
    EXPECT_EQ(host->toasts.last(), u("Altyazı: ") + tr_entry->text);
    EXPECT_TRUE(find_containing(actions().subtitle_menu(), u("Türkçe"))->marked);
    find(actions().subtitle_menu(), u("Altyazıyı Kapat"))->run();
    EXPECT_TRUE(test::wait_until([&] { return engine->current_spu() == -1; }, kWait));
    EXPECT_EQ(SettingsManager::instance().get(QStringLiteral("subtitles.enabled")), false);
    actions().set_spu_track(turkish, QString());

    // Delays read back from the engine.
    menu = actions().subtitle_menu();
    for (int i = 0; i < 3; ++i) find(menu, QStringLiteral("+0.1 saniye (+100 ms)"))->run();
    EXPECT_EQ(engine->spu_delay(), 300000);
    EXPECT_EQ(host->toasts.last(), u("Altyazı Zamanı: +300 ms"));
    find(menu, u("Sıfırla (0 ms)"))->run();
    EXPECT_EQ(engine->spu_delay(), 0);
    const MenuEntries audio = actions().audio_menu();
    ASSERT_FALSE(audio.empty());
    EXPECT_EQ(audio.front().kind, MenuEntry::Kind::Action) << "the film's one audio track";
    EXPECT_TRUE(audio.front().marked);
    find(audio, QStringLiteral("+200 ms"))->run();
    EXPECT_EQ(engine->audio_delay(), 200000);

    // Speed and aspect.
    find(actions().speed_menu(), u("1.5x Hız"))->run();
    EXPECT_FLOAT_EQ(engine->rate(), 1.5f);
    EXPECT_TRUE(find(actions().speed_menu(), u("1.5x Hız"))->marked);
    find(actions().aspect_menu(), u("16:9 Geniş Ekran"))->run();
    char* ratio = libvlc_video_get_aspect_ratio(engine->native_player());
    EXPECT_STREQ(ratio, "16:9");
    libvlc_free(ratio);
    find(actions().aspect_menu(), QStringLiteral("Otomatik (Kaynak)"))->run();
    ratio = libvlc_video_get_aspect_ratio(engine->native_player());
    EXPECT_TRUE(ratio == nullptr || ratio[0] == '\0');
    libvlc_free(ratio);
    SettingsManager::instance().set(QStringLiteral("player.playback_speed"), 1.0);
    SettingsManager::instance().set(QStringLiteral("player.aspect_ratio"), "default");
}

TEST_F(RealTracksTest, ExternalSubtitleFileJoinsThePlayingStream) {
    play_film();
    host->picked_file = media_dir->filePath(u("dış altyazı.srt"));
    actions().open_external_subtitle_dialog();
    EXPECT_TRUE(test::wait_until([&] { return real_tracks(engine->spu_tracks()) == 3; }, kWait));
    EXPECT_TRUE(test::wait_until(
        [&] { return host->toasts.contains(u("Harici Altyazı Yüklendi: dış altyazı.srt")); }, kWait));
    EXPECT_TRUE(engine->is_playing());
}

TEST_F(RealTracksTest, LiveRestyleWritesTheVariablesWhereTheStreamReadsThem) {
    ASSERT_TRUE(subtitle_restyle_available()) << "libvlccore next to libVLC: " << libvlccore_path().toStdString();
    play_film();
    ASSERT_TRUE(test::wait_until([&] { return engine->current_spu() != -1; }, kWait));
    const int shown = engine->current_spu();
    SettingsManager& s = SettingsManager::instance();
    s.set(QStringLiteral("subtitles.outline"), "box");
    s.set(QStringLiteral("subtitles.color"), "#facc15");
    // The stream's own options (its media) still hold the old colour.
    EXPECT_EQ(engine->input_style_variable("freetype-color"), std::optional<qint64>(16777215));

    actions().set_subtitle_size_quick(36);
    const SubtitleSizeStyle size = subtitle_size_style(36);
    for (const auto& [name, value] :
         std::vector<std::pair<const char*, qint64>>{{"sub-text-scale", size.text_scale},
                                                      {"freetype-rel-fontsize", size.rel_fontsize},
                                                      {"freetype-color", 16436245},
                                                      {"freetype-outline-thickness", 0},
                                                      {"freetype-background-opacity", 160},
                                                      {"freetype-background-color", 0}}) {
        EXPECT_EQ(engine->player_style_variable(name), std::optional<qint64>(value)) << name;
        EXPECT_EQ(engine->input_style_variable(name), std::optional<qint64>(value)) << name;
    }
    // The shown track went off and comes back.
    EXPECT_TRUE(test::wait_until([&] { return engine->current_spu() == shown; }, kWait));
    EXPECT_EQ(actions().last_selected_spu(), shown);
    EXPECT_TRUE(engine->is_playing());
    s.set(QStringLiteral("subtitles.outline"), "thick");
    s.set(QStringLiteral("subtitles.color"), "#ffffff");
    s.set(QStringLiteral("subtitles.font_size"), 24);
}
