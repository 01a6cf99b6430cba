// The main window's side windows, language switch, logout and closing.
#include "player/player_state.h"
#include "main_window_fixture.h"

#include "core/file_writer.h"
#include "core/stores.h"

#include "ui/sidebar_button.h"
#include "ui/smooth_list.h"
#include "ui/sort_combo.h"
#include "library/library_pages.h"
#include "player/playback_host.h"
#include "player/player_widgets.h"
#include "services/status/announcement_flyout.h"
#include "services/account/orvu_account.h"
#include "services/account/orvu_account_dialog.h"
#include "services/account/orvu_sync.h"

#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidgetItem>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTimer>
#include <atomic>

using namespace orvu;
using orvu::test::MainWindowTest;
using orvu::test::wait_until;

namespace {

// A sync engine that counts what the window asks of it.
class CountingSync : public OrvuSync {
public:
    // The directory goes straight to the base engine. Tests that read orvu_sync_state.json or the
    // sign-out state pass dir.path(), so the base class works in the directory where
    // dir.read_file() looks.
    explicit CountingSync(const QString& data_dir = QString()) : OrvuSync(data_dir, nullptr) {}
    // Counts the run, leaves the records as they came and does not call the base sync. A run in
    // these tests is therefore nothing but a step of the counter.
    bool sync(ordered_json& records) override {
        ++calls;
        return false;
    }
    // Counts without calling the base reset, so a test can tell this path from the sign-out path
    // by looking at which counter moved.
    void reset() override { ++waiting_resets; }
    // Counts and then lets the base do its sign-out reset, because tests look at what that leaves
    // behind: the state file and reset_pending().
    void reset_at_sign_out() override {
        ++resets;
        OrvuSync::reset_at_sign_out();
    }
    // Atomic because a run started by run_sync_now() happens on another thread while the test
    // polls the number from its own.
    std::atomic<int> calls{0};
    std::atomic<int> resets{0};
    // Calls of reset() land here and calls of reset_at_sign_out() in resets. A sign-out has to
    // leave this one at 0.
    std::atomic<int> waiting_resets{0};
};

// Reads what is really on disk instead of asking settings(), whose answer in memory would hide a
// save that failed. A file that does not parse gives an empty object, so value() with a default
// still works on the result.
ordered_json settings_file(const orvu::test::ScopedAppDir& dir) {
    const std::optional<ordered_json> j = parse_json(dir.read_file(QStringLiteral("settings.json")));
    return j ? *j : ordered_json::object();
}

}  // namespace

// The stored percentage goes to the bar as a fraction and back again at close. Cutting off the
// decimals on the way back would turn 57 into 56, and the level would sink a little with each
// start.
TEST_F(MainWindowTest, ClosingStoresTheVolumeRounded) {
    settings().set(QStringLiteral("audio.volume"), 57);
    MainWindow* w = build();
    EXPECT_DOUBLE_EQ(w->player()->controls().volume_bar->value(), 0.57);
    w->close();
    EXPECT_EQ(settings().get_int(QStringLiteral("audio.volume")), 57);  // untouched: stays 57
    // The fallback is true, so a missing value would fail here: the false has to come from the
    // settings themselves.
    EXPECT_FALSE(settings().get_bool(QStringLiteral("audio.muted"), true));
}

// Covers the three ways volume and mute combine at close. Mute is saved on its own, and the level
// is left out when the bar stands at 0 while muted, so the next start still knows how loud it was.
TEST_F(MainWindowTest, ClosingSavesVolumeAndMuteToTheSettingsFile) {
    struct Case {
        double bar;
        bool muted;
        int stored_volume;
    };
    // In the second case the bar is at 0 and muted, so the 57 set before the build survives. In
    // the third the bar still shows 0.3, so 30 is stored although the sound is muted.
    const Case cases[] = {{0.55, false, 55}, {0.0, true, 57}, {0.3, true, 30}};
    for (const Case& c : cases) {
        // The settings outlive each window. Without starting again from 57, the second case would
        // find the 55 stored by the first.
        settings().set(QStringLiteral("audio.volume"), 57);
        settings().set(QStringLiteral("audio.muted"), false);
        MainWindow* w = build();
        w->player()->controls().volume_bar->setValue(c.bar);
        w->player()->player_state()->set_muted(c.muted);
        w->close();
        // There is no flush before this read: by the time close() returns, the values must already
        // be in the file.
        const ordered_json file = settings_file(dir);
        EXPECT_EQ(file["audio"]["volume"], c.stored_volume) << c.bar;
        EXPECT_EQ(file["audio"]["muted"], c.muted) << c.bar;
        // Destroys the window that w points to, so the next round builds on nothing left over from
        // this one.
        win.reset();
    }
}

