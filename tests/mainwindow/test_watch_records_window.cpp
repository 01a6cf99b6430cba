// The watch records on the main window: the file's older keys rewritten at
// load, a failed save leaving the old file whole, progress for the right
// item on cards, the card context menu, and dismissal from the
// continue-watching rail.
#include "core/file_writer.h"
#include "main_window_fixture.h"

#include "core/background_task.h"
#include "core/watch_records.h"
#include "mainwindow/watch_sync.h"
#include "services/account/orvu_sync.h"

#include <QAction>
#include <QDir>
#include <QListWidgetItem>
#include <QMenu>
#include <QTimer>
#include <chrono>
#include <condition_variable>

using namespace orvu;
using orvu::test::MainWindowTest;

namespace {

QString base_of(const test::FakePanel& panel) { return QString::fromStdString(panel.base_url()); }

ordered_json rec(qint64 time, qint64 duration, const char* id, const char* type) {
    return {{"time", time},       {"duration", duration}, {"progress", double(time) / duration}, {"finished", false},
            {"stream_id", id},    {"type", type},         {"last_updated", 100}};
}

// The texts of the open context menu, then a click on the entry |choose|
// (none: the menu is closed without a choice).
struct MenuDriver {
    QStringList texts;
    void arm(const QString& choose) {
        QTimer::singleShot(50, [this, choose] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            texts.clear();
            QAction* pick = nullptr;
            for (QAction* a : menu->actions()) {
                if (a->isSeparator()) continue;
                texts << a->text();
                if (a->text() == choose) pick = a;
            }
            if (pick) pick->trigger();
            menu->close();
        });
    }
};

// The records of the data directory without a window, as the window holds them.
class WatchSyncTest : public MainWindowTest {
protected:
    WatchSync* make_watch() {
        api = std::make_shared<XtreamAPI>(QString::fromStdString(panel.base_url()), QStringLiteral("demo"),
                                          QStringLiteral("secret"));
        watch = std::make_unique<WatchSync>(dir.path(), WatchSync::Parts{api, nullptr, nullptr, nullptr},
                                            WatchSync::Hooks{});
        return watch.get();
    }
    void TearDown() override {
        watch.reset();
        MainWindowTest::TearDown();
    }
    std::unique_ptr<WatchSync> watch;
};

}  // namespace

TEST_F(WatchSyncTest, TimersOfTheAccountSync) {
    WatchSync* w = make_watch();
    ASSERT_TRUE(w->account() && w->sync_engine());
    ASSERT_TRUE(w->periodic_timer());
    EXPECT_EQ(w->periodic_timer()->interval(), 300000);
    EXPECT_TRUE(w->periodic_timer()->isActive());
    ASSERT_TRUE(w->sync_timer());
    EXPECT_EQ(w->sync_timer()->interval(), 3000);
    EXPECT_TRUE(w->sync_timer()->isSingleShot());
    EXPECT_TRUE(w->sync_timer()->isActive());
    EXPECT_EQ(w->watch_history_copy(), ordered_json::object());
    w->stop_sync_timers();
    EXPECT_FALSE(w->periodic_timer()->isActive());
    EXPECT_FALSE(w->sync_timer()->isActive());
}

TEST_F(WatchSyncTest, OlderKeysAreShortenedAtLoadAndWrittenBack) {
    const QString base = base_of(panel);
    ordered_json file = ordered_json::object();
    file[(base + "/movie/demo/oldpass/5001.mkv").toStdString()] = {{"time", 1000}, {"last_updated", 10}};
    file[(base + "/movie/demo/secret/5001.mkv").toStdString()] = {{"time", 60000}, {"duration", 120000},
                                                                   {"last_updated", 20}};
    ASSERT_TRUE(dir.write_file(QStringLiteral("resume_state.json"), QByteArray::fromStdString(file.dump())));
    WatchSync* w = make_watch();
    const std::string key = (base + "/movie/5001.mkv").toStdString();
    const ordered_json records = w->watch_history_copy();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[key]["time"], 60000);
    const QByteArray saved = dir.read_file(QStringLiteral("resume_state.json"));
    EXPECT_FALSE(saved.contains("secret")) << saved.constData();
    EXPECT_TRUE(saved.contains(QByteArray::fromStdString(key)));
    EXPECT_DOUBLE_EQ(w->get_watch_progress({{"type", "vod"}, {"id", 5001}, {"ext", "mkv"}}).ratio, 0.5);
}

