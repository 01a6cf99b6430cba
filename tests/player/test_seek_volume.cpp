// The control bar's seeks, volume and resolution badge on the fake engine
// and a fake host: the seek lock that makes quick steps add up, the clamps,
// live streams refusing seeks, rounding of slider volumes on their way to
// the engine and the settings, mute and unmute, and the badge's decision.
#include "core/settings_manager.h"
#include "player/playback_controller.h"
#include "support/fake_engine.h"
#include "support/fake_player_rig.h"
#include "support/fake_playback_host.h"
#include "support/temp_app_dir.h"

#include <QCoreApplication>
#include <functional>
#include <gtest/gtest.h>

using namespace orvu;
using test::FakeEngine;
using test::FakePlaybackHost;

namespace {

// Checks the controller's seeking, volume and badge against a fake engine that records its calls.
// The play helper starts an item, gives the engine a length and a time, then clears the recorded
// calls, so a test sees only what it causes itself. Time passes only as a test adds seconds to
// clock, and ticks run only when it calls playback_tick. After a seek the pending target stands in
// for the engine's time until the lock runs out, which it has done by 1.61 s. The film is
// 1,500,000 ms long, so a ratio of 0.5 is 750,000.
constexpr qint64 kFilm = 25 * 60 * 1000;

class SeekVolumeTest : public ::testing::Test, protected test::FakePlayerRig {
protected:
    void SetUp() override {
        make_player(1'000'000);
        // Lock times are judged by a clock the tests move by hand, so a slow machine cannot let a
        // lock run out.
        use_fixed_clock();
    }
    // The order matters: the start and its queued events come first, then the length and time the
    // engine is to report, and the clearing last. Checks such as calls.first() and calls.isEmpty()
    // rely on that. The default time is 10:00.
    void play(const ordered_json& item, qint64 length = kFilm, qint64 at = 600'000) {
        host->item = item;
        controller->play_current_item();
        QCoreApplication::processEvents();
        engine->set_length_ms(length);
        engine->set_time_ms(at);
        engine->clear_calls();
    }
    static ordered_json film() { return {{"type", "vod"}, {"id", 55}, {"name", "Film"}, {"ext", "mkv"}}; }
    static ordered_json channel() { return {{"type", "live"}, {"id", 7}, {"name", "Kanal"}}; }
    SettingsManager& settings() { return SettingsManager::instance(); }
};

}  // namespace

