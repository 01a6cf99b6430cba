#pragma once
// A main window over a fake provider panel in a temporary data directory,
// with a quiet libVLC and closing that does not quit the test program.
#include "core/api.h"
#include "core/background_task.h"
#include "core/i18n.h"
#include "core/settings_manager.h"
#include "home/home_page.h"
#include "mainwindow/live_guide_card.h"
#include "mainwindow/details_pane.h"
#include "mainwindow/main_window.h"
#include "mainwindow/search_panel.h"
#include "mainwindow/season_view.h"
#include "mainwindow/watch_sync.h"
#include "ui/smooth_list.h"
#include "support/fake_panel.h"
#include "support/temp_app_dir.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace orvu::test {

// Runs the event loop until |done| holds or |ms| pass.
inline bool wait_until(const std::function<bool()>& done, int ms = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms) return false;
        QTest::qWait(5);
    }
    return true;
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.is_valid());
        panel.set_catalogue(small_catalogue());
        ApiTimeouts fast;
        fast.sign_in_ms = 3000;
        fast.test_ms = 3000;
        fast.request_ms = 3000;
        XtreamAPI::set_default_timeouts_for_tests(fast);
        PlayerPage::set_extra_vlc_args_for_tests({QStringLiteral("--aout=adummy"), QStringLiteral("--vout=dummy")});
        QApplication::setQuitOnLastWindowClosed(false);
    }

    void TearDown() override {
        if (win) {
            win->hide();
            win.reset();
        }
        QThreadPool::globalInstance()->waitForDone(10000);
        QApplication::processEvents();
        MainWindow::set_account_objects_fail_for_tests(false);
        XtreamAPI::reset_default_timeouts();
    }

    SettingsManager& settings() { return SettingsManager::instance(); }

    MainWindow* build() {
        api = std::make_shared<XtreamAPI>(QString::fromStdString(panel.base_url()), QStringLiteral("demo"),
                                          QStringLiteral("secret"));
        win = std::make_unique<MainWindow>(api);
        win->set_quit_function_for_tests([this] { ++quit_calls; });
        return win.get();
    }

    // Shows the window laid out at its real size without mapping it.
    void show_offscreen() {
        win->setAttribute(Qt::WA_DontShowOnScreen, true);
        win->show();
        QApplication::processEvents();
    }

    // The deferred switch to the home page has run.
    void settle() {
        QApplication::processEvents();
        QTest::qWait(10);
    }

    // The home page's first load (both feeds, the showcase details, the
    // series' latest episodes) is over, so its requests no longer mix with
    // the ones a test counts.
    // (A window that left the home page before its first entry has nothing
    // to wait for.) A large series' episodes take their time to parse on a
    // loaded machine, so the wait is bounded only by the test's own limit.
    bool home_settled() {
        settle();
        return wait_until([this] { return win->home_page() && win->home_page()->background_idle(); }, HOME_SETTLE_LIMIT_MS);
    }
    static constexpr int HOME_SETTLE_LIMIT_MS = 240000;

    bool categories_loaded() {
        return wait_until([this] { return win->browser()->category_list() && win->browser()->category_list()->count() > 0; });
    }

    // Builds the window and shows it off screen, past the switch to the home page.
    MainWindow* build_shown() {
        MainWindow* w = build();
        show_offscreen();
        settle();
        return w;
    }

    // The whole-catalogue index of mode |m| ("vod", "series", "live") is built.
    bool indexed(const char* m) {
        return wait_until([&] { return win->catalogue_for_tests()->all_items(QString::fromLatin1(m)) != nullptr; });
    }

    // The category panel's row of category |id|, or null.
    QListWidgetItem* row(const QString& id) {
        for (int i = 0; i < win->browser()->category_list()->count(); ++i)
            if (win->browser()->category_list()->item(i)->data(Qt::UserRole).toString() == id) return win->browser()->category_list()->item(i);
        return nullptr;
    }

    // Field |key| of the grid's cards, in order.
    QStringList card_fields(const char* key) {
        QStringList out;
        for (int i = 0; i < win->grid()->card_list()->count(); ++i)
            out << QString::fromStdString(
                win->grid()->card_list()->item(i)->data(Qt::UserRole).value<ordered_json>().value(key, std::string()));
        return out;
    }
    // The names on the grid's cards, in order.
    QStringList card_names() { return card_fields("name"); }

    ScopedAppDir dir;
    FakePanel panel;
    std::shared_ptr<XtreamAPI> api;
    std::unique_ptr<MainWindow> win;
    int quit_calls = 0;
};

// A main window test whose panel serves media files that are made once for
// the suite (ffmpeg is slow): the suite's SetUpTestSuite calls make_media.
class MediaWindowTest : public MainWindowTest {
protected:
    // Makes the suite's files with |make| into a fresh folder; |make| says
    // whether every file was made.
    static void make_media(const std::function<bool(const QTemporaryDir& folder)>& make) {
        media = std::make_unique<QTemporaryDir>();
        made = make(*media);
    }
    static void TearDownTestSuite() { media.reset(); }

    void SetUp() override {
        MainWindowTest::SetUp();
        ASSERT_TRUE(made);
    }

    // Path of the suite's file |name|, as the panel serves it.
    static std::string media_path(const QString& name) { return media->filePath(name).toStdString(); }

    static inline std::unique_ptr<QTemporaryDir> media;
    static inline bool made = false;
};

}  // namespace orvu::test