TEST_F(WatchSyncTest, AFailedSaveLeavesTheOldFileWhole) {
    const QByteArray before = R"({"http://x/movie/1.mp4": {"time": 60000, "duration": 120000}})";
    ASSERT_TRUE(dir.write_file(QStringLiteral("resume_state.json"), before));
    WatchSync* w = make_watch();
    // The temporary sibling cannot be written: a folder holds its name.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("resume_state.json.tmp")));
    w->store_record(QStringLiteral("http://x/movie/2.mp4"), 5000);
    w->save_records(false);
    shared_file_writer().flush();  // saves are written on the writer's thread
    EXPECT_EQ(dir.read_file(QStringLiteral("resume_state.json")), before);
    QDir(dir.path()).rmdir(QStringLiteral("resume_state.json.tmp"));
    w->save_records(false);
    shared_file_writer().flush();  // saves are written on the writer's thread
    EXPECT_TRUE(dir.read_file(QStringLiteral("resume_state.json")).contains("movie/2.mp4"));
}

// A sync run that goes on until its requests are cancelled (a slow account service).
class BlockingSync : public OrvuSync {
public:
    explicit BlockingSync(const QString& data_dir) : OrvuSync(data_dir, nullptr) {}
    bool sync(ordered_json& records) override {
        entered = true;
        std::unique_lock<std::mutex> lock(_m);
        _cv.wait_for(lock, std::chrono::seconds(20), [this] { return cancelled.load(); });
        records["h/movie/9.mp4"] = 1000;  // a result nobody must take any more
        returned = true;
        return true;
    }
    void cancel_requests() override {
        {
            std::lock_guard<std::mutex> lock(_m);
            cancelled = true;
        }
        _cv.notify_all();
        OrvuSync::cancel_requests();
    }
    std::atomic<bool> entered{false};
    std::atomic<bool> cancelled{false};
    std::atomic<bool> returned{false};

private:
    std::mutex _m;
    std::condition_variable _cv;
};

// Quitting while a sync run is under way: the run is cancelled and waited
// for, its result is dropped, and nothing of it outlives the records' owner.
TEST_F(WatchSyncTest, QuittingWhileASyncRunsCancelsItAndWaitsForIt) {
    WatchSync* w = make_watch();
    auto engine = std::make_shared<BlockingSync>(dir.path());
    w->set_sync_engine_for_tests(engine);
    w->run_sync_now();
    ASSERT_TRUE(test::wait_until([&] { return engine->entered.load(); }));
    EXPECT_TRUE(w->sync_running());
    w->run_sync_now();  // one run at a time
    QElapsedTimer clock;
    clock.start();
    watch.reset();  // the window's end
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_TRUE(engine->cancelled);
    EXPECT_TRUE(engine->returned);
    // The run lets go of the engine once its task is gone from the pool.
    EXPECT_TRUE(test::wait_until([&] { return engine.use_count() == 1; }));
}

TEST_F(MainWindowTest, ClosingTheWindowWhileASyncRunsEndsCleanly) {
    MainWindow* w = build_shown();
    auto engine = std::make_shared<BlockingSync>(dir.path());
    w->watch()->set_sync_engine_for_tests(engine);
    w->watch()->run_sync_now();
    ASSERT_TRUE(test::wait_until([&] { return engine->entered.load(); }));
    EXPECT_TRUE(w->close());
    EXPECT_EQ(quit_calls, 1);
    EXPECT_TRUE(engine->returned);
    EXPECT_FALSE(w->watch()->sync_running());
    QApplication::processEvents();
    // The cancelled run's records were not taken.
    EXPECT_FALSE(dir.read_file(QStringLiteral("resume_state.json")).contains("movie/9.mp4"));
}

// A full disk, then space again: the records are written by themselves
// within the retry interval, without another change or a quit.
TEST_F(WatchSyncTest, AFailedSaveIsWrittenAgainByItselfOnceSpaceIsBack) {
    WatchSync* w = make_watch();
    w->set_retry_interval_for_tests(40);
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("resume_state.json.tmp")));  // no room
    w->set_item_watched_status({{"type", "vod"}, {"id", 5001}, {"ext", "mkv"}}, true);
    shared_file_writer().flush();
    QTest::qWait(150);  // retries that fail
    EXPECT_FALSE(QFile::exists(dir.file_path(QStringLiteral("resume_state.json"))));
    ASSERT_TRUE(QDir(dir.path()).rmdir(QStringLiteral("resume_state.json.tmp")));  // space is back
    EXPECT_TRUE(test::wait_until([&] { return dir.read_file(QStringLiteral("resume_state.json")).contains("5001"); }));
    // The write that landed ends the retries.
    shared_file_writer().flush();
    QApplication::processEvents();
    const std::uint64_t writes = shared_file_writer().writes_done();
    QTest::qWait(150);
    EXPECT_EQ(shared_file_writer().writes_done(), writes);
}

