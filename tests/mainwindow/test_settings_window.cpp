// The settings window opened from the main window: on its page, as the
// window's modal child, with logout and reload reaching the window.
#include "main_window_fixture.h"

#include "settings/settings_controls.h"
#include "settings/settings_dialog.h"
#include "ui/confirm_dialog.h"
#include "ui/sidebar_button.h"
#include "support/when_modal.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

using namespace orvu;
using orvu::test::MainWindowTest;
using orvu::test::wait_until;

namespace {

// Runs |act| on the settings window once it is the active modal widget.
void when_settings_open(std::function<void(ModernSettingsDialog*)> act) {
    // This only arms the callback, so call it before the step that opens the window; locals
    // captured by reference must live until that step returns.
    test::when_modal<ModernSettingsDialog>(std::move(act));
}

}  // namespace

TEST_F(MainWindowTest, SidebarOpensTheSettingsWindow) {
    MainWindow* w = build_shown();
    // No page has the number -1, so a callback that never ran fails the checks below.
    int page = -1;
    QWidget* parent = nullptr;
    when_settings_open([&](ModernSettingsDialog* d) {
        page = d->current_page();
        parent = d->parentWidget();
        EXPECT_TRUE(d->isModal());
        // The callback has to close the window itself, or the click that opened it would not
        // return.
        QTest::mouseClick(d->close_btn(), Qt::LeftButton);
    });
    // Once this click returns the window has come and gone, so page and parent can be checked
    // without a wait.
    QTest::mouseClick(w->settings_button_for_tests(), Qt::LeftButton);
    EXPECT_EQ(page, 0);
    EXPECT_EQ(parent, w);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // The second opening asks for another page, so page must go from 0 to 2 and the value left by
    // the first opening cannot pass.
    when_settings_open([&](ModernSettingsDialog* d) {
        page = d->current_page();
        d->reject();  // Escape's way
    });
    w->open_settings_dialog(ModernSettingsDialog::PAGE_AUDIO);
    EXPECT_EQ(page, 2);
}

TEST_F(MainWindowTest, SettingsLogoutReachesTheWindow) {
    // A profile is made active first so that the change made by logging out can be seen at the
    // end.
    settings().set(QStringLiteral("auth.active_profile"), "Demo");
    MainWindow* w = build_shown();
    QSignalSpy logout(w, &MainWindow::logout_requested);
    when_settings_open([](ModernSettingsDialog* d) {
        // The confirmation opens inside the logout click, so its answer must be armed before that
        // click; armed after it, the click would wait with nobody to accept.
        test::when_modal<ModernConfirmDialog>([](ModernConfirmDialog* c) { c->accept(); });
        QTest::mouseClick(d->logout_btn(), Qt::LeftButton);
    });
    w->open_settings_dialog(0);
    EXPECT_EQ(logout.count(), 1);
    EXPECT_EQ(settings().get(QStringLiteral("auth.active_profile")), ordered_json(""));
}

TEST_F(MainWindowTest, SettingsReloadAsksThePanelAgain) {
    MainWindow* w = build_shown();
    w->switch_mode(QStringLiteral("vod"));
    // The first request must be in before the count is taken, or it could arrive late and pass for
    // the reload.
    ASSERT_TRUE(wait_until([&] { return panel.action_count("get_vod_categories") >= 1; }));
    const int before = panel.action_count("get_vod_categories");
    when_settings_open([](ModernSettingsDialog* d) { QTest::mouseClick(d->resync_btn(), Qt::LeftButton); });
    w->open_settings_dialog(ModernSettingsDialog::PAGE_CACHE);
    // The count is a running total, so only growth past the earlier value shows a new request:
    // with 1 before, at least 2 are needed.
    ASSERT_TRUE(wait_until([&] { return panel.action_count("get_vod_categories") > before; }));
}

TEST_F(MainWindowTest, WindowHostsTheLiveSubtitleCalls) {
    MainWindow* w = build();
    // Calling through the SettingsHost pointer exercises the interface that the window implements,
    // not just methods that happen to have the same names.
    SettingsHost* host = w;
    EXPECT_TRUE(host->settings_has_media_player());
    // Nothing plays: the calls reach the player's track operations and do nothing.
    host->settings_set_spu_track(-1);
    host->settings_apply_subtitle_styles_live();
    host->settings_auto_select_subtitle_track(QStringLiteral("tr"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}
