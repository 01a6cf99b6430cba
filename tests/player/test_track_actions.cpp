// The track menus' entries and what choosing them does, on the fake engine:
// subtitle and audio tracks, delays, quick size and colour, aspect and
// speed, external subtitle files, the automatic subtitle choice with its
// retries and the live restyle's off/on toggle.
#include "core/settings_manager.h"
#include "player/playback_controller.h"
#include "player/track_actions.h"
#include "player/track_menu_widget.h"
#include "support/fake_engine.h"
#include "support/fake_player_rig.h"
#include "support/fake_playback_host.h"
#include "support/temp_app_dir.h"
#include "support/wait_until.h"

#include <QAction>
#include <QFile>
#include <QKeySequence>
#include <QMenu>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <functional>

using namespace orvu;
using test::FakeEngine;
using test::FakePlaybackHost;

namespace {

const QString kBase = QStringLiteral("http://127.0.0.1:9");

// The type decides which menus and actions apply: the vod item gets the full speed menu, while the
// live one below gets an empty menu and a refusal.
ordered_json film() { return {{"type", "vod"}, {"id", 55}, {"name", "Film"}, {"ext", "mkv"}}; }
ordered_json channel() { return {{"type", "live"}, {"id", 1001}, {"name", "Spor 1"}}; }

// Serves both as the retry interval given to the actions and as the length of the check timer in
// the automatic choice test. The two must stay equal, or that check would no longer outlast a
// retry armed by the last look.
constexpr int kSubtitleRetryMs = 20;

// Builds a track list as the engine reports it. Id -1 stands for the engine's own "Disable" entry,
// which the menus are expected to leave out; the names go through UTF-8 because many hold Turkish
// letters.
QList<TrackDescription> tracks(std::initializer_list<std::pair<int, const char*>> list) {
    QList<TrackDescription> out;
    for (const auto& [id, name] : list) out.push_back({id, QString::fromUtf8(name)});
    return out;
}

QString u(const char* text) { return QString::fromUtf8(text); }

// One line per entry: "text [icon color]" ("*" for a marked one), "---" for
// a separator, "> text" for a submenu.
QStringList describe(const MenuEntries& entries) {
    QStringList out;
    // Stays on one level: a submenu gives a single line and its children are not walked, so tests
    // call this again on the children they want to check. An inert entry, missing from the format
    // above, comes out in parentheses.
    for (const MenuEntry& e : entries) {
        switch (e.kind) {
            case MenuEntry::Kind::Separator: out << QStringLiteral("---"); break;
            case MenuEntry::Kind::Submenu: out << QStringLiteral("> ") + e.text; break;
            case MenuEntry::Kind::Inert: out << QStringLiteral("(") + e.text + QStringLiteral(")"); break;
            case MenuEntry::Kind::Action:
                out << (e.marked ? QStringLiteral("* ") : QString()) + e.text + QStringLiteral(" [") + e.icon +
                           QLatin1Char(' ') + e.icon_color + QLatin1Char(']');
                break;
        }
    }
    return out;
}

// Searches depth first and returns the first entry with exactly this text, so an entry inside a
// submenu is found from the top menu. The pointer leads into the given entries and is valid just
// as long as they are.
const MenuEntry* find(const MenuEntries& entries, const QString& text) {
    for (const MenuEntry& e : entries) {
        if (e.text == text) return &e;
        if (const MenuEntry* child = find(e.children, text)) return child;
    }
    return nullptr;
}

// The settings helpers work on the shared SettingsManager instance, so a value set by a test
// outlives the call that set it. Tests that depend on a setting write it themselves first, and
// several write another value at their end.
class TrackActionsTest : public ::testing::Test, protected test::FakePlayerRig {
protected:
    // The fixed waits in the tests are sized against these intervals: 300 ms outlasts the 200 ms
    // wait for a slave's track, and 80 ms outlasts the 35 ms before a track is shown again.
    // Raising a value here means raising the matching wait, or a check that nothing happened
    // passes too early.
    void SetUp() override {
        make_player(100000, kBase);
        TrackActions::Timings t;
        t.subtitle_retry_ms = kSubtitleRetryMs;
        t.restore_spu_ms = 35;
        t.slave_poll_ms = 10;
        t.slave_wait_ms = 200;
        actions().set_timings(t);
    }
    TrackActions& actions() { return *controller->tracks(); }
    void set(const char* key, const ordered_json& v) { SettingsManager::instance().set(QString::fromLatin1(key), v); }
    ordered_json setting(const char* key) { return SettingsManager::instance().get(QString::fromLatin1(key)); }
    void start(const ordered_json& item) {
        host->item = item;
        controller->play_current_item();
        // Runs what the start has already queued before the test changes the engine's lists.
        // Timers that are not yet due are not waited for.
        QCoreApplication::processEvents();
    }
    // Runs the entry's action at once, as a click would. The ASSERT macros return from this helper
    // and not from the calling test, so after a missing entry the test is marked failed but goes
    // on. A temporary menu passed in lives until the call is over.
    void choose(const MenuEntries& menu, const QString& text) {
        const MenuEntry* e = find(menu, text);
        ASSERT_TRUE(e) << text.toStdString();
        ASSERT_TRUE(e->run) << text.toStdString();
        e->run();
    }
};

}  // namespace

