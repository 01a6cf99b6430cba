// The main road on the real libVLC engine under the X server: a faststart MP4
// film and an MPEG-TS live channel, made by ffmpeg and served by the fake
// panel, play into the page's native video frame through the controller;
// pause, resume, restart, play after the end, stop. The engine's log never
// carries the provider's credentials.
#include "core/settings_manager.h"
#include "player/playback_controller.h"
#include "player/video_page.h"
#include "player/vlc_engine.h"
#include "player/vlc_options.h"
#include "support/fake_playback_host.h"
#include "support/real_player_rig.h"
#include "support/fake_panel.h"
#include "support/media_fixtures.h"
#include "support/temp_app_dir.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include "support/wait_until.h"

#include <gtest/gtest.h>
#include <cmath>
#include <mutex>

using namespace orvu;

namespace {

// Plays streams through a PlaybackController on a real engine and checks what the engine then
// reports. The media files are made once for the suite; each test gets its own panel, engine and
// page, sets host->item and calls the controller. The engine works on its own threads, so most
// checks wait for a condition, and those made straight after a call hold the controller to having
// finished by its return. Engine log lines come in through a sink into log_lines, under log_lock.
// The sink is set before the engine is made and removed after the engine is released.
const std::string kUser = "user-kx";
const std::string kPass = "pw-Zq81x";
constexpr int kWait = 8000;  // upper bound for a condition; tests return as soon as it holds

class RealEngineTest : public ::testing::Test, protected test::RealPlayerRig {
protected:
    static void SetUpTestSuite() {
        media_dir = new QTemporaryDir;
        // ASSERT_TRUE leaves the function it stands in, so the making of both files sits in a
        // helper that returns one bool.
        ASSERT_TRUE(make_faststart_mp4_once());
    }
    static bool make_faststart_mp4_once() {
        return test::make_faststart_mp4(media_dir->filePath("film.mp4"), 4) &&
               test::make_mpegts(media_dir->filePath("live.ts"), 6);
    }
    static void TearDownTestSuite() {
        // Deleting the QTemporaryDir removes the media files from disk; the null pointer lets a
        // repeated run of the suite start afresh.
        delete media_dir;
        media_dir = nullptr;
    }

    void SetUp() override {
        panel = std::make_unique<test::FakePanel>(kUser, kPass);
        // The kind, id and extension must match the item that a test puts into host->item, since
        // the stream is asked for by them. Id 56 is left out on purpose for the log test.
        panel->add_stream_file("movie", "55", "mp4", media_dir->filePath("film.mp4").toStdString(), "video/mp4");
        panel->add_stream_file("live", "1001", "ts", media_dir->filePath("live.ts").toStdString(), "video/mp2t");
        // The sink holds this fixture's pointer and may be called from libVLC's threads, hence the
        // lock. Setting it before the engine exists catches the lines of its creation too.
        VlcEngine::set_log_sink_for_tests([this](const QString& line) {
            std::lock_guard<std::mutex> guard(log_lock);
            log_lines << line;
        });
        auto vlc = make_engine();
        ASSERT_TRUE(vlc->is_valid());
        // The secrets are handed over before anything plays, so the first line that names a stream
        // address is already covered.
        vlc->set_log_secrets({QString::fromStdString(kUser), QString::fromStdString(kPass)});
        engine = vlc;

        ASSERT_TRUE(show_player(*panel, kUser, kPass, dir.file_path("history.json")));
    }
    void TearDown() override {
        // The controller works on the engine and so goes first. The sink goes last, while
        // log_lines and its lock still exist: lines logged during the shutdown have somewhere to
        // land.
        controller.reset();
        engine.reset();
        VlcEngine::set_log_sink_for_tests({});
    }

    // Returns a copy, so a test can walk the lines without holding the lock against the engine's
    // logging.
    QStringList logged() {
        std::lock_guard<std::mutex> guard(log_lock);
        return log_lines;
    }

    static QTemporaryDir* media_dir;
    test::ScopedAppDir dir;
    std::unique_ptr<test::FakePanel> panel;
    std::mutex log_lock;
    QStringList log_lines;
};

QTemporaryDir* RealEngineTest::media_dir = nullptr;

}  // namespace

