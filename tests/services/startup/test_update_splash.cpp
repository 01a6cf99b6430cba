// The splash: its scale factor, its layout (with and without a logo), the
// fades, and the logo cache.
#include "services/startup/update_splash.h"

#include "core/i18n.h"
#include "support/temp_app_dir.h"
#include "support/wait_until.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTimer>

#include <fstream>
#include <string>

#include <gtest/gtest.h>

using namespace orvu;

TEST(UpdateSplash, ScaleFactorTable) {
    struct Case {
        double dpi, dpr, k;
    };
    for (const Case& c : {Case{96, 1, 1.0}, Case{120, 1, 1.25}, Case{144, 1, 1.5}, Case{192, 1, 2.0},
                          Case{108, 1, 1.0}, Case{132, 1, 1.5}, Case{384, 1, 3.0}, Case{600, 1, 3.0},
                          Case{72, 1, 1.0}, Case{192, 2, 1.0}, Case{120, 1.05, 1.0}}) {
        SCOPED_TRACE(c.dpi);
        EXPECT_DOUBLE_EQ(splash_scale_for(c.dpi, c.dpr), c.k);
    }
}

TEST(UpdateSplash, LayoutWithoutALogo) {
    const InkBox ink{1, -13, 120, 4};
    const SplashLayout l = compute_splash_layout(1.0, QSize(), ink);
    EXPECT_EQ(l.window_size(), QSize(636, 496));
    EXPECT_EQ(l.logo_rect, QRect(168, 160, 300, 177));
    EXPECT_EQ(l.bar_rect, QRect(218, 362, 200, 6));
    EXPECT_EQ(l.text_baseline, 368 + 14 + 13);
    EXPECT_EQ(l.text_x, 258);  // 257.5 rounds to even
    EXPECT_EQ(l.bar_dirty, QRect(215, 350, 206, 30));

    const SplashLayout big = compute_splash_layout(1.25, QSize(), ink);
    EXPECT_EQ(big.card_w, 675);
    EXPECT_EQ(big.card_h, 500);
    EXPECT_EQ(big.margin, 60);
    EXPECT_EQ(big.window_size(), QSize(795, 620));
    EXPECT_EQ(splash_status_font(1.25).pixelSize(), 22);
    EXPECT_EQ(splash_status_font(1.75).pixelSize(), 32);
}

TEST(UpdateSplash, TrackNeverWiderThanTheLogoAndBeamSweepsAcross) {
    const SplashLayout narrow = compute_splash_layout(1.0, QSize(150, 60), InkBox{0, -10, 50, 3});
    EXPECT_EQ(narrow.bar_rect.width(), 150);
    const QRect bar(218, 362, 200, 6);
    EXPECT_DOUBLE_EQ(splash_beam_x(bar, 64, 0.0), 218 - 64);       // wholly left at the start
    EXPECT_NEAR(splash_beam_x(bar, 64, 1.7 - 1e-9), 418, 1e-3);    // wholly right at the end
    EXPECT_DOUBLE_EQ(splash_beam_x(bar, 64, 1.7 * 3.5), splash_beam_x(bar, 64, 0.85));  // periodic
}

TEST(UpdateSplash, InkBoxCentresTheVisibleText) {
    const QFont font = splash_status_font(1.0);
    const InkBox empty = splash_ink_box(QString(), font);
    EXPECT_EQ(empty.left, 0);
    EXPECT_LT(empty.top, 0);
    const InkBox ink = splash_ink_box(QStringLiteral("İçerikler yükleniyor..."), font);
    EXPECT_LT(ink.top, 0);
    EXPECT_GT(ink.right, ink.left);
    EXPECT_GT(ink.bottom, 0);  // the y of "yükleniyor" reaches below the baseline
}

TEST(UpdateSplash, LogoIsTrimmedScaledAndCached) {
    test::ScopedAppDir dir;
    QImage logo(400, 200, QImage::Format_ARGB32);
    logo.fill(Qt::transparent);
    {
        QPainter p(&logo);
        p.fillRect(QRect(100, 50, 200, 100), Qt::white);  // wide transparent margins
    }
    ASSERT_TRUE(QDir().mkpath(dir.file_path(QStringLiteral("assets"))));
    ASSERT_TRUE(logo.save(dir.file_path(QStringLiteral("assets/logo.png"))));
    const std::optional<QPixmap> pm = splash_logo_pixmap(301, 1.0);
    ASSERT_TRUE(pm);
    EXPECT_EQ(pm->size(), QSize(301, 150));  // the visible 2:1 part, 301 wide (150.5 rounds to even)
    QFile::remove(dir.file_path(QStringLiteral("assets/logo.png")));
    EXPECT_TRUE(splash_logo_pixmap(301, 1.0));    // served from the cache
    EXPECT_FALSE(splash_logo_pixmap(302, 1.0));   // a new size looks for the file again
}