TEST_F(TrackActionsTest, SubtitleMenuListsTracksAndMarksTheCurrentOnes) {
    start(film());
    engine->spu_list = tracks({{-1, "Disable"}, {3, "Track 1 - [English]"}, {4, "Türkçe"}});
    engine->set_spu(4);
    set("subtitles.font_size", 30);
    set("subtitles.color", "#F1F5F9");
    // The menu is a snapshot: its marks come from the track and settings of this moment, so later
    // states need a fresh call. Track 4 is current and size 30 is stored, which marks "Türkçe" and
    // "Büyük (30px)"; the engine's -1 entry is replaced by the menu's own off entry.
    const MenuEntries menu = actions().subtitle_menu();
    EXPECT_EQ(describe(menu), (QStringList{u("Altyazıyı Kapat [off #94a3b8]"), "---",
                                           u("Track 1 - [English] [track #cbd5e1]"), u("* Türkçe [check #f1f5f9]"),
                                           "---", u("Harici Altyazı Ekle (.srt, .vtt)... [external #f1f5f9]"),
                                           u("> Altyazı Senkronizasyonu (Gecikme)"), u("> Altyazı Boyutu"),
                                           u("> Altyazı Rengi"), "---", u("Altyazılar... [gear #cbd5e1]")}));
    const MenuEntry* sizes = find(menu, u("Altyazı Boyutu"));
    ASSERT_TRUE(sizes);
    EXPECT_EQ(describe(sizes->children),
              (QStringList{u("Küçük (18px) [size #94a3b8]"), "Normal (24px) [size #94a3b8]",
                           u("* Büyük (30px) [check #f1f5f9]"), u("Çok Büyük (36px) [size #94a3b8]")}));
    const MenuEntry* colors = find(menu, u("Altyazı Rengi"));
    ASSERT_TRUE(colors);
    EXPECT_EQ(describe(colors->children),
              (QStringList{"Beyaz [color #ffffff]", u("Sarı [color #facc15]"), u("* Camgöbeği [check #f1f5f9]"),
                           u("Yeşil [color #4ade80]")}))
        << "the colour compares lower-cased";
    EXPECT_EQ(find(menu, u("Altyazı Senkronizasyonu (Gecikme)"))->children.size(), 9u);

    choose(menu, u("Altyazılar..."));
    EXPECT_EQ(host->log.last(), QStringLiteral("open_settings_page 1"));

    // No tracks: only the fixed entries, "off" marked.
    engine->spu_list.clear();
    engine->spu = -1;
    // Without tracks their group disappears together with its separator, so the external file
    // entry follows the first separator directly. The first three lines are enough to show that.
    const QStringList bare = describe(actions().subtitle_menu());
    EXPECT_EQ(bare.mid(0, 3), (QStringList{u("* Altyazıyı Kapat [check #f1f5f9]"), "---",
                                           u("Harici Altyazı Ekle (.srt, .vtt)... [external #f1f5f9]")}));
}