TEST_F(MainWindowTest, ClosingStopsEverythingAndQuits) {
    MainWindow* w = build();
    // This position is put in the watch records before the close. Finding 42000 in
    // resume_state.json afterwards shows that closing wrote them out.
    w->watch()->store_record(QStringLiteral("http://x/movie/u/p/5001.mkv"), {{"time", 42000}, {"duration", 100000}});
    // Shared ownership lets the test go on reading the counter whatever the window does with its
    // own share while closing.
    auto counting = std::make_shared<CountingSync>(dir.path());
    w->watch()->set_sync_engine_for_tests(counting);
    // These three timers are started by hand. If they had not been running, finding them inactive
    // after the close would prove nothing.
    w->player()->seek_timer()->start();
    w->player()->mouse_poll_timer()->start();
    w->search()->debounce_timer()->start();

    // close() returns true when the window accepted the event. The object itself lives on in the
    // fixture, which is why its timers and pages can still be asked below.
    EXPECT_TRUE(w->close());
    // The fixture counts the requests to quit, so the test process keeps running.
    EXPECT_EQ(quit_calls, 1);
    EXPECT_FALSE(w->player()->seek_timer()->isActive());
    EXPECT_FALSE(w->player()->mouse_poll_timer()->isActive());
    EXPECT_FALSE(w->search()->debounce_timer()->isActive());
    EXPECT_FALSE(w->watch()->periodic_timer()->isActive());
    EXPECT_FALSE(w->watch()->sync_timer()->isActive());
    // Both playback objects must be gone when close() returns, not merely when the window is
    // destroyed later.
    EXPECT_EQ(w->player()->media_player(), nullptr);
    EXPECT_EQ(w->player()->vlc_instance(), nullptr);
    const std::optional<ordered_json> saved = parse_json(dir.read_file(QStringLiteral("resume_state.json")));
    ASSERT_TRUE(saved);
    EXPECT_EQ((*saved)["http://x/movie/u/p/5001.mkv"]["time"], 42000);

    // A closed window never syncs, whatever asks it to.
    w->watch()->schedule_sync(0);
    w->watch()->run_sync_now();
    // A run that must not happen cannot be waited for, so the test gives the zero-delay request
    // and the direct one 30 ms to show themselves before it looks at the counter.
    QTest::qWait(30);
    EXPECT_EQ(counting->calls, 0);
}

// The disk fills while the program runs: the language switch and the
// history entry of a film played then cannot be written. Once space is
// back, closing the window writes both.
TEST_F(MainWindowTest, SavesThatFailedAreWrittenAtClose) {
    // The notice is one object shared by the whole process. It is reset here and again at the end,
    // so the failures provoked in between do not carry over to other tests.
    SaveFailureNotice::instance().reset_for_tests();
    MainWindow* w = build();
    // Writes queued while the window was built must be finished before the way is blocked, or they
    // would fail along with the two saves under test.
    shared_file_writer().flush();
    QDir data(dir.path());
    // A directory that holds the temporary file's name keeps a file of that name from being opened
    // for writing, which makes the save fail without really filling a disk.
    ASSERT_TRUE(data.mkdir(QStringLiteral("settings.json.tmp")));  // no room for the temporary files
    ASSERT_TRUE(data.mkdir(QStringLiteral("history.json.tmp")));
    settings().set(QStringLiteral("language"), "en");
    w->history_manager()->add_to_history(QStringLiteral("vod"), {{"id", 5001}, {"name", "Kara"}, {"type", "vod"}});
    // Forces both attempts to happen while the directories are still in the way. Left in the
    // queue, the writes could run after the rmdir calls and succeed the first time.
    shared_file_writer().flush();
    // Confirms that the failure took place. The default covers a settings file that has no
    // language in it or does not exist yet.
    EXPECT_NE(settings_file(dir).value("language", std::string()), "en");

    // rmdir() removes empty directories only, so success here also shows that nothing was written
    // inside.
    ASSERT_TRUE(data.rmdir(QStringLiteral("settings.json.tmp")));  // space is back
    ASSERT_TRUE(data.rmdir(QStringLiteral("history.json.tmp")));
    // The history is not touched again after the failed save, so its entry can reach the disk only
    // if the close retries what is still unsaved.
    EXPECT_TRUE(w->close());
    EXPECT_EQ(settings_file(dir).value("language", std::string()), "en");
    const std::optional<ordered_json> history = parse_json(dir.read_file(QStringLiteral("history.json")));
    ASSERT_TRUE(history);
    // Exactly one entry: trying the save again must not add the film twice.
    ASSERT_EQ((*history)["vod"].size(), 1u);
    EXPECT_EQ((*history)["vod"][0]["name"], "Kara");
    settings().set(QStringLiteral("language"), "tr");
    SaveFailureNotice::instance().reset_for_tests();
}

