// The playback spine on the fake engine and a fake host: the start order,
// the first playing tick's rate, play/pause on an ended stream, the stop,
// leaving the player for the page that started it, the tick's watch record
// and the resume offer.
#include "core/settings_manager.h"
#include "player/playback_controller.h"
#include "player/playback_items.h"
#include "core/watch_records.h"
#include "player/vlc_options.h"
#include "support/fake_playback_host.h"
#include "support/fake_engine.h"
#include "support/fake_player_rig.h"
#include "support/temp_app_dir.h"
#include "support/wait_until.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace orvu;
using test::FakeEngine;
using test::FakePlaybackHost;

namespace {

// Drives the playback controller against a fake engine and a fake host, and reads the results from
// the engine's call list, the host's log and the watch records. A test makes an item current and
// plays it, lets the queued engine events through, then calls ticks by hand with a set stream time
// and clock. The order matters: a start configures nothing by itself, the first playing tick sets
// the rate, the first picture writes the history, and the resume offer follows after a delay.
// Later tests let streams overlap with that delay or with an open question.
const QString kBase = QStringLiteral("http://127.0.0.1:9");
// User name and password are unusual texts, so finding either in a record key or a signal means it
// came from the stream address.
const QString kUser = QStringLiteral("user-kx");
const QString kPass = QStringLiteral("pw-Zq81x");
// Used both for the controller's offer and for the marker timer in past_resume_offer. The two must
// stay equal, or the marker could fire before the offer and a "no question" check would prove
// nothing.
constexpr int kResumeDelayMs = 20;

ordered_json film(int id = 55, const char* ext = "mkv") {
    return {{"type", "vod"}, {"id", id}, {"name", "Kuzey Rüzgarı"}, {"ext", ext}};
}
ordered_json channel(int id = 1001) { return {{"type", "live"}, {"id", id}, {"name", "Spor 1"}}; }
// The full title is what the header shows; tests that need the fallback build their own item
// without it.
ordered_json episode(int id = 7001, const char* season = "1") {
    return {{"type", "episode"}, {"id", id}, {"name", "Bölüm 1"}, {"full_title", "Dizi - S01E01"},
            {"season", season}, {"ext", "mp4"}};
}

// Holds the rig and the helpers. Calls that act at once can be checked directly after start();
// whatever comes from an engine event needs settle() or a wait first.
class ControllerTest : public ::testing::Test, protected test::FakePlayerRig {
protected:
    void SetUp() override {
        make_player(kResumeDelayMs, kBase, kUser, kPass);
        // From here a test moves the time by adding seconds to clock, so the save interval and the
        // seek lock are crossed without waiting.
        use_fixed_clock();
    }
    void set(const char* key, const ordered_json& v) { SettingsManager::instance().set(QString::fromLatin1(key), v); }
    // Does not run the event loop, so a test can look at the state between the start and the first
    // engine event.
    void start(const ordered_json& item) {
        host->item = item;
        controller->play_current_item();
    }
    // Lets the queued engine events arrive (the Playing event runs a tick).
    void settle() { QCoreApplication::processEvents(); }
    // Runs the event loop until the resume offer of the streams started so
    // far has had its turn: a timer of the same delay armed after it fires
    // after it, however late the machine runs it.
    bool past_resume_offer() {
        // Shared with the timer's lambda: if the wait times out, the function returns while the
        // timer is still armed, and a local bool would be gone when it fires.
        auto passed = std::make_shared<bool>(false);
        // The controller is the timer's context, so a timer still pending when the controller is
        // destroyed never fires.
        QTimer::singleShot(kResumeDelayMs, controller.get(), [passed] { *passed = true; });
        return test::wait_until([passed] { return *passed; });
    }
    // Looks the record up by its key, not by the address. A missing record comes back as null, so
    // is_object() tells whether one exists.
    ordered_json record_of(const QString& url) { return host->records.value(record_key_for_url(url).toStdString(), ordered_json()); }
};

}  // namespace