TEST_F(TrackActionsTest, ChoosingSubtitleTracksWritesTheEnabledFlag) {
    start(film());
    engine->spu_list = tracks({{-1, "Disable"}, {3, "English"}});
    engine->set_spu(3);
    // Choosing "off" has to reach four places: the engine, the stored flag, the remembered track
    // and the message. The stored flag is what the next start is checked against.
    choose(actions().subtitle_menu(), u("Altyazıyı Kapat"));
    EXPECT_EQ(engine->spu, -1);
    EXPECT_EQ(setting("subtitles.enabled"), false);
    EXPECT_EQ(actions().last_selected_spu(), -1);
    EXPECT_EQ(host->toasts.last(), u("Altyazı Kapatıldı"));

    // The next stream starts without subtitles.
    start(film());
    // A second pass of the event loop, for work that was posted or came due after the one inside
    // start().
    QCoreApplication::processEvents();
    EXPECT_EQ(engine->spu, -1);

    choose(actions().subtitle_menu(), QStringLiteral("English"));
    EXPECT_EQ(engine->spu, 3);
    EXPECT_EQ(setting("subtitles.enabled"), true);
    EXPECT_EQ(host->toasts.last(), u("Altyazı: English"));
    // Called directly, the method has no track name to show, so the message is the general one,
    // where the menu entry's message named "English".
    actions().set_spu_track(3);
    EXPECT_EQ(host->toasts.last(), u("Altyazı Parçası Değiştirildi"));

    // A refused track leaves the setting as it was.
    engine->refuse_spu = true;
    // The flag is still true from choosing "English". It may follow only a change the engine
    // accepted; otherwise a refused "off" would be stored although subtitles are still showing.
    actions().set_spu_track(-1);
    EXPECT_EQ(setting("subtitles.enabled"), true);
    engine->refuse_spu = false;
}

TEST_F(TrackActionsTest, DelayStepsAddUpAndResetForTheRunningStream) {
    start(film());
    const MenuEntries menu = actions().subtitle_menu();
    // One menu built beforehand is used for all three presses, so each press must add to the delay
    // of that moment and not to one captured when the menu was built: 100 + 100 + 100 ms is 300000
    // µs in the engine.
    for (int i = 0; i < 3; ++i) choose(menu, QStringLiteral("+0.1 saniye (+100 ms)"));
    EXPECT_EQ(engine->spu_delay_us, 300000);
    choose(menu, u("Sıfırla (0 ms)"));
    // The last four messages, one for each press: the three sums and the reset.
    EXPECT_EQ(host->toasts.mid(host->toasts.size() - 4),
              (QStringList{u("Altyazı Zamanı: +100 ms"), u("Altyazı Zamanı: +200 ms"), u("Altyazı Zamanı: +300 ms"),
                           u("Altyazı Zamanı: 0 ms")}));
    choose(menu, QStringLiteral("-0.2 saniye (-200 ms)"));
    EXPECT_EQ(host->toasts.last(), u("Altyazı Zamanı: -200 ms"));

    const MenuEntries audio = actions().audio_menu();
    // Steps of different sizes and signs add up as well: 500 - 200 = 300 ms, held in the engine as
    // 300000 µs and apart from the subtitle delay.
    choose(audio, QStringLiteral("+500 ms"));
    choose(audio, QStringLiteral("-200 ms"));
    EXPECT_EQ(engine->audio_delay_us, 300000);
    EXPECT_EQ(host->toasts.last(), u("Ses Zamanı: +300 ms"));

    // The next start applies the stored delay again.
    set("subtitles.delay_ms", 0);
    // Written straight into the field, so it does not count as a set_spu_delay call in the sum
    // below: three steps, one reset and one step back make five.
    engine->spu_delay_us = 0;
    start(film());
    EXPECT_EQ(engine->count("set_spu_delay"), 3 + 1 + 1);  // nothing new at the start with 0 stored
}

