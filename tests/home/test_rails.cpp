/*
 * Drives real rail and page widgets with wheel, mouse and key events, then checks scroll targets,
 * geometry, focus and card lifetimes. A wheel event reaches the rail first, which either scrolls
 * itself or lets the page take it. Cards report their opening to a fake host, whose call list
 * shows what a click or key did. Layout and visibility settle through the event loop, so events
 * are processed before positions are read. Eased scrolling is judged by its target, which is known
 * at once, rather than by the bar's moving value.
 */
#include "home/home_cards.h"
#include "home/page_scroll.h"
#include "home/rail.h"
#include "home_fakes.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <memory>

using namespace orvu;
using orvu::test::FakeHost;

namespace {

// The id comes back in the host's call list, which is how the last test tells which card was
// opened.
ordered_json film(int id) { return ordered_json{{"id", id}, {"name", "Film " + std::to_string(id)}, {"type", "vod"}}; }

// Ids start at 1, so the last of 12 cards carries id 12.
QVector<CardBase*> posters(FakeHost* host, int n, const Metrics& m) {
    QVector<CardBase*> out;
    for (int i = 0; i < n; ++i) out << new PosterCard(film(i + 1), QStringLiteral("movie"), host, m);
    return out;
}

QVector<CardBase*> continues(FakeHost* host, int n, const Metrics& m) {
    QVector<CardBase*> out;
    for (int i = 0; i < n; ++i) out << new ContinueCard(film(i + 1), host, m);
    return out;
}

// The pixel delta is left empty, so the angle decides the step. sendEvent delivers before it
// returns, and the caller can check the result straight away.
void send_wheel(QWidget* target, const QPoint& angle, Qt::KeyboardModifiers mods) {
    const QPointF pos(10, 10);
    QWheelEvent ev(pos, target->mapToGlobal(pos.toPoint()), QPoint(), angle, Qt::NoButton, mods, Qt::NoScrollPhase,
                   false);
    QApplication::sendEvent(target, &ev);
}

// A page: PageScroll > canvas > (tall spacer, rail).
struct Page {
    // Declared before the page so that it is destroyed after it: members go in reverse order, and
    // the cards hold a pointer to this host.
    FakeHost host;
    std::unique_ptr<PageScroll> page = std::make_unique<PageScroll>();
    PageCanvas* canvas = new PageCanvas;
    Rail* rail = nullptr;

    explicit Page(const QString& kind = QStringLiteral("movie")) {
        auto* lay = new QVBoxLayout(canvas);
        lay->setContentsMargins(0, 0, 0, 0);
        rail = new Rail(QStringLiteral("Son Eklenen Filmler"), kind, &host);
        lay->addWidget(rail);
        // Makes the canvas far taller than the 600 px window. Without it the page would have no
        // range, and its wheel target would be clamped to 0.
        lay->addSpacing(3000);
        page->setWidget(canvas);
        page->resize(1000, 600);
        page->show();
        // Lets the show and layout events run, so the rail has its real width before a test uses
        // it.
        QApplication::processEvents();
    }
};

}  // namespace

TEST(Rails, SmoothScrollerAddsQuickStepsUp) {
    QScrollBar bar(Qt::Vertical);
    bar.setRange(0, 5000);
    QObject owner;
    SmoothScroller s(&bar, &owner, 240);
    // Each step is added to the pending target, not to the bar's current value. Otherwise three
    // quick notches would end near 108 instead of 324.
    s.scroll_by(108);
    s.scroll_by(108);
    s.scroll_by(108);
    EXPECT_TRUE(s.active());
    EXPECT_EQ(s.target(), 324);
    EXPECT_EQ(s.animation()->duration(), 240);
    s.animation()->setCurrentTime(240);  // run to the end
    EXPECT_EQ(bar.value(), 324);
    s.scroll_to(99999);  // clamped to the range
    EXPECT_EQ(s.target(), 5000);
    // No event loop has run since the new animation began, so the bar still stands at 324 when it
    // is stopped.
    s.stop();
    EXPECT_FALSE(s.has_target());
    // The fraction is dropped: 324 - 10 = 314.
    s.jump_by(-10.7);
    EXPECT_EQ(bar.value(), 314);
    s.scroll_to(314);  // equal to the value: nothing runs
    EXPECT_FALSE(s.active());
}

