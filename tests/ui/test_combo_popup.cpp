// The drop-down lists of the painted combo boxes: each opens in a frameless,
// see-through window, so only the list's rounded panel shows.
#include "ui/eliding_combo.h"
#include "ui/sort_combo.h"
#include "ui/theme.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFrame>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

using namespace orvu;

// Opens the list of each of the two combo boxes in a styled host window and checks the top-level
// window that holds it. The host has to be on screen before a list opens, and each list is closed
// before the next one is tried. One loop serves both kinds, so its checks print the class name to
// tell which failed.
TEST(ComboPopup, EveryPaintedComboOpensAFramelessRoundedList) {
    QWidget host;
    host.setStyleSheet(DARK_STYLESHEET);
    host.resize(400, 300);
    // The host is their parent and deletes them, so the vector only borrows the pointers.
    std::vector<QComboBox*> combos = {new ElidingComboBox(&host), new ModernSortCombo(&host)};
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    for (QComboBox* combo : combos) {
        const char* kind = combo->metaObject()->className();
        combo->addItems({QStringLiteral("Bir"), QStringLiteral("İki"), QStringLiteral("Üç")});
        combo->resize(200, 36);
        combo->showPopup();
        QWidget* popup = combo->view()->window();
        // Getting the host back here would mean that the list has no window of its own, and the
        // flags below would be the host's.
        ASSERT_NE(popup, &host) << kind;
        ASSERT_TRUE(QTest::qWaitFor([&] { return popup->isVisible(); })) << kind;
        EXPECT_TRUE(popup->windowFlags().testFlag(Qt::FramelessWindowHint)) << kind;
        EXPECT_TRUE(popup->windowFlags().testFlag(Qt::NoDropShadowWindowHint)) << kind;
        EXPECT_TRUE(popup->testAttribute(Qt::WA_TranslucentBackground)) << kind;
        auto* frame = qobject_cast<QFrame*>(popup);
        ASSERT_NE(frame, nullptr) << kind;
        EXPECT_EQ(frame->frameShape(), QFrame::NoFrame) << kind;
        combo->hidePopup();
    }
}