TEST_F(TrackActionsTest, AudioMenu) {
    start(film());
    engine->audio_list = tracks({{-1, "Disable"}, {1, "Track 1 - [Türkçe]"}, {2, "English 5.1"}});
    engine->audio_track = 2;
    // Unlike the subtitle menu, this one has no off entry: the engine's -1 entry is dropped and
    // nothing takes its place.
    const MenuEntries menu = actions().audio_menu();
    EXPECT_EQ(describe(menu), (QStringList{u("Track 1 - [Türkçe] [audio #cbd5e1]"), u("* English 5.1 [check #f1f5f9]"),
                                           "---", u("> Ses Senkronizasyonu (Gecikme)"), "---",
                                           u("Ses & Parçalar... [gear #cbd5e1]")}));
    choose(menu, u("Track 1 - [Türkçe]"));
    EXPECT_EQ(engine->audio_track, 1);
    EXPECT_EQ(host->toasts.last(), u("Ses Parçası Seçildi"));
    choose(menu, u("Ses & Parçalar..."));
    EXPECT_EQ(host->log.last(), QStringLiteral("open_settings_page 2"));

    // A list holding just the -1 entry counts as having no audio track, so an inert line that
    // cannot be chosen stands first.
    engine->audio_list = tracks({{-1, "Disable"}});
    EXPECT_EQ(describe(actions().audio_menu()).first(), u("(Ses Dili Bulunamadı)"));
}

// Texts from translations ("Ses & Parçalar...") and track names reach the
// menus as they are: an "&" is shown, never taken as a mnemonic marker, in
// entries and submenu titles alike.
TEST_F(TrackActionsTest, MenuTextsShowAnAmpersandAsItIs) {
    start(film());
    engine->audio_list = tracks({{1, "Rock & Roll (Dolby)"}, {2, "Türkçe"}});
    MenuEntries entries = actions().audio_menu();
    // The real audio menu has no ampersand in a submenu title, in an entry within a submenu or in
    // an inert line, so these three are added by hand.
    MenuEntries inner;
    inner.push_back(MenuEntry::action(u("Yakın & Uzak"), QString(), QString(), [] {}));
    entries.push_back(MenuEntry::submenu(u("Ses & Görüntü"), QStringLiteral("delay"), std::move(inner)));
    entries.push_back(MenuEntry::inert(u("Sadece & Okunur")));
    QMenu menu;
    fill_track_menu(&menu, entries);

    QStringList shown;
    // A std::function, because the lambda has to call itself for submenus; an action's own text is
    // checked before its submenu is entered, which covers the titles too.
    std::function<void(QMenu*)> walk = [&](QMenu* m) {
        for (QAction* a : m->actions()) {
            if (a->isSeparator()) continue;
            // Qt reads a single "&" as the marker of a shortcut letter and a doubled one as a
            // plain character. The action's text must therefore hold "Rock && Roll", and the next
            // line halves the pair again to compare with what the user sees.
            EXPECT_TRUE(QKeySequence::mnemonic(a->text()).isEmpty()) << a->text().toStdString();
            shown << QString(a->text()).replace(QStringLiteral("&&"), QStringLiteral("&"));
            if (a->menu()) walk(a->menu());
        }
    };
    walk(&menu);
    for (const char* text : {"Rock & Roll (Dolby)", "Ses & Parçalar...", "Ses & Görüntü", "Yakın & Uzak",
                             "Sadece & Okunur"})
        EXPECT_TRUE(shown.contains(u(text))) << text;
}

