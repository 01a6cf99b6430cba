// The window fit: the rule over a table of screens (no screen needed), and
// the guard on the test's own screen with windows larger than it.
#include "ui/window_fit.h"
#include "ui/window_fit_guard.h"

#include <QApplication>
#include <QDialog>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

using namespace orvu;

namespace {

// A screen's available area: the screen less a panel of |panel| at the top
// (GNOME's bar, Xfce's or Cinnamon's panel), in logical pixels.
QRect area(int w, int h, int panel = 0) { return QRect(0, panel, w, h - panel); }

struct Row {
    const char* what;
    QSize wanted, minimum;
    QRect available;
    QMargins frame;
    QSize size, fitted_minimum;
};

const QMargins framed = ESTIMATED_WINDOW_FRAME;  // 2, 38, 2, 2
const QMargins none;

}  // namespace

TEST(WindowFit, SizesOverScreens) {
    // The main window (1420 x 880, minimum 1200 x 720), the login window
    // (720 x 820, frameless), the settings window (900 x 630, frameless) and
    // a dialog on the screens of the issue, logical pixels after the
    // desktop's scale (2560 x 1440 at 200 % and 1920 x 1080 at 150 % leave
    // 1280 x 720).
    const std::vector<Row> rows = {
        {"main, 1280x720, no panel", {1420, 880}, {1200, 720}, area(1280, 720), framed, {1276, 680}, {1200, 680}},
        {"main, 1280x720, 32 px panel", {1420, 880}, {1200, 720}, area(1280, 720, 32), framed, {1276, 648}, {1200, 648}},
        {"main, 1366x768, 27 px panel", {1420, 880}, {1200, 720}, area(1366, 768, 27), framed, {1362, 701}, {1200, 701}},
        {"main, 1366x768, bottom panel 40", {1420, 880}, {1200, 720}, QRect(0, 0, 1366, 728), framed, {1362, 688}, {1200, 688}},
        {"main, 1920x1080", {1420, 880}, {1200, 720}, area(1920, 1080, 32), framed, {1420, 880}, {1200, 720}},
        {"main, 1600x900", {1420, 880}, {1200, 720}, area(1600, 900, 32), framed, {1420, 828}, {1200, 720}},
        {"main, 1024x600 (netbook)", {1420, 880}, {1200, 720}, area(1024, 600), framed, {1020, 560}, {1020, 560}},
        {"main, a second screen at x 1920", {1420, 880}, {1200, 720}, QRect(1920, 0, 1280, 720), framed, {1276, 680}, {1200, 680}},
        {"main, real frame of 30", {1420, 880}, {1200, 720}, area(1280, 720), QMargins(0, 30, 0, 0), {1280, 690}, {1200, 690}},
        {"login, 1280x720", {720, 820}, {0, 0}, area(1280, 720), none, {720, 720}, {0, 0}},
        {"login, 1280x720, 27 px panel", {720, 820}, {720, 820}, area(1280, 720, 27), none, {720, 693}, {720, 693}},
        {"login, 1366x768", {720, 820}, {0, 0}, area(1366, 768, 32), none, {720, 736}, {0, 0}},
        {"login, 1920x1080: as it asks", {720, 820}, {0, 0}, area(1920, 1080, 32), none, {720, 820}, {0, 0}},
        {"settings, 1280x720", {900, 630}, {900, 630}, area(1280, 720, 32), none, {900, 630}, {900, 630}},
        {"settings, 1024x600", {900, 630}, {900, 630}, area(1024, 600, 27), none, {900, 573}, {900, 573}},
        {"dialog below its minimum: raised to it", {300, 100}, {420, 200}, area(1280, 720), framed, {420, 200}, {420, 200}},
        {"no screen: unchanged", {1420, 880}, {1200, 720}, QRect(), framed, {1420, 880}, {1200, 720}},
        {"a tiny area: at least one pixel", {1420, 880}, {1200, 720}, QRect(0, 0, 3, 30), framed, {1, 1}, {1, 1}},
    };
    for (const Row& r : rows) {
        const WindowFitResult fit = fit_window({r.wanted, r.minimum, r.available, r.frame, std::nullopt});
        EXPECT_EQ(fit.size, r.size) << r.what;
        EXPECT_EQ(fit.minimum, r.fitted_minimum) << r.what;
        EXPECT_FALSE(fit.at) << r.what;
        if (!r.available.isEmpty()) {
            const QSize room = window_room(r.available, r.frame);
            EXPECT_LE(fit.size.width(), room.width()) << r.what;
            EXPECT_LE(fit.size.height(), room.height()) << r.what;
            EXPECT_LE(fit.minimum.width(), room.width()) << r.what;
            EXPECT_LE(fit.minimum.height(), room.height()) << r.what;
        }
    }
}

