// While a stream plays, the browse page goes on living: grids refill, modes
// switch, the catalogue is loaded again, another series' details arrive, the
// account sync runs. The stream keeps what it plays: its record under its
// own key and id, its own series' episodes, and the records it writes.
#include "main_window_fixture.h"

#include "player/player_widgets.h"
#include "player/playback_controller.h"
#include "player/vlc_engine.h"
#include "services/account/orvu_sync.h"
#include "support/media_fixtures.h"

#include <QListWidgetItem>
#include <QStackedWidget>
#include <QTemporaryDir>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

using namespace orvu;
using orvu::test::wait_until;

namespace {

const ordered_json kPlayedFilm{{"type", "vod"}, {"id", "5003"}, {"name", "Güldür Beni"}, {"ext", "mp4"}};
const ordered_json kOtherFilm{{"type", "vod"}, {"id", 5001}, {"name", "Kara Şövalye (2008)"}, {"ext", "mkv"}};

// A sync whose first round trip waits until the test lets it go, then does
// to the records what |remote| says another device did.
class HeldSync : public OrvuSync {
public:
    explicit HeldSync(std::function<void(ordered_json&)> remote)
        : OrvuSync(QString(), nullptr), _remote(std::move(remote)) {}
    bool sync(ordered_json& records) override {
        if (calls++ > 0) return false;  // later timer runs change nothing
        entered = true;
        std::unique_lock<std::mutex> lock(_mutex);
        _go.wait(lock, [this] { return _released; });
        _remote(records);
        return true;
    }
    void release() {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _released = true;
        }
        _go.notify_all();
    }
    std::atomic<int> calls{0};
    std::atomic<bool> entered{false};

private:
    std::function<void(ordered_json&)> _remote;
    std::mutex _mutex;
    std::condition_variable _go;
    bool _released = false;
};

class PlaybackOwnershipTest : public test::MediaWindowTest {
protected:
    static void SetUpTestSuite() {
        make_media([](const QTemporaryDir& folder) { return test::make_faststart_mp4(folder.filePath("long.mp4"), 20); });
    }
    void SetUp() override {
        MediaWindowTest::SetUp();
        if (HasFatalFailure()) return;
        const std::string film = media_path("long.mp4");
        panel.add_stream_file("movie", "5003", "mp4", film, "video/mp4");
        // Series 7001's first two episodes, as the panel lists them.
        panel.add_stream_file("series", "1000101", "mkv", film, "video/mp4");
        panel.add_stream_file("series", "1000102", "mp4", film, "video/mp4");
    }

    void double_click(const ordered_json& record) {
        QListWidgetItem row;
        row.setData(Qt::UserRole, QVariant::fromValue(record));
        win->on_item_double_clicked(&row);
    }
    std::string film_key() const { return panel.base_url() + "/movie/5003.mp4"; }
    ordered_json record(const std::string& key) {
        return win->watch()->watch_record(QString::fromStdString(key)).value_or(ordered_json());
    }
    // 0 until the film's record exists (it is touched with the first picture).
    qint64 recorded_time() {
        const ordered_json rec = record(film_key());
        return rec.is_object() ? rec.value("time", qint64(0)) : 0;
    }
    // The film plays and its tick has written a position past |after| ms.
    bool recorded_past(qint64 after) {
        return wait_until([&] { return recorded_time() > after; }, 12000);
    }
};

}  // namespace