TEST(Rails, WheelGoesToThePageOrTheRail) {
    Page pg;
    const Metrics m(1000);
    pg.rail->apply_metrics(m);
    pg.rail->set_cards(posters(&pg.host, 12, m));
    QApplication::processEvents();
    RailScroller* rs = pg.rail->scroller();
    // Without an overflow the rail would have nothing to scroll, and its target could not reach
    // 144.
    ASSERT_GT(rs->horizontalScrollBar()->maximum(), 0);
    // A wheel event over a card bubbles up to the rail's viewport.
    QWidget* card = rs->viewport();

    send_wheel(card, {0, -120}, Qt::ShiftModifier);
    EXPECT_TRUE(rs->smooth().has_target());
    EXPECT_EQ(rs->smooth().target(), 144);
    EXPECT_FALSE(pg.page->smooth().has_target());
    // Stopping clears the target, so the next case cannot pass or fail on what this one left
    // behind.
    rs->smooth().stop();

    // The rail declines a plain vertical notch, and the page takes it with its own step of 108
    // instead of 144.
    send_wheel(card, {0, -120}, Qt::NoModifier);
    EXPECT_FALSE(rs->smooth().has_target());
    EXPECT_EQ(pg.page->smooth().target(), 108);
    pg.page->smooth().stop();

    // Ctrl blocks both directions: neither the rail nor the page may pick up a target.
    send_wheel(card, {0, -120}, Qt::ControlModifier);
    send_wheel(card, {-120, 0}, Qt::ControlModifier);
    EXPECT_FALSE(rs->smooth().has_target());
    EXPECT_FALSE(pg.page->smooth().has_target());
}

TEST(Rails, LayoutArrowsAndPaging) {
    Page pg;
    const Metrics m(1000);  // posters 150 x 225
    pg.rail->apply_metrics(m);
    // A rail without cards stays hidden, header included.
    EXPECT_FALSE(pg.rail->isVisible());
    pg.rail->set_cards(posters(&pg.host, 20, m));
    QApplication::processEvents();
    EXPECT_TRUE(pg.rail->isVisible());
    EXPECT_EQ(pg.rail->height(), Rail::HEADER_H + 225 + 34);
    EXPECT_EQ(pg.rail->cards().at(0)->x(), 24);
    // A card takes up 16 px more than its 150 px poster, which puts the second one at 190.
    EXPECT_EQ(pg.rail->cards().at(1)->x(), 24 + 166);
    // The button starts at x 942 and ends at 976, 8 px inside the page margin. The previous button
    // lies 42 px further left: its own 34 px plus a gap of 8.
    EXPECT_EQ(pg.rail->btn_next()->geometry(), QRect(1000 - 32 - 34 + 8, 9, 34, 34));
    EXPECT_EQ(pg.rail->btn_prev()->x(), 1000 - 32 - 34 + 8 - 42);

    // At the start: both arrows shown, the previous one dimmed and inert.
    EXPECT_TRUE(pg.rail->btn_prev()->isVisible());
    EXPECT_FALSE(pg.rail->btn_prev()->is_active());
    EXPECT_TRUE(pg.rail->btn_next()->is_active());
    QTest::mouseClick(pg.rail->btn_prev(), Qt::LeftButton);
    EXPECT_FALSE(pg.rail->scroller()->smooth().has_target());
    QTest::mouseClick(pg.rail->btn_next(), Qt::LeftButton);
    // One click moves by 82 % of the 1000 px view.
    EXPECT_EQ(pg.rail->scroller()->smooth().target(), 820);

    // Everything fits: no arrows.
    pg.rail->set_cards(posters(&pg.host, 3, m));
    QApplication::processEvents();
    EXPECT_FALSE(pg.rail->btn_prev()->isVisible());
    EXPECT_FALSE(pg.rail->btn_next()->isVisible());
    EXPECT_EQ(pg.rail->scroller()->horizontalScrollBar()->value(), 0);
}