TEST_F(SeekVolumeTest, QuickStepsAddUpWhateverTheEngineReports) {
    play(film());
    // Each step starts from the pending target: 600000 becomes 610000, 620000, 630000. Taken from
    // the engine's time, all three would give 610000.
    for (int i = 0; i < 3; ++i) {
        controller->seek_relative(10'000);
        engine->set_time_ms(600'000);  // the engine still reports 10:00
        clock += 0.5;
    }
    EXPECT_EQ(engine->calls.filter(QStringLiteral("set_time")),
              (QStringList{QStringLiteral("set_time 610000"), QStringLiteral("set_time 620000"),
                           QStringLiteral("set_time 630000")}));
    EXPECT_EQ(host->current_time_text, QStringLiteral("10:30"));
    // 630000 of 1500000 ms puts the bar at 0.42, the target and not the engine's place.
    EXPECT_DOUBLE_EQ(host->seek_value, 630'000.0 / kFilm);
    EXPECT_EQ(host->count(QStringLiteral("wake")), 3);
    // Once the lock has run out, the engine's time is the base again.
    clock += 1.7;
    engine->clear_calls();
    // The last seek is now 2.2 s old. From the engine's 600000 the step gives 590000; from the old
    // target it would give 620000.
    controller->seek_relative(-10'000);
    EXPECT_EQ(engine->calls.first(), QStringLiteral("set_time 590000"));
}

TEST_F(SeekVolumeTest, TheTickLeavesTheTimeLineAloneDuringTheLock) {
    play(film());
    controller->seek_relative(30'000);
    // Values that no tick would write, so the checks below can tell an untouched time line from a
    // rewritten one.
    host->current_time_text.clear();
    host->seek_value = -1;
    engine->set_time_ms(600'500);
    controller->playback_tick();
    EXPECT_TRUE(host->current_time_text.isEmpty());
    EXPECT_DOUBLE_EQ(host->seek_value, -1.0);
    // Just past the lock the tick shows the engine's own 600500 ms, cut to whole seconds as 10:00,
    // and no longer the target's 10:30.
    clock += 1.61;
    controller->playback_tick();
    EXPECT_EQ(host->current_time_text, QStringLiteral("10:00"));
}

TEST_F(SeekVolumeTest, StepsClampToTheStream) {
    play(film(), kFilm, kFilm - 12'000);
    // 1488000 + 30000 would be 1518000, past the end, so the film's length is sent instead.
    controller->seek_relative(30'000);
    EXPECT_EQ(engine->calls.first(), QStringLiteral("set_time %1").arg(kFilm));
    // Lets the lock run out; otherwise the next step would start from the pending 1500000 and not
    // from 9000.
    clock += 2;
    engine->set_time_ms(9'000);
    engine->clear_calls();
    // 9000 - 30000 is negative and is held at 0.
    controller->seek_relative(-30'000);
    EXPECT_EQ(engine->calls.first(), QStringLiteral("set_time 0"));
    EXPECT_EQ(host->current_time_text, QStringLiteral("00:00"));
}

TEST_F(SeekVolumeTest, TimelineSeekThenStepMovesOnFromTheTimelineTarget) {
    play(film());
    controller->seek_relative(10'000);  // pending 610000
    clock += 0.3;
    // A timeline seek replaces the pending target instead of adding to it. The engine gets both
    // the time and the ratio.
    controller->seek_bar_changed(0.5);  // pending 750000
    EXPECT_TRUE(engine->calls.contains(QStringLiteral("set_time 750000")));
    EXPECT_TRUE(engine->calls.contains(QStringLiteral("set_position 0.5")));
    EXPECT_EQ(host->current_time_text, QStringLiteral("12:30"));
    clock += 0.3;
    engine->clear_calls();
    // Still within the lock, so the base is the 750000 just set; the older target would have given
    // 620000.
    controller->seek_relative(10'000);
    EXPECT_EQ(engine->calls.first(), QStringLiteral("set_time 760000"));
}

TEST_F(SeekVolumeTest, PreviewSendsNothingToTheEngine) {
    play(film());
    // While the handle is dragged only the label follows: 0.2 of 1500000 ms is 300000, or 05:00.
    // The seek itself is left to seek_bar_changed.
    controller->seek_bar_moved(0.2);
    EXPECT_EQ(host->current_time_text, QStringLiteral("05:00"));
    EXPECT_EQ(host->seek_duration, kFilm);
    EXPECT_TRUE(engine->calls.isEmpty());
}

TEST_F(SeekVolumeTest, LiveStreamsDoNotSeek) {
    // A channel from the live catalogue, and one opened from search results.
    for (const char* mode : {"live", "search"}) {
        host->mode = QString::fromLatin1(mode);
        // The missing length alone does not explain the silence: for a film without one,
        // seek_bar_changed still sends the bare ratio.
        play(channel(), 0, 5'000);
        controller->seek_relative(10'000);
        controller->seek_bar_changed(0.3);
        controller->seek_bar_moved(0.3);
        EXPECT_TRUE(engine->calls.isEmpty()) << mode << ": " << engine->calls.join(',').toStdString();
        // A refused seek must leave no target behind, or a later step could start from it.
        EXPECT_FALSE(controller->pending_seek_target_ms().has_value());
    }
    // A film in the live catalogue mode is refused as well.
    host->mode = QStringLiteral("live");
    // This film has a length and a time, so here it is the mode that refuses the step.
    play(film());
    controller->seek_relative(10'000);
    EXPECT_TRUE(engine->calls.isEmpty());
}

TEST_F(SeekVolumeTest, StepsNeedAPlayingStreamWithALength) {
    play(film(), 0);
    // Without a length there is no end to clamp a step to, so nothing is sent.
    controller->seek_relative(10'000);
    EXPECT_TRUE(engine->calls.isEmpty());
    controller->seek_bar_changed(0.4);  // no length: the bare ratio
    EXPECT_EQ(engine->calls, QStringList{QStringLiteral("set_position 0.4")});
    // Gives the film a length again, so that the next refusal can come only from the stopped
    // state.
    play(film());
    engine->set_state(EngineState::Stopped);
    engine->clear_calls();
    controller->seek_relative(10'000);
    EXPECT_TRUE(engine->calls.isEmpty());
}

TEST_F(SeekVolumeTest, PendingTargetDoesNotOutliveItsStream) {
    play(film());
    controller->seek_relative(10'000);
    ASSERT_TRUE(controller->pending_seek_target_ms());
    controller->stop_playback();
    EXPECT_FALSE(controller->pending_seek_target_ms().has_value());
    // The clock has not moved since the first seek, so its lock would still be running. The step
    // must give 100000 + 10000; a target carried over would give 620000.
    play(film(), kFilm, 100'000);
    controller->seek_relative(10'000);  // the lock of the old stream does not carry its target over
    EXPECT_EQ(engine->calls.first(), QStringLiteral("set_time 110000"));
}

// Leaving the film keeps the place it stands at: the target of a seek still
// under way (the engine may still report the time before it), the paused
// position, the engine's time once the seek has settled; the finished rule
// applies to that place.
TEST_F(SeekVolumeTest, LeavingKeepsThePlaceTheFilmStandsAt) {
    // One way of leaving the film: run brings the player to the moment of leaving, and saved_ms
    // and finished are what its history record must then hold.
    struct Case {
        const char* what;
        std::function<void()> run;  // after a tick at 10:00
        qint64 saved_ms;
        bool finished;
    };
    const Case cases[] = {
        {"left 0.3 s after a seek",
         [this] {
             controller->seek_relative(30'000);
             engine->set_time_ms(600'000);  // not there yet
             clock += 0.3;
         },
         630'000, false},
        {"left 1 s after a seek, a tick within the lock",
         [this] {
             // The target is 750000. The tick half a second later sees the engine at 600400 and
             // must not let that replace the target.
             controller->seek_bar_changed(0.5);
             engine->set_time_ms(600'400);
             clock += 0.5;
             controller->playback_tick();
             clock += 0.5;
         },
         kFilm / 2, false},
        {"left within the lock of a seek near the end",
         [this] {
             // The target is 1485000, 15 s before the end. The film counts as finished by that
             // place, although the engine still reports 10:00.
             controller->seek_bar_changed(0.99);
             engine->set_time_ms(600'000);
             clock += 0.3;
         },
         static_cast<qint64>(0.99 * kFilm), true},
        {"paused, sought, left 3 s later",
         [this] {
             engine->set_time_ms(604'900);
             controller->toggle_play();
             ASSERT_EQ(engine->state(), EngineState::Paused);
             controller->seek_relative(30'000);
             engine->set_time_ms(604'900);  // a paused engine shows the new place only when it plays
             // Six ticks make 3 s, longer than the lock. The paused engine still reports 604900,
             // so the target 604900 + 30000 must outlast the lock while the film is paused.
             for (int i = 0; i < 6; ++i) {
                 clock += 0.5;
                 controller->playback_tick();
             }
         },
         634'900, false},
        {"paused and left",
         [this] {
             // 4.9 s past the last recorded tick, so the record made at 10:00 is not good enough.
             engine->set_time_ms(604'900);
             controller->toggle_play();
             clock += 5.0;
             controller->playback_tick();
         },
         604'900, false},
        {"a refused seek, then played on",
         [this] {
             // With the seek refused, the target 630000 must not be kept: the ticks that follow
             // have to record the engine's own time.
             engine->seekable = false;
             controller->seek_relative(30'000);
             ASSERT_FALSE(host->toasts.isEmpty());
             for (qint64 at = 600'500; at <= 615'500; at += 500) {
                 clock += 0.5;
                 engine->set_time_ms(at);
                 controller->playback_tick();
             }
             ASSERT_EQ(host->records.begin()->value("time", qint64(0)), 615'500) << "no record while it plays on";
             // 100 ms past the last tick, so the saved place must be read from the engine on
             // leaving and not taken from the last record.
             engine->set_time_ms(615'600);
         },
         615'600, false},
        {"played on past the lock",
         [this] {
             controller->seek_relative(30'000);
             clock += 1.7;
             // The lock is over and the film has moved beyond its target of 630000, so the
             // engine's time counts again, up to the 632100 it reports on leaving.
             engine->set_time_ms(631'700);
             controller->playback_tick();
             clock += 0.4;
             engine->set_time_ms(632'100);
         },
         632'100, false},
        {"restarted and left within the lock",
         [this] {
             engine->set_time_ms(600'000);  // the engine has not gone back yet
             // The place is now 0 although the engine reports 10:00. Zero is a real place and must
             // be saved as such.
             controller->restart_playback();
             clock += 0.3;
         },
         0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one player and host, so the records, the toasts and the refusal of seeks
        // are reset before each.
        host->records = ordered_json::object();
        host->toasts.clear();
        engine->seekable = true;
        play(film());
        clock += 0.5;
        // Writes the record at 10:00 that the case then has to replace.
        controller->playback_tick();
        const std::string key = controller->playing().record_key.toStdString();
        ASSERT_EQ(host->records[key].value("time", qint64(0)), 600'000);
        c.run();
        // An ASSERT inside run leaves only the lambda; this ends the test itself.
        if (HasFatalFailure()) return;
        // Counted after run, so only a save made by leaving the film satisfies the last check.
        const int saves = host->saves;
        controller->exit_player_to_browse();
        const ordered_json& saved = host->records[key];
        // The fallbacks, -1 here and the opposite flag below, make a record without the field
        // fail.
        EXPECT_EQ(saved.value("time", qint64(-1)), c.saved_ms) << saved.dump();
        EXPECT_EQ(saved.value("finished", !c.finished), c.finished) << saved.dump();
        EXPECT_GT(host->saves, saves) << "the place left is not saved";
    }
}

TEST_F(SeekVolumeTest, SliderVolumesAreRoundedOnTheirWay) {
    play(film());
    // These ratios fall just short in binary: 0.57 * 100 is 56.99999999999999, which plain
    // truncation would turn into 56. 0.29 and 0.58 behave alike.
    for (const auto& [ratio, volume] : {std::pair<double, int>{0.57, 57}, {0.29, 29}, {0.58, 58}}) {
        controller->volume_bar_changed(ratio);
        EXPECT_EQ(engine->volume(), volume) << ratio;
        EXPECT_EQ(settings().get_int(QStringLiteral("audio.volume")), volume);
        // The fallback is true, so a setting that was never written fails the check.
        EXPECT_FALSE(settings().get_bool(QStringLiteral("audio.muted"), true));
        // The re-sync and the tick's early enforcement agree with the slider,
        // whose move the player's state took.
        ASSERT_DOUBLE_EQ(controller->player_state()->volume(), ratio);
        // Moves the engine off the slider's level, to show that the sync puts it back.
        engine->set_volume(100);
        controller->sync_player_audio_volume();
        EXPECT_EQ(engine->volume(), volume);
        // Opens the early enforcement again for this round; at 2 s into the film the tick must
        // then correct the engine's 90.
        controller->resync_initial_volume_for_tests();
        engine->set_time_ms(2'000);
        engine->set_volume(90);
        controller->playback_tick();
        EXPECT_EQ(engine->volume(), volume);
    }
    // Dragging to zero counts as muting and stores 0, whereas toggle_mute leaves the stored level
    // as it was.
    controller->volume_bar_changed(0.0);
    EXPECT_TRUE(host->muted);
    EXPECT_TRUE(engine->is_muted());
    EXPECT_EQ(settings().get_int(QStringLiteral("audio.volume")), 0);
    EXPECT_TRUE(settings().get_bool(QStringLiteral("audio.muted")));
}

TEST_F(SeekVolumeTest, MuteAndUnmuteReturnToTheLevelInUse) {
    play(film());
    controller->player_state()->set_volume(0.57);
    controller->volume_bar_changed(0.57);
    controller->toggle_mute();
    EXPECT_TRUE(host->muted);
    EXPECT_TRUE(engine->is_muted());
    EXPECT_EQ(engine->volume(), 0);
    // The level to return to is kept in whole percent, apart from the slider, which drops to 0.
    EXPECT_EQ(controller->player_state()->pre_mute_volume(), 57);
    EXPECT_DOUBLE_EQ(host->slider, 0.0);
    EXPECT_EQ(settings().get_int(QStringLiteral("audio.volume")), 57);  // the last audible level stays
    EXPECT_TRUE(settings().get_bool(QStringLiteral("audio.muted")));
    EXPECT_EQ(host->volume_bubbles, 1);
    controller->toggle_mute();
    EXPECT_FALSE(host->muted);
    EXPECT_FALSE(engine->is_muted());
    EXPECT_EQ(engine->volume(), 57);
    EXPECT_DOUBLE_EQ(host->slider, 0.57);
    EXPECT_FALSE(settings().get_bool(QStringLiteral("audio.muted"), true));
    EXPECT_EQ(host->volume_bubbles, 2);
}

TEST_F(SeekVolumeTest, UnmuteAfterAMutedStartGivesEighty) {
    // Set before the film starts, so the player has no audible level to go back to; unmuting then
    // falls back to 80 instead of staying at 0.
    controller->player_state()->set_muted(true);
    controller->player_state()->set_volume(0.0);
    play(film());
    controller->sync_player_audio_volume();
    EXPECT_TRUE(engine->is_muted());
    EXPECT_EQ(engine->volume(), 0);
    EXPECT_TRUE(host->volume_button_muted);
    controller->toggle_mute();
    EXPECT_EQ(engine->volume(), 80);
    EXPECT_EQ(settings().get_int(QStringLiteral("audio.volume")), 80);
}

TEST_F(SeekVolumeTest, VolumeKeysStepByFive) {
    play(film());
    controller->volume_bar_changed(0.05);
    controller->player_state()->set_volume(0.05);
    // 5 - 5 reaches 0, which mutes just as the slider does.
    controller->volume_step(-5);
    EXPECT_TRUE(host->muted);
    EXPECT_TRUE(engine->is_muted());
    EXPECT_EQ(settings().get_int(QStringLiteral("audio.volume")), 0);
    // A step up from silence unmutes and counts from 0, giving 5, not an earlier level as
    // toggle_mute would.
    controller->volume_step(+5);
    EXPECT_FALSE(host->muted);
    EXPECT_EQ(engine->volume(), 5);
    EXPECT_DOUBLE_EQ(host->slider, 0.05);
    EXPECT_GE(host->count(QStringLiteral("wake")), 2);
}

TEST_F(SeekVolumeTest, ResolutionBadgeIsDecidedOnceTheSizeIsKnown) {
    play(film());
    // An empty picture size makes the next tick ask the engine for one.
    controller->player_state()->set_picture_size(QSize());
    // A wide film: its height of 800 is well short of 1080, yet the width of 1920 earns the 1080p
    // badge.
    engine->video_size_override = QSize(1920, 800);
    controller->playback_tick();
    EXPECT_EQ(host->badge_text, QStringLiteral("1080p FHD"));
    EXPECT_TRUE(host->badge_visible);
    // Shown: the tick does not ask again.
    engine->video_size_override = QSize(640, 360);
    controller->playback_tick();
    EXPECT_EQ(host->badge_text, QStringLiteral("1080p FHD"));
    // Unknown size leaves it hidden; a live item hides it.
    controller->player_state()->set_picture_size(QSize());
    host->badge_text.clear();
    engine->video_size_override = QSize(0, 0);
    // Called directly with a size of 0 by 0, which must give neither a text nor a visible badge.
    controller->update_video_resolution();
    EXPECT_FALSE(host->badge_visible);
    EXPECT_TRUE(host->badge_text.isEmpty());
}
