// Playback that tells the truth, black-box: the real libVLC engine under the
// X server against a loopback stream server that behaves as providers' do
// (tests/support/stream_panel.h): a live TS that closes after a few seconds
// or stops delivering is reconnected and shows its picture again, and a
// channel that is gone ends with the message; 404, 403, 503, a 0-byte film
// and a film of random bytes are named; a silent server ends with the open
// time-out's message; a film served without byte ranges refuses the seek and
// plays on; on a panel that allows one connection per account, a switch and
// a burst of ten switches 30 ms apart end on the last channel playing, and
// so does a switch on a panel that frees the slot 3 s after the close; a
// film cut at the same place at every request ends with the message after
// its few reconnects; a live channel whose provider restarts (a close, 503
// for 6 s) is reconnected and plays again; a range past the end of a film
// gets 416, and a 0-byte film answered so is named not playable; the
// waiting state lasts until the picture moves on screen, and goes. Each
// case prints its figures ("[figure] ...": time to the message or the
// reconnect, picture after the reconnect).
#include "core/settings_manager.h"
#include "player/playback_controller.h"
#include "player/video_page.h"
#include "player/vlc_engine.h"
#include "support/controller_timings.h"
#include "support/media_fixtures.h"
#include "support/real_player_rig.h"
#include "support/stream_panel.h"
#include "support/temp_app_dir.h"
#include "support/wait_until.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QRandomGenerator>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <httplib.h>
#include <gtest/gtest.h>
#include <vlc/vlc.h>

using namespace orvu;