TEST_F(TrackActionsTest, SpeedMenuAndLiveChannels) {
    start(film());
    engine->set_rate(1.0f);
    const MenuEntries menu = actions().speed_menu();
    EXPECT_EQ(describe(menu), (QStringList{u("0.5x Hız [speed #94a3b8]"), u("0.75x Hız [speed #94a3b8]"),
                                           u("* 1x Hız [check #f1f5f9]"), u("1.25x Hız [speed #94a3b8]"),
                                           u("1.5x Hız [speed #94a3b8]"), u("2x Hız [speed #94a3b8]")}));
    choose(menu, u("1.25x Hız"));
    EXPECT_FLOAT_EQ(engine->rate(), 1.25f);
    EXPECT_DOUBLE_EQ(setting("player.playback_speed").get<double>(), 1.25);
    EXPECT_DOUBLE_EQ(host->speed_rate, 1.25);
    EXPECT_EQ(host->toasts.last(), u("Oynatma Hızı: 1.25x"));
    actions().set_playback_speed(1.0);
    EXPECT_EQ(host->toasts.last(), u("Oynatma Hızı: 1.0x"));

    // From here the item is live. The messages and the call record are emptied first, so that the
    // comparisons below see just what the live channel causes.
    start(channel());
    host->toasts.clear();
    engine->clear_calls();
    // Asking for the menu already shows the refusal, and the direct call after it shows it once
    // more, which is why the same message is expected twice.
    EXPECT_TRUE(actions().speed_menu().empty());
    actions().set_playback_speed(2.0);
    EXPECT_EQ(engine->count("set_rate"), 0);
    EXPECT_EQ(host->toasts, (QStringList{u("Canlı yayınlarda oynatma hızı değiştirilemez"),
                                         u("Canlı yayınlarda oynatma hızı değiştirilemez")}));
    set("player.playback_speed", 1.0);
}

TEST_F(TrackActionsTest, AspectMenuWritesTheSettingAndFollowsThePage) {
    start(film());
    set("player.aspect_ratio", "4:3");
    const MenuEntries menu = actions().aspect_menu();
    EXPECT_EQ(describe(menu).at(2), u("* 4:3 Klasik [check #f1f5f9]"));
    EXPECT_EQ(describe(menu).size(), 6);
    // Set after the menu was built: the "fill" entry must read the page size when it runs. The
    // size goes to the engine as it is, 1000:500, without being reduced to 2:1.
    host->page_size = QSize(1000, 500);
    choose(menu, u("Ekranı Doldur (Tam Boyut)"));
    EXPECT_EQ(setting("player.aspect_ratio"), "fill");
    EXPECT_EQ(engine->aspect_ratio, QStringLiteral("1000:500"));
    EXPECT_EQ(host->log.last(), QStringLiteral("aspect_mode fill"));
    EXPECT_EQ(host->toasts.last(), u("En-Boy Oranı: Ekranı Doldur (Tam Boyut)"));
    choose(menu, QStringLiteral("Otomatik (Kaynak)"));
    EXPECT_EQ(engine->aspect_ratio, QString()) << "the source's own ratio";
    set("player.aspect_ratio", "default");
}

TEST_F(TrackActionsTest, ExternalSubtitleIsLoadedOnlyWhenItsTrackShows) {
    start(film());
    // The name holds a space, a letter outside ASCII and a "#". Unencoded, the "#" would begin a
    // URL fragment and cut the file name short, so the engine must get the fully encoded form.
    const QString path = dir.file_path(u("alt yazı #1.srt"));
    {
        // The braces end the file object's life here, which closes the file and writes its content
        // out before the dialog hands over the path.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("1\n00:00:00,000 --> 00:00:05,000\nMerhaba\n");
    }
    engine->spu_list = tracks({{-1, "Disable"}});
    engine->slave_track = TrackDescription{7, QStringLiteral("Track 1")};
    host->picked_file = path;
    actions().open_external_subtitle_dialog();
    // The file reaches the engine during the call itself, so no wait is needed here. The message
    // comes later, once polling has found the new track.
    ASSERT_EQ(engine->slaves.size(), 1);
    EXPECT_EQ(engine->slaves[0], QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
    EXPECT_TRUE(engine->slaves[0].startsWith(QStringLiteral("file:///")));
    EXPECT_FALSE(engine->slaves[0].contains(QLatin1Char(' ')));
    EXPECT_TRUE(test::wait_until([&] { return !host->toasts.isEmpty(); }, 2000));
    EXPECT_EQ(host->toasts.last(), u("Harici Altyazı Yüklendi: alt yazı #1.srt"));

    // The slave refused: the plain path through the older call.
    host->toasts.clear();
    engine->slaves.clear();
    engine->refuse_slave = true;
    engine->slave_track = TrackDescription{8, QStringLiteral("Track 2")};
    actions().open_external_subtitle_dialog();
    // Both attempts are recorded in order, the refused URL first and then the plain path, which
    // shows that a refused call also leaves an entry in this list.
    EXPECT_EQ(engine->slaves, (QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded), path}));
    EXPECT_TRUE(test::wait_until([&] { return !host->toasts.isEmpty(); }, 2000));

    // Accepted but no track ever shows (an unreadable file): no message.
    host->toasts.clear();
    engine->refuse_slave = false;
    engine->slave_track.reset();
    actions().open_external_subtitle_dialog();
    QTest::qWait(300);
    EXPECT_TRUE(host->toasts.isEmpty());

    // Both refused, a file that does not exist, or no file chosen: nothing.
    engine->refuse_slave = true;
    engine->refuse_subtitle_file = true;
    actions().open_external_subtitle_dialog();
    host->picked_file = dir.file_path("missing.srt");
    // The attempts refused just above were recorded too. Clearing them here makes the empty check
    // below speak for the missing file and the cancelled choice.
    engine->slaves.clear();
    actions().open_external_subtitle_dialog();
    host->picked_file.clear();
    actions().open_external_subtitle_dialog();
    QTest::qWait(50);
    EXPECT_TRUE(engine->slaves.isEmpty());
    EXPECT_TRUE(host->toasts.isEmpty());
}