// Logging out closes the window as well, but the program has to go on. The player is torn down as
// in an ordinary close and only the request to quit is left out.
TEST_F(MainWindowTest, ClosingDuringLogoutDoesNotQuit) {
    MainWindow* w = build();
    w->set_logging_out(true);
    w->close();
    EXPECT_EQ(quit_calls, 0);
    EXPECT_EQ(w->player()->media_player(), nullptr);
}

TEST_F(MainWindowTest, LogoutClearsTheActiveProfileAndAsksTheChain) {
    settings().set(QStringLiteral("auth.active_profile"), "Ev");
    MainWindow* w = build();
    // A spy records signals from the moment it is created, so it has to stand before log_out() is
    // called.
    QSignalSpy asked(w, &MainWindow::logout_requested);
    w->log_out();
    EXPECT_EQ(asked.count(), 1);
    EXPECT_EQ(settings().get(QStringLiteral("auth.active_profile")), "");
    // Logging out saves the watch positions too, although this test stored none of its own.
    EXPECT_TRUE(QFile::exists(dir.file_path(QStringLiteral("resume_state.json"))));
}

TEST_F(MainWindowTest, SyncRunsOnItsOwnThreadWhileTheWindowStands) {
    MainWindow* w = build();
    auto counting = std::make_shared<CountingSync>(dir.path());
    w->watch()->set_sync_engine_for_tests(counting);
    w->watch()->run_sync_now();
    // The run is on another thread, so the counter is polled. Comparing it straight after the call
    // would race with that thread.
    EXPECT_TRUE(wait_until([&] { return counting->calls == 1; }));
    // Requests in a burst restart one timer: only the last runs.
    w->watch()->schedule_sync(20);
    // Restarts the 20 ms timer set by the call before. The counter must go from 1 to 2, not to 3.
    w->watch()->schedule_sync(20);
    EXPECT_TRUE(wait_until([&] { return counting->calls == 2; }));
    // Three times the timer's delay, long enough for a second run to show up if the requests had
    // been queued instead of merged.
    QTest::qWait(60);
    EXPECT_EQ(counting->calls, 2);
}

TEST_F(MainWindowTest, AccountDialogOutcomes) {
    // The sign-in has to be on disk before build(), since the account is already expected to be
    // logged in when the window stands.
    ASSERT_TRUE(dir.write_file(QStringLiteral("orvu_account.json"), R"({"token": "t0k", "email": "a@b.c"})"));
    MainWindow* w = build();
    auto counting = std::make_shared<CountingSync>(dir.path());
    w->watch()->set_sync_engine_for_tests(counting);
    ASSERT_TRUE(w->watch()->account() && w->watch()->account()->is_logged_in());

    int runs = 0;
    int answer = QDialog::Rejected;
    // Takes the place of the modal dialog, which would block the test. It captures answer by
    // reference, so changing that variable is enough to give the next opening another outcome.
    w->set_account_dialog_runner_for_tests([&](OrvuAccount*) {
        ++runs;
        return answer;
    });
    // Closed without signing in or out: nothing.
    w->open_orvu_account_dialog();
    EXPECT_EQ(runs, 1);
    // 3000 ms is the interval the timer holds when the dialog has asked for nothing. A sync
    // requested by the dialog would have replaced it with 200.
    EXPECT_EQ(w->watch()->sync_timer()->interval(), 3000);
    EXPECT_EQ(counting->resets, 0);
    // Accepted and signed in: a sync 200 ms later.
    answer = QDialog::Accepted;
    w->open_orvu_account_dialog();
    EXPECT_EQ(w->watch()->sync_timer()->interval(), 200);
    EXPECT_TRUE(w->watch()->sync_timer()->isActive());
    // Signing in must not wipe the sync state; that belongs to signing out.
    EXPECT_EQ(counting->resets, 0);
}

