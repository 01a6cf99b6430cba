// Playback that tells the truth, on the fake engine: a stream counts as open
// only with its first picture (or, without video, its sound playing); each
// start, retry and reconnect is an attempt with its own open time-out; a
// live stream that ends or stops delivering is reconnected a few times, then
// the failure message names what the user can act on; a stream that cannot
// seek refuses the seek; a film that plays to its end shows the ended state;
// a start that never opens leaves the item's record and history as they
// were; a refusal right after a switch is tried again.
#include "catalogue/continue_watching.h"
#include "core/i18n.h"
#include "core/watch_records.h"
#include "player/playback_controller.h"
#include "player/playback_items.h"
#include "support/controller_timings.h"
#include "support/fake_engine.h"
#include "support/fake_player_rig.h"
#include "support/wait_until.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

using namespace orvu;
using test::FakeEngine;

namespace {

const QString kBase = QStringLiteral("http://127.0.0.1:9");
const QString kFailed = QString::fromUtf8("Yayın açılamadı");
const QString kBuffering = QString::fromUtf8("Arabelleğe alınıyor...");

ordered_json film(int id = 55) {
    return {{"type", "vod"}, {"id", id}, {"name", "Kuzey Rüzgarı"}, {"ext", "mp4"}, {"duration_secs", 5400}};
}
ordered_json channel(int id = 1001) { return {{"type", "live"}, {"id", id}, {"name", "Spor 1"}}; }

std::string text(const QString& s) { return s.toStdString(); }

class AttemptTest : public ::testing::Test, protected test::FakePlayerRig {
protected:
    static constexpr int kOpenTimeoutMs = 150;

    void SetUp() override {
        make_player(20, kBase);
        use_fixed_clock();
        test::change_timings(*controller, [](PlaybackController::Timings& t) {
            t.open_timeout_ms = kOpenTimeoutMs;
            t.reconnect_open_timeout_ms = kOpenTimeoutMs;
            t.reconnect_backoff_ms = {10, 20, 30};
            t.refusal_backoff_ms = {10, 20, 30};
        });
    }
    void TearDown() override { set_language(QStringLiteral("tr")); }
    void start(const ordered_json& item) {
        host->item = item;
        controller->play_current_item();
    }
    // Starts |item| and waits until it shows its picture.
    bool start_open(const ordered_json& item) {
        QSignalSpy pictures(controller.get(), &PlaybackController::first_picture);
        start(item);
        return test::wait_until([&] { return pictures.count() == 1 && engine->is_playing(); });
    }
    QString record_key(const ordered_json& item) {
        const QString url = item["type"] == "live"
                                ? host->client->get_stream_url(item_id_text(item), QStringLiteral("ts"))
                                : host->client->get_vod_url(item_id_text(item), QStringLiteral("mp4"));
        return record_key_for_url(url);
    }
    ordered_json record_of(const ordered_json& item) {
        return host->records.value(record_key(item).toStdString(), ordered_json());
    }
    // Runs the event loop until a timer of |ms| started now has fired.
    static bool pass_time_of(int ms) {
        bool fired = false;
        QTimer::singleShot(ms, [&fired] { fired = true; });
        return test::wait_until([&fired] { return fired; }, ms + 10000);
    }
};

}  // namespace

// ---- open only with a picture; each attempt its own ------------------------------------------------

TEST_F(AttemptTest, AStreamIsOpenOnlyWithItsFirstPictureElseTheTimeoutsMessage) {
    engine->picture_on_play = false;  // libVLC says playing, no picture comes (a broken container)
    QSignalSpy failed(controller.get(), &PlaybackController::stream_failed);
    start(film());
    ASSERT_TRUE(test::wait_until([&] { return engine->is_playing(); }));
    engine->set_time_ms(4000);
    engine->scripted_fault.bytes_read = 2'000'000;  // bytes came, nothing to show
    controller->playback_tick();
    EXPECT_EQ(text(host->waiting_text), text(kBuffering)) << "playing without a picture is still waiting";
    ASSERT_TRUE(test::wait_until([&] { return failed.count() == 1; }));
    EXPECT_EQ(text(host->failure_text), "Oynatılabilir bir dosya değil · dosya boş ya da bozuk");
    EXPECT_FALSE(host->play_button_playing);
    EXPECT_TRUE(host->waiting_text.isEmpty());
    EXPECT_EQ(engine->state(), EngineState::Stopped);
    EXPECT_TRUE(record_of(film()).is_null()) << "no record for a stream that never showed a picture";
    EXPECT_EQ(host->history->get_history_count("vod"), 0);
}