TEST_F(MainWindowTest, CardsShowTheProgressOfTheirOwnItem) {
    // A film and an episode share id 55; the panel runs on 127.0.0.1, so a
    // substring scan would also hand film 127 the first record of the host.
    MainWindow* w = build();
    const QString base = base_of(panel);
    w->watch()->store_record(base + "/series/55.mp4", rec(120000, 2700000, "55", "episode"));
    w->watch()->store_record(base + "/movie/55.mkv", rec(2400000, 5400000, "55", "vod"));
    const ordered_json film{{"type", "vod"}, {"id", 55}, {"ext", "mkv"}};
    const ordered_json episode{{"type", "episode"}, {"id", 55}, {"ext", "mp4"}};
    EXPECT_EQ(w->watch()->get_watch_progress(film).position_ms, 2400000);
    EXPECT_EQ(w->watch()->get_watch_progress(episode).position_ms, 120000);
    EXPECT_NEAR(w->card_watch_progress(QVariant::fromValue(film)).ratio, 2400000.0 / 5400000.0, 1e-9);
    EXPECT_EQ(w->watch()->get_watch_progress({{"type", "vod"}, {"id", 127}, {"ext", "mp4"}}).position_ms, 0);
}

TEST_F(MainWindowTest, CardMenuMarksWatchedAndResets) {
    MainWindow* w = build_shown();
    w->switch_mode(QStringLiteral("vod"));
    ASSERT_TRUE(categories_loaded());
    // The grid's own fill is over before its rows are replaced by the test's:
    // a late fill would delete the rows the test goes on to use.
    ASSERT_TRUE(test::wait_until([&] { return w->grid()->card_list()->count() > 0; }, 10000));
    ASSERT_TRUE(indexed("vod"));
    settle();
    w->grid()->card_list()->clear();
    const ordered_json film{{"type", "vod"}, {"id", 5001}, {"name", "Film"}, {"ext", "mkv"}};
    auto* row = new QListWidgetItem(QStringLiteral("Film"));
    row->setData(Qt::UserRole, QVariant::fromValue(film));
    w->grid()->card_list()->addItem(row);
    auto* live = new QListWidgetItem(QStringLiteral("Kanal"));
    live->setData(Qt::UserRole, QVariant::fromValue(ordered_json{{"type", "live"}, {"id", 9}}));
    w->grid()->card_list()->addItem(live);
    QApplication::processEvents();
    const QPoint at = w->grid()->card_list()->visualItemRect(row).center();
    const QString mark = QString::fromUtf8("✓  İzlendi Olarak İşaretle");
    const QString reset = QString::fromUtf8("🔄  İzleme Geçmişini Sıfırla");
    const QString play = QString::fromUtf8("▶  Oynat");

    MenuDriver driver;
    driver.arm(mark);
    w->grid()->card_context_menu_for_tests(at);
    EXPECT_EQ(driver.texts, (QStringList{play, mark}));
    EXPECT_TRUE(w->watch()->get_watch_progress(film).finished);
    shared_file_writer().flush();  // saves are written on the writer's thread
    EXPECT_TRUE(dir.read_file(QStringLiteral("resume_state.json")).contains("5001.mkv"));

    driver.arm(reset);
    w->grid()->card_context_menu_for_tests(at);
    EXPECT_EQ(driver.texts, (QStringList{play, reset}));
    EXPECT_EQ(w->watch()->get_watch_progress(film).position_ms, 0);
    EXPECT_TRUE(w->watch()->watch_history_copy().empty());

    // A position without the finish offers both; closing the menu changes nothing.
    w->watch()->store_record(base_of(panel) + "/movie/5001.mkv", rec(600000, 5400000, "5001", "vod"));
    driver.arm(QString());
    w->grid()->card_context_menu_for_tests(at);
    EXPECT_EQ(driver.texts, (QStringList{play, mark, reset}));
    EXPECT_EQ(w->watch()->watch_history_copy().size(), 1u);

    // Live cards get no menu.
    driver.texts.clear();
    driver.arm(QString());
    w->grid()->card_context_menu_for_tests(w->grid()->card_list()->visualItemRect(live).center());
    QTest::qWait(100);
    EXPECT_TRUE(driver.texts.isEmpty());
}

TEST_F(WatchSyncTest, ContinueWatchingDismissalMarksAndSaves) {
    WatchSync* w = make_watch();
    w->store_record(QStringLiteral("h/movie/8.mkv"), rec(600000, 5400000, "8", "vod"));
    w->store_record(QStringLiteral("h/movie/8.mp4"), rec(600000, 5400000, "8", "vod"));
    EXPECT_EQ(w->remove_from_continue_watching({{"type", "series"}, {"id", 3}}), 0);
    shared_file_writer().flush();  // saves are written on the writer's thread
    EXPECT_FALSE(QFile::exists(dir.file_path(QStringLiteral("resume_state.json"))));
    EXPECT_EQ(w->remove_from_continue_watching({{"type", "vod"}, {"id", 8}}), 2);
    shared_file_writer().flush();  // saves are written on the writer's thread
    EXPECT_TRUE(dir.read_file(QStringLiteral("resume_state.json")).contains("dismissed_at"));
}