TEST_F(MainWindowTest, AccountDialogSignOutResetsTheSync) {
    MainWindow* w = build();
    auto counting = std::make_shared<CountingSync>(dir.path());
    w->watch()->set_sync_engine_for_tests(counting);
    w->set_account_dialog_runner_for_tests([](OrvuAccount*) { return int(QDialog::Accepted); });
    // No account file was written, so nobody is signed in when the dialog reports Accepted. The
    // window takes that pair as a sign-out, while Accepted with a signed-in account leads to a
    // sync.
    ASSERT_FALSE(w->watch()->account()->is_logged_in());
    w->open_orvu_account_dialog();
    // Done before the sign-out returns, without waiting for a run holding
    // the engine: the state on disk names no account and holds nothing.
    EXPECT_EQ(counting->resets, 1);
    EXPECT_EQ(counting->waiting_resets, 0);
    // The file is written by the base class, which CountingSync calls after counting. It lies in
    // this directory because the engine was built with dir.path().
    const std::optional<ordered_json> state = parse_json(dir.read_file(QStringLiteral("orvu_sync_state.json")));
    ASSERT_TRUE(state);
    EXPECT_EQ((*state)["cursor"], 0);
    EXPECT_TRUE((*state)["account"].is_null());
    EXPECT_TRUE((*state)["buckets"].empty());
}

TEST_F(MainWindowTest, AccountDialogClosedDuringSignOutStillResetsTheSync) {
    ASSERT_TRUE(dir.write_file(QStringLiteral("orvu_account.json"), R"({"token": "t0k", "email": "a@b.c"})"));
    MainWindow* w = build();
    auto counting = std::make_shared<CountingSync>(dir.path());
    w->watch()->set_sync_engine_for_tests(counting);
    ASSERT_TRUE(w->watch()->account()->is_logged_in());
    // The sign-out took effect at once; the dialog was closed while the
    // service was still being told.
    w->set_account_dialog_runner_for_tests([](OrvuAccount* account) {
        // The account is signed in when the dialog opens and signed out when it returns, although
        // the answer is Rejected. The window must notice the change in the account itself, because
        // the dialog's result alone looks like a plain cancel.
        account->clear_sign_in();
        return int(QDialog::Rejected);
    });
    w->open_orvu_account_dialog();
    EXPECT_TRUE(counting->reset_pending());
    EXPECT_EQ(counting->resets, 1);
    // The interval is untouched: after a sign-out there is a reset but no sync is scheduled.
    EXPECT_EQ(w->watch()->sync_timer()->interval(), 3000);
}

TEST_F(MainWindowTest, WithoutAccountObjectsNoSyncEverRuns) {
    // Has to be set before build(), because the account objects are made while the window is
    // constructed.
    MainWindow::set_account_objects_fail_for_tests(true);
    MainWindow* w = build();
    EXPECT_FALSE(w->watch()->account());
    EXPECT_FALSE(w->watch()->sync_engine());
    EXPECT_EQ(w->watch()->sync_timer(), nullptr);
    // Either state is accepted here, no timer or one that stands still; what counts is that
    // nothing starts a sync periodically.
    EXPECT_TRUE(w->watch()->periodic_timer() == nullptr || !w->watch()->periodic_timer()->isActive());
    int runs = 0;
    // Returns 1, which equals QDialog::Accepted, on a first call. Even the answer that would lead
    // on to a sync must have no effect, because the dialog is not opened at all.
    w->set_account_dialog_runner_for_tests([&](OrvuAccount*) { return ++runs; });
    w->open_orvu_account_dialog();
    EXPECT_EQ(runs, 0);
    // A request without a timer must pass quietly, neither crashing nor creating one.
    w->watch()->schedule_sync(0);
    EXPECT_EQ(w->watch()->sync_timer(), nullptr);
}