TEST_F(AttemptTest, AStreamWithoutVideoIsOpenOnceItsSoundPlays) {
    engine->picture_on_play = false;
    engine->video_tracks = 0;
    engine->audio_list = {{-1, QStringLiteral("Disable")}, {1, QStringLiteral("Track 1")}};
    QSignalSpy failed(controller.get(), &PlaybackController::stream_failed);
    QSignalSpy pictures(controller.get(), &PlaybackController::first_picture);
    start(channel());
    ASSERT_TRUE(test::wait_until([&] { return engine->is_playing(); }));
    engine->set_time_ms(600);
    controller->playback_tick();
    EXPECT_EQ(pictures.count(), 1) << "an audio-only stream is open with its sound";
    EXPECT_TRUE(host->waiting_text.isEmpty());
    ASSERT_TRUE(pass_time_of(kOpenTimeoutMs));
    EXPECT_EQ(failed.count(), 0);
    EXPECT_EQ(host->history->get_history_count("live"), 1);
}

TEST_F(AttemptTest, EveryStartAndEveryRetryHasItsOwnOpenTimeoutAndMessage) {
    // The channel played once; then it is gone: each click on play is an
    // attempt of its own that times out with its own message.
    ASSERT_TRUE(start_open(channel()));
    QSignalSpy failed(controller.get(), &PlaybackController::stream_failed);
    engine->state_after_play = EngineState::Opening;  // never answers from now on
    engine->end_of_stream();
    // The reconnects (each with its own time-out) come to nothing: the message.
    ASSERT_TRUE(test::wait_until([&] { return failed.count() == 1; }));
    EXPECT_FALSE(host->play_button_playing);
    EXPECT_FALSE(host->failure_text.isEmpty());
    for (int click = 2; click <= 3; ++click) {
        SCOPED_TRACE(click);
        controller->toggle_play();
        EXPECT_TRUE(host->failure_text.isEmpty());
        EXPECT_TRUE(host->play_button_playing);
        EXPECT_EQ(text(host->waiting_text), text(kBuffering));
        ASSERT_TRUE(test::wait_until([&] { return failed.count() == click; }));
        EXPECT_FALSE(host->play_button_playing);
        EXPECT_FALSE(host->failure_text.isEmpty());
    }
}

// ---- live: reconnect, then the message ---------------------------------------------------------------

TEST_F(AttemptTest, ALiveStreamThatEndsIsReconnectedAndPlaysOn) {
    ASSERT_TRUE(start_open(channel()));
    QSignalSpy reconnecting(controller.get(), &PlaybackController::stream_reconnecting);
    QSignalSpy reopened(controller.get(), &PlaybackController::stream_reopened);
    engine->clear_calls();
    engine->end_of_stream();
    ASSERT_TRUE(test::wait_until([&] { return reconnecting.count() == 1; }));
    EXPECT_EQ(text(host->waiting_text), "Yeniden bağlanılıyor... (1/3)");
    EXPECT_TRUE(host->play_button_playing) << "still trying: no play button yet";
    ASSERT_TRUE(test::wait_until([&] { return reopened.count() == 1; }));
    EXPECT_EQ(engine->count("set_media"), 1) << engine->calls.join(" | ").toStdString();
    EXPECT_TRUE(engine->is_playing());
    EXPECT_TRUE(host->waiting_text.isEmpty());
    EXPECT_TRUE(host->failure_text.isEmpty());
    EXPECT_EQ(host->history->get_history_count("live"), 1) << "a reconnect is no new history entry";
    // A later cut is reconnected again: the count starts over once it played
    // on (some seconds of new media).
    engine->set_time_ms(engine->time() + controller->timings().recover_ms + 1000);
    controller->playback_tick();
    engine->end_of_stream();
    ASSERT_TRUE(test::wait_until([&] { return reopened.count() == 2; }));
    EXPECT_EQ(reconnecting.at(1).at(0).toInt(), 1);
}

TEST_F(AttemptTest, ALiveStreamThatCannotBeReconnectedEndsWithTheMessageAndThePlayButton) {
    ASSERT_TRUE(start_open(channel()));
    QSignalSpy reconnecting(controller.get(), &PlaybackController::stream_reconnecting);
    QSignalSpy failed(controller.get(), &PlaybackController::stream_failed);
    engine->state_after_play = EngineState::Error;  // the server is gone
    engine->end_of_stream();
    ASSERT_TRUE(test::wait_until([&] { return failed.count() == 1; }));
    EXPECT_EQ(reconnecting.count(), 3);
    EXPECT_EQ(engine->count("set_media"), 1 + 3);
    EXPECT_EQ(text(host->failure_text), "Yayın kesildi, yeniden bağlanılamadı");
    EXPECT_FALSE(host->play_button_playing);
    EXPECT_TRUE(host->waiting_text.isEmpty());
    // A reconnect that finds the channel removed stops at once and says so.
    engine->state_after_play = EngineState::Playing;
    QSignalSpy reopened(controller.get(), &PlaybackController::stream_reopened);
    controller->toggle_play();
    ASSERT_TRUE(test::wait_until([&] { return reopened.count() == 1; }));
    EXPECT_TRUE(host->failure_text.isEmpty());
    engine->on_play = [](FakeEngine& e) {
        e.scripted_fault.http_status = 404;
        e.state_after_play = EngineState::Error;
    };
    const int before = reconnecting.count();
    engine->end_of_stream();
    ASSERT_TRUE(test::wait_until([&] { return failed.count() == 2; }));
    EXPECT_EQ(reconnecting.count(), before + 1);
    EXPECT_TRUE(host->failure_text.startsWith(QString::fromUtf8("Yayın bulunamadı (404)")))
        << text(host->failure_text);
}

