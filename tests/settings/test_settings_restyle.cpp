// The subtitle page's changes reaching a playing video, and stored for the
// next one when nothing plays: the settings window over a host that forwards
// its calls to the player's track operations, as the main window does, with
// the fake engine underneath.
#include "settings_fixture.h"

#include "player/playback_controller.h"
#include "player/track_actions.h"
#include "settings/settings_controls.h"
#include "support/fake_engine.h"
#include "support/fake_playback_host.h"

#include <QComboBox>
#include <QRegularExpression>
#include <QCoreApplication>
#include <QTest>

using namespace orvu;
using orvu::test::FakeEngine;
using orvu::test::FakePlaybackHost;
using orvu::test::SettingsTest;
using orvu::test::wait_until;

namespace {

class PlayerHost : public QWidget, public SettingsHost {
public:
    explicit PlayerHost(const QString& history_file)
        : player_host(QStringLiteral("http://127.0.0.1:9"), QStringLiteral("u"), QStringLiteral("p"), history_file),
          engine(std::make_shared<FakeEngine>()),
          controller(player_host, engine) {
        player_host.watch(*controller.player_state());
        TrackActions::Timings t;
        t.subtitle_retry_ms = 20;
        t.restore_spu_ms = 35;
        controller.tracks()->set_timings(t);
    }
    bool settings_has_media_player() const override { return true; }
    bool settings_stream_loaded() const override { return controller.stream_loaded(); }
    void settings_apply_subtitle_styles_live() override { controller.tracks()->apply_subtitle_styles_live(); }
    void settings_set_spu_track(int id) override { controller.tracks()->set_spu_track(id); }
    void settings_auto_select_subtitle_track(const QString& code) override {
        controller.tracks()->auto_select_subtitle_track(code);
    }

    FakePlaybackHost player_host;
    std::shared_ptr<FakeEngine> engine;
    PlaybackController controller;
};

QStringList spu_calls(const FakeEngine& engine) {
    return engine.calls.filter(QRegularExpression(QStringLiteral("^set_spu -?\\d+$")));
}

qint64 written(const std::vector<SubtitleStyleVariable>& vars, const char* name) {
    for (const SubtitleStyleVariable& v : vars)
        if (v.name == name) return v.value;
    return -1;
}

}  // namespace

TEST_F(SettingsTest, SubtitlePageRestylesThePlayingVideo) {
    PlayerHost host(app.file_path(QStringLiteral("history.json")));
    host.player_host.item = {{"type", "vod"}, {"id", 55}, {"name", "Film"}, {"ext", "mkv"}};
    host.controller.play_current_item();
    QCoreApplication::processEvents();
    host.engine->spu_list = {{-1, QStringLiteral("Disable")}, {3, QStringLiteral("Türkçe")}, {4, QStringLiteral("English")}};
    host.engine->set_spu(3);

    ModernSettingsDialog d(nullptr, &host, ModernSettingsDialog::PAGE_SUBTITLES);
    host.engine->style_writes.clear();
    // Colour: written to the engine at once, the shown track toggled off and on.
    QTest::mouseClick(d.segments_for(QStringLiteral("subtitles.color"))->buttons()[3], Qt::LeftButton);  // #4ade80
    ASSERT_EQ(host.engine->style_writes.size(), 1u);
    const qint64 colour = written(host.engine->style_writes.back(), "freetype-color");
    EXPECT_EQ(colour, 0x4ade80);
    EXPECT_TRUE(wait_until([&] { return host.engine->spu == 3; }, 1000));
    // Outline "box": a background behind the text.
    QTest::mouseClick(d.segments_for(QStringLiteral("subtitles.outline"))->buttons()[2], Qt::LeftButton);
    ASSERT_EQ(host.engine->style_writes.size(), 2u);
    EXPECT_GT(written(host.engine->style_writes.back(), "freetype-background-opacity"), 0);
    EXPECT_TRUE(wait_until([&] { return host.engine->spu == 3; }, 1000));  // shown again before the next choice

    // Language: English picks the English track; "Kapalı" turns subtitles off.
    QComboBox* lang = d.combo_for(QStringLiteral("subtitles.default_lang"));
    lang->setCurrentIndex(lang->findData(QStringLiteral("en")));
    EXPECT_TRUE(wait_until([&] { return host.engine->spu == 4; }, 1000));
    lang->setCurrentIndex(lang->findData(QStringLiteral("off")));
    EXPECT_EQ(host.engine->spu, -1);
    EXPECT_FALSE(settings().get_bool(QStringLiteral("subtitles.enabled"), true));
    host.controller.stop_playback();
}

// "Kapalı" chosen while nothing plays: the switch-off is stored all the same
// (the engine, which takes no track without a stream, is not asked), so the
// next stream starts without subtitles.
TEST_F(SettingsTest, SubtitlesOffIsStoredWithNothingPlaying) {
    PlayerHost host(app.file_path(QStringLiteral("history.json")));
    host.engine->refuse_spu = true;  // as libVLC without a stream
    settings().set(QStringLiteral("subtitles.enabled"), true);
    {
        ModernSettingsDialog d(nullptr, &host, ModernSettingsDialog::PAGE_SUBTITLES);
        QComboBox* lang = d.combo_for(QStringLiteral("subtitles.default_lang"));
        lang->setCurrentIndex(lang->findData(QStringLiteral("en")));
        lang->setCurrentIndex(lang->findData(QStringLiteral("off")));
        EXPECT_EQ(settings().get(QStringLiteral("subtitles.default_lang")), ordered_json("off"));
        EXPECT_FALSE(settings().get_bool(QStringLiteral("subtitles.enabled"), true));
        EXPECT_TRUE(d.switch_for(QStringLiteral("subtitles.enabled"))->isChecked());  // keeps its position
        EXPECT_TRUE(spu_calls(*host.engine).isEmpty()) << spu_calls(*host.engine).join(QLatin1Char(' ')).toStdString();
    }

    host.engine->refuse_spu = false;
    host.engine->spu_list = {{-1, QStringLiteral("Disable")}, {3, QStringLiteral("Türkçe")}};
    host.engine->spu = 3;  // what the stream would show by itself
    host.player_host.item = {{"type", "vod"}, {"id", 55}, {"name", "Film"}, {"ext", "mkv"}};
    host.controller.play_current_item();
    ASSERT_TRUE(wait_until([&] { return host.engine->is_playing() && host.controller.stream_configured(); }, 2000));
    EXPECT_EQ(host.engine->spu, -1) << "the stream started without subtitles";

    // While it plays, the choice reaches the engine as before.
    host.engine->calls.clear();
    {
        ModernSettingsDialog d(nullptr, &host, ModernSettingsDialog::PAGE_SUBTITLES);
        QComboBox* lang = d.combo_for(QStringLiteral("subtitles.default_lang"));
        lang->setCurrentIndex(lang->findData(QStringLiteral("tr")));
        EXPECT_TRUE(wait_until([&] { return host.engine->spu == 3; }, 1000));
        lang->setCurrentIndex(lang->findData(QStringLiteral("off")));
        EXPECT_EQ(host.engine->spu, -1);
    }
    host.controller.stop_playback();
}