TEST_F(MainWindowTest, AnnouncementBellFollowsTheStatusChannel) {
    // Published before the build, so the window finds an announcement that is already active when
    // it is constructed.
    set_current_active_announcement_for_tests(true, {{"id", "7"}, {"title", "Bakım"}, {"message", "Gece"}});
    MainWindow* w = build();
    // Clears the shared value again once the window has taken it over. The bell stays, which shows
    // that the window keeps its own copy.
    set_current_active_announcement_for_tests(false, ordered_json::object());
    EXPECT_FALSE(w->announcement_button_for_tests()->isHidden());
    EXPECT_EQ(w->active_announcement_for_tests()["id"], "7");

    // Children of a window that is not shown are not visible either, so the flyout check below
    // needs the window on screen.
    show_offscreen();
    w->open_announcement_dialog();
    ASSERT_TRUE(w->announcement_flyout_for_tests());
    EXPECT_TRUE(w->announcement_flyout_for_tests()->isVisible());
    w->open_announcement_dialog();  // the bell toggles
    EXPECT_TRUE(w->announcement_flyout_for_tests()->is_closing());
    // The flyout first plays its closing and is then deleted. The guarded pointer turns null at
    // that moment, for which up to 3 seconds are allowed.
    EXPECT_TRUE(test::wait_until([&] { return w->announcement_flyout_for_tests().isNull(); }, 3000));

    w->set_announcement_state(false);
    EXPECT_TRUE(w->announcement_button_for_tests()->isHidden());
    EXPECT_TRUE(w->active_announcement_for_tests().is_null());
    w->open_announcement_dialog();  // no data: nothing opens
    // Both outcomes mean that nothing opened: no flyout exists, or one exists but is not shown.
    EXPECT_TRUE(w->announcement_flyout_for_tests().isNull() || !w->announcement_flyout_for_tests()->isVisible());
}

TEST_F(MainWindowTest, LanguageSwitchRelabelsTheWindow) {
    MainWindow* w = build();
    ASSERT_TRUE(categories_loaded());
    w->switch_mode(QStringLiteral("vod"));
    w->browser()->category_list()->setCurrentRow(0);
    w->browser()->category_list()->currentItem()->setSelected(true);
    // The category has to be loaded before the language changes, because the title is rebuilt from
    // what the grid shows at that moment. The dotted capital İ comes from Turkish upper-casing of
    // the i in "Aksiyon".
    ASSERT_TRUE(test::wait_until([&] { return w->grid()->row_title()->text() == QString::fromUtf8("AKSİYON (2)"); }));

    LanguageManager::instance().set_language(QStringLiteral("en"));
    EXPECT_EQ(w->side_button_for_tests(QStringLiteral("vod"))->tip_text(), QStringLiteral("Movies"));
    EXPECT_EQ(w->side_button_for_tests(QStringLiteral("live"))->tip_text(), QStringLiteral("Live TV"));
    // This text and the announcement bell's are fixed in Turkish and stay so in English. They are
    // checked so that a change to the relabelling does not alter them unnoticed.
    EXPECT_EQ(w->side_button_for_tests(QStringLiteral("home"))->tip_text(), QStringLiteral("Anasayfa"));
    EXPECT_EQ(w->announcement_button_for_tests()->tip_text(), QStringLiteral("Duyurular"));
    EXPECT_EQ(w->settings_button_for_tests()->tip_text(), QStringLiteral("Settings"));
    EXPECT_EQ(w->top_bar_title_for_tests()->text(), QStringLiteral("Movies"));
    EXPECT_EQ(w->browser()->title_label()->text(), QStringLiteral("CATEGORIES"));
    EXPECT_EQ(w->grid()->row_title()->text(), QStringLiteral("AKSIYON (2)"));  // what the grid shows, upper-cased in English
    // The category's name comes from the provider and keeps its spelling. Only the sentence around
    // it is translated.
    EXPECT_EQ(w->grid()->search_input()->placeholderText(), QStringLiteral("Search in 'Aksiyon'..."));
    EXPECT_EQ(w->browser()->filter_input()->placeholderText(), QStringLiteral("Search categories..."));
    EXPECT_EQ(w->seasons()->back_button()->text(), QString::fromUtf8("‹  Back"));
    EXPECT_EQ(w->details()->guide()->tag_label()->text(), QStringLiteral("NOW PLAYING:"));
    EXPECT_EQ(w->player()->controls().restart_btn->tip_text(), QStringLiteral("Start Over (R)"));
    EXPECT_EQ(w->player()->controls().fullscreen_btn->tip_text(), QStringLiteral("Fullscreen (F)"));
    EXPECT_EQ(w->player()->controls().next_ep_btn->tip_text(), QStringLiteral("Next Episode (N)"));
    EXPECT_EQ(w->grid()->sort_combo()->itemText(0), QStringLiteral("Default Sorting"));
    // One switch must reach each library page exactly once; a second connection to the language
    // signal would show up here as 2.
    EXPECT_EQ(w->favorites_page()->retranslate_count(), 1);
    EXPECT_EQ(w->history_page()->retranslate_count(), 1);

    // Turkish upper-casing again.
    LanguageManager::instance().set_language(QStringLiteral("tr"));
    EXPECT_EQ(w->grid()->row_title()->text(), QString::fromUtf8("AKSİYON (2)"));
    EXPECT_EQ(w->grid()->search_input()->placeholderText(), QString::fromUtf8("'Aksiyon' içinde ara..."));
    EXPECT_EQ(w->details()->guide()->tag_label()->text(), QString::fromUtf8("ŞU AN YAYINDA:"));
}