TEST_F(AttemptTest, ALiveStreamThatStopsDeliveringWaitsThenReconnects) {
    ASSERT_TRUE(start_open(channel()));
    QSignalSpy reconnecting(controller.get(), &PlaybackController::stream_reconnecting);
    const PlaybackController::Timings& timings = controller->timings();
    engine->set_time_ms(5000);
    controller->playback_tick();
    EXPECT_TRUE(host->waiting_text.isEmpty());
    // The time stands still (the picture is a still one): waiting, then cut off.
    clock += timings.stall_notice_ms / 1000.0;
    controller->playback_tick();
    EXPECT_EQ(text(host->waiting_text), text(kBuffering));
    EXPECT_TRUE(host->play_button_playing);
    EXPECT_EQ(reconnecting.count(), 0);
    clock += (timings.stall_live_ms - timings.stall_notice_ms) / 1000.0;
    controller->playback_tick();
    EXPECT_EQ(reconnecting.count(), 1);
    EXPECT_EQ(text(host->waiting_text), "Yeniden bağlanılıyor... (1/3)");
    EXPECT_EQ(engine->state(), EngineState::Stopped) << "the stalled connection is let go";
}

TEST_F(AttemptTest, TheWaitingStateShowsFromTheStartUntilThePictureAndWhileTheEngineBuffers) {
    engine->picture_on_play = false;
    start(channel());
    EXPECT_EQ(text(host->waiting_text), text(kBuffering));
    ASSERT_TRUE(test::wait_until([&] { return engine->is_playing(); }));
    EXPECT_EQ(text(host->waiting_text), text(kBuffering));
    engine->show_picture();
    ASSERT_TRUE(test::wait_until([&] { return host->waiting_text.isEmpty(); }));
    engine->post_buffering(20.0f);
    ASSERT_TRUE(test::wait_until([&] { return !host->waiting_text.isEmpty(); }));
    EXPECT_EQ(text(host->waiting_text), text(kBuffering));
    engine->post_buffering(100.0f);
    ASSERT_TRUE(test::wait_until([&] { return host->waiting_text.isEmpty(); }));
    // In the interface's language.
    set_language(QStringLiteral("en"));
    start(channel(1002));
    EXPECT_EQ(text(host->waiting_text), "Buffering...");
    // A stop takes it away.
    controller->exit_player_to_browse();
    EXPECT_TRUE(host->waiting_text.isEmpty());
}

// ---- the failure message names the cause -------------------------------------------------------------

TEST_F(AttemptTest, TheFailureMessageNamesWhatTheUserCanActOn) {
    struct Case {
        const char* what;
        std::function<void(StreamFault&)> fault;
        EngineState state;
        const char* tr;
        const char* en;
    };
    const Case cases[] = {
        {"404", [](StreamFault& f) { f.http_status = 404; }, EngineState::Error,
         "Yayın bulunamadı (404) · sağlayıcıda bu yayın yok", "Stream not found (404) · the provider does not have it"},
        {"403", [](StreamFault& f) { f.http_status = 403; }, EngineState::Error,
         "Sağlayıcı yayını reddetti (403) · çoğu zaman bağlantı sınırı: başka cihazdaki yayını kapatın",
         "The provider refused the stream (403) · often a connection limit: stop it on your other device"},
        {"503", [](StreamFault& f) { f.http_status = 503; }, EngineState::Error,
         "Sunucu meşgul (503) · biraz sonra yeniden deneyin", "The server is busy (503) · try again in a moment"},
        {"0-byte file", [](StreamFault& f) { f.unopenable = true; f.bytes_read = 0; }, EngineState::Error,
         "Oynatılabilir bir dosya değil · dosya boş ya da bozuk", "Not a playable file · it is empty or damaged"},
        {"broken file that ends", [](StreamFault& f) { f.bytes_read = 50000; }, EngineState::Ended,
         "Oynatılabilir bir dosya değil · dosya boş ya da bozuk", "Not a playable file · it is empty or damaged"},
        {"unreachable", [](StreamFault& f) { f.connect_failed = true; f.unopenable = true; }, EngineState::Error,
         "Yayın açılamadı", "The stream could not be opened"},
        {"0-byte film answered 416", [](StreamFault& f) { f.http_status = 416; f.unopenable = true; },
         EngineState::Error, "Oynatılabilir bir dosya değil · dosya boş ya da bozuk",
         "Not a playable file · it is empty or damaged"},
        {"another status of 400 or more", [](StreamFault& f) { f.http_status = 400; }, EngineState::Error,
         "Yayın açılamadı", "The stream could not be opened"},
    };
    for (const char* language : {"tr", "en"}) {
        set_language(QString::fromLatin1(language));
        int id = 60;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(language) + " " + c.what);
            engine->state_after_play = EngineState::Opening;
            start(film(++id));
            c.fault(engine->scripted_fault);
            engine->set_state(c.state);
            ASSERT_TRUE(test::wait_until([&] { return !host->failure_text.isEmpty(); }));
            EXPECT_EQ(text(host->failure_text), std::string(language == std::string("tr") ? c.tr : c.en));
            EXPECT_FALSE(host->play_button_playing);
        }
    }
}