// Checks the two sides of a start separately, engine calls and host log, then what is held back
// until the first picture.
TEST_F(ControllerTest, StartRunsItsStepsInOrder) {
    host->pending.library = QStringLiteral("favorites");
    host->window = 4242;
    set("audio.delay_ms", 150);
    set("player.deinterlace", "yadif");
    start(film());

    const QString url = host->client->get_vod_url(QStringLiteral("55"), QStringLiteral("mkv"));
    EXPECT_EQ(engine->media_url, url);
    // A film keeps its last picture at its end.
    EXPECT_EQ(engine->media_options,
              get_stream_media_options(SettingsManager::instance()) << QStringLiteral(":play-and-pause"));
    EXPECT_EQ(engine->window_id, 4242u);
    EXPECT_FALSE(engine->mouse_input);
    EXPECT_FALSE(engine->key_input);
    // The setting is in milliseconds and the engine takes microseconds: 150 becomes 150000.
    EXPECT_EQ(engine->audio_delay_us, 150000);
    EXPECT_EQ(engine->deinterlace, QStringLiteral("yadif"));

    // Engine: the old stream stops before the new media is set, the window and
    // volume are set before play, the aspect ratio after it.
    const QStringList& c = engine->calls;
    const int stop = c.indexOf("stop");
    const int media = c.indexOf("set_media");
    const int window = c.indexOf("set_window");
    const int volume = c.indexOf("set_volume 80");
    const int play = c.indexOf("play");
    // The call's text includes the ratio, so it is matched by pattern. The other entries are
    // compared as whole texts, "set_volume 80" with its value.
    const int aspect = c.indexOf(QRegularExpression("set_aspect_ratio.*"));
    // indexOf gives -1 for a missing call. Checking stop alone is enough, because each later index
    // must be greater than the one before it.
    EXPECT_TRUE(stop >= 0 && stop < media && media < window && window < volume && volume < play && play < aspect)
        << c.join(" | ").toStdString();

    // Host: the save of the stop, then the page and its controls; the
    // history entry waits for the first picture.
    QStringList steps;
    // The history line is in the filter but not in the expected list, so an entry written too
    // early shows up as an extra step.
    for (const QString& line : host->log)
        if (QStringList{"library_changed history", "save_resume_state", "set_header_title", "show_player_page",
                        "show_controls", "control_set vod"}
                .contains(line))
            steps << line;
    EXPECT_EQ(steps, (QStringList{"save_resume_state", "set_header_title", "show_player_page", "show_controls",
                                  "control_set vod"}));
    EXPECT_EQ(host->title, QStringLiteral("Kuzey Rüzgarı"));
    EXPECT_EQ(host->history->get_history_count("vod"), 0);
    EXPECT_TRUE(host->play_button_playing);
    EXPECT_TRUE(controller->seek_timer()->isActive());
    EXPECT_TRUE(controller->mouse_poll_timer()->isActive());
    // The start takes the page to return to from the host's pending value and keeps it until the
    // player is left.
    EXPECT_EQ(controller->return_library_after_player(), QStringLiteral("favorites"));
    // Still false because no event has been delivered: configuring belongs to the first playing
    // tick, not to the start.
    EXPECT_FALSE(controller->stream_configured());
    EXPECT_FALSE(record_of(url).is_object()) << "nothing is recorded before the stream shows its picture";

    // The first picture writes the history entry, and the touch makes the
    // record exist, under a key without credentials.
    QSignalSpy pictures(controller.get(), &PlaybackController::first_picture);
    // The spy was created after the start and still catches the picture, since the fake engine
    // reports it through the event loop.
    ASSERT_TRUE(test::wait_until([&] { return pictures.count() == 1; }));
    EXPECT_EQ(host->history->get_history_count("vod"), 1);
    EXPECT_EQ(host->count("library_changed history"), 1);
    const ordered_json rec = record_of(url);
    ASSERT_TRUE(rec.is_object());
    // The item's id was the number 55; the record keeps it as text.
    EXPECT_EQ(rec["stream_id"], "55");
    EXPECT_EQ(rec["time"], 0);
    for (auto it = host->records.begin(); it != host->records.end(); ++it) {
        EXPECT_FALSE(QString::fromStdString(it.key()).contains(kPass));
        EXPECT_FALSE(QString::fromStdString(it.key()).contains(kUser));
    }
}

TEST_F(ControllerTest, AddressesPerItemType) {
    struct Row {
        ordered_json item;
        QString url;
        QString title;
    };
    set("player.stream_format", "m3u8");
    // The channel takes its format from the setting. The film without an extension gets the
    // client's default address, and the episode's mp4 gives the same address as a call without
    // one. Items without a name fall back to a fixed title for their type.
    const std::vector<Row> rows{
        {channel(), host->client->get_stream_url(QStringLiteral("1001"), QStringLiteral("m3u8")), "Spor 1"},
        {ordered_json{{"type", "vod"}, {"id", "77"}}, host->client->get_vod_url(QStringLiteral("77")), "Oynatılıyor"},
        {episode(), host->client->get_series_episode_url(QStringLiteral("7001")), "Dizi - S01E01"},
        {ordered_json{{"type", "episode"}, {"id", 9}}, host->client->get_series_episode_url(QStringLiteral("9")), "Bölüm"},
    };
    for (const Row& row : rows) {
        // Cleared per row, so an item that set no media cannot pass with the address of the row
        // before.
        engine->media_url.clear();
        start(row.item);
        EXPECT_EQ(engine->media_url, row.url) << row.item.dump();
        EXPECT_EQ(host->title, row.title) << row.item.dump();
        // Films and episodes keep their last picture at their end; a
        // channel that ends is reconnected.
        EXPECT_EQ(engine->media_options.contains(QStringLiteral(":play-and-pause")), row.item["type"] != "live")
            << row.item.dump();
    }
    // An id that is no number gives no address: nothing plays.
    engine->media_url.clear();
    start(ordered_json{{"type", "vod"}, {"id", "../55"}});
    EXPECT_TRUE(engine->media_url.isEmpty());
    // The id is a valid number here; it is the unknown type that yields no address.
    start(ordered_json{{"type", "radio"}, {"id", 5}});
    EXPECT_TRUE(engine->media_url.isEmpty());
}