TEST(Rails, RemovalFadesAndSecondRemovalFinishesTheFirst) {
    Page pg(QStringLiteral("continue"));
    const Metrics m(1000);
    pg.rail->apply_metrics(m);
    pg.rail->set_cards(continues(&pg.host, 4, m));
    QApplication::processEvents();
    // A copy of the list, since the rail's own list shrinks while the test still needs the old
    // positions.
    QVector<CardBase*> cards = pg.rail->cards();
    // QPointer turns null when the card is destroyed, which lets the end of the test check for the
    // deletion.
    QPointer<CardBase> first(cards[0]);
    const int x2 = cards[1]->x();

    EXPECT_FALSE(pg.rail->remove_card(nullptr));
    ASSERT_TRUE(pg.rail->remove_card(cards[0]));
    EXPECT_TRUE(pg.rail->removal_running());
    EXPECT_TRUE(cards[0]->removing());
    // A card that is fading out still counts as a member until its animation ends.
    EXPECT_EQ(pg.rail->cards().size(), 4);

    // A second removal drops the first at once and starts its own.
    ASSERT_TRUE(pg.rail->remove_card(cards[2]));
    EXPECT_EQ(pg.rail->cards().size(), 3);
    EXPECT_FALSE(pg.rail->cards().contains(first.data()));
    EXPECT_EQ(cards[1]->x(), 24);  // slid into the first place on relayout
    EXPECT_TRUE(pg.rail->removal_running());
    Q_UNUSED(x2);

    // set_cards during a removal cancels it and every old card goes.
    QPointer<CardBase> old(cards[1]);
    // The replaced cards include the one still fading, so the animation must end here or it would
    // keep working on a card about to be deleted.
    pg.rail->set_cards(continues(&pg.host, 2, m));
    EXPECT_FALSE(pg.rail->removal_running());
    EXPECT_EQ(pg.rail->cards().size(), 2);
    // deleteLater acts when control returns to the event loop. Sending the deferred deletes by
    // hand carries them out now, before the pointers are checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
    EXPECT_TRUE(first.isNull());
}

TEST(Rails, RemovingTheOnlyCardHidesTheRail) {
    Page pg(QStringLiteral("continue"));
    const Metrics m(1000);
    pg.rail->set_cards(continues(&pg.host, 1, m));
    QApplication::processEvents();
    ASSERT_TRUE(pg.rail->isVisible());
    ASSERT_TRUE(pg.rail->remove_card(pg.rail->cards().at(0), true));
    // The 280 ms animation runs out.
    EXPECT_TRUE(orvu::test::wait_until([&] { return !pg.rail->removal_running(); }, 5000));
    // The end of the animation takes the card off the list, and an empty rail hides itself.
    EXPECT_TRUE(pg.rail->cards().isEmpty());
    EXPECT_FALSE(pg.rail->isVisible());
}

