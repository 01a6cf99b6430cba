// A stream that cannot be opened says so: on an engine error, an end before
// its first picture, or no picture within the open timeout, the play button
// shows paused and a message stays over the video, with the panel's
// connection state from a fresh check; the item's record and history stay
// as they were before the start. A click on play tries again and the message
// goes once the stream shows its picture. On the fake engine, and on the
// real libVLC engine against a loopback panel that refuses the stream or
// never answers.
#include "catalogue/continue_watching.h"
#include "core/api.h"
#include "core/i18n.h"
#include "core/watch_records.h"
#include "player/playback_controller.h"
#include "player/playback_items.h"
#include "support/controller_timings.h"
#include "support/fake_engine.h"
#include "support/fake_panel.h"
#include "support/fake_player_rig.h"
#include "support/real_player_rig.h"
#include "support/temp_app_dir.h"
#include "support/wait_until.h"

#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace orvu;
using test::FakeEngine;

namespace {

const QString kBase = QStringLiteral("http://127.0.0.1:9");
const QString kFailed = QString::fromUtf8("Yayın açılamadı");

ordered_json film(int id = 55) { return {{"type", "vod"}, {"id", id}, {"name", "Kuzey Rüzgarı"}, {"ext", "mp4"}}; }

class StreamFailureTest : public ::testing::Test, protected test::FakePlayerRig {
protected:
    static constexpr int kOpenTimeoutMs = 150;

    void SetUp() override {
        make_player(20, kBase);
        use_fixed_clock();
        test::change_timings(*controller, [](PlaybackController::Timings& t) { t.open_timeout_ms = kOpenTimeoutMs; });
    }
    void start(const ordered_json& item) {
        host->item = item;
        controller->play_current_item();
    }
    ordered_json record_of(const ordered_json& item) {
        const QString url = host->client->get_vod_url(item_id_text(item), QStringLiteral("mp4"));
        return host->records.value(record_key_for_url(url).toStdString(), ordered_json());
    }
    // Runs the event loop until a timer of |ms| started now has fired: every
    // timer of a shorter time started before it has fired too.
    static bool pass_time_of(int ms) {
        bool fired = false;
        QTimer::singleShot(ms, [&fired] { fired = true; });
        return test::wait_until([&] { return fired; }, ms + 10000);
    }
};

}  // namespace

TEST_F(StreamFailureTest, EveryWayOfNotOpeningShowsTheMessageAndLeavesRecordAndHistoryAlone) {
    struct Case {
        const char* what;
        std::function<void(FakeEngine&)> after_start;
        bool engine_stopped;  // the player ended an engine still trying
        QString text;
    };
    const QString not_playable = QString::fromUtf8("Oynatılabilir bir dosya değil · dosya boş ya da bozuk");
    const Case cases[] = {
        {"the engine reports an error", [](FakeEngine& e) { e.set_state(EngineState::Error); }, false, kFailed},
        // An answer that ended without a picture was no media.
        {"the stream ends before it ever played", [](FakeEngine& e) { e.end_of_stream(); }, false, not_playable},
        // Nothing came at all: the server did not answer.
        {"nothing played within the open timeout", [](FakeEngine&) {}, true,
         QString::fromUtf8("Sunucu yanıt vermedi · yayın gelmedi, biraz sonra yeniden deneyin")},
    };
    int id = 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine->state_after_play = EngineState::Opening;
        QSignalSpy failed(controller.get(), &PlaybackController::stream_failed);
        const ordered_json item = film(++id);
        start(item);
        EXPECT_TRUE(host->play_button_playing);
        c.after_start(*engine);
        ASSERT_TRUE(test::wait_until([&] { return !host->failure_text.isEmpty(); }));
        EXPECT_EQ(host->failure_text.toStdString(), c.text.toStdString()) << "the panel's state is not known here";
        EXPECT_FALSE(host->play_button_playing);
        EXPECT_EQ(failed.count(), 1);
        EXPECT_EQ(engine->state() == EngineState::Stopped, c.engine_stopped);

        // The film that never played has no record, no history entry and no
        // place in the continue-watching rail.
        EXPECT_TRUE(record_of(item).is_null()) << record_of(item).dump();
        const WatchProgress progress = host->get_watch_progress(item);
        EXPECT_EQ(progress.position_ms, 0);
        EXPECT_EQ(progress.ratio, 0.0);
        EXPECT_EQ(host->history->get_history_count("vod"), 0);
        EXPECT_TRUE(home::collect_continue(host->records, host->history->get_history("vod"), {}).empty());

        // The timeout of the start does not report it a second time.
        ASSERT_TRUE(pass_time_of(kOpenTimeoutMs));
        EXPECT_EQ(failed.count(), 1);
    }

    // A click on play tries again; the message goes once the stream plays.
    engine->state_after_play = EngineState::Playing;
    controller->toggle_play();
    EXPECT_TRUE(test::wait_until([&] { return host->failure_text.isEmpty() && engine->is_playing(); }));
    EXPECT_TRUE(host->play_button_playing);
    // Leaving the player takes the message with it.
    engine->state_after_play = EngineState::Opening;
    start(film(80));
    engine->set_state(EngineState::Error);
    ASSERT_TRUE(test::wait_until([&] { return !host->failure_text.isEmpty(); }));
    controller->exit_player_to_browse();
    EXPECT_TRUE(host->failure_text.isEmpty());
}