TEST_F(PlaybackOwnershipTest, BrowsingDuringPlaybackLeavesTheRecordWithThePlayingFilm) {
    MainWindow* w = build_shown();
    w->switch_mode(QStringLiteral("vod"));
    ASSERT_TRUE(wait_until([&] { return w->grid()->card_list()->count() > 0; }, 8000));
    double_click(kPlayedFilm);
    ASSERT_TRUE(recorded_past(3000));

    struct Step {
        const char* what;
        std::function<void()> run;
    };
    const Step steps[] = {
        {"a grid refill (a late list answer)", [&] { w->grid()->apply_filter_and_sort(); }},
        {"a mode switch", [&] { w->switch_mode(QStringLiteral("series")); }},
        {"a reload of all data", [&] { w->resync_all_data(); }},
    };
    for (const Step& step : steps) {
        step.run();
        ASSERT_EQ(w->main_stack_for_tests()->currentWidget(), w->player()->video_page()) << step.what;
        ASSERT_TRUE(recorded_past(recorded_time())) << step.what << ": no tick wrote afterwards";
        const ordered_json rec = record(film_key());
        EXPECT_EQ(rec.value("stream_id", std::string()), "5003") << step.what << ": " << rec.dump();
        EXPECT_EQ(rec.value("type", std::string()), "vod") << step.what;
        const WatchProgress other = w->watch()->get_watch_progress(kOtherFilm);
        EXPECT_EQ(other.position_ms, 0) << step.what << ": a film never played shows progress";
        EXPECT_EQ(other.ratio, 0.0) << step.what;
    }
    EXPECT_GT(w->watch()->get_watch_progress(kPlayedFilm).position_ms, 3000);
    const ordered_json records = w->watch()->watch_history_copy();
    EXPECT_EQ(records.size(), 1u) << records.dump();
}

TEST_F(PlaybackOwnershipTest, TheFirstPictureTouchesTheFilmsRecordInTheWindowsRecords) {
    MainWindow* w = build_shown();
    w->switch_mode(QStringLiteral("vod"));
    ASSERT_TRUE(wait_until([&] { return w->grid()->card_list()->count() > 0; }, 8000));
    PlaybackController* controller = w->player()->controller();
    ASSERT_TRUE(controller);
    // Paused just after its first picture, the film never reaches the tick's
    // fourth second: a record can only be the touch's.
    bool pictured = false;
    QObject::connect(
        controller, &PlaybackController::first_picture, w,
        [&] {
            pictured = true;
            if (PlaybackEngine* e = controller->engine()) e->set_pause(true);
        },
        Qt::QueuedConnection);
    double_click(kPlayedFilm);
    ASSERT_TRUE(wait_until([&] { return pictured; }, 12000));
    ASSERT_TRUE(wait_until([&] { return record(film_key()).is_object(); }, 5000))
        << w->watch()->watch_history_copy().dump();
    const ordered_json rec = record(film_key());
    EXPECT_EQ(rec.value("time", qint64(-1)), 0) << rec.dump();
    EXPECT_EQ(rec.value("stream_id", std::string()), "5003") << rec.dump();
    EXPECT_EQ(rec.value("type", std::string()), "vod") << rec.dump();
}

TEST_F(PlaybackOwnershipTest, ARestartPutsTheFilmsRecordBackAtTheStart) {
    MainWindow* w = build_shown();
    w->switch_mode(QStringLiteral("vod"));
    ASSERT_TRUE(wait_until([&] { return w->grid()->card_list()->count() > 0; }, 8000));
    double_click(kPlayedFilm);
    ASSERT_TRUE(recorded_past(3000));
    // The record is rewound within the call, before any later tick.
    w->player()->restart_playback();
    const ordered_json rec = record(film_key());
    EXPECT_EQ(rec.value("time", qint64(-1)), 0) << rec.dump();
    EXPECT_FALSE(rec.value("finished", true)) << rec.dump();
    EXPECT_EQ(rec.value("stream_id", std::string()), "5003") << rec.dump();
}