TEST_F(RealEngineTest, FilmPlaysPausesResumesRestartsAndStops) {
    // The spy is attached before play, or an early tick could be missed.
    QSignalSpy first(controller.get(), &PlaybackController::first_playing_tick);
    host->item = {{"type", "vod"}, {"id", 55}, {"name", "Test Filmi"}, {"ext", "mp4"}};
    controller->play_current_item();

    ASSERT_TRUE(test::wait_until([&] { return engine->is_playing(); }, kWait));
    EXPECT_TRUE(test::wait_until([&] { return first.count() == 1; }, kWait));
    EXPECT_TRUE(test::wait_until([&] { return engine->length() > 3000; }, kWait));
    // The film is made 4 seconds long; the bounds leave a second on either side, as a container's
    // length need not be exactly 4000 ms.
    EXPECT_LT(engine->length(), 5000);
    EXPECT_TRUE(test::wait_until([&] { return engine->time() > 0; }, kWait));
    // A time above zero may be a single report; 200 ms more shows that the clock is running.
    const qint64 t1 = engine->time();
    EXPECT_TRUE(test::wait_until([&] { return engine->time() > t1 + 200; }, kWait));
    EXPECT_TRUE(test::wait_until([&] { return engine->video_size() == QSize(320, 240); }, kWait));

    controller->toggle_play();
    EXPECT_TRUE(test::wait_until([&] { return engine->state() == EngineState::Paused; }, kWait));
    EXPECT_FALSE(host->play_button_playing);
    const qint64 paused_at = engine->time();
    // A film still running would move on by about 300 ms here, well past the 50 ms allowed.
    QTest::qWait(300);
    EXPECT_LE(engine->time(), paused_at + 50);
    controller->toggle_play();
    EXPECT_TRUE(test::wait_until([&] { return engine->is_playing(); }, kWait));

    // The film must be past 1200 ms first: then a time under 1000 can only come from going back,
    // not from a film that has barely begun.
    EXPECT_TRUE(test::wait_until([&] { return engine->time() > 1200; }, kWait));
    controller->restart_playback();
    EXPECT_TRUE(test::wait_until([&] { return engine->time() >= 0 && engine->time() < 1000; }, kWait));
    EXPECT_TRUE(engine->is_playing());

    controller->stop_playback();
    // No wait here: stop_playback must leave the engine reporting Stopped when it returns.
    EXPECT_FALSE(engine->is_playing());
    EXPECT_EQ(engine->state(), EngineState::Stopped);
    controller->stop_playback();  // again: harmless
}

TEST_F(RealEngineTest, EndedFilmStartsAgainOnPlay) {
    host->item = {{"type", "vod"}, {"id", 55}, {"name", "Test Filmi"}, {"ext", "mp4"}};
    controller->play_current_item();
    ASSERT_TRUE(test::wait_until([&] { return engine->is_playing() && engine->length() > 3000; }, kWait));
    // The target needs a known length, hence the wait above. For 4000 ms it is 3600, which leaves
    // under half a second to the end.
    engine->set_time(engine->length() - 400);
    ASSERT_TRUE(test::wait_until([&] { return engine->state() == EngineState::Ended; }, kWait));
    controller->toggle_play();
    EXPECT_TRUE(test::wait_until([&] { return engine->is_playing(); }, kWait));
    EXPECT_TRUE(host->play_button_playing);
    // A time under 2000 tells a start from the beginning apart from a return to the old place near
    // 3600.
    EXPECT_TRUE(test::wait_until([&] { return engine->time() > 0 && engine->time() < 2000; }, kWait));
}

namespace {

// The columns of |window| where the picture is drawn: the first and the last
// with a lit pixel; -1, -1 when none. The test pattern is far from black but
// for a dark band at its left edge: its right edge is where the picture ends.
std::pair<int, int> lit_columns(quintptr window) {
    // The grab is taken from the screen because libVLC draws into the native window itself,
    // outside Qt's painting.
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(window).toImage();
    int first = -1;
    int last = -1;
    // Columns run left to right and each is left at its first lit pixel, so first is set once
    // while last keeps moving to the rightmost lit column. Every second row is enough to find one.
    for (int x = 0; x < shot.width(); ++x)
        for (int y = 0; y < shot.height(); y += 2)
            if (qGray(shot.pixel(x, y)) > 60) {
                if (first < 0) first = x;
                last = x;
                break;
            }
    return {first, last};
}

}  // namespace

