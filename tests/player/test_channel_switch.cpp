// Channel switching on the real libVLC engine under the X server. The
// engine's transport calls (stop, a new media, play, release) run on its
// players' workers, so the GUI thread returns at once and reads the latest
// request's state; a new channel starts in a spare player (its own window,
// brought to the front with its picture) while the stop before it still
// runs, and the player's settings go with it; a burst of switches ends on
// the last chosen channel with its picture drawn; a stop followed at once by
// a play plays the same stream; closing in the middle of a stop ends
// cleanly, within its bound even when libVLC does not finish.
#include "core/settings_manager.h"
#include "player/playback_controller.h"
#include "player/video_page.h"
#include "player/vlc_engine.h"
#include "player/vlc_options.h"
#include "support/fake_panel.h"
#include "support/fake_playback_host.h"
#include "support/real_player_rig.h"
#include "support/media_fixtures.h"
#include "support/temp_app_dir.h"
#include "support/wait_until.h"
#include "support/test_gate.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vlc/vlc.h>

using namespace orvu;

namespace {

const std::string kUser = "user-sw";
const std::string kPass = "pw-Sw42";
constexpr int kWait = 10000;  // upper bound for a condition; tests return as soon as it holds

ordered_json channel(int id) { return {{"type", "live"}, {"id", id}, {"name", "Kanal " + std::to_string(id)}}; }

using test::Gate;

class ChannelSwitchTest : public ::testing::Test, protected test::RealPlayerRig {
protected:
    static void SetUpTestSuite() {
        media_dir = new QTemporaryDir;
        ASSERT_TRUE(test::make_mpegts(media_dir->filePath("a.ts"), 10));
        ASSERT_TRUE(test::make_mpegts(media_dir->filePath("b.ts"), 10));
    }
    static void TearDownTestSuite() {
        delete media_dir;
        media_dir = nullptr;
    }

    void SetUp() override {
        panel = std::make_unique<test::FakePanel>(kUser, kPass);
        for (int id = 1001; id <= 1004; ++id)
            panel->add_stream_file("live", std::to_string(id), "ts",
                                   media_dir->filePath(id % 2 ? "a.ts" : "b.ts").toStdString(), "video/mp2t");
        engine = make_engine();
        ASSERT_TRUE(engine->is_valid());
        ASSERT_TRUE(show_player(*panel, kUser, kPass, dir.file_path("history.json")));
    }
    void TearDown() override {
        controller.reset();
        engine.reset();
        EXPECT_TRUE(test::wait_until([] { return VlcEngine::live_workers() == 0; }, kWait));
    }

    // Plays channel |id| and waits for its first picture and first playing tick.
    bool play_channel(int id) {
        QSignalSpy ticks(controller.get(), &PlaybackController::first_playing_tick);
        return play_until_picture(channel(id), [&] { return ticks.count() >= 1; }, kWait);
    }

    static QTemporaryDir* media_dir;
    test::ScopedAppDir dir;
    std::unique_ptr<test::FakePanel> panel;
};

QTemporaryDir* ChannelSwitchTest::media_dir = nullptr;

}  // namespace

// The switches come 30 ms apart, so an early one may reach its picture in a
// spare player before the next arrives: only what follows the last switch is
// counted.
TEST_F(ChannelSwitchTest, BurstOfTenSwitchesEndsOnTheLastChannelWithItsPicture) {
    ASSERT_TRUE(play_channel(1001));
    constexpr int kSwitches = 10;
    int last = 0;
    for (int i = 0; i < kSwitches; ++i) {
        last = 1002 + i % 3;  // 1002, 1003, 1004, ... ends on 1002
        play(channel(last));
        if (i + 1 < kSwitches) QTest::qWait(30);
    }
    QSignalSpy pictures(controller.get(), &PlaybackController::first_picture);
    const QString wanted = QStringLiteral("/%1.ts").arg(last);
    EXPECT_TRUE(controller->current_play_url().endsWith(wanted));
    ASSERT_TRUE(test::wait_until([&] { return pictures.count() >= 1 && engine->is_playing(); }, kWait));
    EXPECT_TRUE(playing_mrl().endsWith(wanted)) << playing_mrl().toStdString();
    EXPECT_TRUE(test::wait_until([&] { return picture_drawn(); }, kWait));
    // Half a second of the last stream later, no earlier stream's picture
    // was announced for it and nothing took its place.
    ASSERT_TRUE(test::wait_until([&] { return engine->time() > 0; }, kWait));
    const qint64 shown_at = engine->time();
    ASSERT_TRUE(test::wait_until([&] { return engine->time() > shown_at + 500; }, kWait));
    EXPECT_EQ(pictures.count(), 1);
    EXPECT_TRUE(playing_mrl().endsWith(wanted));
}

