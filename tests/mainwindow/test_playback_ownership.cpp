// While a stream plays, the browse page goes on living: grids refill, modes
// switch, the catalogue is loaded again, another series' details arrive, the
// account sync runs. The stream keeps what it plays: its record under its
// own key and id, its own series' episodes, and the records it writes. Next
// and previous episode, pressed as a user presses N and P, keep every record
// to the time of its own stream.
#include "main_window_fixture.h"

#include "core/file_writer.h"
#include "player/player_widgets.h"
#include "player/playback_controller.h"
#include "player/vlc_engine.h"
#include "services/account/orvu_sync.h"
#include "support/media_fixtures.h"
#include "support/test_gate.h"

#include <QFile>
#include <QListWidgetItem>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

using namespace orvu;
using orvu::test::wait_until;

namespace {

const ordered_json kPlayedFilm{{"type", "vod"}, {"id", "5003"}, {"name", "Güldür Beni"}, {"ext", "mp4"}};
const ordered_json kOtherFilm{{"type", "vod"}, {"id", 5001}, {"name", "Kara Şövalye (2008)"}, {"ext", "mkv"}};
// The first episode of series 7001, as the home page opens it.
const ordered_json kFirstEpisode{{"type", "episode"},  {"id", "1000101"},   {"name", "Bölüm 1"},
                                 {"series_id", 7001},  {"series_name", "Uzak Şehir"},
                                 {"season", "1"},      {"episode_num", "1"}, {"ext", "mkv"}};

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
        // Season 1 of series 7001, as the panel lists it.
        panel.add_stream_file("series", "1000101", "mkv", film, "video/mp4");
        panel.add_stream_file("series", "1000102", "mp4", film, "video/mp4");
        panel.add_stream_file("series", "1000103", "mkv", film, "video/mp4");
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
    std::string episode_key(const char* id_ext) const { return panel.base_url() + "/series/" + id_ext; }

    PlaybackController* controller() { return win->player()->controller(); }
    // The playing stream's time; -1 while the engine cannot tell.
    qint64 engine_time() {
        PlaybackEngine* e = controller()->engine();
        return e && e->is_playing() ? e->time() : -1;
    }
    void press(Qt::Key k) { QTest::keyClick(win->player()->video_page(), k); }
    bool on_player() { return win->main_stack_for_tests()->currentWidget() == win->player()->video_page(); }
    // The playing episode is |id| and has played past |ms|.
    ::testing::AssertionResult plays(const QString& id, qint64 ms) {
        if (wait_until([&] { return controller()->current_play_url().contains("/" + id + ".") && engine_time() > ms; },
                       15000))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "playing " << controller()->current_play_url().toStdString() << " at "
                                             << engine_time() << ", not " << id.toStdString() << " past " << ms;
    }
    qint64 recorded(const std::string& key) {
        const ordered_json rec = record(key);
        return rec.is_object() ? rec.value("time", qint64(0)) : -1;
    }

    // Watches the window's records at every turn of the event loop: each
    // record's time must be one its own stream has shown, and nothing may
    // change once the player is left.
    struct Watch {
        PlaybackOwnershipTest& t;
        QTimer timer;
        ordered_json last = ordered_json::object();
        std::map<std::string, qint64> seen;  // record key -> the furthest time its stream showed
        QStringList faults;
        bool left = false;

        explicit Watch(PlaybackOwnershipTest& test) : t(test) {
            timer.setInterval(0);
            QObject::connect(&timer, &QTimer::timeout, [this] { look(); });
            timer.start();
        }
        void look() {
            const QString url = t.controller()->current_play_url();
            const std::string playing = t.controller()->playing().record_key.toStdString();
            const qint64 now = t.engine_time();
            if (!left && !playing.empty() && now > seen[playing]) seen[playing] = now;
            const ordered_json records = t.win->watch()->watch_history_copy();
            for (auto it = records.begin(); it != records.end(); ++it) {
                if (last.contains(it.key()) && last[it.key()] == *it) continue;
                const qint64 time = it->value("time", qint64(0));
                const QString line = QStringLiteral("%1: time %2, its stream showed at most %3 (playing %4)")
                                         .arg(QString::fromStdString(it.key()).section('/', -1))
                                         .arg(time)
                                         .arg(seen[it.key()])
                                         .arg(url.section('/', -1));
                if (left) faults << "written after the player was left: " + line;
                // The tick reads the engine a moment before this look: one
                // tick's worth of play may lie between.
                else if (time > seen[it.key()] + 600)
                    faults << "a time its own stream never showed: " + line;
            }
            last = records;
        }
    };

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
    // Series 7001's details (its episode lists) are held at the panel from
    // the start until after the open below: no pane, list or player can know
    // them by then, whatever the order of work on a loaded machine.
    auto gate = std::make_shared<test::Gate>();
    test::PanelFailure held = test::PanelFailure::delayed(0);
    held.applies_to = [](const test::FakeRequest& r) { return r.param("series_id") == "7001"; };
    held.before_answer = [gate] { gate->wait(); };
    panel.fail_action("get_series_info", held);
    struct Release {
        std::shared_ptr<test::Gate> gate;
        ~Release() { gate->release(); }  // never leave the server thread waiting
    } release{gate};

