// The player inside the main window: a double click on a film, episode or
// channel card plays it on the player page through the window's libVLC
// engine, and leaving the player returns to the page that started it.
#include "main_window_fixture.h"

#include "core/background_task.h"
#include "core/file_writer.h"
#include "home/home_page.h"
#include "library/library_pages.h"
#include "player/playback_controller.h"
#include "player/player_widgets.h"
#include "player/vlc_engine.h"
#include "support/media_fixtures.h"

#include <QLabel>
#include <QListWidgetItem>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>

using namespace orvu;
using orvu::test::MainWindowTest;
using orvu::test::wait_until;

namespace {

class PlayerInWindowTest : public test::MediaWindowTest {
protected:
    static void SetUpTestSuite() {
        make_media([](const QTemporaryDir& folder) {
            return test::make_faststart_mp4(folder.filePath("film.mp4"), 4) &&
                   test::make_faststart_mp4(folder.filePath("long.mp4"), 9) &&
                   test::make_mpegts(folder.filePath("live.ts"), 4);
        });
    }
    void SetUp() override {
        MediaWindowTest::SetUp();
        if (HasFatalFailure()) return;
        const std::string film = media_path("film.mp4");
        panel.add_stream_file("movie", "5002", "mp4", film, "video/mp4");
        panel.add_stream_file("series", "7001", "mp4", film, "video/mp4");
        panel.add_stream_file("movie", "5003", "mp4", media_path("long.mp4"), "video/mp4");
        panel.add_stream_file("live", "101", "ts", media_path("live.ts"), "video/mp2t");
    }

    void double_click(const ordered_json& record) {
        QListWidgetItem row;
        row.setData(Qt::UserRole, QVariant::fromValue(record));
        win->on_item_double_clicked(&row);
    }
    bool plays() {
        return wait_until([this] { return win->player()->engine() && win->player()->engine()->is_playing(); }, 8000);
    }
};

const ordered_json kFilm{{"type", "vod"}, {"id", 5002}, {"name", "Hızlı Takip"}, {"ext", "mp4"}};
const ordered_json kChannel{{"type", "live"}, {"id", 101}, {"name", "TRT Spor HD"}};
const ordered_json kEpisode{{"type", "episode"}, {"id", 7001}, {"name", "Pilot"}, {"full_title", "Dizi - S01E01"},
                            {"season", "1"}, {"ext", "mp4"}};

}  // namespace

TEST_F(PlayerInWindowTest, DoubleClickOnCardsPlaysOnThePlayerPage) {
    MainWindow* w = build_shown();
    ASSERT_TRUE(w->player()->controller());
    EXPECT_EQ(w->player()->seek_timer(), w->player()->controller()->seek_timer());

    struct Row {
        ordered_json record;
        QString title;
        bool live;
    };
    for (const Row& row : {Row{kFilm, "Hızlı Takip", false}, Row{kEpisode, "Dizi - S01E01", false},
                           Row{kChannel, "TRT Spor HD", true}}) {
        double_click(row.record);
        EXPECT_EQ(w->main_stack_for_tests()->currentWidget(), w->player()->video_page()) << row.record.dump();
        EXPECT_EQ(w->main_stack_for_tests()->currentIndex(), MainWindow::PAGE_PLAYER);
        EXPECT_EQ(w->player()->header().header_title_label->text(), row.title);
        EXPECT_TRUE(w->player()->seek_timer()->isActive());
        EXPECT_EQ(w->player()->controls().live_badge->isVisibleTo(w->player()->controls().controls_widget), row.live);
        ASSERT_TRUE(plays()) << row.record.dump();
        // The engine may still report the previous row's stream as playing
        // while the new one opens: the new start counts once the controller's
        // tick has seen it play, which may take as long as a start does.
        EXPECT_TRUE(wait_until([&] { return w->player()->controller()->stream_configured(); }, 8000));
    }
    EXPECT_FALSE(w->sidebar_for_tests()->isVisible()) << "the player page shows no chrome";
    w->player()->exit_player_to_browse();
    EXPECT_EQ(w->main_stack_for_tests()->currentWidget(), w->browse_page_for_tests());
    EXPECT_FALSE(w->player()->seek_timer()->isActive());
    EXPECT_FALSE(w->player()->engine()->is_playing());
}

TEST_F(PlayerInWindowTest, LeavingReturnsToThePageThatOpened) {
    MainWindow* w = build_shown();
    ASSERT_TRUE(categories_loaded());

    w->pages()->open_item_from_home(kFilm, false);
    ASSERT_TRUE(wait_until([&] { return w->main_stack_for_tests()->currentWidget() == w->player()->video_page(); }, 12000));
    w->player()->exit_player_to_browse();
    EXPECT_EQ(w->main_stack_for_tests()->currentWidget(), w->home_page());

    w->pages()->open_item_from_library(kChannel, QStringLiteral("favorites"));
    ASSERT_TRUE(wait_until([&] { return w->main_stack_for_tests()->currentWidget() == w->player()->video_page(); }, 12000));
    // A live restart from the player keeps the page to return to.
    w->player()->restart_playback();
    w->player()->exit_player_to_browse();
    EXPECT_EQ(w->main_stack_for_tests()->currentWidget(), w->favorites_page());

    // A card of the browse page returns to the browse page.
    w->switch_mode(QStringLiteral("vod"));
    double_click(kFilm);
    w->player()->exit_player_to_browse();
    EXPECT_EQ(w->main_stack_for_tests()->currentWidget(), w->browse_page_for_tests());
}