TEST_F(ChannelSwitchTest, GuiThreadReturnsWhileLibVlcIsBusyAndReadsTheLatestRequest) {
    engine->set_spare_windows({}, {});  // one player: the new stream waits for the stop
    ASSERT_TRUE(play_channel(1001));
    Gate gate;
    engine->run_on_worker_for_tests([&gate] { gate.wait(); });  // libVLC "stuck" in a stop
    ASSERT_TRUE(test::wait_until([&] { return gate.was_reached(); }, kWait));

    controller->stop_playback();
    EXPECT_EQ(engine->state(), EngineState::Stopped);
    EXPECT_FALSE(engine->is_playing());
    play(channel(1003));
    EXPECT_EQ(engine->state(), EngineState::Opening);
    EXPECT_FALSE(engine->is_playing());
    EXPECT_EQ(engine->time(), -1);
    EXPECT_TRUE(engine->video_size().isEmpty());
    controller->toggle_play();  // the play button works on the requested stream
    controller->toggle_play();
    // None of this waited for the worker: it is still at the gate.
    EXPECT_TRUE(engine->busy());

    QSignalSpy pictures(controller.get(), &PlaybackController::first_picture);
    QSignalSpy ticks(controller.get(), &PlaybackController::first_playing_tick);
    gate.release();
    ASSERT_TRUE(test::wait_until([&] { return pictures.count() == 1 && ticks.count() == 1; }, kWait));
    EXPECT_TRUE(engine->is_playing());
    EXPECT_TRUE(playing_mrl().endsWith(QStringLiteral("/1003.ts")));
}

TEST_F(ChannelSwitchTest, StopFollowedAtOnceByPlayPlaysTheSameStream) {
    struct Case {
        const char* name;
        std::function<void()> stop_and_play;
    };
    const std::vector<Case> cases = {
        {"engine stop, play", [this] { engine->stop(); engine->play(); }},
        {"controller stop, start again",
         [this] {
             const QString url = controller->current_play_url();
             controller->stop_playback();
             controller->start_playback(url, QStringLiteral("Kanal"));
         }},
        {"controller stop, play button", [this] { controller->stop_playback(); controller->toggle_play(); }},
    };
    ASSERT_TRUE(play_channel(1001));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(test::wait_until([&] { return engine->is_playing() && engine->time() > 0; }, kWait));
        QSignalSpy pictures(controller.get(), &PlaybackController::first_picture);
        c.stop_and_play();
        ASSERT_TRUE(test::wait_until([&] { return engine->is_playing(); }, kWait));
        const qint64 t1 = engine->time();
        EXPECT_TRUE(test::wait_until([&] { return engine->time() > t1 + 200; }, kWait));
        EXPECT_TRUE(playing_mrl().endsWith(QStringLiteral("/1001.ts")));
    }
}

TEST_F(ChannelSwitchTest, ClosingInTheMiddleOfAStopEndsCleanly) {
    ASSERT_TRUE(play_channel(1001));
    controller->stop_playback();  // the worker is now stopping the channel
    EXPECT_TRUE(engine->busy());
    page->close();
    controller->release_engine();
    engine.reset();  // waits for the stop, then releases the player and the instance
    EXPECT_EQ(VlcEngine::live_workers(), 0);
}

TEST_F(ChannelSwitchTest, NewChannelPlaysInASparePlayerWhileTheStopBeforeIsStuck) {
    ASSERT_TRUE(play_channel(1001));
    libvlc_media_player_t* first = engine->native_player();
    EXPECT_EQ(engine->current_window(), page->video_window_id());
    Gate gate;
    engine->run_on_worker_for_tests([&gate] { gate.wait(); });  // the first player's stop will hang
    ASSERT_TRUE(test::wait_until([&] { return gate.was_reached(); }, kWait));

    ASSERT_TRUE(play_channel(1002));
    EXPECT_FALSE(gate.open) << "the new channel did not wait for the stop before it";
    EXPECT_NE(engine->native_player(), first);
    EXPECT_NE(engine->current_window(), page->video_window_id());
    EXPECT_EQ(page->front_video_window(), engine->current_window());
    EXPECT_TRUE(playing_mrl().endsWith(QStringLiteral("/1002.ts")));
    EXPECT_TRUE(test::wait_until([&] { return picture_drawn(); }, kWait));

    // Still stuck: the next switch takes a third player; the last chosen plays.
    ASSERT_TRUE(play_channel(1003));
    EXPECT_EQ(engine->player_count(), 3);
    EXPECT_TRUE(playing_mrl().endsWith(QStringLiteral("/1003.ts")));
    EXPECT_EQ(page->front_video_window(), engine->current_window());

    // The close is bounded while a worker hangs; that worker ends by itself.
    engine->set_close_timeout_ms(200);
    controller->release_engine();
    QElapsedTimer timer;
    timer.start();
    engine.reset();
    EXPECT_LT(timer.elapsed(), 5000) << "the close waited for the hanging worker";
    gate.release();
    EXPECT_TRUE(test::wait_until([] { return VlcEngine::live_workers() == 0; }, kWait));
}