namespace {

const std::string kUser = "user-bb";
const std::string kPass = "pw-Bb51";
constexpr int kWait = 15000;  // upper bound for a condition; the tests go on as soon as it holds
const QString kBuffering = QString::fromUtf8("Arabelleğe alınıyor...");

ordered_json channel(int id) { return {{"type", "live"}, {"id", id}, {"name", "Kanal " + std::to_string(id)}}; }
ordered_json film(int id) { return {{"type", "vod"}, {"id", id}, {"name", "Film " + std::to_string(id)}, {"ext", "mp4"}}; }

void figure(const char* what, double ms) {
    std::printf("[figure] %s: %.0f ms\n", what, ms);
    std::fflush(stdout);
}

class StreamBlackBoxTest : public ::testing::Test, protected test::RealPlayerRig {
protected:
    static void SetUpTestSuite() {
        media_dir = new QTemporaryDir;
        ASSERT_TRUE(test::make_mpegts(media_dir->filePath("live.ts"), 30));
        // Long enough that a few seconds in are far from "finished" (30 s before the end).
        ASSERT_TRUE(test::make_faststart_mp4(media_dir->filePath("film.mp4"), 120));
        QFile random(media_dir->filePath("random.bin"));
        ASSERT_TRUE(random.open(QIODevice::WriteOnly));
        QByteArray bytes(2 * 1024 * 1024, '\0');
        QRandomGenerator gen(51);
        for (int i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(gen.bounded(256));
        random.write(bytes);
    }
    static void TearDownTestSuite() {
        delete media_dir;
        media_dir = nullptr;
    }
    static std::string media(const char* name) { return media_dir->filePath(QString::fromLatin1(name)).toStdString(); }

    void SetUp() override {
        panel = std::make_unique<test::StreamPanel>(kUser, kPass);
        engine = make_engine();
        ASSERT_TRUE(engine->is_valid());
        ASSERT_TRUE(show_player_at(panel->base_url(), kUser, kPass, dir.file_path("history.json")));
    }
    void TearDown() override {
        controller.reset();
        engine.reset();
        panel.reset();
        EXPECT_TRUE(test::wait_until([] { return VlcEngine::live_workers() == 0; }, kWait));
    }
    // Plays |item| and waits for its first picture and for the engine playing.
    bool play_open(const ordered_json& item) {
        return play_until_picture(item, [&] { return engine->is_playing(); }, kWait);
    }
    // The engine's time moves on by |ms| of stream time.
    bool time_moves(qint64 ms) {
        if (!test::wait_until([&] { return engine->time() > 0; }, kWait)) return false;
        const qint64 from = engine->time();
        return test::wait_until([&] { return engine->time() > from + ms; }, kWait);
    }

    static QTemporaryDir* media_dir;
    test::ScopedAppDir dir;
    std::unique_ptr<test::StreamPanel> panel;
};

QTemporaryDir* StreamBlackBoxTest::media_dir = nullptr;

}  // namespace

TEST_F(StreamBlackBoxTest, ALiveStreamThatClosesIsReconnectedAndAChannelThatIsGoneEndsWithTheMessage) {
    panel->live("2001", media("live.ts"), 30, 3000);  // every connection closes after 3 s
    QSignalSpy reconnecting(controller.get(), &PlaybackController::stream_reconnecting);
    QSignalSpy failed(controller.get(), &PlaybackController::stream_failed);
    double reopened_at = -1;
    QObject::connect(controller.get(), &PlaybackController::stream_reopened,
                     [&] { if (reopened_at < 0) reopened_at = panel->now_ms(); });
    ASSERT_TRUE(play_open(channel(2001)));
    // The connection closes: a reconnect with its text, then the picture again.
    ASSERT_TRUE(test::wait_until([&] { return reconnecting.count() >= 1; }, kWait));
    EXPECT_TRUE(host->waiting_text.startsWith(QString::fromUtf8("Yeniden bağlanılıyor..."))) << host->waiting_text.toStdString();
    ASSERT_TRUE(test::wait_until([&] { return reopened_at >= 0 && engine->is_playing(); }, kWait));
    const std::vector<test::StreamPanel::Request> first = panel->requests_for("2001");
    ASSERT_GE(first.size(), 2u);
    ASSERT_GE(first[0].closed_at_ms, 0);
    figure("live closed -> reconnect request", first[1].at_ms - first[0].closed_at_ms);
    figure("live closed -> picture after reconnect", reopened_at - first[0].closed_at_ms);
    EXPECT_TRUE(test::wait_until([&] { return picture_drawn(); }, kWait));
    EXPECT_TRUE(time_moves(500));
    EXPECT_TRUE(host->failure_text.isEmpty());
    EXPECT_TRUE(host->play_button_playing);

    // The channel is removed: the next cut is reconnected into a 404, and
    // the message says so, with the play button.
    panel->status("2001", 404);
    const int cuts = reconnecting.count();
    ASSERT_TRUE(test::wait_until([&] { return failed.count() == 1; }, kWait + 5000));
    EXPECT_EQ(reconnecting.count(), cuts + 1) << "a stream that is gone is not tried again";
    const std::vector<test::StreamPanel::Request> all = panel->requests_for("2001");
    double last_cut = -1;
    for (const test::StreamPanel::Request& r : all)
        if (r.status == 200) last_cut = r.closed_at_ms;
    const double told_at = panel->now_ms();
    figure("live closed, channel gone -> message", told_at - last_cut);
    EXPECT_TRUE(host->failure_text.startsWith(QString::fromUtf8("Yayın bulunamadı (404)"))) << host->failure_text.toStdString();
    EXPECT_FALSE(host->play_button_playing);
    EXPECT_TRUE(host->waiting_text.isEmpty());
    EXPECT_FALSE(engine->is_playing());
}

TEST_F(StreamBlackBoxTest, ALiveStreamThatStopsDeliveringWaitsThenIsReconnected) {
    test::change_timings(*controller, [](PlaybackController::Timings& t) { t.stall_live_ms = 4000; });
    panel->live("2002", media("live.ts"), 30, 3000, /*stall*/ true);
    QSignalSpy reconnecting(controller.get(), &PlaybackController::stream_reconnecting);
    QSignalSpy reopened(controller.get(), &PlaybackController::stream_reopened);
    ASSERT_TRUE(play_open(channel(2002)));
    const double started = panel->requests_for("2002").at(0).at_ms;
    // Its buffer filled, it plays without the waiting state.
    ASSERT_TRUE(test::wait_until([&] { return host->waiting_text.isEmpty() && engine->time() > 500; }, kWait));
    // The data stops: the waiting state, then a reconnect; never "playing" over a still picture.
    ASSERT_TRUE(test::wait_until([&] { return host->waiting_text == kBuffering; }, kWait));
    figure("live stops delivering -> waiting state", panel->now_ms() - (started + 3000));
    ASSERT_TRUE(test::wait_until([&] { return reconnecting.count() >= 1; }, kWait));
    figure("live stops delivering -> reconnect", panel->now_ms() - (started + 3000));
    ASSERT_TRUE(test::wait_until([&] { return reopened.count() >= 1 && engine->is_playing(); }, kWait));
    EXPECT_TRUE(test::wait_until([&] { return picture_drawn(); }, kWait));
    EXPECT_TRUE(host->failure_text.isEmpty());
}

TEST_F(StreamBlackBoxTest, HardErrorsAndFilesThatAreNoMediaAreNamed) {
    struct Case {
        const char* what;
        int id;
        std::function<void()> serve;
        const char* text;
    };
    QFile random_file(QString::fromStdString(media("random.bin")));
    ASSERT_TRUE(random_file.open(QIODevice::ReadOnly));
    const std::string random = random_file.readAll().toStdString();
    const Case cases[] = {
        {"404", 3404, [&] { panel->status("3404", 404); }, "Yayın bulunamadı (404)"},
        {"403", 3403, [&] { panel->status("3403", 403); }, "Sağlayıcı yayını reddetti (403)"},
        {"503", 3503, [&] { panel->status("3503", 503); }, "Sunucu meşgul (503)"},
        {"0-byte film", 3000, [&] { panel->bytes("3000", ""); }, "Oynatılabilir bir dosya değil"},
        {"film of random bytes", 3001, [&] { panel->bytes("3001", random); }, "Oynatılabilir bir dosya değil"},
        {"0-byte film served with byte ranges (416)", 3002,
         [&] {
             QFile empty(QString::fromStdString(media("empty.mp4")));
             ASSERT_TRUE(empty.open(QIODevice::WriteOnly | QIODevice::Truncate));
             empty.close();
             panel->film("3002", media("empty.mp4"), /*ranges*/ true);
         },
         "Oynatılabilir bir dosya değil"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.serve();
        QSignalSpy failed(controller.get(), &PlaybackController::stream_failed);
        const double asked = panel->now_ms();
        play(film(c.id));
        EXPECT_EQ(host->waiting_text.toStdString(), kBuffering.toStdString());
        ASSERT_TRUE(test::wait_until([&] { return failed.count() == 1; }, 20000));
        figure((std::string(c.what) + " -> message").c_str(), panel->now_ms() - asked);
        EXPECT_TRUE(host->failure_text.startsWith(QString::fromUtf8(c.text))) << host->failure_text.toStdString();
        EXPECT_FALSE(host->play_button_playing);
        EXPECT_TRUE(host->waiting_text.isEmpty());
        EXPECT_EQ(host->history->get_history_count("vod"), 0) << "nothing that never played is in the history";
    }
}

TEST_F(StreamBlackBoxTest, TheWaitingStateGoesOnceThePictureMovesAndNeverStaysForEver) {
    // The picture is watched on the screen: it moves once grabs of the video
    // window keep changing (the test card changes with every frame; two
    // changes in a row, each within 200 ms; the first picture may be drawn
    // twice, then stand). The waiting state must not go before that by more
    // than a grab's slack, and it must go: a live TS, whose time runs ahead
    // of its still first picture, and a film, whose time is late to start.
    panel->live("2101", media("live.ts"), 30);
    panel->film("2102", media("film.mp4"), /*ranges*/ true);
    struct Case {
        const char* what;
        ordered_json item;
    };
    const Case cases[] = {{"live TS", channel(2101)}, {"film", film(2102)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QSignalSpy pictures(controller.get(), &PlaybackController::first_picture);
        const double asked = panel->now_ms();
        play(c.item);
        QImage last;
        std::vector<double> changes;
        double moved_at = -1;
        double cleared_at = -1;
        qint64 time_when_cleared = -1;
        // Grabs of the front video window, until both the motion and the
        // waiting state's end are seen.
        ASSERT_TRUE(test::wait_until(
            [&] {
                if (cleared_at < 0 && pictures.count() >= 1 && host->waiting_text.isEmpty()) {
                    cleared_at = panel->now_ms();
                    time_when_cleared = engine->time();
                }
                if (pictures.count() >= 1 && moved_at < 0 && picture_drawn()) {
                    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(page->front_video_window()).toImage();
                    if (!last.isNull() && shot != last) changes.push_back(panel->now_ms());
                    last = shot;
                    const size_t n = changes.size();
                    if (n >= 3 && changes[n - 1] - changes[n - 2] < 200 && changes[n - 2] - changes[n - 3] < 200)
                        moved_at = changes[n - 3];
                }
                return moved_at >= 0 && cleared_at >= 0;
            },
            kWait));
        figure((std::string(c.what) + ": start -> picture moves").c_str(), moved_at - asked);
        figure((std::string(c.what) + ": start -> waiting state gone").c_str(), cleared_at - asked);
        std::printf("[figure] %s: engine time when the waiting state went: %lld ms\n", c.what,
                    static_cast<long long>(time_when_cleared));
        // A grab takes some milliseconds under load: the motion is seen a
        // little late, never the waiting state's end.
        EXPECT_GE(cleared_at + 150, moved_at) << "the waiting state went before the picture moved";
        EXPECT_TRUE(host->waiting_text.isEmpty());
        controller->stop_playback();
    }
}

TEST_F(StreamBlackBoxTest, ASilentServerEndsWithTheOpenTimeoutsMessage) {
    test::change_timings(*controller, [](PlaybackController::Timings& t) { t.open_timeout_ms = 2500; });
    panel->silent("3999");
    QSignalSpy failed(controller.get(), &PlaybackController::stream_failed);
    const double asked = panel->now_ms();
    play(film(3999));
    EXPECT_EQ(host->waiting_text.toStdString(), kBuffering.toStdString());
    ASSERT_TRUE(test::wait_until([&] { return failed.count() == 1; }, kWait));
    figure("silent server -> message (open time-out 2500 ms)", panel->now_ms() - asked);
    // It says what happened: the server did not answer.
    EXPECT_EQ(host->failure_text.toStdString(), "Sunucu yanıt vermedi · yayın gelmedi, biraz sonra yeniden deneyin");
    EXPECT_FALSE(host->play_button_playing);
}

TEST_F(StreamBlackBoxTest, AFilmWithoutByteRangesRefusesTheSeekAndPlaysOn) {
    panel->film("4001", media("film.mp4"), /*ranges*/ false);
    panel->film("4002", media("film.mp4"), /*ranges*/ true);
    ASSERT_TRUE(play_open(film(4001)));
    ASSERT_TRUE(test::wait_until([&] { return engine->time() > 2500; }, kWait));
    EXPECT_FALSE(engine->can_seek());
    const int toasts = host->toasts.size();
    controller->seek_bar_changed(0.05);  // backwards
    controller->seek_relative(-10000);
    ASSERT_EQ(host->toasts.size(), toasts + 2);
    EXPECT_EQ(host->toasts.back().toStdString(), "Bu yayında ileri-geri sarılamıyor");
    // It plays on: no frozen picture, no end.
    EXPECT_TRUE(time_moves(1000));
    EXPECT_EQ(engine->state(), EngineState::Playing);
    EXPECT_TRUE(host->failure_text.isEmpty());
    // Its record goes on following it, and leaving keeps the place it was left at.
    const std::string key =
        record_key_for_url(host->client->get_vod_url(QStringLiteral("4001"), QStringLiteral("mp4"))).toStdString();
    auto recorded = [&] { return host->records.contains(key) ? host->records[key].value("time", qint64(0)) : 0; };
    const qint64 refused_at = engine->time();
    ASSERT_TRUE(test::wait_until([&] { return recorded() > refused_at + 2000; }, kWait))
        << "no record since the refusal at " << refused_at << ": " << host->records.dump();
    EXPECT_FALSE(host->records[key]["finished"].get<bool>()) << host->records[key].dump()
        << " length " << engine->length() << " time " << engine->time();
    // Left between two ticks: the place is the engine's, not the last tick's.
    ASSERT_TRUE(test::wait_until([&] { return engine->time() > recorded() + 200; }, kWait));
    const qint64 left_at = engine->time();
    controller->stop_playback();
    EXPECT_GE(recorded(), left_at) << host->records[key].dump();

    // The same film from a server that allows byte ranges seeks back.
    ASSERT_TRUE(play_open(film(4002)));
    ASSERT_TRUE(test::wait_until([&] { return engine->time() > 4000 && engine->can_seek(); }, kWait));
    controller->seek_bar_changed(0.0);
    ASSERT_TRUE(test::wait_until([&] { return engine->time() >= 0 && engine->time() < 2500; }, kWait));
    EXPECT_TRUE(time_moves(500));
}

TEST_F(StreamBlackBoxTest, OnAOneConnectionPanelSwitchesEndOnTheLastChannelPlaying) {
    panel->set_connection_limit(1);
    for (int id = 5001; id <= 5004; ++id) panel->live(std::to_string(id), media("live.ts"), 30);
    QSignalSpy failed(controller.get(), &PlaybackController::stream_failed);
    ASSERT_TRUE(play_open(channel(5001)));
    // Single switches, every time.
    for (int i = 0; i < 3; ++i) {
        const int id = 5002 + i;
        SCOPED_TRACE(id);
        const double asked = panel->now_ms();
        ASSERT_TRUE(play_open(channel(id)));
        figure("one connection: switch -> picture", panel->now_ms() - asked);
        EXPECT_TRUE(playing_mrl().endsWith(QStringLiteral("/%1.ts").arg(id)));
    }
    // Bursts of ten switches 30 ms apart: the last channel plays, every time;
    // then once more against a panel that notices a close half a second late.
    for (int burst = 0; burst < 3; ++burst) {
        SCOPED_TRACE(burst);
        if (burst == 2) panel->set_connection_limit(1, 500);
        int last = 0;
        for (int i = 0; i < 10; ++i) {
            last = 5001 + (i + burst) % 4;
            play(channel(last));
            if (i + 1 < 10) QTest::qWait(30);
        }
        const double asked = panel->now_ms();
        QSignalSpy pictures(controller.get(), &PlaybackController::first_picture);
        ASSERT_TRUE(test::wait_until([&] { return pictures.count() >= 1 && engine->is_playing(); }, kWait));
        figure(burst == 2 ? "one connection, close noticed 500 ms late: burst -> picture"
                          : "one connection: burst of ten -> picture",
               panel->now_ms() - asked);
        EXPECT_TRUE(playing_mrl().endsWith(QStringLiteral("/%1.ts").arg(last))) << playing_mrl().toStdString();
        EXPECT_TRUE(test::wait_until([&] { return picture_drawn(); }, kWait));
        EXPECT_TRUE(time_moves(500));
        EXPECT_EQ(failed.count(), 0);
        EXPECT_TRUE(host->failure_text.isEmpty());
        EXPECT_LE(panel->open_connections(), 1);
    }
    std::printf("[figure] one connection: requests %d, refused for the limit %d\n",
                static_cast<int>(panel->requests().size()), panel->refusals());
}

TEST_F(StreamBlackBoxTest, AFilmCutAtTheSamePlaceEndsWithTheMessageAfterAFewRequests) {
    QFile file(QString::fromStdString(media("film.mp4")));
    const qint64 size = file.size();
    ASSERT_GT(size, 0);
    panel->film("4101", media("film.mp4"), /*ranges*/ true, static_cast<size_t>(size / 12));  // ~10 s in
    QSignalSpy reconnecting(controller.get(), &PlaybackController::stream_reconnecting);
    QSignalSpy failed(controller.get(), &PlaybackController::stream_failed);
    ASSERT_TRUE(play_open(film(4101)));
    ASSERT_TRUE(test::wait_until([&] { return reconnecting.count() >= 1; }, 30000));
    const double cut_at = panel->now_ms();
    host->log.clear();
    ASSERT_TRUE(test::wait_until([&] { return failed.count() == 1; }, 60000));
    const double told_at = panel->now_ms();
    const int requests = static_cast<int>(panel->requests_for("4101").size());
    std::printf("[figure] film cut at the same place: %d requests, message %.0f ms after the first cut\n", requests,
                told_at - cut_at);
    std::fflush(stdout);
    const int budget = static_cast<int>(controller->timings().reconnect_backoff_ms.size());
    EXPECT_EQ(reconnecting.count(), budget) << "every reopen that did not play on spent one";
    // Each attempt is a few requests of libVLC's own (the header, the seek to
    // where it broke, its retry of the cut connection); the attempts are the
    // program's, and there are no more than its budget.
    EXPECT_LE(requests, 6 * (budget + 1)) << "a few requests of the engine per attempt, no more";
    EXPECT_EQ(host->failure_text.toStdString(), "Yayın kesildi, yeniden bağlanılamadı");
    EXPECT_FALSE(host->play_button_playing);
    EXPECT_TRUE(host->waiting_text.isEmpty());
    EXPECT_GE(host->count(QStringLiteral("wake")), 1) << "the controls show the play button";
}

TEST_F(StreamBlackBoxTest, ALiveChannelWhoseProviderRestartsIsReconnectedOnceItIsBack) {
    panel->restarting("2101", media("live.ts"), 30, 2500, 6000, 503);
    QSignalSpy reconnecting(controller.get(), &PlaybackController::stream_reconnecting);
    QSignalSpy failed(controller.get(), &PlaybackController::stream_failed);
    QSignalSpy reopened(controller.get(), &PlaybackController::stream_reopened);
    ASSERT_TRUE(play_open(channel(2101)));
    ASSERT_TRUE(test::wait_until([&] { return reconnecting.count() >= 1; }, kWait));
    EXPECT_TRUE(host->waiting_text.startsWith(QString::fromUtf8("Yeniden bağlanılıyor... (1/"))) << host->waiting_text.toStdString();
    ASSERT_TRUE(test::wait_until([&] { return reopened.count() >= 1 && engine->is_playing(); }, 30000));
    EXPECT_TRUE(test::wait_until([&] { return picture_drawn(); }, kWait));
    const std::vector<test::StreamPanel::Request> all = panel->requests_for("2101");
    ASSERT_GE(all.size(), 3u);
    int busy = 0;
    for (const test::StreamPanel::Request& r : all) busy += r.status == 503 ? 1 : 0;
    EXPECT_GE(busy, 1) << "the reconnects met the outage";
    figure("provider restart (503 for 6 s) -> picture after the close", panel->now_ms() - all[0].closed_at_ms);
    EXPECT_TRUE(time_moves(500));
    EXPECT_EQ(failed.count(), 0);
    EXPECT_TRUE(host->failure_text.isEmpty());
}

TEST_F(StreamBlackBoxTest, ASwitchOnAPanelThatFreesTheSlot3sLateEndsOnTheNewChannel) {
    panel->set_connection_limit(1, 3000);
    for (int id = 5101; id <= 5103; ++id) panel->live(std::to_string(id), media("live.ts"), 30);
    QSignalSpy failed(controller.get(), &PlaybackController::stream_failed);
    ASSERT_TRUE(play_open(channel(5101)));
    for (int id = 5102; id <= 5103; ++id) {
        SCOPED_TRACE(id);
        const int refused = panel->refusals();
        const double asked = panel->now_ms();
        ASSERT_TRUE(play_open(channel(id)));
        std::printf("[figure] one connection, slot freed 3 s late: switch -> picture %.0f ms, %d refused\n",
                    panel->now_ms() - asked, panel->refusals() - refused);
        std::fflush(stdout);
        EXPECT_TRUE(playing_mrl().endsWith(QStringLiteral("/%1.ts").arg(id)));
        EXPECT_TRUE(time_moves(500));
        EXPECT_EQ(failed.count(), 0) << host->failure_text.toStdString();
        EXPECT_TRUE(host->failure_text.isEmpty());
    }
}

TEST(StreamPanelRanges, ARangeAtOrPastTheEndIsAnswered416AndNothingIsReadPastTheFilm) {
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("f.bin"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(1000, 'x'));
    f.close();
    test::StreamPanel panel(kUser, kPass);
    panel.film("9", path.toStdString(), /*ranges*/ true);
    httplib::Client client(panel.base_url());
    const std::string target = "/movie/" + kUser + "/" + kPass + "/9.mp4";
    struct Row {
        const char* range;
        int status;
        size_t body;
    };
    for (const Row& row : {Row{"bytes=1000-", 416, 0}, Row{"bytes=5000-6000", 416, 0}, Row{"bytes=990-", 206, 10},
                           Row{"bytes=-10", 206, 10}, Row{"bytes=0-", 206, 1000}, Row{"", 200, 1000}}) {
        SCOPED_TRACE(row.range);
        httplib::Headers headers;
        if (*row.range) headers.emplace("Range", row.range);
        const auto res = client.Get(target.c_str(), headers);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, row.status);
        EXPECT_EQ(res->body.size(), row.body);
    }
}