TEST(UpdateSplash, FadesAndStatusLine) {
    test::ScopedAppDir dir;
    UpdateSplash splash;
    EXPECT_EQ(splash.windowTitle(), QStringLiteral("orvu Player"));
    EXPECT_EQ(splash.status_text(), t(QStringLiteral("startup_preparing")));
    EXPECT_DOUBLE_EQ(splash.windowOpacity(), 0.0);
    EXPECT_TRUE(splash.repaint_timer_active());
    splash.show();
    splash.start_fade_in();
    ASSERT_TRUE(test::wait_until([&] { return splash.windowOpacity() > 0.0; }, 3000));
    const double mid = splash.windowOpacity();

    const int old_x = splash.layout_info().text_x;
    splash.set_status(QStringLiteral("Çok daha uzun bir durum satırı burada duruyor"));
    EXPECT_LT(splash.layout_info().text_x, old_x);  // centred again by its ink

    // Closing during the fade-in fades out from the opacity reached so far.
    bool closed = false;
    splash.smooth_close([&] { closed = true; });
    EXPECT_LE(splash.windowOpacity(), mid + 0.2);
    ASSERT_TRUE(test::wait_until([&] { return closed; }, 2000));
    EXPECT_FALSE(splash.isVisible());
    EXPECT_FALSE(splash.repaint_timer_active());
    EXPECT_TRUE(dir.read_file(QStringLiteral("debug_crash.log")).contains("SPLASH: dosya="));
}

// ---- the step after the fade-out --------------------------------------------------------

namespace {

// The GUI thread's voluntary context switches so far: each is a wake-up
// from the event loop's wait.
long wakeups_so_far() {
    std::ifstream status("/proc/thread-self/status");
    std::string key;
    long value = -1;
    while (status >> key) {
        if (key == "voluntary_ctxt_switches:") {
            status >> value;
            break;
        }
    }
    return value;
}

// Wake-ups of the GUI thread over |ms| of an idle event loop.
long idle_wakeups(int ms) {
    QEventLoop idle;
    QTimer::singleShot(ms, &idle, &QEventLoop::quit);
    const long before = wakeups_so_far();
    idle.exec();
    return wakeups_so_far() - before;
}

}  // namespace

// The next step of the start-up (the account dialog with its own event
// loop, then the login window) runs after the fade-out's finished handler
// has returned, not inside Qt's animation tick.
TEST(UpdateSplash, TheStepAfterTheFadeOutRunsAfterItsHandler) {
    test::ScopedAppDir dir;
    auto* splash = new UpdateSplash;
    splash->setAttribute(Qt::WA_DeleteOnClose);
    const QPointer<UpdateSplash> alive(splash);
    splash->show();
    splash->start_fade_in();
    bool finished_emitted = false;
    bool ran = false;
    bool ran_after_the_emission = false;
    splash->smooth_close([&] {
        ran = true;
        ran_after_the_emission = finished_emitted;
        // Like the account dialog: a modal loop of its own.
        QEventLoop modal;
        QTimer::singleShot(300, &modal, &QEventLoop::quit);
        modal.exec();
    });
    // Connected after the splash's own handler: it runs once that returned.
    for (QPropertyAnimation* a : splash->findChildren<QPropertyAnimation*>()) {
        if (a->state() == QAbstractAnimation::Running && a->endValue().toDouble() == 0.0)
            QObject::connect(a, &QPropertyAnimation::finished, [&] { finished_emitted = true; });
    }
    ASSERT_TRUE(test::wait_until([&] { return ran; }, 3000));
    EXPECT_TRUE(ran_after_the_emission) << "the step ran inside the fade's finished handler";
    // The closed splash is gone, its animations with it.
    ASSERT_TRUE(test::wait_until([&] { return alive.isNull(); }, 3000));

    // Nothing animates now: nothing ticks. Qt's animation timer alone would
    // wake the thread about 60 times in the second.
    const long wakeups = idle_wakeups(1000);
    EXPECT_LT(wakeups, 25) << "the GUI thread woke " << wakeups << " times in an idle second";
}
