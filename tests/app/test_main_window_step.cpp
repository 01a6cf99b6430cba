// The main window as the start-up chain's step: built for a signed-in client,
// revealed through the reveal gate once its home page is ready, handing its
// logout request on, and releasing playback for the clean-up.
#include "app/main_window_step.h"

#include "core/api.h"
#include "ui/reveal_gate.h"
#include "mainwindow/main_window.h"
#include "support/fake_panel.h"
#include "support/temp_app_dir.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThreadPool>
#include <QWidget>
#include <gtest/gtest.h>

using namespace orvu;

namespace {

bool wait_for(const std::function<bool()>& done, int ms = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QTest::qWait(5);
    return done();
}

class MainWindowStepTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.is_valid());
        panel.set_catalogue(test::small_catalogue());
        MainWindow::set_extra_vlc_args_for_tests({QStringLiteral("--aout=adummy"), QStringLiteral("--vout=dummy")});
        QApplication::setQuitOnLastWindowClosed(false);
    }
    void TearDown() override {
        step.reset();
        QThreadPool::globalInstance()->waitForDone(10000);
        QApplication::setQuitOnLastWindowClosed(false);
    }
    ProviderClient client() {
        return std::make_shared<XtreamAPI>(QString::fromStdString(panel.base_url()), QStringLiteral("demo"),
                                           QStringLiteral("secret"));
    }

    test::ScopedAppDir dir;
    test::FakePanel panel;
    std::unique_ptr<MainWindowStep> step;
};

}  // namespace

TEST_F(MainWindowStepTest, RevealsTheWindowOnceTheHomePageIsReady) {
    int logouts = 0;
    step = make_main_window_factory()(client(), [&] { ++logouts; });
    auto* adapter = static_cast<MainWindowAdapter*>(step.get());
    ASSERT_TRUE(step->window());
    EXPECT_FALSE(step->window()->isVisible());

    QWidget login;
    login.setAttribute(Qt::WA_DontShowOnScreen, true);
    login.show();
    bool revealed = false;
    bool ready = false;
    step->start_reveal(nullptr, &login, [&](bool ok) {
        revealed = true;
        ready = ok;
    });
    ASSERT_TRUE(adapter->reveal());
    MainWindowReveal::Timing fast;
    fast.min_hold_ms = 0;
    fast.fade_in_ms = 1;
    adapter->reveal()->set_timing_for_tests(fast);
    EXPECT_TRUE(step->window()->isVisible());  // laid out off screen
    EXPECT_FALSE(login.isVisible());

    // The reveal may wait out the home page's picture grace after its data.
    ASSERT_TRUE(wait_for([&] { return revealed; }, 20000));
    EXPECT_TRUE(ready);
    EXPECT_TRUE(step->window()->isVisible());
    EXPECT_FALSE(step->window()->testAttribute(Qt::WA_DontShowOnScreen));
    EXPECT_TRUE(QApplication::quitOnLastWindowClosed());

    // The window's logout request reaches the chain.
    adapter->main_window()->_on_logout();
    EXPECT_EQ(logouts, 1);
    step->set_logging_out(true);
    EXPECT_TRUE(adapter->main_window()->_is_logging_out);
}

TEST_F(MainWindowStepTest, ReleasePlaybackLetsGoOfTheEngine) {
    step = make_main_window_factory()(client(), [] {});
    auto* adapter = static_cast<MainWindowAdapter*>(step.get());
    ASSERT_TRUE(adapter->main_window()->media_player);
    step->release_playback();
    EXPECT_EQ(adapter->main_window()->media_player, nullptr);
    EXPECT_EQ(adapter->main_window()->vlc_instance, nullptr);
    step->release_playback();  // a second call finds nothing left
}
