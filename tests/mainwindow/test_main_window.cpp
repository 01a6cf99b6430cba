// The main window's construction, page stack, navigation and window chrome
// over a fake provider panel.
#include "main_window_fixture.h"

#include "core/background_task.h"
#include "mainwindow/task_runner.h"

#include "ui/sidebar_button.h"
#include "ui/smooth_list.h"
#include "ui/sort_combo.h"
#include "home/home_page.h"
#include "library/library_pages.h"
#include "player/controls_autohide.h"
#include "player/player_widgets.h"
#include "services/status/announcement_flyout.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <stdexcept>

using namespace orvu;
using orvu::test::MainWindowTest;
using orvu::test::wait_until;

// The pages are looked up by their PAGE_ constants, so those constants must match the order in
// which the window adds pages to the stack. The checks come in two halves around settle(): the
// state straight from build(), then the state after one pass of the event loop.
TEST_F(MainWindowTest, BuildsPagesInOrderAndStartsOnTheBrowsePage) {
    MainWindow* w = build();
    // Stops the test here if the count is off, because QStackedWidget::widget() gives null for an
    // index it does not hold and the lines below would then compare against nothing useful.
    ASSERT_EQ(w->main_stack_for_tests()->count(), 5);
    EXPECT_EQ(w->main_stack_for_tests()->widget(MainWindow::PAGE_BROWSE), w->browse_page_for_tests());
    EXPECT_EQ(w->main_stack_for_tests()->widget(MainWindow::PAGE_PLAYER), w->player()->video_page());
    EXPECT_EQ(w->main_stack_for_tests()->widget(MainWindow::PAGE_HOME), w->home_page());
    EXPECT_EQ(w->main_stack_for_tests()->widget(MainWindow::PAGE_FAVORITES), w->favorites_page());
    EXPECT_EQ(w->main_stack_for_tests()->widget(MainWindow::PAGE_HISTORY), w->history_page());
    EXPECT_EQ(w->player()->video_frame(), w->player()->video_page()->video_frame());
    // The library grids find their card queries (progress, hearts) on the pages' host.
    EXPECT_EQ(w->favorites_page()->grid()->main_window(), static_cast<CardHost*>(w->pages()));
    EXPECT_EQ(w->history_page()->grid()->main_window(), static_cast<CardHost*>(w->pages()));

    // Right after the build, before the deferred switch to the home page.
    EXPECT_FALSE(w->isVisible());
    // Nothing between build() and this check may process events, or the deferred switch would
    // already have put the home page on show.
    EXPECT_EQ(w->main_stack_for_tests()->currentWidget(), w->browse_page_for_tests());
    // The title already names the home page while the stack still shows the browse page and the
    // vod button is checked: title, page and mode are separate pieces of state.
    EXPECT_EQ(w->top_bar_title_for_tests()->text(), QStringLiteral("Anasayfa"));
    EXPECT_TRUE(w->side_button_for_tests(QStringLiteral("vod"))->isChecked());
    EXPECT_EQ(w->browser()->title_label()->text(), t(QStringLiteral("categories_title")));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("orvu Player"));
    EXPECT_EQ(w->size(), QSize(1420, 880));
    EXPECT_EQ(w->minimumSize(), QSize(1200, 720));
    EXPECT_TRUE(w->player()->vlc_instance());
    EXPECT_TRUE(w->player()->media_player());
    // VLC's dummy audio output lets the player be built on a machine with no sound device.
    EXPECT_TRUE(w->player()->vlc_args_used().contains(QStringLiteral("--aout=adummy")));

    // The first pass of the event loop makes the home page current; the mode stays.
    MainWindowTest::settle();
    EXPECT_EQ(w->main_stack_for_tests()->currentWidget(), w->home_page());
    EXPECT_EQ(w->mode(), QStringLiteral("vod"));
    // Exactly one refresh: the deferred switch must not fill the home page twice.
    EXPECT_EQ(w->home_page()->refresh_count(), 1);
    // The checked button follows the page on show, not mode(), which is still vod at this point.
    EXPECT_TRUE(w->side_button_for_tests(QStringLiteral("home"))->isChecked());
}