TEST_F(MainWindowTest, LanguageSwitchInSearchModeKeepsTabCounts) {
    MainWindow* w = build();
    w->switch_mode(QStringLiteral("search"));
    ASSERT_EQ(w->browser()->category_list()->count(), 3);
    // The number of results is kept in the item's data, apart from its label. Relabelling may
    // replace the text but must leave this 5 alone.
    w->browser()->category_list()->item(0)->setData(Qt::UserRole + 1, 5);
    LanguageManager::instance().set_language(QStringLiteral("en"));
    EXPECT_EQ(w->browser()->category_list()->item(0)->text(), QStringLiteral("Movies"));
    EXPECT_EQ(w->browser()->category_list()->item(1)->text(), QStringLiteral("Series"));
    EXPECT_EQ(w->browser()->category_list()->item(2)->text(), QStringLiteral("Live TV"));
    EXPECT_EQ(w->browser()->category_list()->item(0)->data(Qt::UserRole + 1).toInt(), 5);
    EXPECT_EQ(w->browser()->title_label()->text(), QStringLiteral("SEARCH RESULTS"));
    EXPECT_EQ(w->grid()->row_title()->text(), QStringLiteral("SEARCH RESULTS"));
    // The search keeps its own list of tabs beside the widget's rows, and its labels have to
    // change language as well.
    EXPECT_EQ(w->search()->tabs()[1].second, QStringLiteral("Series"));
}

TEST_F(MainWindowTest, LanguageSwitchGivesTheGenreChipsRoomForTheirNewTexts) {
    // "Sports Channels" is longer than "Spor Kanalları": the box of chips must
    // grow with it instead of squeezing the last chip.
    MainWindow* w = build();
    w->show();
    w->switch_mode(QStringLiteral("search"));
    QCoreApplication::processEvents();
    // Without chips the loops below would check nothing and the test would pass.
    ASSERT_FALSE(w->search()->genre_chips().isEmpty());
    // English comes twice, so the box has to grow again after it was laid out for the shorter
    // Turkish texts.
    for (const char* lang : {"en", "tr", "en"}) {
        LanguageManager::instance().set_language(QString::fromLatin1(lang));
        QCoreApplication::processEvents();
        w->search()->suggest_widget()->layout()->activate();  // lays the chips out, shown or not
        for (QPushButton* chip : w->search()->genre_chips()) {
            ASSERT_NE(chip, nullptr);
            EXPECT_GE(chip->width(), chip->sizeHint().width()) << lang << " " << chip->text().toStdString();
        }
    }
}

