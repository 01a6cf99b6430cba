// Where the player's track menus open: above the control bar, over their
// button, inside the window (the placement rule as a table, then a real menu
// run over a window, a bar window and its button).
#include "player/overlay_windows.h"
#include "player/track_menu_widget.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include "support/wait_until.h"

using namespace orvu;

namespace {

// A 1280 x 720 window at (100, 50); its control bar as the player places it
// (top edge 104 px above the page's bottom, 108 px high).
const QRect kWindow(100, 50, 1280, 720);
const QRect kBar = control_bar_geometry(kWindow.topLeft(), kWindow.size(), 108);
constexpr int G = TRACK_MENU_GAP;

}  // namespace

TEST(TrackMenuPlacement, AboveTheBarOverTheButtonInsideTheWindow) {
    ASSERT_EQ(kBar.top(), 50 + 720 - 104);
    const int bar_top = kBar.top();
    const QRect right_button(1100, bar_top + 50, 40, 40);  // centre x 1120
    struct Row {
        const char* what;
        QRect button;
        QSize menu;
        QPoint expected;
    };
    const Row rows[] = {
        {"a small menu: centred over its button, a gap above the bar", right_button, {200, 150},
         {1120 - 100, bar_top - G - 150}},
        {"near the window's right edge: kept a gap inside it", QRect(1330, bar_top + 50, 40, 40), {240, 150},
         {100 + 1280 - G - 240, bar_top - G - 150}},
        {"near the window's left edge: kept a gap inside it", QRect(100, bar_top + 50, 40, 40), {240, 150},
         {100 + G, bar_top - G - 150}},
        {"just as tall as the room with both gaps", right_button, {200, bar_top - 50 - 2 * G},
         {1020, 50 + G}},
        {"too tall for both gaps: right on the bar", right_button, {200, bar_top - 50 - 2},
         {1020, bar_top - (bar_top - 50 - 2)}},
        {"too tall for the gap above the bar only: a gap below the top", right_button, {200, bar_top - 50 - G - 3},
         {1020, 50 + G}},
        {"taller than the room above the bar: from the window's top", right_button, {200, bar_top - 50 + 40},
         {1020, 50}},
        {"taller than the window: from the window's top", right_button, {200, 900}, {1020, 50}},
        {"too wide for the side gaps: centred on the window", right_button, {1276, 150}, {102, bar_top - G - 150}},
        {"wider than the window: from its left edge", right_button, {1500, 150}, {100, bar_top - G - 150}},
    };
    for (const Row& r : rows) {
        const QPoint at = track_menu_position(r.button, kBar, kWindow, r.menu);
        EXPECT_EQ(at, r.expected) << r.what << ": got " << at.x() << "," << at.y();
        const QRect placed(at, r.menu);
        if (r.menu.height() <= bar_top - kWindow.top()) EXPECT_LE(placed.bottom(), bar_top - 1) << r.what;
        if (r.menu.width() <= kWindow.width() && r.menu.height() <= kWindow.height())
            EXPECT_TRUE(kWindow.contains(placed)) << r.what;
    }
    // Without a bar the button's top edge stands for it.
    EXPECT_EQ(track_menu_position(right_button, QRect(), kWindow, {200, 150}),
              QPoint(1020, right_button.top() - G - 150));
}

// A real menu over a window whose bar is a tool window of its own, as the
// player's is: the menu that shows is above the bar and inside the window.
TEST(TrackMenuPlacement, ARunMenuOpensAboveTheBarWindow) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect avail = screen->availableGeometry();
    // The window sits at the bottom of the screen: a menu at the pointer or
    // below the bar would leave it.
    QWidget window;
    window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    const QSize size(900, 560);
    window.setGeometry(QRect(QPoint(avail.left() + 40, avail.bottom() + 1 - size.height()), size));
    window.show();
    ASSERT_TRUE(test::wait_until([&] { return window.isVisible(); }));

    QWidget bar(&window, Qt::Tool | Qt::FramelessWindowHint);
    auto* row = new QHBoxLayout(&bar);
    row->addStretch(1);
    auto* button = new QPushButton(QStringLiteral("Ses"), &bar);
    button->setFixedSize(40, 40);
    row->addWidget(button);
    row->addSpacing(60);
    bar.setGeometry(control_bar_geometry(window.geometry().topLeft(), window.size(), 108));
    bar.show();
    ASSERT_TRUE(test::wait_until([&] { return bar.isVisible() && button->isVisible(); }));

    MenuEntries entries;
    for (int i = 0; i < 6; ++i)
        entries.push_back(MenuEntry::action(QStringLiteral("Parça %1 — Türkçe & English").arg(i), QStringLiteral("audio"),
                                            QStringLiteral("#cbd5e1"), [] {}));
    QRect shown;
    QString first_text;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible()) return;
        poll.stop();
        shown = menu->geometry();
        if (!menu->actions().isEmpty()) first_text = menu->actions().first()->text();
        menu->close();
    });
    poll.start();
    run_track_menu(entries, &window, button);
    poll.stop();

    ASSERT_FALSE(shown.isEmpty()) << "no menu showed";
    const QRect win = global_rect(&window);
    const QRect bar_rect = global_rect(&bar);
    const QRect btn = global_rect(button);
    EXPECT_LE(shown.bottom(), bar_rect.top() - 1) << "the menu stands above the bar";
    EXPECT_TRUE(win.contains(shown)) << "inside the window: " << shown.x() << "," << shown.y() << " "
                                     << shown.width() << "x" << shown.height();
    EXPECT_FALSE(shown.intersects(btn)) << "the button stays visible";
    EXPECT_EQ(shown.topLeft(), track_menu_position(btn, bar_rect, win, shown.size())) << "where the rule puts it";
    EXPECT_EQ(first_text, QStringLiteral("Parça 0 — Türkçe && English")) << "an \"&\" is shown, not a mnemonic";
}