// The same series item leads to three outcomes: without lists the details are requested, with
// lists its first season opens, and with the episode view already showing that season its first
// episode plays.
TEST_F(ControllerTest, SeriesOpensItsFirstSeasonOrPlaysFromTheEpisodeView) {
    const ordered_json series{{"type", "series"}, {"id", 300}, {"name", "Dizi"}};
    start(series);  // no episode lists yet: fetch with drill-down
    EXPECT_EQ(host->count("drill_down 1"), 1);
    EXPECT_EQ(host->count("request_item_details"), 1);

    // Season 1 is stored third, after 2 and 10, so picking the first stored key would select the
    // wrong one.
    host->episodes = {{"2", ordered_json::array({episode(2001, "2")})},
                      {"10", ordered_json::array({episode(10001, "10")})},
                      {"1", ordered_json::array({{{"type", "episode"}, {"id", 1001}, {"name", "Pilot"}}})},
                      {"Özel", ordered_json::array({episode(9001, "Özel")})}};
    start(series);
    EXPECT_EQ(host->count("build_season_dropdown"), 1);
    EXPECT_EQ(host->log.filter("select_season"), QStringList{"select_season 1"});
    // Opening a season is navigation; nothing may start to play yet.
    EXPECT_TRUE(engine->media_url.isEmpty());

    host->series_view = true;
    host->season = QStringLiteral("1");
    start(series);
    EXPECT_EQ(engine->media_url, host->client->get_series_episode_url(QStringLiteral("1001")));
    // The stored episode has no full title, so the header joins the series name with the episode
    // name.
    EXPECT_EQ(host->title, QStringLiteral("Dizi - Pilot"));
    EXPECT_EQ(host->item["id"], 1001);  // the episode became the current item
    // An episode counts under "series" in the history. The entry waits for the first picture, so
    // the test has to wait as well.
    EXPECT_TRUE(test::wait_until([&] { return host->history->get_history_count("series") == 1; }));
}

TEST_F(ControllerTest, FirstPlayingTickSetsTheRateOfEachStream) {
    struct Row {
        ordered_json item;
        double speed_setting;
        float expected;
    };
    // The third row has the same 1.5 setting as the second but is a channel, which must run at
    // normal speed.
    for (const Row& row : {Row{film(), 1.0, 1.0f}, Row{film(), 1.5, 1.5f}, Row{channel(), 1.5, 1.0f}}) {
        set("player.playback_speed", row.speed_setting);
        // No row expects 2.0, so the check after the tick cannot pass on a rate that was simply
        // left alone.
        engine->set_rate(2.0f);  // what the stream before left behind
        QSignalSpy first(controller.get(), &PlaybackController::first_playing_tick);
        start(row.item);
        EXPECT_EQ(engine->rate(), 2.0f) << "set at the first playing tick, not at the start";
        settle();  // the Playing event runs the tick at once
        EXPECT_EQ(first.count(), 1) << row.item.dump();
        EXPECT_EQ(engine->rate(), row.expected) << row.item.dump();
        EXPECT_DOUBLE_EQ(host->speed_rate, row.expected);
        EXPECT_TRUE(controller->stream_configured());
        // A further tick on the same stream must not repeat the first-tick work, or it would undo
        // a rate changed during playback.
        controller->playback_tick();
        EXPECT_EQ(first.count(), 1) << "once per start";
    }
}

TEST_F(ControllerTest, NoTickWorkBeforeTheStreamPlays) {
    // The fake engine stays in Opening after play, as a slow stream would, so ticks come without
    // the stream having played.
    engine->state_after_play = EngineState::Opening;
    start(film());
    settle();
    controller->playback_tick();
    EXPECT_FALSE(controller->stream_configured());
    EXPECT_EQ(engine->count("set_rate"), 0);
}

TEST_F(ControllerTest, TogglePlayOnEveryState) {
    start(film());
    settle();
    ASSERT_EQ(engine->state(), EngineState::Playing);
    controller->toggle_play();
    EXPECT_EQ(engine->state(), EngineState::Paused);
    EXPECT_FALSE(host->play_button_playing);
    controller->toggle_play();
    EXPECT_EQ(engine->state(), EngineState::Playing);
    EXPECT_TRUE(host->play_button_playing);

    // An ended stream starts again instead of showing "playing" over nothing.
    for (EngineState ended : {EngineState::Ended, EngineState::Stopped, EngineState::Error}) {
        engine->set_state(ended);
        // Leaves exactly the calls of this toggle, so one "play" means a single restart and no
        // second attempt.
        engine->clear_calls();
        controller->toggle_play();
        EXPECT_EQ(engine->count("play"), 1) << engine_state_name(ended);
        EXPECT_EQ(engine->state(), EngineState::Playing) << engine_state_name(ended);
        EXPECT_TRUE(host->play_button_playing);
    }
    // Two toggles above and three in the loop make five. The comparison is "at least" because the
    // start may wake the controls too.
    EXPECT_GE(host->count("wake"), 5);

    // Only on the player page.
    host->page = QStringLiteral("browse");
    engine->clear_calls();
    controller->toggle_play();
    EXPECT_TRUE(engine->calls.isEmpty());
}