    MainWindow* w = build_shown();
    w->switch_mode(QStringLiteral("series"));
    ASSERT_TRUE(wait_until([&] { return w->grid()->card_list()->count() > 0; }, 8000));
    // Series 7002's episodes are held, and stay held once back in the list.
    double_click({{"type", "series"}, {"id", 7002}, {"name", "Yıldız Gemisi"}});
    ASSERT_TRUE(wait_until([&] { return w->seasons()->series_view_active() && !w->seasons()->episodes().empty(); }, 8000));
    w->seasons()->back_to_series_list();
    w->switch_mode(QStringLiteral("home"));

    // The first episode of series 7001 from the home page.
    w->pages()->open_item_from_home(kFirstEpisode, false);
    ASSERT_EQ(w->main_stack_for_tests()->currentWidget(), w->player()->video_page());
    EXPECT_FALSE(w->player()->play_next_episode()) << "next before the series' own episodes are known";
    EXPECT_FALSE(w->player()->controls().next_ep_btn->isEnabled());
    EXPECT_TRUE(w->player()->controller()->current_play_url().endsWith(QStringLiteral("/1000101.mkv")))
        << w->player()->controller()->current_play_url().toStdString();

    gate->release();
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

TEST_F(PlaybackOwnershipTest, EachEpisodesRecordHoldsTheTimeOfItsOwnStream) {
    using Places = std::vector<std::pair<std::string, qint64>>;  // record key -> the time its episode was left at
    struct Case {
        const char* what;
        // Presses the keys once episode 1 plays with its neighbours known;
        // gives the places of the episodes it left (the one playing at the
        // end is left by Esc).
        std::function<Places()> run;
    };
    const Case cases[] = {
        {"N at once",
         [this] {
             press(Qt::Key_N);

             EXPECT_TRUE(plays("1000102", 4500));
             return Places{};
         }},
        {"N within the first 3 s",
         [this] {
             EXPECT_TRUE(plays("1000101", 1500));
             press(Qt::Key_N);
             EXPECT_TRUE(plays("1000102", 4500));
             return Places{};
         }},
        {"N twice quickly",
         [this] {
             EXPECT_TRUE(plays("1000101", 5000));
             const Places left{{episode_key("1000101.mkv"), engine_time()}};
             press(Qt::Key_N);
             press(Qt::Key_N);
             EXPECT_TRUE(plays("1000103", 4500));
             return left;
         }},
        {"N, then the previous episode",
         [this] {
             EXPECT_TRUE(plays("1000101", 6000));
             press(Qt::Key_N);
             EXPECT_TRUE(plays("1000102", 4500));
             const Places left{{episode_key("1000102.mp4"), engine_time()}};
             press(Qt::Key_P);
             EXPECT_TRUE(plays("1000101", 3500));
             return left;
         }},
        {"leaving right after N",
         [this] {
             EXPECT_TRUE(plays("1000101", 5000));
             const Places left{{episode_key("1000101.mkv"), engine_time()}};
             press(Qt::Key_N);
             return left;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (win) {
            win->hide();
            win.reset();
        }
        shared_file_writer().flush();
        QFile::remove(dir.file_path("resume_state.json"));
        MainWindow* w = build_shown();
        w->pages()->open_item_from_home(kFirstEpisode, false);
        ASSERT_TRUE(wait_until(
            [&] {
                return on_player() && !controller()->current_play_url().isEmpty() &&
                       w->player()->controls().next_ep_btn->isEnabled();
            },
            10000))
            << "the episode did not start, or its series' episodes never arrived";
        Watch watch(*this);
        Places left = c.run();
        if (HasFatalFailure()) return;
        watch.look();
        const qint64 now = engine_time();
        if (now > 0) left.emplace_back(controller()->playing().record_key.toStdString(), now);
        press(Qt::Key_Escape);
        ASSERT_FALSE(on_player());
        watch.look();
        watch.left = true;
        // Each episode left keeps the place it showed last (a tick's record
        // may lie up to a tick behind it, never before it).
        for (const auto& [key, at] : left) {
            if (at <= 3000) continue;  // nothing of a stream's first seconds is kept
            EXPECT_GE(recorded(key), at) << key << ": " << w->watch()->watch_history_copy().dump();
            EXPECT_LE(recorded(key), watch.seen[key] + 600) << key;
        }
        // The player stays left: its tick is stopped, and the records stay as
        // they are through a few of the tick's beats.
        EXPECT_FALSE(controller()->seek_timer()->isActive());
        QTest::qWait(4 * controller()->timings().tick_ms);
        watch.look();
        EXPECT_TRUE(watch.faults.isEmpty()) << watch.faults.join("\n").toStdString();
    }
}

// An episode played to its end is kept as watched to its end, and the next
// episode starts by itself, at its start.
TEST_F(PlaybackOwnershipTest, AnEpisodePlayedToItsEndGoesOnToTheNext) {
    MainWindow* w = build_shown();
    w->pages()->open_item_from_home(kFirstEpisode, false);
    ASSERT_TRUE(wait_until(
        [&] { return on_player() && w->player()->controls().next_ep_btn->isEnabled(); }, 10000));
    ASSERT_TRUE(plays("1000101", 500));
    const qint64 length = controller()->engine()->length();
    ASSERT_GT(length, 15000);
    controller()->seek_relative(length);  // as far as it goes: its end
    ASSERT_TRUE(plays("1000102", 0));
    EXPECT_LT(engine_time(), 5000);
    const ordered_json first = record(episode_key("1000101.mkv"));
    EXPECT_GE(first.value("time", qint64(0)), length - 1000) << first.dump();
    EXPECT_TRUE(first.value("finished", false)) << first.dump();
}