TEST(WindowFit, PlacesOverScreens) {
    struct Place {
        const char* what;
        QSize size;
        QPoint at;  // the client area's top-left
        QRect available;
        QMargins frame;
        std::optional<QPoint> moved;
    };
    const std::vector<Place> rows = {
        {"inside: stays", {800, 600}, {100, 100}, area(1280, 720), framed, std::nullopt},
        {"past the right and bottom edges", {800, 600}, {700, 300}, area(1280, 720), framed, QPoint(478, 118)},
        {"title bar above the top edge", {800, 600}, {100, 10}, area(1280, 720), framed, QPoint(100, 38)},
        {"under the top panel", {800, 400}, {100, 20}, area(1280, 720, 32), framed, QPoint(100, 70)},
        {"left of the screen", {800, 400}, {-300, 100}, area(1280, 720), framed, QPoint(2, 100)},
        {"frameless past the bottom", {720, 600}, {280, 300}, area(1280, 720), none, QPoint(280, 120)},
        {"too high: cut first, then it fits where it is", {720, 820}, {280, 0}, area(1280, 720), none, std::nullopt},
        {"second screen, past its right edge", {800, 600}, {2900, 50}, QRect(1920, 0, 1280, 720), framed,
         QPoint(2398, 50)},
    };
    for (const Place& r : rows) {
        const WindowFitResult fit = fit_window({r.size, QSize(), r.available, r.frame, r.at});
        EXPECT_EQ(fit.at, r.moved) << r.what;
        const QPoint at = fit.at.value_or(r.at);
        const QRect frame_rect(at.x() - r.frame.left(), at.y() - r.frame.top(),
                               fit.size.width() + r.frame.left() + r.frame.right(),
                               fit.size.height() + r.frame.top() + r.frame.bottom());
        EXPECT_TRUE(r.available.contains(frame_rect)) << r.what;
    }
    // Larger than the area even after the fit (a tiny screen): the top-left corner wins.
    EXPECT_EQ(place_inside(QRect(50, 50, 500, 500), QRect(0, 0, 300, 300)), QPoint(0, 0));
}

// A dialog over the window it belongs to: centred on its client area, never
// over its title bar when it is the taller, and inside the screen's work area.
TEST(WindowFit, DialogPlaceOverItsOwner) {
    const QRect screen(0, 0, 1280, 720);
    const struct {
        const char* what;
        QSize dialog;
        QRect owner;
        QRect available;
        QPoint at;
    } rows[] = {
        {"centred on a maximised 3840x2160 window", {360, 230}, {0, 30, 3840, 2130}, {0, 0, 3840, 2160}, {1740, 980}},
        {"centred on a 1600x1000 window", {360, 230}, {0, 0, 1600, 1000}, {0, 0, 1600, 1000}, {620, 385}},
        {"on a window of the second screen", {360, 230}, {1920, 100, 1000, 800}, {1920, 0, 1920, 1080}, {2240, 385}},
        {"taller than the owner: its top at the owner's client top", {928, 658}, {0, 38, 1280, 600}, screen, {176, 38}},
        {"but inside the work area", {928, 658}, {0, 90, 1280, 600}, screen, {176, 62}},
        {"an owner past the screen's edge: inside the screen", {360, 230}, {1100, 600, 400, 300}, screen, {920, 490}},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(dialog_place(r.dialog, r.owner, r.available), r.at) << r.what;
        EXPECT_TRUE(r.available.contains(QRect(dialog_place(r.dialog, r.owner, r.available), r.dialog))) << r.what;
    }
}