// A stop may come before the first stream, twice in a row, or after the engine was released, and
// must get through each time.
TEST_F(ControllerTest, StopIsSafeRepeatedlyAndWithoutEngine) {
    controller->stop_playback();  // no stream yet
    start(film());
    controller->stop_playback();
    controller->stop_playback();
    EXPECT_FALSE(controller->seek_timer()->isActive());
    EXPECT_FALSE(controller->mouse_poll_timer()->isActive());
    EXPECT_EQ(engine->state(), EngineState::Stopped);
    EXPECT_FALSE(controller->current_play_url().isEmpty()) << "kept after a stop";

    const int saves = host->saves;
    controller->release_engine();
    EXPECT_EQ(controller->engine(), nullptr);
    controller->stop_playback();  // after the window released its player
    // Without an engine the stop still saves the resume state, and exactly once: the release
    // itself adds no save to the count.
    EXPECT_EQ(host->saves, saves + 1);
    // These three have no checks after them; the point is that each returns when there is no
    // engine.
    controller->toggle_play();
    controller->restart_playback();
    controller->playback_tick();
}

// Each row sets what the host has pending, starts from it, moves through two more streams and
// leaves. The last row has no target, so leaving must switch no mode at all.
TEST_F(ControllerTest, LeavingReturnsToThePageThatStartedPlayback) {
    struct Row {
        PlaybackHost::PendingReturn pending;
        QStringList switches;
    };
    const std::vector<Row> rows{{{true, {}}, {"switch_mode home"}},
                                {{false, "history"}, {"switch_mode history"}},
                                {{false, "favorites"}, {"switch_mode favorites"}},
                                {{}, {}}};
    for (const Row& row : rows) {
        // The log runs on across rows, and the counts below look at all of it.
        host->log.clear();
        host->pending = row.pending;
        start(episode());
        // Two streams started from the player itself (next episode, live
        // restart) keep the target.
        host->item = episode(7002);
        // Goes straight to start_playback, as a change of stream inside the player does. The
        // pending value is not set again, so a target lost here would show up as a missing switch.
        controller->start_playback(host->client->get_series_episode_url(QStringLiteral("7002")), "2");
        host->item = episode(7003);
        controller->start_playback(host->client->get_series_episode_url(QStringLiteral("7003")), "3");
        host->fullscreen = true;
        controller->exit_player_to_browse();
        EXPECT_EQ(host->log.filter("switch_mode"), row.switches);
        EXPECT_EQ(host->count("exit_fullscreen"), 1);
        EXPECT_EQ(host->count("show_browse_page"), 1);
        EXPECT_EQ(engine->state(), EngineState::Stopped);
        // Leaving uses up the target; otherwise a later playback would return to the page of an
        // earlier one.
        EXPECT_FALSE(controller->return_home_after_player());
        EXPECT_TRUE(controller->return_library_after_player().isEmpty());
    }
}

TEST_F(ControllerTest, LeavingAnEpisodeReselectsItsSeason) {
    host->series_view = true;
    // The host shows season 1 while the episode belongs to season 3, so the season selected on
    // leaving must come from the item.
    host->season = QStringLiteral("1");
    start(episode(7001, "3"));
    controller->exit_player_to_browse();
    EXPECT_EQ(host->log.filter("select_season"), QStringList{"select_season 3"});
    // The season has to be selected before the cards are painted, or they would be those of the
    // old season. The line before proves that the entry exists, so a missing repaint, at -1, fails
    // the comparison.
    const int select = host->log.indexOf("select_season 3");
    EXPECT_LT(select, host->log.indexOf("repaint_card_list"));
    EXPECT_LT(host->log.indexOf("repaint_card_list"), host->log.indexOf("update_hero_details"));
}