TEST_F(StreamFailureTest, StreamsThatPlayAreNeverReported) {
    QSignalSpy failed(controller.get(), &PlaybackController::stream_failed);
    start(film());
    ASSERT_TRUE(test::wait_until([&] { return controller->stream_configured(); }));
    ASSERT_TRUE(pass_time_of(kOpenTimeoutMs));
    engine->set_time_ms(5000);
    engine->end_of_stream();
    ASSERT_TRUE(pass_time_of(0));  // the end's event has arrived
    EXPECT_EQ(failed.count(), 0);
    EXPECT_TRUE(host->failure_text.isEmpty());
}

TEST_F(StreamFailureTest, AnEarlyErrorOffersNoResume) {
    const QString url = host->client->get_vod_url(QStringLiteral("70"), QStringLiteral("mp4"));
    host->records[record_key_for_url(url).toStdString()] = {
        {"time", 2400000}, {"duration", 5400000}, {"finished", false}, {"stream_id", "70"}, {"type", "vod"}};
    host->history->add_to_history(QStringLiteral("vod"), film(70));  // watched before
    engine->state_after_play = EngineState::Opening;
    start(film(70));
    engine->set_state(EngineState::Error);
    ASSERT_TRUE(test::wait_until([&] { return !host->failure_text.isEmpty(); }));
    ASSERT_TRUE(pass_time_of(controller->timings().resume_delay_ms));
    EXPECT_TRUE(host->resume_questions.isEmpty());
    EXPECT_EQ(record_of(film(70))["time"], 2400000) << "the resume point stays for a later start";
    EXPECT_EQ(home::collect_continue(host->records, host->history->get_history("vod"), {}).size(), 1u)
        << "a film with a position stays in the continue-watching rail";
}

TEST(StreamFailureText, NamesThePanelsConnectionStateWhenKnown) {
    struct Case {
        const char* status;
        bool banned;
        bool cache;
        const char* text;
    };
    const Case cases[] = {
        {"unknown", false, false, "Yayın açılamadı"},
        {"error", false, false, "Yayın açılamadı"},
        {"online", false, false, "Yayın açılamadı"},  // a panel that answers says nothing of the stream
        {"ip_banned", true, true, "Yayın açılamadı · IP Engelli (Önbellek)"},
        {"offline_cache", false, true, "Yayın açılamadı · Çevrimdışı (Önbellek)"},
    };
    for (const Case& c : cases) {
        ConnectionState state;
        state.connection_status = QString::fromLatin1(c.status);
        state.is_ip_banned = c.banned;
        state.is_cache_mode = c.cache;
        EXPECT_EQ(stream_failure_text(&state), QString::fromUtf8(c.text)) << c.status;
    }
    EXPECT_EQ(stream_failure_text(nullptr), kFailed);
}