TEST(Rails, CardDragScrollsTheRail) {
    Page pg;
    const Metrics m(1000);
    pg.rail->apply_metrics(m);
    pg.rail->set_cards(posters(&pg.host, 12, m));
    QApplication::processEvents();
    CardBase* card = pg.rail->cards().at(2);
    QTest::mousePress(card, Qt::LeftButton, Qt::NoModifier, QPoint(80, 100));
    // The pointer goes from x 80 to 20 with the left button held, well past the 6 px that still
    // count as a click. The full 60 px are applied to the bar at once, without easing.
    QMouseEvent move(QEvent::MouseMove, QPointF(20, 100), card->mapToGlobal(QPoint(20, 100)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(card, &move);
    EXPECT_TRUE(card->dragging());
    EXPECT_EQ(pg.rail->scroller()->horizontalScrollBar()->value(), 60);
    QTest::mouseRelease(card, Qt::LeftButton, Qt::NoModifier, QPoint(20, 100));
    // A release that ends a drag is not a click, so nothing was opened.
    EXPECT_TRUE(pg.host.calls.isEmpty());
}

TEST(Rails, TabTakesTheCardsRailByRailAndReturnOrSpaceOpensThem) {
    // Declared before the page, so it outlives the cards that call it.
    FakeHost host;
    PageScroll page;
    auto* canvas = new PageCanvas;
    auto* lay = new QVBoxLayout(canvas);
    lay->setContentsMargins(0, 0, 0, 0);
    auto* showcase = new QWidget;  // stands for the showcase above the rails
    showcase->setFocusPolicy(Qt::StrongFocus);
    showcase->setFixedHeight(40);
    lay->addWidget(showcase);
    auto* continue_rail = new Rail(QStringLiteral("İzlemeye Devam Et"), QStringLiteral("continue"), &host);
    auto* movie_rail = new Rail(QStringLiteral("Son Eklenen Filmler"), QStringLiteral("movie"), &host);
    lay->addWidget(continue_rail);
    lay->addWidget(movie_rail);
    lay->addSpacing(2000);
    page.setWidget(canvas);
    page.resize(1000, 600);
    page.show();
    page.activateWindow();
    // Keyboard focus is given to widgets in the active window, so the Tab steps below mean nothing
    // until the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    // The lower rail is filled first, as the home page's feeds may answer.
    movie_rail->set_cards(posters(&host, 12, movie_rail->metrics()));
    continue_rail->set_cards(continues(&host, 2, continue_rail->metrics()));
    QApplication::processEvents();

    showcase->setFocus();
    // The expected order is the one on screen, upper rail first, although its cards were created
    // last. A tab chain in order of creation would fail here.
    QVector<CardBase*> order;
    for (CardBase* c : continue_rail->cards()) order << c;
    for (CardBase* c : movie_rail->cards()) order << c;
    QWidget* at = showcase;
    for (CardBase* expected : order) {
        QTest::keyClick(at, Qt::Key_Tab);
        // Stops at the first mismatch, because the next Tab is sent to the card expected here.
        ASSERT_EQ(QApplication::focusWidget(), expected)
            << order.indexOf(expected) << " got " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none")
            << " index " << order.indexOf(static_cast<CardBase*>(QApplication::focusWidget()));
        at = expected;
    }
    // The last poster lay beyond the rail's right edge: the rail scrolled to it.
    CardBase* last = movie_rail->cards().last();
    // Translated into the viewport's coordinates, which already include the scroll offset.
    // Unscrolled, the twelfth card would start at 24 + 11 * 166 = 1850, far outside 1000 px.
    const QRect shown = QRect(last->mapTo(movie_rail->scroller()->viewport(), QPoint(0, 0)), last->size());
    EXPECT_TRUE(movie_rail->scroller()->viewport()->rect().contains(shown));

    // The focused card shows the ring just outside its picture.
    const QRectF pic = last->image_rect();
    const double s = 1.04;  // the lift of a focused card
    // A point left of the picture at mid height, 3 px out before the lift. For a picture 150 px
    // wide that is 78 * 1.04, about 81 px from the centre, while the lifted edge is at 78.
    const QPointF ring(pic.center().x() - (pic.width() / 2 + 3) * s, pic.center().y());
    ASSERT_TRUE(orvu::test::wait_until([&] {
        const QImage img = last->grab().toImage();
        const double dpr = img.devicePixelRatioF();
        // The grab is in device pixels, so the logical position is multiplied by the pixel ratio.
        const QColor c = img.pixelColor(int(ring.x() * dpr), int(ring.y() * dpr));
        // Asks for a clearly blue pixel rather than an exact colour, which leaves room for
        // smoothed edges. The grab is repeated until it matches or 3 seconds pass.
        return c.blue() > 150 && c.blue() > c.red() + 60;
    }, 3000));

    // Drops earlier entries so that the list holds just the two key presses.
    host.calls.clear();
    QTest::keyClick(last, Qt::Key_Return);
    QTest::keyClick(continue_rail->cards().first(), Qt::Key_Space);
    EXPECT_EQ(host.calls, (QStringList{QStringLiteral("open_movie_modal:12"), QStringLiteral("open_item:1")}));
}