TEST_F(PlaybackOwnershipTest, NextBeforeTheSeriesDetailsArriveNeverTakesAnotherSeries) {
    MainWindow* w = build_shown();
    w->switch_mode(QStringLiteral("series"));
    ASSERT_TRUE(wait_until([&] { return w->grid()->card_list()->count() > 0; }, 8000));
    // Series 7002's episodes are held, and stay held once back in the list.
    double_click({{"type", "series"}, {"id", 7002}, {"name", "Yıldız Gemisi"}});
    ASSERT_TRUE(wait_until([&] { return w->seasons()->series_view_active() && !w->seasons()->episodes().empty(); }, 8000));
    w->seasons()->back_to_series_list();
    w->switch_mode(QStringLiteral("home"));

    // The first episode of series 7001 from the home page, on a slow panel.
    panel.fail_action("get_series_info", test::PanelFailure::delayed(2500));
    // The series list may have fetched 7001's details for its pane already
    // (on a loaded machine it often has): forget them, so that the open below
    // starts with nothing known of 7001.
    w->details()->forget_details_for_tests({QStringLiteral("series"), QStringLiteral("7001")});
    w->pages()->open_item_from_home({{"type", "episode"},
                            {"id", "1000101"},
                            {"name", "Bölüm 1"},
                            {"series_id", 7001},
                            {"series_name", "Uzak Şehir"},
                            {"season", "1"},
                            {"episode_num", "1"},
                            {"ext", "mkv"}},
                           false);
    ASSERT_EQ(w->main_stack_for_tests()->currentWidget(), w->player()->video_page());
    EXPECT_FALSE(w->player()->play_next_episode()) << "next before the series' own episodes are known";
    EXPECT_FALSE(w->player()->controls().next_ep_btn->isEnabled());
    EXPECT_TRUE(w->player()->controller()->current_play_url().endsWith(QStringLiteral("/1000101.mkv")))
        << w->player()->controller()->current_play_url().toStdString();

    ASSERT_TRUE(wait_until([&] { return w->player()->controls().next_ep_btn->isEnabled(); }, 10000))
        << "the series' details never arrived";
    EXPECT_TRUE(w->player()->play_next_episode());
    EXPECT_TRUE(w->player()->controller()->current_play_url().endsWith(QStringLiteral("/1000102.mp4")))
        << w->player()->controller()->current_play_url().toStdString();
    w->player()->exit_player_to_browse();
}

TEST_F(PlaybackOwnershipTest, ASyncOverlappingTheTicksKeepsTheNewerRecord) {
    MainWindow* w = build_shown();
    double_click(kPlayedFilm);
    ASSERT_TRUE(recorded_past(3000));
    const std::string other_key = panel.base_url() + "/movie/5002.mp4";

    struct Case {
        const char* what;
        // The synced form of the playing film's record as the sync started
        // (|played|); null: removed.
        std::function<ordered_json(const ordered_json& played)> remote;
    };
    const Case cases[] = {
        {"an older form of the playing film",
         [](const ordered_json& played) {
             ordered_json older = played;
             older["time"] = 1000;
             older["last_updated"] = played.value("last_updated", qint64(0)) - 60;
             return older;
         }},
        {"the playing film removed", [](const ordered_json&) { return ordered_json(); }},
    };
    qint64 stamp = 2000000000;
    for (const Case& c : cases) {
        const std::string key = film_key();
        // Another device's newer record of another film comes in with it.
        const ordered_json remote_other{{"time", 120000}, {"duration", 5400000}, {"progress", 0.02},
                                        {"finished", false}, {"stream_id", "5002"}, {"type", "vod"},
                                        {"last_updated", ++stamp}};
        auto sync = std::make_shared<HeldSync>([&, key, remote_other](ordered_json& records) {
            const ordered_json changed = c.remote(records[key]);
            if (changed.is_null())
                records.erase(key);
            else
                records[key] = changed;
            records[other_key] = remote_other;
        });
        w->watch()->set_sync_engine_for_tests(sync);
        w->watch()->run_sync_now();
        ASSERT_TRUE(wait_until([&] { return sync->entered.load(); })) << c.what;
        const qint64 at_start = recorded_time();
        ASSERT_TRUE(recorded_past(at_start)) << c.what << ": no tick while the sync ran";
        sync->release();
        ASSERT_TRUE(wait_until([&] { return record(other_key) == remote_other; })) << c.what << ": no merge";

        const ordered_json kept = record(key);
        EXPECT_GT(kept.value("time", qint64(0)), at_start) << c.what << ": " << kept.dump();
        EXPECT_EQ(kept.value("stream_id", std::string()), "5003") << c.what;
    }
    w->player()->exit_player_to_browse();
}