// ---- the real engine against a loopback panel ----------------------------------------------------

namespace {

const std::string kUser = "user-kx";
const std::string kPass = "pw-Zq81x";

class RealStreamFailureTest : public ::testing::Test, protected test::RealPlayerRig {
protected:
    void SetUp() override {
        panel = std::make_unique<test::FakePanel>(kUser, kPass);
        engine = make_engine();
        ASSERT_TRUE(engine->is_valid());
        ASSERT_TRUE(show_player(*panel, kUser, kPass, dir.file_path("history.json")));
        // Signed in: the panel's last answer said online.
        ASSERT_TRUE(host->client->authenticate().ok);
        ASSERT_EQ(host->client->connection_state().connection_status, QStringLiteral("online"));
        host->checks_connection = true;
    }
    void TearDown() override {
        controller.reset();
        engine.reset();
    }
    void start_film(const char* id) {
        host->item = {{"type", "vod"}, {"id", id}, {"name", "Kapalı Film"}, {"ext", "mp4"}};
        controller->play_current_item();
    }

    test::ScopedAppDir dir;
    std::unique_ptr<test::FakePanel> panel;
};

}  // namespace

TEST_F(RealStreamFailureTest, APanelThatRefusesTheStreamShowsTheMessageWithinTheTimeout) {
    panel->server().set_response(test::FakePanel::stream_path("movie", kUser, kPass, "56", "mp4"),
                                 test::FakeResponse::text("Forbidden", 403));
    const int timeout = controller->timings().open_timeout_ms;
    ASSERT_EQ(timeout, 15000);
    start_film("56");
    ASSERT_TRUE(test::wait_until([&] { return !host->failure_text.isEmpty(); }, timeout + 2000));
    // The message names the refusal (often the account's connection limit).
    EXPECT_TRUE(host->failure_text.startsWith(QString::fromUtf8("Sağlayıcı yayını reddetti (403)")))
        << host->failure_text.toStdString();
    EXPECT_FALSE(host->play_button_playing);
    EXPECT_GE(panel->server().count(test::FakePanel::stream_path("movie", kUser, kPass, "56", "mp4")), 1);
    EXPECT_EQ(host->get_watch_progress(host->item).position_ms, 0);
}

// The panel went down after the sign-in: the message names the state of a
// fresh check, not the "online" of the panel's last answer.
TEST_F(RealStreamFailureTest, APanelThatWentDownIsNamedOffline) {
    panel->server().stop();
    start_film("55");
    ASSERT_TRUE(test::wait_until(
        [&] { return host->failure_text == QString::fromUtf8("Yayın açılamadı · Çevrimdışı (Önbellek)"); }, 20000))
        << host->failure_text.toStdString();
    EXPECT_FALSE(host->play_button_playing);
}

TEST_F(RealStreamFailureTest, APanelThatNeverAnswersShowsTheMessageAfterTheTimeout) {
    test::FakeResponse silent = test::FakeResponse::text("late", 200);
    silent.delay_ms = 2500;
    panel->server().set_response(test::FakePanel::stream_path("movie", kUser, kPass, "57", "mp4"), silent);
    test::change_timings(*controller, [](PlaybackController::Timings& t) { t.open_timeout_ms = 600; });
    start_film("57");
    ASSERT_TRUE(test::wait_until([&] { return !host->failure_text.isEmpty(); }, 10000));
    // It says what happened; the panel that answers the sign-in is not named.
    EXPECT_EQ(host->failure_text.toStdString(), "Sunucu yanıt vermedi · yayın gelmedi, biraz sonra yeniden deneyin");
    EXPECT_FALSE(host->play_button_playing);
    EXPECT_FALSE(engine->is_playing());
}