// The guard on the test's screen: windows that ask for more than the
// screen are cut to it; one that fits is left as it is.
TEST(WindowFitGuardTest, FitsWindowsWhenShown) {
    WindowFitGuard::install();
    ASSERT_EQ(WindowFitGuard::install(), WindowFitGuard::instance());
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();

    QWidget big;
    big.resize(avail.width() + 800, avail.height() + 600);
    big.setMinimumSize(avail.width() + 100, avail.height() + 100);
    big.show();
    const QMargins frame = window_frame_margins(&big);
    const QSize room = window_room(avail, frame);
    EXPECT_LE(big.width(), room.width());
    EXPECT_LE(big.height(), room.height());
    EXPECT_LE(big.minimumWidth(), room.width());
    EXPECT_LE(big.minimumHeight(), room.height());
    // Maximised, it takes the room (no window manager here: Qt itself does).
    big.showMaximized();
    QApplication::processEvents();
    EXPECT_LE(big.minimumHeight(), room.height());
    big.close();

    // A frameless window has no frame to leave room for.
    QWidget frameless(nullptr, Qt::Dialog | Qt::FramelessWindowHint);
    frameless.resize(720, avail.height() + 100);
    frameless.show();
    EXPECT_TRUE(window_frame_margins(&frameless).isNull());
    EXPECT_EQ(frameless.size(), QSize(720, avail.height()));
    frameless.close();

    // A window that fits: untouched, and no minimum is set on it.
    QWidget small;
    small.resize(400, 300);
    small.show();
    EXPECT_EQ(small.size(), QSize(400, 300));
    EXPECT_EQ(small.minimumSize(), QSize(0, 0));
    small.close();

    // A dialog placed past the screen's edge is moved inside.
    QDialog dialog;
    dialog.resize(500, 300);
    dialog.move(avail.right() - 100, avail.bottom() - 100);
    dialog.show();
    QApplication::processEvents();
    EXPECT_TRUE(avail.contains(dialog.geometry())) << dialog.geometry().x() << "," << dialog.geometry().y();
    dialog.close();

    // Tool windows, pop-ups and tool tips are left to their owners.
    QWidget owner;
    QWidget tool(&owner, Qt::Tool | Qt::FramelessWindowHint);
    tool.resize(avail.width() + 300, 50);
    tool.show();
    EXPECT_EQ(tool.width(), avail.width() + 300);
    tool.close();
    EXPECT_FALSE(fits_to_screen(&tool));
    QWidget popup(nullptr, Qt::Popup);
    EXPECT_FALSE(fits_to_screen(&popup));
    QWidget child(&owner);
    EXPECT_FALSE(fits_to_screen(&child));
    EXPECT_TRUE(fits_to_screen(&owner));
}

// The window's own minimum comes back on a screen that has room for it,
// and a minimum the window sets itself later is the one cut.
TEST(WindowFitGuardTest, KeepsTheWindowsOwnChoice) {
    WindowFitGuard::install();
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget w;
    w.setMinimumSize(300, avail.height() + 200);
    w.resize(400, avail.height() + 300);
    w.show();
    const int cut = w.minimumHeight();
    EXPECT_LT(cut, avail.height() + 200);
    // The window asks for a new, smaller minimum: it stands as asked.
    w.setMinimumSize(300, 200);
    fit_window_to_screen(&w);
    EXPECT_EQ(w.minimumSize(), QSize(300, 200));
    w.close();
}
