// The one glass tooltip of the process: lines, placement, the show delay,
// moving on between neighbours and fading out.
#include "ui/glass_tooltip.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using namespace orvu;

namespace {

// Runs the event loop in 5 ms slices, so the timers and animations under test can advance while it
// waits. The condition is asked once more after the loop, so one that came true in the last slice
// still counts. A timeout gives false and no failure by itself, which is why callers wrap the call
// in EXPECT_TRUE or ASSERT_TRUE.
bool wait_for(const std::function<bool()>& done, int ms = 2000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QTest::qWait(5);
    return done();
}

// Two neighbouring widgets shown off screen.
struct Neighbours {
    // The attribute has to be set before show(), or a real window would appear. Showing the host
    // also makes both children visible. The host owns a and b and deletes them, so the raw
    // pointers are valid as long as the struct is.
    Neighbours() {
        host.setAttribute(Qt::WA_DontShowOnScreen, true);
        host.setGeometry(100, 100, 300, 200);
        a = new QWidget(&host);
        a->setGeometry(0, 0, 71, 56);
        b = new QWidget(&host);
        b->setGeometry(0, 60, 71, 56);
        host.show();
    }
    QWidget host;
    QWidget* a;
    QWidget* b;
};

}  // namespace

// Runs first: nothing exists before the first show_tip.
TEST(GlassTooltip, HideBeforeFirstShowDoesNothing) {
    // The tooltip outlives the test that made it, so this check has a meaning only while nothing
    // has created it. With a filter, a shuffle or a repeat it may come later and is skipped.
    if (ModernGlassTooltip::existing_instance()) GTEST_SKIP() << "tooltip already made by an earlier test";
    ModernGlassTooltip::hide_tip();
    EXPECT_EQ(ModernGlassTooltip::existing_instance(), nullptr);
}