TEST_F(MainWindowTest, EnglishAtBuildKeepsTheFixedTexts) {
    // Set before the build, unlike in the tests above: here the texts come from construction and
    // not from a relabelling.
    LanguageManager::instance().set_language(QStringLiteral("en"));
    MainWindow* w = build();
    EXPECT_EQ(w->side_button_for_tests(QStringLiteral("home"))->tip_text(), QStringLiteral("Anasayfa"));
    // The home page has no title key to translate, so its title stays the fixed one.
    EXPECT_EQ(w->top_bar_title_for_tests()->text(), QStringLiteral("Anasayfa"));
    EXPECT_EQ(w->details()->hero_title()->text(), QString::fromUtf8("Yükleniyor..."));  // the start mode's categories are loading
    // The placeholder is fixed until a category is chosen; after that a language switch puts the
    // category's name into it.
    EXPECT_EQ(w->grid()->search_input()->placeholderText(), QStringLiteral("Bu kategoride ara..."));
    EXPECT_EQ(w->search()->search_input()->placeholderText(), QStringLiteral("Search movies, series or channels..."));
    EXPECT_EQ(w->side_button_for_tests(QStringLiteral("favorites"))->tip_text(), QStringLiteral("Favorites"));
    EXPECT_EQ(w->account_button_for_tests()->tip_text(), QString::fromUtf8("Orvu Hesabı"));
}

TEST_F(MainWindowTest, SearchInputsShowFocusAndEscapeEmptiesThem) {
    MainWindow* w = build();
    w->show();
    w->activateWindow();
    // Keyboard focus goes only to widgets of an active window, so hasFocus() below could not
    // become true without this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    w->switch_mode(QStringLiteral("vod"));
    w->browser()->filter_input()->setFocus();
    ASSERT_TRUE(wait_until([&] { return w->browser()->filter_input()->hasFocus(); }));
    // The frame carries the focus as a property of its own, which has to follow the input in both
    // directions.
    EXPECT_TRUE(w->browser()->filter_frame()->property("focused").toBool());
    QTest::keyClicks(w->browser()->filter_input(), QStringLiteral("spor"));
    EXPECT_EQ(w->browser()->filter_input()->text(), QStringLiteral("spor"));
    EXPECT_FALSE(w->browser()->filter_clear_button()->isHidden());
    // One key press empties the field, gives up the focus and hides the clear button. All three
    // are checked.
    QTest::keyClick(w->browser()->filter_input(), Qt::Key_Escape);
    EXPECT_TRUE(w->browser()->filter_input()->text().isEmpty());
    EXPECT_FALSE(w->browser()->filter_input()->hasFocus());
    EXPECT_FALSE(w->browser()->filter_frame()->property("focused").toBool());
    EXPECT_TRUE(w->browser()->filter_clear_button()->isHidden());
}

TEST_F(MainWindowTest, MinimisingHidesThePlayerBars) {
    MainWindow* w = build();
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    // Puts the video page in front directly, without starting a film, since the bars are the only
    // thing looked at.
    w->main_stack_for_tests()->setCurrentWidget(w->player()->video_page());
    w->player()->video_page()->sync_overlay_geometry();
    EXPECT_TRUE(w->player()->header().header_bar->isVisible());
    EXPECT_TRUE(w->player()->controls().controls_widget->isVisible());
    // The bars are placed in screen coordinates over the video page, so the page's corner is
    // mapped to the screen before the two are compared.
    EXPECT_EQ(w->player()->header().header_bar->geometry().topLeft(),
              w->player()->video_page()->mapToGlobal(QPoint(0, 0)));
    EXPECT_EQ(w->player()->controls().controls_widget->height(), 108);
    w->showMinimized();
    // The window system carries out the minimising in its own time, so the test waits until both
    // bars are gone. Either of them left behind would float over the desktop.
    EXPECT_TRUE(wait_until([&] {
        return !w->player()->header().header_bar->isVisible() && !w->player()->controls().controls_widget->isVisible();
    }));
}