// Pins the values that other tests count from. A mode switch raises the browser, detail and guide
// tokens by one each, sets the pending poster token back to 0 and leaves the search token alone.
TEST_F(MainWindowTest, InitialStateOfMembersAndTimers) {
    MainWindow* w = build();
    for (int token : {w->browser()->request_token(), w->details()->detail_request_token(), w->details()->pending_poster_token(),
                      w->details()->guide()->request_token(), w->search()->search_token()})
        EXPECT_EQ(token, 0);
    EXPECT_EQ(w->grid()->batch_page_size(), 60);
    EXPECT_EQ(w->seasons()->active_season(), QStringLiteral("1"));
    EXPECT_TRUE(w->details()->current_item().is_null());
    // Guards the indexes 0 and 2 used just below.
    ASSERT_EQ(w->search()->tabs().size(), 3);
    EXPECT_EQ(w->search()->tabs()[0].first, QStringLiteral("vod_res"));
    EXPECT_EQ(w->search()->tabs()[2].second, t(QStringLiteral("nav_live")));
    EXPECT_EQ(w->search()->debounce_timer()->interval(), 180);
    EXPECT_TRUE(w->search()->debounce_timer()->isSingleShot());
    // With nothing playing, the two player timers have their intervals set but do not run, while
    // the two watch timers further down run from the build on.
    EXPECT_EQ(w->player()->seek_timer()->interval(), 500);
    EXPECT_FALSE(w->player()->seek_timer()->isActive());
    EXPECT_EQ(w->player()->mouse_poll_timer()->interval(), 100);
    EXPECT_FALSE(w->player()->mouse_poll_timer()->isActive());
    // The pointer is tested before isActive() is called on it, so a timer that was never made
    // fails the check instead of crashing the test.
    ASSERT_TRUE(w->watch()->periodic_timer() && w->watch()->periodic_timer()->isActive());
    ASSERT_TRUE(w->watch()->sync_timer() && w->watch()->sync_timer()->isActive());
    ASSERT_TRUE(w->player()->autohide());
    // No point inside a widget has negative coordinates, so this start value cannot be mistaken
    // for a real mouse position.
    EXPECT_EQ(w->player()->autohide()->state().last_mouse_pos, QPoint(-1, -1));
    EXPECT_EQ(w->player()->pre_mute_volume(), 80);
    EXPECT_TRUE(w->player()->autohide()->controls_visible());
    EXPECT_EQ(w->watch()->watch_history_copy(), ordered_json::object());
}

TEST_F(MainWindowTest, SavedMuteStateAndVolumeAtBuild) {
    // Both settings have to be stored before build(), since the window takes them over while it is
    // being made.
    settings().set(QStringLiteral("audio.volume"), 60);
    settings().set(QStringLiteral("audio.muted"), true);
    MainWindow* w = build();
    EXPECT_TRUE(w->player()->is_muted());
    // The setting holds percent and the bar runs from 0 to 1, so 60 becomes 0.6. Being muted does
    // not pull the bar down to zero.
    EXPECT_DOUBLE_EQ(w->player()->controls().volume_bar->value(), 0.6);
}