TEST(GlassTooltip, OneInstanceForTheProcess) {
    ModernGlassTooltip* first = ModernGlassTooltip::instance();
    EXPECT_EQ(ModernGlassTooltip::instance(), first);
    EXPECT_EQ(ModernGlassTooltip::existing_instance(), first);
    // The tip must not take the keyboard from the window it belongs to, and its rounded corners
    // need a background that can be seen through.
    EXPECT_TRUE(first->windowFlags() & Qt::ToolTip);
    EXPECT_TRUE(first->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(first->testAttribute(Qt::WA_TranslucentBackground));
}

TEST(GlassTooltip, FortyCharactersStayOnOneLine) {
    // The limit is inclusive: 40 characters are one line, 41 are not. A line break decides by
    // itself, even in a text of three characters.
    EXPECT_FALSE(ModernGlassTooltip::text_is_multiline(QString(40, QLatin1Char('x'))));
    EXPECT_TRUE(ModernGlassTooltip::text_is_multiline(QString(41, QLatin1Char('x'))));
    EXPECT_TRUE(ModernGlassTooltip::text_is_multiline(QStringLiteral("a\nb")));
}

TEST(GlassTooltip, PlacementByDirection) {
    const QRect screen(0, 0, 1600, 1000);
    const QRect w(100, 200, 71, 56);
    const QSize tip(120, 34);
    // Centred above: x = 100 + (71 - 120) / 2, where -24.5 goes down to -25 and gives 75; y = 200
    // - 34 - 8 = 158.
    EXPECT_EQ(ModernGlassTooltip::compute_position(w, tip, "top", false, 0, screen), QPoint(75, 158));
    // The widget ends at x = 171. With a caret of 6 the gap is 4 (175), without one it is 10
    // (181). Both are centred vertically: 200 + (56 - 34) / 2 = 211.
    EXPECT_EQ(ModernGlassTooltip::compute_position(w, tip, "right", false, 6, screen), QPoint(175, 211));
    EXPECT_EQ(ModernGlassTooltip::compute_position(w, tip, "right", true, 0, screen), QPoint(181, 211));
    EXPECT_EQ(ModernGlassTooltip::compute_position(w, tip, "bottom", false, 0, screen), QPoint(100, 264));
    // "auto" follows the fourth argument: true gives the same point as "bottom", left-aligned and
    // 8 px below (200 + 56 + 8 = 264), and false the same as "right" without a caret.
    EXPECT_EQ(ModernGlassTooltip::compute_position(w, tip, "auto", true, 0, screen), QPoint(100, 264));
    EXPECT_EQ(ModernGlassTooltip::compute_position(w, tip, "auto", false, 0, screen), QPoint(181, 211));
    // Odd differences round down.
    EXPECT_EQ(ModernGlassTooltip::compute_position(QRect(0, 300, 10, 10), QSize(13, 5), "top", false, 0, screen).x(),
              12);  // -2 would be left of the margin: moved 12 px inside
    // (11 - 20) / 2 is -4.5 and must become -5, giving 495. Plain integer division in C++ cuts
    // towards zero and would give 496.
    EXPECT_EQ(ModernGlassTooltip::compute_position(QRect(500, 300, 11, 11), QSize(20, 34), "top", false, 0, screen).x(),
              495);
}

TEST(GlassTooltip, StaysInsideTheScreen) {
    const QRect screen(0, 0, 1600, 1000);
    // Past the right margin: ends 12 px inside.
    QPoint p = ModernGlassTooltip::compute_position(QRect(1500, 300, 71, 56), QSize(200, 34), "right", false, 6, screen);
    // Unmoved, the tip would start at 1500 + 71 + 4 = 1575 and end at 1775, so it is pushed left
    // to 1388.
    EXPECT_EQ(p.x(), 1600 - 12 - 200);
    // Past the bottom margin: above the widget.
    p = ModernGlassTooltip::compute_position(QRect(300, 960, 80, 30), QSize(300, 80), "bottom", true, 0, screen);
    // Below the widget it would run from 998 to 1078 on a screen 1000 high. It changes sides
    // instead of being pushed up, which would cover the widget.
    EXPECT_EQ(p.y(), 960 - 80 - 8);
    // Above the top margin: 12 px inside.
    p = ModernGlassTooltip::compute_position(QRect(300, 10, 80, 30), QSize(100, 34), "top", false, 0, screen);
    // The place above would be 10 - 34 - 8 = -32. This side is clamped to the margin and does not
    // change over to below.
    EXPECT_EQ(p.y(), 12);
}

TEST(GlassTooltip, DelayedFadeInThenNeighbourAtOnce) {
    Neighbours n;
    ModernGlassTooltip::show_tip(n.a, QStringLiteral("Filmler"), QStringLiteral("right"));
    ModernGlassTooltip* tip = ModernGlassTooltip::instance();
    // Read straight after show_tip, before any event runs: the tip is so far only scheduled.
    EXPECT_TRUE(tip->show_delay_pending());
    // Waits for the end of the fade as well as for visibility, since the step to the neighbour
    // below expects a tip that is fully shown.
    EXPECT_TRUE(wait_for([&] { return tip->isVisible() && tip->opacity() == 1.0; }));
    EXPECT_EQ(tip->caret_width(), 6);
    EXPECT_FALSE(tip->is_multiline());
    EXPECT_EQ(tip->height(), 34);
    EXPECT_EQ(tip->x(), n.a->mapToGlobal(QPoint(0, 0)).x() + 71 + 4);

    // Moving on to the neighbour: no delay, no fade.
    ModernGlassTooltip::show_tip(n.b, QStringLiteral("Diziler"), QStringLiteral("right"));
    EXPECT_FALSE(tip->show_delay_pending());
    EXPECT_EQ(tip->text(), QStringLiteral("Diziler"));
    EXPECT_DOUBLE_EQ(tip->opacity(), 1.0);
    // The tip is 34 high beside a widget of 56, so it sits 11 px below the widget's top.
    EXPECT_EQ(tip->y(), n.b->mapToGlobal(QPoint(0, 0)).y() + (56 - 34) / 2);

    // Hiding fades too: the tip stays visible for a while and is left at opacity 0 once it is
    // gone.
    ModernGlassTooltip::hide_tip();
    EXPECT_TRUE(wait_for([&] { return !tip->isVisible(); }));
    EXPECT_DOUBLE_EQ(tip->opacity(), 0.0);
}

TEST(GlassTooltip, HiddenWidgetGetsNoTip) {
    Neighbours n;
    ModernGlassTooltip* tip = ModernGlassTooltip::instance();
    // The tip is shared by the whole process and may still be fading out from an earlier test,
    // which would spoil the last check.
    ASSERT_TRUE(wait_for([&] { return !tip->isVisible(); }));
    ModernGlassTooltip::show_tip(n.a, QStringLiteral("Geçmiş"), QStringLiteral("right"));
    // The widget disappears after the request but within the delay, so its visibility has to count
    // when the delay ends, not just when show_tip is called. The 40 ms are slack for a late timer.
    n.a->hide();
    QTest::qWait(ModernGlassTooltip::SHOW_DELAY_MS + 40);
    EXPECT_FALSE(tip->isVisible());
}

TEST(GlassTooltip, LongTextWrapsBelowTheWidget) {
    Neighbours n;
    const QString plot = QStringLiteral("Bir aile dramı: uzak bir şehirde geçen, üç kuşağı anlatan uzun bir hikaye.");
    ModernGlassTooltip::show_tip(n.a, plot, QStringLiteral("auto"));
    ModernGlassTooltip* tip = ModernGlassTooltip::instance();
    // The text is part of the condition because a tip left from before could already be visible
    // with other words.
    ASSERT_TRUE(wait_for([&] { return tip->isVisible() && tip->text() == plot; }));
    EXPECT_TRUE(tip->is_multiline());
    // A tip placed below its widget has no caret; the 6 px one belongs to the tip at the side.
    EXPECT_EQ(tip->caret_width(), 0);
    // The window system may still answer the previous tip's geometry (its
    // size, its place) after this one's was set: wait for the long text's.
    const int below = n.a->mapToGlobal(QPoint(0, 0)).y() + 56 + 8;
    EXPECT_TRUE(wait_for([&] { return tip->width() >= 280 && tip->y() == below; }))
        << "width " << tip->width() << ", y " << tip->y() << " (expected >= 280, " << below << ")";
    ModernGlassTooltip::show_tip(n.a, QString());  // an empty text hides
    EXPECT_TRUE(wait_for([&] { return !tip->isVisible(); }));
}