// ---- seeking ------------------------------------------------------------------------------------------

TEST_F(AttemptTest, AStreamThatCannotSeekRefusesTheSeekWithANotice) {
    engine->seekable = false;  // a server without byte ranges
    ASSERT_TRUE(start_open(film()));
    engine->set_length_ms(5'400'000);
    engine->set_time_ms(600'000);
    controller->playback_tick();
    engine->clear_calls();
    controller->seek_bar_changed(0.1);
    controller->seek_relative(-10000);
    controller->seek_relative(+30000);
    EXPECT_EQ(engine->count("set_time"), 0) << engine->calls.join(" | ").toStdString();
    EXPECT_EQ(engine->count("set_position"), 0);
    ASSERT_FALSE(host->toasts.isEmpty());
    EXPECT_EQ(text(host->toasts.back()), "Bu yayında ileri-geri sarılamıyor");
    EXPECT_EQ(engine->time(), 600'000);
    // A stream that can seek does.
    engine->seekable = true;
    controller->seek_relative(-10000);
    EXPECT_EQ(engine->count("set_time"), 1);
}

TEST_F(AttemptTest, AnEndFromAFailedReadIsNotTheFilmsEnd) {
    ASSERT_TRUE(start_open(film()));
    engine->set_length_ms(5'400'000);
    engine->set_time_ms(600'000);
    controller->playback_tick();
    QSignalSpy ended(controller.get(), &PlaybackController::stream_ended);
    QSignalSpy reopened(controller.get(), &PlaybackController::stream_reopened);
    engine->clear_calls();
    engine->scripted_fault.read_failed = true;
    engine->end_of_stream();
    // Seekable: reopened where it stood.
    ASSERT_TRUE(test::wait_until([&] { return reopened.count() == 1; }));
    EXPECT_EQ(ended.count(), 0);
    EXPECT_TRUE(engine->media_options.contains(QStringLiteral(":start-time=600.000")))
        << engine->media_options.join(" ").toStdString();
    EXPECT_FALSE(record_of(film())["finished"].get<bool>());
    EXPECT_EQ(record_of(film())["time"], 600'000);

    // Not seekable: the message, and the record keeps its position.
    engine->seekable = false;
    engine->set_time_ms(900'000);
    controller->playback_tick();
    QSignalSpy failed(controller.get(), &PlaybackController::stream_failed);
    engine->set_time_ms(900'000);
    engine->end_of_stream();  // far from the end of a known length
    ASSERT_TRUE(test::wait_until([&] { return failed.count() == 1; }));
    EXPECT_EQ(ended.count(), 0);
    // No reconnect was tried: the message says it stopped, not that a
    // reconnect failed.
    EXPECT_EQ(text(host->failure_text), "Yayın kesildi");
    EXPECT_FALSE(record_of(film())["finished"].get<bool>());
    EXPECT_EQ(record_of(film())["time"], 900'000);
}

// ---- the ended state ----------------------------------------------------------------------------------

TEST_F(AttemptTest, AFilmThatPlaysToItsEndShowsTheEndedStateAndSpaceStartsItAgain) {
    ASSERT_TRUE(start_open(film()));
    engine->set_length_ms(100'000);
    engine->set_time_ms(99'600);
    controller->playback_tick();
    QSignalSpy ended(controller.get(), &PlaybackController::stream_ended);
    engine->end_of_stream();
    ASSERT_TRUE(test::wait_until([&] { return ended.count() == 1; }));
    EXPECT_FALSE(host->play_button_playing) << "the play button, not pause";
    EXPECT_EQ(host->seek_value, 1.0);
    EXPECT_EQ(text(host->current_time_text), "01:40");
    EXPECT_EQ(text(host->duration_text), "01:40");
    EXPECT_TRUE(record_of(film())["finished"].get<bool>());
    EXPECT_TRUE(host->waiting_text.isEmpty());
    EXPECT_TRUE(host->failure_text.isEmpty());
    // The tick keeps it so.
    controller->playback_tick();
    EXPECT_EQ(ended.count(), 1);
    EXPECT_FALSE(host->play_button_playing);
    // Space (toggle_play) starts the film again from its start.
    host->page = QStringLiteral("player");
    engine->clear_calls();
    QSignalSpy pictures(controller.get(), &PlaybackController::first_picture);
    controller->toggle_play();
    EXPECT_EQ(engine->count("play"), 1);
    EXPECT_TRUE(host->play_button_playing);
    EXPECT_EQ(engine->time(), 0);
    EXPECT_EQ(text(host->current_time_text), "00:00");
    ASSERT_TRUE(test::wait_until([&] { return engine->is_playing(); }));
}

// ---- a new film's labels, its history ----------------------------------------------------------------

TEST_F(AttemptTest, ANewFilmsTimeLabelsStartOverWithTheBar) {
    ASSERT_TRUE(start_open(film(55)));
    engine->set_length_ms(5'400'000);
    engine->set_time_ms(23'000);
    controller->playback_tick();
    ASSERT_EQ(text(host->current_time_text), "00:23");
    ASSERT_EQ(text(host->duration_text), "01:30:00");
    engine->state_after_play = EngineState::Opening;
    start(film(56));
    EXPECT_EQ(text(host->current_time_text), "00:00");
    EXPECT_EQ(text(host->duration_text), "00:00");
    EXPECT_EQ(host->seek_duration, 0);
}

TEST_F(AttemptTest, TheHistoryEntryIsWrittenAtTheFirstPictureNotAtTheRequest) {
    engine->picture_on_play = false;
    start(film());
    ASSERT_TRUE(test::wait_until([&] { return engine->is_playing(); }));
    EXPECT_EQ(host->history->get_history_count("vod"), 0);
    engine->show_picture();
    ASSERT_TRUE(test::wait_until([&] { return host->history->get_history_count("vod") == 1; }));
    // A start refused at once writes nothing.
    engine->state_after_play = EngineState::Opening;
    start(channel());
    engine->scripted_fault.http_status = 404;
    engine->set_state(EngineState::Error);
    ASSERT_TRUE(test::wait_until([&] { return !host->failure_text.isEmpty(); }));
    EXPECT_EQ(host->history->get_history_count("live"), 0);
}

// ---- a failed start leaves the record as it was ---------------------------------------------------------

TEST_F(AttemptTest, AStartThatNeverOpensLeavesTheRecordExactlyAsItWas) {
    const qint64 then = static_cast<qint64>(clock) - 86400;
    struct Case {
        const char* what;
        ordered_json record;
    };
    const Case cases[] = {
        {"watched to the end", {{"time", 5'400'000}, {"duration", 5'400'000}, {"progress", 1.0}, {"finished", true},
                                {"stream_id", "55"}, {"type", "vod"}, {"last_updated", then}}},
        {"half watched, removed from continue watching",
         {{"time", 2'700'000}, {"duration", 5'400'000}, {"progress", 0.5}, {"finished", false}, {"stream_id", "55"},
          {"type", "vod"}, {"last_updated", then}, {"dismissed_at", then + 60}}},
        {"half watched", {{"time", 2'700'000}, {"duration", 5'400'000}, {"progress", 0.5}, {"finished", false},
                          {"stream_id", "55"}, {"type", "vod"}, {"last_updated", then}}},
        {"a bare position of the older form", 1'800'000},
    };
    host->history->add_to_history(QStringLiteral("vod"), film());
    const auto ways = {"error", "time-out", "left before it opened"};
    for (const char* way : ways) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(way) + ": " + c.what);
            host->records = ordered_json::object();
            host->records[record_key(film()).toStdString()] = c.record;
            const ordered_json before = host->records;
            const bool rail_before =
                !home::collect_continue(host->records, host->history->get_history("vod"), {}).empty();
            engine->state_after_play = EngineState::Opening;
            QSignalSpy failed(controller.get(), &PlaybackController::stream_failed);
            start(film());
            if (std::string(way) == "error") {
                engine->set_state(EngineState::Error);
                ASSERT_TRUE(test::wait_until([&] { return failed.count() == 1; }));
            } else if (std::string(way) == "time-out") {
                ASSERT_TRUE(test::wait_until([&] { return failed.count() == 1; }));
            }
            controller->exit_player_to_browse();  // the stop saves the table
            EXPECT_EQ(host->records.dump(), before.dump());
            EXPECT_EQ(!home::collect_continue(host->records, host->history->get_history("vod"), {}).empty(),
                      rail_before)
                << "the rail shows the film as before the start";
        }
    }
}

// ---- a refusal right after a switch -------------------------------------------------------------------

TEST_F(AttemptTest, ARefusalRightAfterASwitchIsTriedAgainAfterAShortWait) {
    ASSERT_TRUE(start_open(channel(1001)));
    // The provider still counts the old channel's connection for a moment.
    int refusals = 2;
    engine->on_play = [&refusals](FakeEngine& e) {
        if (refusals-- > 0) {
            e.scripted_fault.http_status = 403;
            e.state_after_play = EngineState::Error;
        } else {
            e.state_after_play = EngineState::Playing;
        }
    };
    QSignalSpy failed(controller.get(), &PlaybackController::stream_failed);
    QSignalSpy reopened(controller.get(), &PlaybackController::stream_reopened);
    host->item = channel(1002);
    controller->play_current_item();
    ASSERT_TRUE(test::wait_until([&] { return reopened.count() == 1; }));
    EXPECT_EQ(failed.count(), 0);
    EXPECT_TRUE(engine->is_playing());
    EXPECT_TRUE(engine->media_url.endsWith(QStringLiteral("/1002.ts")));
    EXPECT_TRUE(host->failure_text.isEmpty());
    EXPECT_TRUE(host->play_button_playing);
    // The engine is told that this account allows one connection at a time.
    EXPECT_GE(engine->count("expect_one_connection"), 1);
    EXPECT_TRUE(engine->calls.contains(QStringLiteral("expect_one_connection ") + stream_account(engine->media_url)));

    // Refused every time: the message after the last new try.
    engine->on_play = [](FakeEngine& e) {
        e.scripted_fault.http_status = 403;
        e.state_after_play = EngineState::Error;
    };
    engine->clear_calls();
    host->item = channel(1003);
    controller->play_current_item();
    ASSERT_TRUE(test::wait_until([&] { return failed.count() == 1; }));
    EXPECT_EQ(engine->count("set_media"), 1 + 3) << "the start and three new tries";
    EXPECT_TRUE(host->failure_text.startsWith(QString::fromUtf8("Sağlayıcı yayını reddetti (403)")));
}

TEST_F(AttemptTest, ARefusalOfAFirstStartIsToldAtOnce) {
    engine->on_play = [](FakeEngine& e) {
        e.scripted_fault.http_status = 403;
        e.state_after_play = EngineState::Error;
    };
    QSignalSpy failed(controller.get(), &PlaybackController::stream_failed);
    start(channel());
    ASSERT_TRUE(test::wait_until([&] { return failed.count() == 1; }));
    EXPECT_EQ(engine->count("set_media"), 1);
    EXPECT_TRUE(host->failure_text.startsWith(QString::fromUtf8("Sağlayıcı yayını reddetti (403)")));
}

// ---- a stream that breaks off at the same place ----------------------------------------------------

TEST_F(AttemptTest, AFilmCutAtTheSamePlaceSpendsItsReconnectsThenShowsTheMessageWithTheControls) {
    ASSERT_TRUE(start_open(film()));
    engine->set_length_ms(5'400'000);
    engine->set_time_ms(2'700'000);  // half way
    controller->playback_tick();
    QSignalSpy reconnecting(controller.get(), &PlaybackController::stream_reconnecting);
    QSignalSpy reopened(controller.get(), &PlaybackController::stream_reopened);
    QSignalSpy failed(controller.get(), &PlaybackController::stream_failed);
    engine->clear_calls();
    // Every reopen shows a picture of the last bytes, plays half a second
    // and breaks off again at the same place.
    for (int cut = 1; cut <= 3; ++cut) {
        SCOPED_TRACE(cut);
        engine->end_of_stream();
        ASSERT_TRUE(test::wait_until([&] { return reopened.count() == cut && engine->is_playing(); }));
        if (cut == 1)
            EXPECT_TRUE(engine->media_options.contains(QStringLiteral(":start-time=2700.000")))
                << engine->media_options.join(' ').toStdString();
        engine->set_time_ms(2'700'500);
        controller->playback_tick();
        EXPECT_EQ(reconnecting.count(), cut);
        EXPECT_EQ(reconnecting.back().at(0).toInt(), cut) << "a reopen that did not play on gives nothing back";
    }
    host->log.clear();
    engine->end_of_stream();
    ASSERT_TRUE(test::wait_until([&] { return failed.count() == 1; }));
    EXPECT_EQ(engine->count("set_media"), 3) << "the three reconnects, no more";
    EXPECT_EQ(text(host->failure_text), "Yayın kesildi, yeniden bağlanılamadı");
    EXPECT_FALSE(host->play_button_playing);
    EXPECT_TRUE(host->waiting_text.isEmpty());
    // The message points at the play button: the controls show it.
    const int failure_at = host->log.indexOf(QStringLiteral("stream_failure"));
    EXPECT_GE(host->log.indexOf(QStringLiteral("wake")), 0) << host->log.join(" | ").toStdString();
    EXPECT_GE(failure_at, 0);
}

TEST_F(AttemptTest, AReopenThatPlaysOnPastTheBreakGivesItsReconnectsBack) {
    const qint64 recover = controller->timings().recover_ms;
    struct Row {
        qint64 played_ms;  // past the break, before the next cut
        int next;          // the number the next reconnect gets
    };
    int id = 60;
    for (const Row& row : {Row{recover - 100, 2}, Row{recover + 100, 1}}) {
        SCOPED_TRACE(row.played_ms);
        ASSERT_TRUE(start_open(film(++id)));
        engine->set_length_ms(5'400'000);
        engine->set_time_ms(2'700'000);
        controller->playback_tick();
        QSignalSpy reconnecting(controller.get(), &PlaybackController::stream_reconnecting);
        QSignalSpy reopened(controller.get(), &PlaybackController::stream_reopened);
        engine->end_of_stream();
        ASSERT_TRUE(test::wait_until([&] { return reopened.count() == 1 && engine->is_playing(); }));
        engine->set_time_ms(2'700'000);  // where it broke
        controller->playback_tick();
        engine->set_time_ms(2'700'000 + row.played_ms);
        controller->playback_tick();
        engine->end_of_stream();
        ASSERT_TRUE(test::wait_until([&] { return reconnecting.count() == 2; }));
        EXPECT_EQ(reconnecting.back().at(0).toInt(), row.next);
    }
}

TEST_F(AttemptTest, TheProgramsOwnReopensAskForTheStreamAtMostAFewTimesAWindow) {
    // A real steady clock here: the limit holds a reopen back for real time.
    controller->set_steady_clock([] { return QDateTime::currentMSecsSinceEpoch() / 1000.0; });
    test::change_timings(*controller, [](PlaybackController::Timings& t) {
        t.reconnect_backoff_ms = {0, 0, 0, 0};
        t.max_requests_per_window = 3;
        t.request_window_s = 0.4;
    });
    ASSERT_TRUE(start_open(channel()));
    QElapsedTimer since_start;
    since_start.start();
    QSignalSpy reopened(controller.get(), &PlaybackController::stream_reopened);
    std::vector<qint64> asked;
    engine->on_play = [&](FakeEngine&) { asked.push_back(since_start.elapsed()); };
    for (int cut = 1; cut <= 3; ++cut) {
        engine->end_of_stream();
        ASSERT_TRUE(test::wait_until([&] { return reopened.count() == cut && engine->is_playing(); }));
    }
    ASSERT_EQ(asked.size(), 3u);
    // The start and the first two reopens fill the window; the third waits
    // until the start has left it.
    EXPECT_GE(asked[2], 400 - 50) << asked[0] << " " << asked[1] << " " << asked[2];
}

// ---- a provider that restarts ----------------------------------------------------------------------

TEST(AttemptTimings, ReconnectsSpanAProvidersRestartAndNewTriesOutlastALateSlot) {
    const PlaybackController::Timings timings;
    int reconnects = 0;
    int previous = 0;
    for (int ms : timings.reconnect_backoff_ms) {
        EXPECT_GT(ms, previous) << "each wait longer than the one before";
        previous = ms;
        reconnects += ms;
    }
    EXPECT_GE(reconnects, 15000);
    EXPECT_LE(reconnects, 20000);
    int refusals = 0;
    for (int ms : timings.refusal_backoff_ms) refusals += ms;
    EXPECT_GE(refusals, 4000) << "a slot freed up to 3 s after the close is reached";
    EXPECT_GE(timings.recover_ms, 2000);
    EXPECT_LE(timings.max_requests_per_window, 8);
    EXPECT_GE(timings.request_window_s, 60.0);
}

TEST_F(AttemptTest, ALiveStreamAnswering503IsReconnectedUntilItIsBackEachTryShown) {
    ASSERT_TRUE(start_open(channel()));
    QSignalSpy reopened(controller.get(), &PlaybackController::stream_reopened);
    QSignalSpy failed(controller.get(), &PlaybackController::stream_failed);
    int busy = 2;  // the provider restarts: two reconnects meet 503
    engine->on_play = [&busy](FakeEngine& e) {
        if (busy-- > 0) {
            e.scripted_fault.http_status = 503;
            e.state_after_play = EngineState::Error;
        } else {
            e.state_after_play = EngineState::Playing;
        }
    };
    host->waiting_log.clear();
    engine->end_of_stream();
    ASSERT_TRUE(test::wait_until([&] { return reopened.count() == 1 && engine->is_playing(); }));
    EXPECT_EQ(failed.count(), 0);
    QStringList shown;
    for (const QString& w : host->waiting_log)
        if (w.startsWith(QString::fromUtf8("Yeniden")) && !shown.contains(w)) shown << w;
    EXPECT_EQ(shown, (QStringList{QString::fromUtf8("Yeniden bağlanılıyor... (1/3)"),
                                  QString::fromUtf8("Yeniden bağlanılıyor... (2/3)"),
                                  QString::fromUtf8("Yeniden bağlanılıyor... (3/3)")}));
    ASSERT_TRUE(test::wait_until([&] { return host->waiting_text.isEmpty(); }));
    EXPECT_TRUE(host->failure_text.isEmpty());
}

TEST_F(AttemptTest, ARefusalAfterTheProgramsOwnSwitchDoesNotBlameAnotherDevice) {
    ASSERT_TRUE(start_open(channel(1001)));
    engine->on_play = [](FakeEngine& e) {
        e.scripted_fault.http_status = 403;
        e.state_after_play = EngineState::Error;
    };
    QSignalSpy failed(controller.get(), &PlaybackController::stream_failed);
    host->item = channel(1002);
    controller->play_current_item();
    ASSERT_TRUE(test::wait_until([&] { return failed.count() == 1; }));
    EXPECT_TRUE(host->failure_text.startsWith(QString::fromUtf8("Sağlayıcı yayını reddetti (403)")));
    EXPECT_FALSE(host->failure_text.contains(QString::fromUtf8("başka cihaz"))) << text(host->failure_text);
    // Long after the stop (a first start): another device may hold the slot.
    controller->exit_player_to_browse();
    clock += 60;
    start(channel(1003));
    ASSERT_TRUE(test::wait_until([&] { return failed.count() == 2; }));
    EXPECT_TRUE(host->failure_text.contains(QString::fromUtf8("başka cihaz"))) << text(host->failure_text);
}

// ---- the waiting state until the picture moves ----------------------------------------------------

TEST_F(AttemptTest, TheWaitingStateStaysUntilTheFirstPictureMoves) {
    // Each row is an order of what the engine tells after the start: its
    // first picture ("picture"), the time it reads ("t=<ms>", seen by the
    // tick), with whether the waiting state shows after that step. An
    // MPEG-TS stream's time runs ahead of its pictures by up to a second
    // (its clock reference leads the pictures' own times): its picture moves
    // only once the time is that far past where it stood at the first
    // picture. The live rows are the figures of a real channel: time 181,
    // 437, 740 over a still first picture, which moves on before 1052.
    struct Step {
        const char* what;
        bool waiting;
    };
    struct Case {
        const char* name;
        ordered_json item;
        std::vector<Step> steps;
    };
    ordered_json ts_film = film(56);
    ts_film["ext"] = "ts";
    const std::vector<Case> cases = {
        {"a film moves with its time", film(),
         {{"t=0", true}, {"picture", true}, {"t=0", true}, {"t=40", false}}},
        {"a live channel's time leads its still first picture", channel(),
         {{"picture", true}, {"t=181", true}, {"t=437", true}, {"t=740", true}, {"t=1052", false}}},
        {"a film served as MPEG-TS leads as a channel does", ts_film,
         {{"picture", true}, {"t=740", true}, {"t=1000", true}, {"t=1001", false}}},
        {"the lead counts from the time under the first picture", channel(1002),
         {{"t=600", true}, {"picture", true}, {"t=1500", true}, {"t=1601", false}}},
        {"a picture that stands while the time goes on (a still with its sound) stops waiting", channel(1003),
         {{"picture", true}, {"t=500", true}, {"t=2500", false}, {"t=4500", false}}},
        {"the time before the picture is no motion", film(57),
         {{"t=300", true}, {"t=600", true}, {"picture", true}, {"t=640", false}}},
    };
    engine->picture_on_play = false;
    engine->picture_moves = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.item);
        ASSERT_TRUE(test::wait_until([&] { return engine->is_playing(); }));
        engine->set_time_ms(0);
        QSignalSpy pictures(controller.get(), &PlaybackController::first_picture);
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.what);
            const QString what = QString::fromLatin1(step.what);
            if (what == QLatin1String("picture")) {
                engine->show_picture();
                ASSERT_TRUE(test::wait_until([&] { return pictures.count() == 1; }));
            } else {
                engine->set_time_ms(what.mid(2).toLongLong());
                controller->playback_tick();
            }
            EXPECT_EQ(!host->waiting_text.isEmpty(), step.waiting) << text(host->waiting_text);
        }
        controller->exit_player_to_browse();
    }
}

TEST_F(AttemptTest, APictureThatNeverMovesWaitsOnlyUntilTheStreamCountsAsStopped) {
    // Neither the picture nor the time moves (a frozen stream, or a still
    // that the engine never clocks): the waiting state stays, and the stall
    // watch ends it as for any stream that stopped delivering: a reconnect,
    // then the message. Never a spinner for ever.
    engine->picture_moves = false;
    QSignalSpy pictures(controller.get(), &PlaybackController::first_picture);
    QSignalSpy reconnecting(controller.get(), &PlaybackController::stream_reconnecting);
    start(film());
    ASSERT_TRUE(test::wait_until([&] { return pictures.count() == 1; }));
    ASSERT_TRUE(pass_time_of(3 * controller->timings().motion_poll_ms));
    EXPECT_EQ(text(host->waiting_text), text(kBuffering)) << "a picture that stands is still waiting";
    clock += controller->timings().stall_film_ms / 1000.0;
    controller->playback_tick();
    EXPECT_EQ(reconnecting.count(), 1);
    EXPECT_TRUE(host->waiting_text.startsWith(QString::fromUtf8("Yeniden bağlanılıyor"))) << text(host->waiting_text);
}

TEST(StreamAccount, NamesServerAndUser) {
    EXPECT_EQ(stream_account(QStringLiteral("http://h:8080/live/ali/pw/1.ts")),
              stream_account(QStringLiteral("http://h:8080/movie/ali/pw/2.mkv")));
    EXPECT_NE(stream_account(QStringLiteral("http://h:8080/live/ali/pw/1.ts")),
              stream_account(QStringLiteral("http://h:8080/live/veli/pw/1.ts")));
    EXPECT_NE(stream_account(QStringLiteral("http://h:8080/live/ali/pw/1.ts")),
              stream_account(QStringLiteral("http://g:8080/live/ali/pw/1.ts")));
}