// Follows one film through the rules of the tick: nothing recorded at first, then each tick into
// memory, a save every ten seconds, and the finished mark near the end.
TEST_F(ControllerTest, TickKeepsTheRecordAndSavesAtMostEveryTenSeconds) {
    start(film());
    settle();
    const QString url = controller->current_play_url();
    engine->set_length_ms(5'400'000);

    engine->set_time_ms(2500);  // nothing recorded during the first 3 s
    controller->playback_tick();
    EXPECT_EQ(record_of(url)["time"], 0);
    // The display runs from the start even though nothing is recorded yet, and 2.5 seconds is cut
    // to 2, not rounded up.
    EXPECT_EQ(host->current_time_text, QStringLiteral("00:02"));

    const int saves = host->saves;
    engine->set_time_ms(40 * 60 * 1000);
    controller->playback_tick();
    ordered_json rec = record_of(url);
    EXPECT_EQ(rec["time"], 2'400'000);
    EXPECT_EQ(rec["duration"], 5'400'000);
    EXPECT_FALSE(rec["finished"].get<bool>());
    EXPECT_EQ(rec["type"], "vod");
    // The first recorded position is saved at once; the ten seconds count from this save.
    EXPECT_EQ(host->saves, saves + 1);
    EXPECT_EQ(host->seek_duration, 5'400'000);

    clock += 5.0;
    engine->set_time_ms(2'405'000);
    controller->playback_tick();
    EXPECT_EQ(record_of(url)["time"], 2'405'000);
    EXPECT_EQ(host->saves, saves + 1) << "in memory only";
    // Twice 5.0 makes exactly ten seconds since the save, so the limit itself already counts as
    // due.
    clock += 5.0;
    controller->playback_tick();
    EXPECT_EQ(host->saves, saves + 2);

    // 29 seconds remain of 90 minutes. The plain quotient would be about 0.995; a finished film is
    // stored as 1.0 instead.
    engine->set_time_ms(5'400'000 - 29'000);  // under 30 s left: finished
    controller->playback_tick();
    rec = record_of(url);
    EXPECT_TRUE(rec["finished"].get<bool>());
    EXPECT_EQ(rec["progress"], 1.0);
}

TEST_F(ControllerTest, LiveChannelGetsNoRecordNoOfferAndLiveControls) {
    start(channel());
    settle();
    // A minute in, a film would have been recorded long ago, so the empty records are due to the
    // channel's type and not to an early tick.
    engine->set_time_ms(60'000);
    controller->playback_tick();
    EXPECT_EQ(host->records.size(), 0u);
    EXPECT_GE(host->count("live_state"), 1);
    EXPECT_EQ(host->count("control_set live"), 1);
    // A check that nothing happened means something only after the offer's moment has gone by.
    ASSERT_TRUE(past_resume_offer());
    EXPECT_TRUE(host->resume_questions.isEmpty());
}

TEST_F(ControllerTest, RestartOfAFilmSeeksToZeroAndClearsItsRecord) {
    start(film());
    settle();
    engine->set_length_ms(5'400'000);
    engine->set_time_ms(600'000);
    controller->playback_tick();
    const QString url = controller->current_play_url();
    ASSERT_EQ(record_of(url)["time"], 600'000);

    // While the film plays, a restart is a seek to zero that also resets the record at once,
    // without waiting for a tick.
    controller->restart_playback();
    EXPECT_EQ(engine->time(), 0);
    EXPECT_EQ(record_of(url)["time"], 0);
    EXPECT_FALSE(record_of(url)["finished"].get<bool>());
    EXPECT_EQ(controller->pending_seek_target_ms(), 0);
    EXPECT_EQ(host->current_time_text, QStringLiteral("00:00"));
    // The seek lock holds the tick back for 1.6 s.
    engine->set_time_ms(5000);
    controller->playback_tick();
    EXPECT_EQ(record_of(url)["time"], 0);
    // 1.7 seconds is just past the lock, so the same stream time is now accepted.
    clock += 1.7;
    controller->playback_tick();
    EXPECT_EQ(record_of(url)["time"], 5000);

    // An ended film starts again.
    engine->end_of_stream();
    controller->restart_playback();
    EXPECT_EQ(engine->state(), EngineState::Playing);
}

// A channel has no beginning to seek to. Its restart sets the same address again and must keep
// both the title and the page to return to.
TEST_F(ControllerTest, RestartOfALiveChannelReconnects) {
    host->pending.home = true;
    start(channel());
    const QString url = engine->media_url;
    engine->clear_calls();
    controller->restart_playback();
    EXPECT_EQ(engine->count("set_media"), 1);
    EXPECT_EQ(engine->media_url, url);
    EXPECT_EQ(host->title, QStringLiteral("Spor 1"));
    EXPECT_TRUE(controller->return_home_after_player());
}

TEST_F(ControllerTest, ResumeOfferByMode) {
    // The last three fields are how many questions, seeks to the stored position and toasts the
    // row expects.
    struct Row {
        const char* mode;
        qint64 position;
        qint64 duration;
        int questions;
        int seeks;
        int toasts;
    };
    const QString url = host->client->get_vod_url(QStringLiteral("55"), QStringLiteral("mkv"));
    // Two limits are tested on both sides. The position must be above 10 seconds: 10,000 gets no
    // offer, 10,001 does. At least 30 seconds must remain: 70,000 of 100,000 leaves 30,000 and is
    // offered, 70,001 leaves 29,999 and is not. "always" seeks with a toast in place of the
    // question, "never" does neither.
    for (const Row& row : {Row{"ask", 2'400'000, 5'400'000, 1, 1, 0}, Row{"always", 2'400'000, 5'400'000, 0, 1, 1},
                           Row{"never", 2'400'000, 5'400'000, 0, 0, 0}, Row{"ask", 10'000, 5'400'000, 0, 0, 0},
                           Row{"ask", 10'001, 5'400'000, 1, 1, 0}, Row{"ask", 70'001, 100'000, 0, 0, 0},
                           Row{"ask", 70'000, 100'000, 1, 1, 0}}) {
        set("playback_ux.resume_mode", row.mode);
        // The film of the row before is left first: leaving writes its own place.
        controller->stop_playback();
        host->records = ordered_json::object();
        host->records[record_key_for_url(url).toStdString()] = {
            {"time", row.position}, {"duration", row.duration}, {"progress", 0.4}, {"finished", false},
            {"stream_id", "55"},    {"type", "vod"},            {"last_updated", 1}};
        host->resume_questions.clear();
        host->toasts.clear();
        start(film());
        // Clears the calls of the start before the event loop runs, so a seek counted below comes
        // from the offer.
        engine->clear_calls();
        ASSERT_TRUE(past_resume_offer());
        EXPECT_EQ(host->resume_questions.size(), row.questions) << row.mode << " " << row.position;
        // Counts the call with its exact position, so a seek to another place does not pass. For
        // "ask" the seek is there because the fake host answers yes unless told otherwise.
        EXPECT_EQ(engine->count(QStringLiteral("set_time %1").arg(row.position)), row.seeks) << row.mode << " " << row.position;
        EXPECT_EQ(host->toasts.size(), row.toasts) << row.mode;
    }
    // The question and the toast show the point as a time.
    set("playback_ux.resume_mode", "always");
    // Stops before the record is written, since the stop stores the running film's own position
    // under the same key.
    controller->stop_playback();
    host->records[record_key_for_url(url).toStdString()] = {{"time", 2'400'000}, {"duration", 5'400'000},
                                                             {"stream_id", "55"}, {"type", "vod"}};
    host->toasts.clear();
    start(film());
    ASSERT_TRUE(past_resume_offer());
    ASSERT_EQ(host->toasts.size(), 1);
    EXPECT_TRUE(host->toasts.front().endsWith(QStringLiteral("40:00"))) << host->toasts.front().toStdString();
    EXPECT_EQ(host->current_time_text, QStringLiteral("40:00"));
}

TEST_F(ControllerTest, AnOpenResumeQuestionKeepsTheStoredPosition) {
    const QString url = host->client->get_vod_url(QStringLiteral("55"), QStringLiteral("mkv"));
    const std::string key = record_key_for_url(url).toStdString();
    host->records[key] = {{"time", 2'400'000}, {"duration", 5'400'000}, {"finished", false},
                          {"stream_id", "55"}, {"type", "vod"}, {"last_updated", 1}};
    set("playback_ux.resume_mode", "ask");
    host->answer_resume = false;  // start over
    qint64 held = -1;
    // The fake host runs this while its question is open, which is how the test acts between
    // question and answer.
    host->while_asking = [&] {
        // The stream plays on behind the question; ticks come and go.
        engine->set_length_ms(5'400'000);
        // Eight seconds is past the first three, and the clock moves beyond the save interval, so
        // without the question this tick would have recorded.
        engine->set_time_ms(8'000);
        clock += 20;
        controller->playback_tick();
        held = host->records[key].value("time", qint64(-1));
    };
    start(film());
    settle();
    ASSERT_TRUE(past_resume_offer());
    ASSERT_EQ(host->resume_questions.size(), 1);
    EXPECT_EQ(held, 2'400'000) << "the tick overwrote the position before the answer";
    // Started over (from 0, then played on): the next tick records the new position.
    engine->set_time_ms(8'000);
    // The answer has been given, so recording goes on, and the much smaller new position replaces
    // the old one.
    controller->playback_tick();
    EXPECT_EQ(host->records[key]["time"], 8'000);
}

// A question left open while another stream starts (an open finished
// behind it) is no longer that stream's: the new one records its own place
// from its fourth second, and keeps it when it is left, before the answer.
TEST_F(ControllerTest, AQuestionLeftOpenHoldsBackNoOtherStreamsRecord) {
    const QString url = host->client->get_vod_url(QStringLiteral("55"), QStringLiteral("mkv"));
    host->records[record_key_for_url(url).toStdString()] = {{"time", 2'400'000}, {"duration", 5'400'000},
                                                             {"finished", false}, {"stream_id", "55"}, {"type", "vod"}};
    set("playback_ux.resume_mode", "ask");
    // Another id and extension, so it has its own address and its own record, which the question
    // about the first film must not touch.
    const ordered_json other{{"type", "vod"}, {"id", 56}, {"name", "Öteki"}, {"ext", "mp4"}};
    const QString other_url = host->client->get_vod_url(QStringLiteral("56"), QStringLiteral("mp4"));
    ordered_json ticked;
    ordered_json left;
    host->while_asking = [&] {
        // Starts the second film from inside the open question, so two streams overlap in one call
        // chain.
        start(other);
        settle();
        engine->set_length_ms(5'400'000);
        engine->set_time_ms(8'000);
        controller->playback_tick();
        // A copy taken now, because the stop below changes the same record.
        ticked = record_of(other_url);
        // No tick runs between this and the stop, so 8,300 can reach the record through the stop
        // alone.
        engine->set_time_ms(8'300);
        controller->stop_playback();
        left = record_of(other_url);
    };
    start(film());
    settle();
    ASSERT_TRUE(past_resume_offer());
    ASSERT_EQ(host->resume_questions.size(), 1);
    EXPECT_EQ(ticked.value("time", qint64(-1)), 8'000) << ticked.dump();
    EXPECT_EQ(left.value("time", qint64(-1)), 8'300) << left.dump();
    // The answer arrives when the first film is no longer the current one, so it must change
    // neither stream nor this record.
    EXPECT_EQ(record_of(url).value("time", qint64(-1)), 2'400'000) << "the answer reached the film it was not for";
}

TEST_F(ControllerTest, TheResumeAnswerStartsWhereItSaysAndTheFilmWaitsForIt) {
    const QString url = host->client->get_vod_url(QStringLiteral("55"), QStringLiteral("mkv"));
    const std::string key = record_key_for_url(url).toStdString();
    set("playback_ux.resume_mode", "ask");
    struct Row {
        bool resume;        // the answer: go on, or start over
        bool late_picture;  // the picture comes after the offer's delay (the question follows it)
        qint64 to;
        const char* label;
    };
    // Covers resuming, starting over, and starting over when the picture comes late. The last one
    // shows that the question waits for both the delay and the picture.
    for (const Row& row : {Row{true, false, 2'400'000, "40:00"}, Row{false, false, 0, "00:00"},
                           Row{false, true, 0, "00:00"}}) {
        SCOPED_TRACE(testing::Message() << row.resume << row.late_picture);
        host->records = ordered_json::object();
        host->records[key] = {{"time", 2'400'000}, {"duration", 5'400'000}, {"finished", false},
                              {"stream_id", "55"}, {"type", "vod"}, {"last_updated", 1}};
        host->resume_questions.clear();
        host->answer_resume = row.resume;
        // Both start at values that fail the checks below, so a question that never ran the
        // callback cannot pass.
        EngineState during = EngineState::Idle;
        bool under_delivery = true;
        host->while_asking = [&] {
            during = engine->state();
            under_delivery = engine->delivering();
        };
        engine->picture_on_play = !row.late_picture;
        start(film());
        settle();
        ASSERT_TRUE(past_resume_offer());
        if (row.late_picture) {
            // The delay is over, yet without a picture there must be no question. Showing the
            // picture is what releases it.
            EXPECT_TRUE(host->resume_questions.isEmpty()) << "no question before the picture";
            engine->show_picture();
        }
        ASSERT_TRUE(test::wait_until([&] { return host->resume_questions.size() == 1; }));
        EXPECT_EQ(during, EngineState::Paused) << "the film ran on behind the question";
        // A modal question runs its own event loop. Inside a delivery it would hold up the
        // engine's remaining events, so it has to be asked from a later turn.
        EXPECT_FALSE(under_delivery) << "the modal question runs inside the engine's event delivery";
        EXPECT_TRUE(engine->calls.contains(QStringLiteral("set_time %1").arg(row.to))) << engine->calls.join(" | ").toStdString();
        // The pause for the question is undone with either answer.
        EXPECT_EQ(engine->state(), EngineState::Playing);
        EXPECT_EQ(host->current_time_text, QString::fromLatin1(row.label));
        controller->stop_playback();
    }
}

TEST_F(ControllerTest, AKeyThatWouldHoldTheUserNameFallsBackToTheItem) {
    // The panel's own path carries the user name: the key keeps it, so the
    // record goes under "item_" + id, and the cards still find it there.
    host = std::make_unique<FakePlaybackHost>(QStringLiteral("http://127.0.0.1:9/kx"), QStringLiteral("kx"), kPass,
                                              dir.file_path("history2.json"));
    engine = std::make_shared<FakeEngine>();
    controller = std::make_unique<PlaybackController>(*host, engine);
    host->watch(*controller->player_state());
    // These objects replace the ones from SetUp, so the clock has to be set again for the new
    // controller.
    controller->set_clock([this] { return clock; });
    start(film());
    settle();
    engine->set_length_ms(5'400'000);
    engine->set_time_ms(600'000);
    controller->playback_tick();
    ASSERT_TRUE(host->records.contains("item_55")) << host->records.dump();
    for (auto it = host->records.begin(); it != host->records.end(); ++it)
        EXPECT_FALSE(QString::fromStdString(it.key()).contains(QStringLiteral("/kx/"))) << it.key();
    // The lookup starts from the item, not the address, and has to arrive at the same fallback
    // key.
    EXPECT_EQ(host->get_watch_progress(film()).position_ms, 600'000);
}

TEST_F(ControllerTest, ResumePointNeverReachesAnotherStream) {
    const QString url = host->client->get_vod_url(QStringLiteral("55"), QStringLiteral("mkv"));
    host->records[record_key_for_url(url).toStdString()] = {{"time", 600'000}, {"duration", 5'400'000},
                                                             {"finished", false}, {"stream_id", "55"}, {"type", "vod"}};
    set("playback_ux.resume_mode", "always");
    start(film());
    start(channel());  // within the delay
    // Clears both starts, so a seek counted after the wait must come from the film's outdated
    // offer.
    engine->clear_calls();
    ASSERT_TRUE(past_resume_offer());
    EXPECT_EQ(engine->count("set_time"), 0);
    EXPECT_TRUE(host->toasts.isEmpty());

    start(film());
    // The second way out of the delay: no other stream follows, and the stop has to cancel the
    // offer by itself.
    controller->exit_player_to_browse();  // a stop within the delay cancels it too
    engine->clear_calls();
    ASSERT_TRUE(past_resume_offer());
    EXPECT_EQ(engine->count("set_time"), 0);
}

// The same end of stream is tried with a next episode, without one, and with the setting off.
TEST_F(ControllerTest, EndedEpisodePlaysTheNextOneWhenWanted) {
    ordered_json second = episode(7002);
    second["name"] = "Bölüm 2";
    second["full_title"] = "Dizi - S01E02";
    host->episodes["1"] = ordered_json::array({episode(7001), second});
    const QString next_url = host->client->get_series_episode_url(QStringLiteral("7002"), QStringLiteral("mp4"));
    start(episode());
    // The episode has to play first; one that ends without having played does not move on.
    settle();
    engine->end_of_stream();
    settle();  // the Ended event runs the tick at once
    EXPECT_EQ(engine->media_url, next_url);
    EXPECT_EQ(host->title, QStringLiteral("Dizi - S01E02"));
    // The host's current item must move along with the stream, since the following step is worked
    // out from it.
    EXPECT_EQ(item_field_text(host->item, "id"), QStringLiteral("7002"));

    // The last episode ends: the player stays on it.
    settle();
    engine->clear_calls();
    engine->end_of_stream();
    settle();
    EXPECT_EQ(engine->count("set_media"), 0);

    // With the setting off the end of an episode leaves the player on it.
    set("playback_ux.auto_next_episode", false);
    // Goes back to 7001, which does have a next episode, so staying on it is due to the setting
    // and not to the end of the list.
    start(episode());
    settle();
    engine->clear_calls();
    engine->end_of_stream();
    settle();
    EXPECT_EQ(engine->count("set_media"), 0);
    set("playback_ux.auto_next_episode", true);
}

TEST_F(ControllerTest, AnEpisodeThatNeverPlayedDoesNotMoveOn) {
    host->episodes["1"] = ordered_json::array({episode(7001), episode(7002), episode(7003)});
    // The engine goes straight to Ended after play, without a Playing state in between.
    engine->state_after_play = EngineState::Ended;  // the stream could not be opened
    start(episode());
    settle();
    controller->playback_tick();
    EXPECT_EQ(item_field_text(host->item, "id"), QStringLiteral("7001"));
    // The one call is the start itself. If a failed stream moved on, 7002 and 7003 would fail the
    // same way and the whole list would be run through.
    EXPECT_EQ(engine->count("set_media"), 1);
}

TEST_F(ControllerTest, VolumeFollowsTheBarAndTheMuteFlag) {
    controller->player_state()->set_volume(0.5);
    start(film());
    // The bar's value runs from 0 to 1 and the engine's in percent, so 0.5 arrives as 50.
    EXPECT_EQ(engine->volume(), 50);
    EXPECT_FALSE(engine->is_muted());
    controller->player_state()->set_muted(true);
    controller->sync_player_audio_volume();
    // Muting reaches the engine twice, as volume 0 and as its own flag.
    EXPECT_EQ(engine->volume(), 0);
    EXPECT_TRUE(engine->is_muted());
}

TEST_F(ControllerTest, StreamAddressesReachNoSignalUnredacted) {
    // Created before the start, because the signal is sent while the start runs and not from the
    // event loop.
    QSignalSpy started(controller.get(), &PlaybackController::stream_started);
    start(film());
    ASSERT_EQ(started.count(), 1);
    const QString shown = started.front().front().toString();
    EXPECT_FALSE(shown.contains(kPass));
    EXPECT_FALSE(shown.contains(kUser));
    // The address must still be recognisable; without this check an empty text would pass the two
    // above.
    EXPECT_TRUE(shown.contains(QStringLiteral("/movie/"))) << shown.toStdString();
}
