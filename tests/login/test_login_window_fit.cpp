// The login window on screens lower than it asks for: the card gives up its
// free space and stays whole, with the version line below it, down to the
// height its contents need; with room it keeps its own size.
#include "login/login_window.h"

#include "support/temp_app_dir.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace orvu;

TEST(LoginWindowFit, CardStaysWholeOnLowScreens) {
    test::ScopedAppDir dir;
    ASSERT_TRUE(dir.is_valid());
    LoginWindow w;
    w.setAttribute(Qt::WA_DontShowOnScreen, true);
    w.show();
    const int needed = w.layout()->minimumSize().height();
    // The card's contents fit a 1280 x 720 screen with a panel, and more.
    EXPECT_LE(needed, 660);

    // The window's heights: as it asks, a 1366 x 768 screen less a panel, a
    // 1280 x 720 screen less a panel, and just what it needs.
    for (const int h : {LoginWindow::WINDOW_H, 736, 693, needed}) {
        w.resize(LoginWindow::WINDOW_W, h);
        w.layout()->activate();
        QApplication::processEvents();
        const QRect card = w.card_for_tests()->geometry();
        const QRect version = w.version_label_for_tests()->geometry();
        EXPECT_GE(card.top(), 0) << h;
        EXPECT_LE(card.height(), LoginWindow::CARD_H) << h;
        EXPECT_LE(version.bottom(), h - 1) << h;
        EXPECT_GT(version.top(), card.bottom()) << h;
        // The sign-in button, the card's last piece, inside the card.
        const QRect button(w.login_button_for_tests()->mapTo(w.card_for_tests(), QPoint(0, 0)),
                           w.login_button_for_tests()->size());
        EXPECT_LE(button.bottom(), card.height() - 1) << h;
        if (h >= LoginWindow::CARD_H + 60) {
            EXPECT_EQ(card.height(), LoginWindow::CARD_H) << h;
        }
    }
    w.close();
}