TEST_F(TrackActionsTest, AutomaticChoiceWaitsForLateTracks) {
    // Looks are counted from 1, the one made by the call itself. Tracks found at look 5 are still
    // caught by the fourth retry, while tracks due at look 6 come too late. In the paused case the
    // first retry still looks, then the series ends at 2, before the tracks would appear at 3.
    struct Case {
        int found_at_look;  // the look that first finds the tracks
        bool pause;         // paused right after the first look
        int last_look;      // the looks end here
        int expected;       // -2: the engine's own choice stays
    };
    // One look and four retries, 20 ms apart (the program's 500 ms scaled down).
    const Case cases[] = {{1, false, 1, 3}, {3, false, 3, 3}, {5, false, 5, 3}, {6, false, 5, -2}, {3, true, 2, -2}};
    set("subtitles.enabled", false);  // the first tick's own choice stays out of the count
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "found at look " << c.found_at_look << (c.pause ? ", paused" : ""));
        start(film());
        // Done after the start, since the case before leaves its tracks and choice behind. -2 is
        // neither a track nor the -1 of "off", so finding it unchanged proves that nothing was
        // chosen.
        engine->spu_list.clear();
        engine->spu = -2;
        engine->list_spu_tracks_from_look(c.found_at_look,
                                          tracks({{-1, "Disable"}, {2, "English (Forced)"}, {3, "English SDH"}}));
        // Of the two English tracks the forced one comes first in the list, yet id 3 is expected:
        // a match on the language alone would give 2.
        actions().auto_select_subtitle_track(QStringLiteral("en"));
        if (c.pause) engine->set_pause(true);
        ASSERT_TRUE(test::wait_until([&] { return engine->spu_looks() == c.last_look; }, 5000));
        // A retry the last look armed would fall due before this one.
        auto passed = std::make_shared<bool>(false);
        // The flag is shared with the callback because a failed ASSERT leaves the test while the
        // timer is still armed; a captured reference to a local would then dangle.
        QTimer::singleShot(kSubtitleRetryMs, controller.get(), [passed] { *passed = true; });
        ASSERT_TRUE(test::wait_until([passed] { return *passed; }, 5000));
        EXPECT_EQ(engine->spu_looks(), c.last_look);
        EXPECT_EQ(engine->spu, c.expected);
    }
    // "off" switches subtitles off.
    actions().auto_select_subtitle_track(QStringLiteral("off"));
    // The last case left the engine at -2, so the -1 can come only from this call.
    EXPECT_EQ(engine->spu, -1);
}