TEST_F(ChannelSwitchTest, PlayerSettingsGoWithTheStreamToAnotherPlayer) {
    ASSERT_TRUE(play_channel(1001));
    libvlc_media_player_t* first = engine->native_player();
    const std::vector<SubtitleStyleVariable> style = {{"freetype-color", 0xfacc15}, {"sub-text-scale", 150}};
    const bool restyle = engine->apply_subtitle_style(style);
    // Straight on the engine once the controller is stopped (it would set
    // some of them again).
    const QString url = QString(controller->current_play_url()).replace(QStringLiteral("/1001.ts"), QStringLiteral("/1003.ts"));
    controller->stop_playback();
    engine->set_aspect_ratio(QStringLiteral("4:3"));
    ASSERT_TRUE(engine->set_media(url, get_stream_media_options(SettingsManager::instance())));
    ASSERT_TRUE(engine->play());
    ASSERT_TRUE(test::wait_until([&] { return engine->is_playing(); }, kWait));
    libvlc_media_player_t* second = engine->native_player();
    ASSERT_NE(second, first);
    char* ratio = libvlc_video_get_aspect_ratio(second);
    EXPECT_STREQ(ratio, "4:3");
    libvlc_free(ratio);
    if (restyle) {
        for (const SubtitleStyleVariable& v : style)
            EXPECT_EQ(engine->player_style_variable(v.name.constData()), std::optional<qint64>(v.value)) << v.name.constData();
    }

    // A start after a settled stop takes the same player and window again.
    engine->stop();
    ASSERT_TRUE(test::wait_until([&] { return !engine->busy(); }, kWait));
    const int players = engine->player_count();
    const quintptr window = engine->current_window();
    ASSERT_TRUE(engine->set_media(url, get_stream_media_options(SettingsManager::instance())));
    ASSERT_TRUE(engine->play());
    ASSERT_TRUE(test::wait_until([&] { return engine->is_playing(); }, kWait));
    EXPECT_EQ(engine->native_player(), second);
    EXPECT_EQ(engine->current_window(), window);
    EXPECT_EQ(engine->player_count(), players);
}

TEST_F(ChannelSwitchTest, CloseIsBoundedWhenLibVlcDoesNotFinish) {
    engine->set_spare_windows({}, {});  // one player: the new stream queues behind the hanging call
    ASSERT_TRUE(play_channel(1001));
    Gate gate;
    engine->set_close_timeout_ms(200);
    engine->run_on_worker_for_tests([&gate] { gate.wait(); });
    play(channel(1002));
    controller->release_engine();
    QElapsedTimer timer;
    timer.start();
    engine.reset();
    EXPECT_LT(timer.elapsed(), 5000) << "the close waited for the worker";
    EXPECT_EQ(VlcEngine::live_workers(), 1) << "the worker is left to finish on its own";
    EXPECT_EQ(VlcCommandQueue::left_workers(), 1) << "the running worker is held, not detached";
    gate.release();
    // The worker runs the rest (the release) by itself and ends; it is joined.
    EXPECT_TRUE(test::wait_until([] { return VlcEngine::live_workers() == 0; }, kWait));
    EXPECT_TRUE(VlcCommandQueue::join_left_workers(kWait));
    EXPECT_EQ(VlcCommandQueue::left_workers(), 0);
}

// What a video window shows before anything is drawn into it is black, at
// once: the X server paints it, the GUI thread has no part in it (no event
// is processed between the change and the look at the screen).
TEST_F(ChannelSwitchTest, AVideoWindowShowsBlackBeforeItsPictureAndAfterItsStream) {
    auto lit_pixels = [](quintptr window) {
        const QImage shot = QGuiApplication::primaryScreen()->grabWindow(window).toImage();
        int lit = -1;
        if (shot.isNull()) return lit;
        lit = 0;
        for (int y = 0; y < shot.height(); y += 4)
            for (int x = 0; x < shot.width(); x += 4)
                if (qGray(shot.pixel(x, y)) > 24) ++lit;
        return lit;
    };
    // Waits for |done| without letting the GUI thread paint.
    auto wait_without_events = [](const std::function<bool()>& done) {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < kWait) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return done();
    };
    const QList<VideoClickFrame*> spares = page->findChildren<VideoClickFrame*>(QStringLiteral("SpareVideoFrame"));
    ASSERT_FALSE(spares.isEmpty());
    const quintptr frame = page->video_window_id();
    ASSERT_TRUE(play_channel(1001));
    ASSERT_TRUE(test::wait_until([&] { return picture_drawn(); }, kWait));

    // A spare window brought over the picture before its stream drew.
    const quintptr spare = static_cast<quintptr>(spares.front()->winId());
    page->show_video_window(spare);
    EXPECT_EQ(lit_pixels(spare), 0) << "the picture before shows through the window brought to the front";

    // The stream's own window again, then its stream stops: the window it
    // leaves is black, ready for the next stream.
    page->show_video_window(frame);
    ASSERT_TRUE(test::wait_until([&] { return picture_drawn(); }, kWait));
    controller->stop_playback();
    ASSERT_TRUE(wait_without_events([&] { return !engine->busy(); }));
    EXPECT_EQ(lit_pixels(frame), 0) << "the stopped stream's last picture stays in its window";
}