TEST_F(PlayerInWindowTest, ClosingStopsAndReleasesTheEngine) {
    MainWindow* w = build_shown();
    double_click(kFilm);
    ASSERT_TRUE(plays());
    w->close();
    EXPECT_FALSE(w->player()->engine());
    EXPECT_EQ(w->player()->media_player(), nullptr);
    EXPECT_EQ(w->player()->vlc_instance(), nullptr);
    EXPECT_EQ(w->player()->controller()->engine(), nullptr);
    w->player()->stop_playback();  // after the release: still harmless
    EXPECT_TRUE(QFile::exists(dir.file_path("resume_state.json")));
}

TEST_F(PlayerInWindowTest, ClosingInTheMiddleOfAChannelStopEndsCleanly) {
    MainWindow* w = build_shown();
    double_click(kChannel);
    ASSERT_TRUE(plays());
    w->player()->stop_playback();  // the engine's worker is stopping the channel now
    w->close();           // waits for the stop (bounded), then releases the player and the instance
    EXPECT_EQ(quit_calls, 1);
    EXPECT_FALSE(w->player()->engine());
    EXPECT_EQ(w->player()->media_player(), nullptr);
    // The close waits for libVLC only so long; on a busy machine the worker
    // finishes its stop after the close has returned, and then ends.
    EXPECT_TRUE(wait_until([] { return VlcEngine::live_workers() == 0; }, 30000))
        << "the engine's worker ends once libVLC has stopped";
}

TEST_F(PlayerInWindowTest, APlayedFilmLeavesARecordWithoutCredentials) {
    MainWindow* w = build_shown();
    const ordered_json film{{"type", "vod"}, {"id", 5003}, {"name", "Uzun"}, {"ext", "mp4"}};
    double_click(film);
    ASSERT_TRUE(plays());
    const std::string key = QString::fromStdString(panel.base_url() + "/movie/5003.mp4").toStdString();
    ASSERT_TRUE(wait_until([&] {
        const std::optional<ordered_json> record = w->watch()->watch_record(QString::fromStdString(key));
        return record && record->is_object() && record->value("time", 0) > 3000;
    }, 12000));
    w->player()->exit_player_to_browse();
    shared_file_writer().flush();  // the record is written on the file writer's thread
    const QByteArray saved = dir.read_file("resume_state.json");
    EXPECT_TRUE(saved.contains(QByteArray::fromStdString(key))) << saved.constData();
    EXPECT_FALSE(saved.contains("secret")) << saved.constData();
    EXPECT_FALSE(saved.contains("/demo/")) << saved.constData();
    const WatchProgress p = w->watch()->get_watch_progress(film);
    EXPECT_GT(p.position_ms, 3000);
    EXPECT_GT(p.duration_ms, 8000);
}

TEST_F(PlayerInWindowTest, EscapeAnswersTheResumeQuestionAndKeepsThePosition) {
    settings().set(QStringLiteral("playback_ux.resume_mode"), "ask");
    MainWindow* w = build_shown();
    const std::string key = QString::fromStdString(panel.base_url() + "/movie/5003.mp4").toStdString();
    w->watch()->store_record(QString::fromStdString(key),
                             {{"time", 2400000}, {"duration", 5400000}, {"finished", false},
                              {"stream_id", "5003"}, {"type", "vod"}, {"last_updated", 1}});
    qint64 held = -1;
    bool asked = false;
    bool still_open = false;
    // Runs inside the question's own loop: the film plays on for a while,
    // then Escape goes to the dialog.
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog || asked) return;
        asked = true;
        poll.stop();
        wait_until([&] { return w->player()->engine()->time() > 3500; }, 8000);
        held = w->watch()->watch_record(QString::fromStdString(key)).value_or(ordered_json::object()).value(
            "time", qint64(-1));
        QTest::keyClick(dialog, Qt::Key_Escape);
        QApplication::processEvents();
        still_open = QApplication::activeModalWidget() == dialog;
        if (still_open) dialog->close();  // never leave the test hanging in the question
    });
    poll.start();
    double_click({{"type", "vod"}, {"id", 5003}, {"name", "Uzun"}, {"ext", "mp4"}});
    ASSERT_TRUE(wait_until([&] { return asked && !QApplication::activeModalWidget(); }, 12000));
    EXPECT_EQ(held, 2400000) << "the tick wrote over the stored position while the question was open";
    EXPECT_FALSE(still_open);
    EXPECT_EQ(w->main_stack_for_tests()->currentWidget(), w->player()->video_page()) << "Escape left the player instead";
    EXPECT_NE(w->player()->controls().time_label_cur->text(), QStringLiteral("40:00"))
        << "Escape resumed instead of starting over";
    w->player()->exit_player_to_browse();
}