TEST_F(TrackActionsTest, RestyleWritesTheVariablesAndTogglesTheShownTrack) {
    start(film());
    engine->spu_list = tracks({{-1, "Disable"}, {3, "English"}});
    engine->set_spu(3);
    set("subtitles.outline", "box");
    set("subtitles.color", "#facc15");
    // Emptied after track 3 was set, so that the count of "set_spu 3" below holds nothing but the
    // restyle's own restoring.
    engine->clear_calls();
    // Size then colour from the menu, within 35 ms.
    actions().set_subtitle_size_quick(30);
    actions().set_subtitle_color_quick(QStringLiteral("#facc15"), u("Sarı"));
    EXPECT_EQ(host->toasts.mid(host->toasts.size() - 2),
              (QStringList{u("Altyazı Boyutu: 30px"), u("Altyazı Rengi: Sarı")}));
    EXPECT_EQ(setting("subtitles.font_size"), 30);
    // Each quick change writes the whole set of variables at once; only the showing of the track
    // again is delayed.
    ASSERT_EQ(engine->style_writes.size(), 2u);
    QStringList written;
    for (const SubtitleStyleVariable& v : engine->style_writes.back())
        written << QStringLiteral("%1=%2").arg(QString::fromLatin1(v.name)).arg(v.value);
    EXPECT_EQ(written.size(), 7);
    // The colour is the hex value as one number: #facc15 is 250 * 65536 + 204 * 256 + 21 =
    // 16436245. The "box" outline gives thickness 0 and a background with opacity 160.
    EXPECT_EQ(written.mid(2), (QStringList{"freetype-color=16436245", "freetype-outline-thickness=0",
                                           "freetype-outline-color=0", "freetype-background-opacity=160",
                                           "freetype-background-color=0"}));
    EXPECT_TRUE(written[0].startsWith(QStringLiteral("sub-text-scale=")));
    EXPECT_TRUE(written[1].startsWith(QStringLiteral("freetype-rel-fontsize=")));
    // The first restyle switches track 3 off and plans to show it again. The second comes while
    // the track is off and must neither toggle again nor take "off" for the viewer's choice, or
    // the subtitles would stay away.
    EXPECT_EQ(engine->count("set_spu -1"), 1) << "the second restyle finds no track shown";
    EXPECT_EQ(engine->spu, -1);
    EXPECT_TRUE(test::wait_until([&] { return engine->spu == 3; }, 1000));
    EXPECT_EQ(engine->count("set_spu 3"), 1);

    // "none" writes outline thickness 1.
    set("subtitles.outline", "none");
    actions().apply_subtitle_styles_live();
    // Index 3 is the outline thickness, after the two size variables and the colour, so this check
    // depends on the order in which the variables are written.
    EXPECT_EQ(engine->style_writes.back()[3].value, 1);
    // Lets the pending restore run out before the next step switches subtitles off; a late one
    // could bring track 3 back and spoil that check.
    QTest::qWait(80);

    // Subtitles off: the variables are written, the subtitles stay off.
    engine->set_spu(-1);
    engine->clear_calls();
    actions().apply_subtitle_styles_live();
    QTest::qWait(80);
    // The full call list is compared: a single style write, with no track call before or after it,
    // even once the 35 ms have passed.
    EXPECT_EQ(engine->calls, (QStringList{"apply_subtitle_style"}));

    // A pause still shows the track again; a stop within the 35 ms does not.
    engine->set_spu(3);
    engine->set_pause(true);
    actions().apply_subtitle_styles_live();
    // The restyle has already set the track to -1 by the time it returns, so a 3 seen here comes
    // from the restore and not from the set_spu above.
    EXPECT_TRUE(test::wait_until([&] { return engine->spu == 3; }, 1000));
    engine->set_pause(false);
    actions().apply_subtitle_styles_live();
    controller->stop_playback();
    // Waits past the moment the restore was due; without it the check would pass even if the
    // stopped stream got its track back.
    QTest::qWait(80);
    EXPECT_EQ(engine->spu, -1);
    set("subtitles.outline", "thick");
    set("subtitles.color", "#ffffff");
    set("subtitles.font_size", 24);
}