TEST_F(MainWindowTest, WatchRecordsAreReadFromTheDataDirectory) {
    // The file must exist before build(), which reads it. Its one record gives 60000 of 120000,
    // hence the ratio of 0.5 expected below.
    ASSERT_TRUE(dir.write_file(QStringLiteral("resume_state.json"),
                               R"({"http://x/movie/u/p/5001.mkv": {"time": 60000, "duration": 120000}})"));
    MainWindow* w = build();
    EXPECT_EQ(w->watch()->watch_history_copy().size(), 1u);
    // The film carries no stream address, only type, id and extension, and still has to find the
    // record whose key ends in 5001.mkv.
    ordered_json film = {{"type", "vod"}, {"id", 5001}, {"ext", "mkv"}};
    const WatchProgress p = w->watch()->get_watch_progress(film);
    EXPECT_DOUBLE_EQ(p.ratio, 0.5);
    EXPECT_FALSE(p.finished);
}

TEST_F(MainWindowTest, StartSectionSeriesLoadsSeriesCategoriesBehindTheHomePage) {
    // Stored before the build so that it decides the first mode. The home page still comes up
    // first; the section only chooses what is loaded behind it.
    settings().set(QStringLiteral("playback_ux.startup_section"), "series");
    MainWindow* w = build();
    EXPECT_EQ(w->mode(), QStringLiteral("series"));
    EXPECT_TRUE(w->side_button_for_tests(QStringLiteral("series"))->isChecked());
    // Both waits come before the count, because the two requests are made by different pages and
    // an earlier look could see only one of them.
    ASSERT_TRUE(categories_loaded());
    ASSERT_TRUE(home_settled());
    // One list for the browse page, one for the home page's series feed.
    EXPECT_EQ(panel.action_count("get_series_categories"), 2);
    EXPECT_EQ(w->main_stack_for_tests()->currentWidget(), w->home_page());

    // Choosing Series shows the loaded categories without a new request.
    const int token = w->browser()->request_token();  // the first row was selected when they arrived
    // The mode is series already, so only the page changes here: the list keeps its two rows and
    // the request token stays as it was.
    w->switch_mode(QStringLiteral("series"));
    EXPECT_EQ(w->main_stack_for_tests()->currentWidget(), w->browse_page_for_tests());
    EXPECT_EQ(w->browser()->category_list()->count(), 2);
    EXPECT_EQ(w->browser()->request_token(), token);
    // Gives a request sent by mistake time to reach the panel. Without the pause the unchanged
    // count would prove nothing.
    QTest::qWait(50);
    EXPECT_EQ(panel.action_count("get_series_categories"), 2);
}

// Sets a row, a filter text and a parked open, then switches to the mode already on show. The row,
// the text and the tokens have to survive; the parked open is the one thing that goes.
TEST_F(MainWindowTest, ChoosingTheShownModeAgainChangesNothing) {
    MainWindow* w = build();
    ASSERT_TRUE(categories_loaded());
    ASSERT_TRUE(home_settled());
    // The browse page's list and the home page's film feed.
    const int category_requests = panel.action_count("get_vod_categories");
    EXPECT_EQ(category_requests, 2);
    w->switch_mode(QStringLiteral("vod"));
    // Row 1 rather than row 0, so that a list filled anew, with its first row selected, would be
    // noticed.
    w->browser()->category_list()->setCurrentRow(1);
    w->browser()->filter_input()->setText(QStringLiteral("kom"));
    PendingOpen parked;
    parked.data = {{"item", 1}};
    parked.mode = QStringLiteral("vod");
    w->pages()->park_open(parked);
    // Taken after the row, filter and parked open are set, so whatever those steps change is part
    // of the baseline. A full switch adds one to each of the three tokens, so the sum would show
    // it.
    const int tokens = w->browser()->request_token() + w->details()->detail_request_token() + w->details()->guide()->request_token();

    w->switch_mode(QStringLiteral("vod"));
    EXPECT_EQ(w->browser()->filter_input()->text(), QStringLiteral("kom"));
    EXPECT_EQ(w->browser()->category_list()->currentRow(), 1);
    EXPECT_EQ(w->browser()->request_token() + w->details()->detail_request_token() + w->details()->guide()->request_token(), tokens);
    EXPECT_FALSE(w->pages()->has_pending_open());  // any switch drops a pending open
    QTest::qWait(50);
    EXPECT_EQ(panel.action_count("get_vod_categories"), category_requests);
}

// Fills the state that a real change of mode has to clear, notes the tokens and then switches, so
// that each empty field or raised token below is the work of switch_mode().
TEST_F(MainWindowTest, SwitchingModeTakesTheFullPath) {
    MainWindow* w = build();
    // The home page's series feed asks for the series categories too: its
    // requests are over before the switch's own one is counted.
    ASSERT_TRUE(home_settled());
    ASSERT_TRUE(categories_loaded());
    w->browser()->filter_input()->setText(QStringLiteral("ab"));
    w->grid()->search_input()->setText(QStringLiteral("cd"));
    w->seasons()->set_lists_for_tests({{"1", ordered_json::array()}});
    w->seasons()->select_season(QStringLiteral("1"));  // an episode view is open
    w->details()->set_current_item({{"id", 1}});
    // Any value but 0 would serve: the check for 0 after the switch then proves a reset.
    w->details()->set_pending_poster_token_for_tests(9);
    const int search_token = w->search()->search_token();
    const int category_token = w->browser()->request_token();
    const int detail_token = w->details()->detail_request_token();
    const int epg_token = w->details()->guide()->request_token();

    // Counted before the switch, because the request may go out as soon as switch_mode() runs.
    const int series_category_requests = panel.action_count("get_series_categories");
    w->switch_mode(QStringLiteral("series"));
    EXPECT_EQ(w->mode(), QStringLiteral("series"));
    EXPECT_EQ(w->browser()->request_token(), category_token + 1);
    EXPECT_EQ(w->details()->detail_request_token(), detail_token + 1);
    EXPECT_EQ(w->details()->guide()->request_token(), epg_token + 1);
    EXPECT_EQ(w->details()->pending_poster_token(), 0);
    // Leaving for a browse mode does not touch the search token, unlike the three tokens above.
    EXPECT_EQ(w->search()->search_token(), search_token);
    EXPECT_FALSE(w->seasons()->series_view_active());
    EXPECT_TRUE(w->details()->current_item().is_null());
    EXPECT_TRUE(w->browser()->filter_input()->text().isEmpty());
    EXPECT_TRUE(w->grid()->search_input()->text().isEmpty());
    // isHidden() is used because the window has not been shown: isVisible() would be false for
    // every child and could not tell a hidden button from a shown one.
    EXPECT_TRUE(w->browser()->filter_clear_button()->isHidden());
    EXPECT_TRUE(w->grid()->search_clear_button()->isHidden());
    EXPECT_EQ(w->grid()->sort_combo()->count(), 7);
    EXPECT_EQ(w->browser()->title_label()->text(), QString::fromUtf8("KATEGORİLER"));
    EXPECT_EQ(w->top_bar_title_for_tests()->text(), t(QStringLiteral("nav_series")));
    EXPECT_EQ(settings().get_string(QStringLiteral("playback_ux.last_mode")), QStringLiteral("series"));
    // The request is made in the background, so the count is polled. The comparison is exact, so a
    // second request seen by a poll would not pass for the first.
    EXPECT_TRUE(wait_until([&] { return panel.action_count("get_series_categories") == series_category_requests + 1; },
                           15000));

    w->switch_mode(QStringLiteral("live"));
    // The sort choices depend on the mode: seven for series, three for live. The grid cells change
    // as well, from wide ones for live to tall ones for search.
    EXPECT_EQ(w->grid()->sort_combo()->count(), 3);
    EXPECT_EQ(w->grid()->card_list()->gridSize(), QSize(276, 174));

    // Search is a mode but is never remembered as the last one.
    w->switch_mode(QStringLiteral("search"));
    EXPECT_EQ(w->mode(), QStringLiteral("search"));
    // Still live, the mode before search, although mode() itself already says search.
    EXPECT_EQ(settings().get_string(QStringLiteral("playback_ux.last_mode")), QStringLiteral("live"));
    EXPECT_FALSE(w->search()->search_box()->isHidden());
    EXPECT_EQ(w->grid()->card_list()->gridSize(), QSize(178, 262));
    // Three rows, as many as the search tabs the window has after its build.
    EXPECT_EQ(w->browser()->category_list()->count(), 3);
}

TEST_F(MainWindowTest, PageKeysAndTitles) {
    MainWindow* w = build();
    // Needed first: until the event loop has run, the browse page is current and the key would not
    // be home.
    settle();
    EXPECT_EQ(w->current_page_key(), QStringLiteral("home"));
    w->switch_mode(QStringLiteral("favorites"));
    EXPECT_EQ(w->main_stack_for_tests()->currentWidget(), w->favorites_page());
    EXPECT_EQ(w->favorites_page()->refresh_count(), 1);
    EXPECT_EQ(w->current_page_key(), QStringLiteral("favorites"));
    EXPECT_EQ(w->top_bar_title_for_tests()->text(), t(QStringLiteral("nav_favorites")));
    EXPECT_TRUE(w->browser()->panel()->isHidden());
    w->switch_mode(QStringLiteral("history"));
    EXPECT_EQ(w->current_page_key(), QStringLiteral("history"));
    EXPECT_TRUE(w->side_button_for_tests(QStringLiteral("history"))->isChecked());
    // The player page answers with the browse mode.
    w->main_stack_for_tests()->setCurrentWidget(w->player()->video_page());
    EXPECT_TRUE(w->player_page_active());
    // The answer is vod, so the visits to favorites and history have left the browse mode as it
    // was.
    EXPECT_EQ(w->current_page_key(), QStringLiteral("vod"));
    // A browse mode keeps the player page while it is on show.
    w->switch_mode(QStringLiteral("series"));
    EXPECT_EQ(w->main_stack_for_tests()->currentWidget(), w->player()->video_page());
    // A key with no title of its own comes back unchanged, while a known one gives its translated
    // name.
    EXPECT_EQ(w->page_title_for(QStringLiteral("other")), QStringLiteral("other"));
    EXPECT_EQ(w->page_title_for(QStringLiteral("search")), t(QStringLiteral("nav_search")));
}

TEST_F(MainWindowTest, LibraryPagesHearOfDataChanges) {
    MainWindow* w = build();
    // Both pages are told of the change, but only the one whose kind it is marks itself for a
    // refresh. The favorites page counts the call and stays as it is.
    w->pages()->on_library_data_changed(QStringLiteral("history"));
    EXPECT_EQ(w->favorites_page()->data_changed_count(), 1);
    EXPECT_EQ(w->history_page()->data_changed_count(), 1);
    EXPECT_EQ(w->history_page()->last_data_changed_kind(), QStringLiteral("history"));
    EXPECT_TRUE(w->history_page()->needs_refresh());
    EXPECT_FALSE(w->favorites_page()->needs_refresh());
}

// Walks through home, browse, player and home again, and checks after each step which parts of the
// chrome are on show and where. It needs a shown window, since isVisible() and the geometry mean
// little before that.
TEST_F(MainWindowTest, ChromeFollowsTheCurrentPage) {
    MainWindow* w = build_shown();
    // Home page: bar across the whole content width, pages 64 px lower.
    EXPECT_TRUE(w->top_bar_for_tests()->isVisible());
    EXPECT_TRUE(w->sidebar_for_tests()->isVisible());
    EXPECT_FALSE(w->browser()->panel()->isVisible());
    EXPECT_EQ(w->top_bar_for_tests()->geometry(), QRect(0, 0, w->content_container_for_tests()->width(), 64));
    EXPECT_EQ(w->content_layout_for_tests()->contentsMargins().top(), 64);
    EXPECT_FALSE(w->top_bar_separator_for_tests()->isVisible());
    EXPECT_EQ(w->content_container_for_tests()->width(), 1420 - 72);
    EXPECT_EQ(w->home_page()->mapTo(w->content_container_for_tests(), QPoint(0, 0)).y(), 64);

    // Browse page: the bar covers the category panel only; the separator continues its border.
    w->switch_mode(QStringLiteral("vod"));
    // Lets the pending layout work run, so that the geometry read below is the new one.
    QApplication::processEvents();
    EXPECT_TRUE(w->browser()->panel()->isVisible());
    EXPECT_EQ(w->browser()->panel()->width(), 365);
    EXPECT_EQ(w->top_bar_for_tests()->geometry(), QRect(0, 0, 365, 64));
    EXPECT_TRUE(w->top_bar_separator_for_tests()->isVisible());
    // The separator is one pixel wide and covers the last column of the 365 px panel: 365 - 1 =
    // 364.
    EXPECT_EQ(w->top_bar_separator_for_tests()->geometry(), QRect(364, 0, 1, 64));
    EXPECT_EQ(w->content_layout_for_tests()->contentsMargins().top(), 0);

    // Player page: nothing but the video.
    w->main_stack_for_tests()->setCurrentWidget(w->player()->video_page());
    // No events are processed between the page change and these checks, so the chrome has to
    // follow within the setCurrentWidget() call itself.
    EXPECT_FALSE(w->top_bar_for_tests()->isVisible());
    EXPECT_FALSE(w->sidebar_for_tests()->isVisible());
    EXPECT_FALSE(w->browser()->panel()->isVisible());
    EXPECT_EQ(w->content_layout_for_tests()->contentsMargins().top(), 0);

    // Resizing re-places the bar.
    w->switch_mode(QStringLiteral("home"));
    // This is also the window's minimum size, so the resize is taken as given and the container
    // gets 1200 - 72 = 1128 px.
    w->resize(1200, 720);
    QApplication::processEvents();
    EXPECT_EQ(w->sidebar_for_tests()->width(), 72);
    EXPECT_EQ(w->top_bar_for_tests()->width(), w->content_container_for_tests()->width());
    EXPECT_EQ(w->content_container_for_tests()->width(), 1200 - 72);
}

TEST_F(MainWindowTest, MinimumSizeKeepsSidebarAndCategoryPanel) {
    MainWindow* w = build();
    show_offscreen();
    w->switch_mode(QStringLiteral("vod"));
    w->resize(1200, 720);
    QApplication::processEvents();
    EXPECT_EQ(w->sidebar_for_tests()->width(), 72);
    EXPECT_EQ(w->browser()->panel()->width(), 365);
    // The stack alone gives way when the window shrinks: 1200 - 72 - 365 leaves it 763 px.
    EXPECT_EQ(w->main_stack_for_tests()->width(), 1200 - 72 - 365);
}

TEST_F(MainWindowTest, OpeningThePlayerClosesTheAnnouncementPopover) {
    MainWindow* w = build();
    show_offscreen();
    // The announcement is handed over before the dialog is opened, so that there is something to
    // show.
    w->set_announcement_state(true, {{"id", "a1"}, {"title", "Duyuru"}, {"message", "Merhaba"}});
    w->open_announcement_dialog();
    ASSERT_TRUE(w->announcement_flyout_for_tests());
    EXPECT_TRUE(w->announcement_flyout_for_tests()->isVisible());
    w->close_chrome_popovers();
    EXPECT_TRUE(w->announcement_flyout_for_tests()->is_closing());  // it fades out, then goes
    // The handle turns null once the popover is gone. The wait is long enough for the fade to
    // finish.
    EXPECT_TRUE(test::wait_until([&] { return w->announcement_flyout_for_tests().isNull(); }, 3000));
}

// One task is held back by a flag and the other throws, which shows that a failed task leaves the
// count just as a finished one does.
TEST(TaskRunner, KeepsTasksUntilTheyReport) {
    TaskRunner runner;
    // Written by the test and read by the task's thread, hence atomic. The task holds a reference
    // to it, so the test must not return before that task is over; the last wait sees to this.
    std::atomic<bool> release{false};
    auto* ok = new BackgroundTask([&release] {
        while (!release) QThread::msleep(1);
        return 1;
    });
    // The return type is spelled out because a lambda that only throws would otherwise be deduced
    // as returning void.
    auto* failing = new BackgroundTask([]() -> int { throw std::runtime_error("boom"); });
    runner.start(ok);
    runner.start(failing);
    EXPECT_EQ(runner.active_count(), 2);
    EXPECT_TRUE(wait_until([&] { return runner.active_count() == 1; }));  // the error released one
    release = true;
    EXPECT_TRUE(wait_until([&] { return runner.active_count() == 0; }));
}

TEST_F(MainWindowTest, TheWindowCountsTheTasksOfItsRunner) {
    MainWindow* w = build();
    ASSERT_TRUE(categories_loaded());
    // The window's own start-up tasks must be over first, or the count of 1 below would include
    // them.
    EXPECT_TRUE(wait_until([&] { return w->active_task_count() == 0; }));
    std::atomic<bool> release{false};
    w->start_task(new BackgroundTask([&release] {
        while (!release) QThread::msleep(1);
    }));
    // The task cannot end before release is set, so this count does not depend on timing.
    EXPECT_EQ(w->active_task_count(), 1);
    release = true;
    EXPECT_TRUE(wait_until([&] { return w->active_task_count() == 0; }));
}

TEST_F(MainWindowTest, ReloadOfAllDataFetchesTheCategoriesAgain) {
    MainWindow* w = build();
    ASSERT_TRUE(categories_loaded());
    ASSERT_TRUE(home_settled());  // its film feed asks for the categories too
    const int requests = panel.action_count("get_vod_categories");
    w->switch_mode(QStringLiteral("vod"));
    // Plants one kept reply, to tell the two stores apart: the reload drops the item lists, yet
    // the details cache must still hold this entry afterwards.
    w->details()->keep_details_for_tests({QStringLiteral("vod"), QStringLiteral("5001")}, {{"info", 1}});
    const int before = w->browser()->request_token();
    w->resync_all_data();
    // Checked straight after the call: the token rises at once, while the new request is only
    // waited for further down.
    EXPECT_EQ(w->browser()->request_token(), before + 1);
    EXPECT_TRUE(w->catalogue_for_tests()->all_items(QStringLiteral("vod")) == nullptr);
    EXPECT_EQ(w->details()->details_cache_size(), 1u);
    EXPECT_TRUE(wait_until([&] { return panel.action_count("get_vod_categories") == requests + 1; }));
    EXPECT_TRUE(categories_loaded());
}

TEST_F(MainWindowTest, ReloadFromTheHomePageShowsTheBrowsePage) {
    MainWindow* w = build();
    // Brings up the home page, so that the reload really starts from there.
    settle();
    ASSERT_EQ(w->main_stack_for_tests()->currentWidget(), w->home_page());
    ASSERT_TRUE(categories_loaded());
    ASSERT_TRUE(home_settled());
    const int requests = panel.action_count("get_vod_categories");
    w->resync_all_data();
    // The page changes inside resync_all_data() itself, without waiting for the categories to
    // arrive.
    EXPECT_EQ(w->main_stack_for_tests()->currentWidget(), w->browse_page_for_tests());
    EXPECT_TRUE(wait_until([&] { return panel.action_count("get_vod_categories") == requests + 1; }));
}