// At a film's end its last picture stays in the window and is fitted again
// when the window changes size, as the playing picture is; Play and a seek
// back start it again.
TEST_F(RealEngineTest, AnEndedFilmKeepsItsLastPictureFittedToTheWindow) {
    // The count is 1 after the first end, must stay 1 while the window is resized, and becomes 2
    // only when the film has been played to its end again.
    QSignalSpy ended(controller.get(), &PlaybackController::stream_ended);
    host->item = {{"type", "vod"}, {"id", 55}, {"name", "Test Filmi"}, {"ext", "mp4"}};
    controller->play_current_item();
    ASSERT_TRUE(test::wait_until([&] { return engine->is_playing() && engine->length() > 3000; }, kWait));
    const qint64 length = engine->length();
    engine->set_time(length - 400);
    ASSERT_TRUE(test::wait_until([&] { return ended.count() == 1; }, kWait));
    EXPECT_EQ(engine->state(), EngineState::Ended);
    EXPECT_FALSE(engine->is_playing());
    EXPECT_EQ(engine->video_size(), QSize(320, 240)) << "the last picture is kept";
    EXPECT_FALSE(host->play_button_playing);
    EXPECT_DOUBLE_EQ(controller->player_state()->position(), 1.0);

    // The 480x270 page shows the 4:3 picture 360 wide; at 480x180, 240 wide.
    struct Size {
        int height;
        int picture_width;
    };
    // The second pass is sure to be a real change, from 180 up to 270, so the picture must be
    // fitted anew and not just once.
    for (const Size size : {Size{180, 240}, Size{270, 360}}) {
        page->resize(480, size.height);
        // At height 180 the margin is (480 - 240) / 2 = 120, so the picture covers columns 120 to
        // 359; at 270 it is 60, for columns 60 to 419.
        const int margin = (480 - size.picture_width) / 2;
        std::pair<int, int> lit;
        EXPECT_TRUE(test::wait_until(
            [&] {
                // Kept outside the lambda so that a failure prints the last measurement. The left
                // edge has only a lower bound, because the pattern's dark band can move the first
                // lit column inwards. A black window gives -1, -1 and fails both conditions.
                lit = lit_columns(page->front_video_window());
                return lit.first >= margin - 4 && std::abs(lit.second - (480 - margin - 1)) <= 4;
            },
            kWait))
            << "at 480x" << size.height << " the picture spans columns " << lit.first << " to " << lit.second;
    }
    // Fitting the picture again must neither restart the film nor announce its end a second time.
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(engine->state(), EngineState::Ended);

    controller->seek_relative(-2000);
    EXPECT_TRUE(test::wait_until([&] { return engine->is_playing(); }, kWait));
    EXPECT_TRUE(test::wait_until([&] { return engine->time() > 0; }, kWait));
    // The step back aims at length - 2000, about 2000 ms in this film; 500 ms of slack is allowed
    // below it.
    EXPECT_GE(engine->time(), length - 2500);
    EXPECT_LT(engine->time(), length);
    ASSERT_TRUE(test::wait_until([&] { return ended.count() == 2; }, kWait)) << "it plays to its end again";
    EXPECT_EQ(engine->state(), EngineState::Ended);
}

TEST_F(RealEngineTest, LiveChannelPlaysAtRateOneAfterAFasterFilm) {
    SettingsManager::instance().set(QStringLiteral("player.playback_speed"), 1.5);
    QSignalSpy first(controller.get(), &PlaybackController::first_playing_tick);
    host->item = {{"type", "vod"}, {"id", 55}, {"name", "Test Filmi"}, {"ext", "mp4"}};
    controller->play_current_item();
    EXPECT_TRUE(test::wait_until([&] { return first.count() == 1; }, kWait));
    // Checked without a wait: the saved speed must be in force by the first playing tick.
    EXPECT_FLOAT_EQ(engine->rate(), 1.5f);

    host->item = {{"type", "live"}, {"id", 1001}, {"name", "Test Kanalı"}};
    controller->play_current_item();
    EXPECT_TRUE(test::wait_until([&] { return first.count() == 2; }, kWait));
    // The saved speed is still 1.5 here, so the rate of 1 comes from the stream being live.
    EXPECT_FLOAT_EQ(engine->rate(), 1.0f) << "the film's rate is not carried over";
    EXPECT_TRUE(test::wait_until([&] { return engine->time() > 0; }, kWait));
    const qint64 t1 = engine->time();
    EXPECT_TRUE(test::wait_until([&] { return engine->time() > t1 + 200; }, kWait));
    EXPECT_TRUE(test::wait_until([&] { return host->count("live_state") >= 1; }, kWait));
    // Exactly one request: the channel must not be opened twice. The item names no extension, yet
    // the controller asks for ts.
    EXPECT_EQ(panel->server().count(test::FakePanel::stream_path("live", kUser, kPass, "1001", "ts")), 1);
    // Watching a channel must leave no history record under a live address.
    for (auto it = host->records.begin(); it != host->records.end(); ++it)
        EXPECT_FALSE(QString::fromStdString(it.key()).contains(QStringLiteral("/live/"))) << it.key();
    controller->exit_player_to_browse();
    EXPECT_EQ(engine->state(), EngineState::Stopped);
}

TEST_F(RealEngineTest, EngineLogCarriesNoCredentials) {
    host->item = {{"type", "vod"}, {"id", 55}, {"name", "Test Filmi"}, {"ext", "mp4"}};
    controller->play_current_item();
    EXPECT_TRUE(test::wait_until([&] { return engine->is_playing(); }, kWait));
    // A stream that the panel refuses logs errors that name its address.
    host->item = {{"type", "vod"}, {"id", 56}, {"name", "Yok"}, {"ext", "mp4"}};
    controller->play_current_item();
    // A refused stream may finish in either state, so both are accepted.
    EXPECT_TRUE(test::wait_until([&] { return engine->state() == EngineState::Error || engine->state() == EngineState::Ended; }, kWait));
    controller->stop_playback();
    const QStringList lines = logged();
    // With no lines at all the loop below would pass without checking anything.
    ASSERT_FALSE(lines.isEmpty());
    // Counts the lines with a stream path, to show that the loop met lines which could have
    // carried the credentials.
    int naming_stream = 0;
    for (const QString& line : lines) {
        EXPECT_FALSE(line.contains(QString::fromStdString(kPass))) << line.toStdString();
        EXPECT_FALSE(line.contains(QString::fromStdString(kUser))) << line.toStdString();
        if (line.contains(QStringLiteral("/movie/"))) ++naming_stream;
    }
    EXPECT_GT(naming_stream, 0) << "the log did name the streams, redacted";
}
