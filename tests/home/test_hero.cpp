/*
 * Tests the sliding showcase of films: how it moves, what a click, key or wheel turn does, when
 * its timer runs and how slides are rendered and cached. Input goes in as Qt events, and the
 * outcome is read from the current index, the position and the calls the fake host records. Clock
 * and window activity are replaced by values the test sets, and a running animation is pushed to
 * its end, so the results do not hang on real time. An index changes as soon as a move starts,
 * while the position follows with the animation; tests that need a resting slide must finish the
 * move first.
 */
#include "home/hero_carousel.h"
#include "home/hero_logic.h"
#include "home_fakes.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <memory>

using namespace orvu;
using orvu::test::FakeHost;
using orvu::test::solid_pixmap;

namespace {

// Film i has the id 100 + i and pictures ending in p and b plus i, so a host call or a delivery
// can be matched to its index: open_item:101 is the film at index 1.
QVector<ordered_json> films(int n) {
    QVector<ordered_json> out;
    for (int i = 0; i < n; ++i)
        out << ordered_json{{"id", 100 + i},
                            {"name", "Film " + std::to_string(i)},
                            {"type", "vod"},
                            {"artwork_url", "http://img/p" + std::to_string(i)},
                            {"backdrop_url", "http://img/b" + std::to_string(i)},
                            {"rating", "7.5"},
                            {"plot", "A plot."}};
    return out;
}

// The two hooks capture this, so a Fixture must stay where it was built and not be copied or
// moved. The host stands before the showcase, which points to it, and is therefore destroyed after
// it.
struct Fixture {
    FakeHost host;
    std::unique_ptr<HeroCarousel> hero = std::make_unique<HeroCarousel>(&host);
    double now = 100.0;
    bool active = true;

    explicit Fixture(int n, bool show = true) {
        // The hooks go in before show() and set_items(), since both can start the timer and ask
        // whether the window is active.
        hero->set_clock_for_tests([this] { return now; });
        hero->set_window_active_for_tests([this] { return active; });
        hero->resize(1400, HeroCarousel::natural_height(1400));
        if (show) hero->show();
        hero->set_items(films(n));
    }
    // A spot right of the centre, clear of the buttons and arrows, so that a press here counts for
    // the slide itself.
    QPoint slide_point() const { return hero->frame_rect().center().toPoint() + QPoint(200, 0); }
    // No move event is sent between the two, so the showcase has to judge the gesture by the
    // distance from press to release.
    void release_drag(int dx) {
        const QPoint a = slide_point();
        QTest::mousePress(hero.get(), Qt::LeftButton, Qt::NoModifier, a);
        QTest::mouseRelease(hero.get(), Qt::LeftButton, Qt::NoModifier, a + QPoint(dx, 0));
    }
    void finish_move() {
        QVariantAnimation* a = hero->animation();
        // Setting the time to the full duration applies the end value and stops the animation at
        // once. One that is not running is left alone, or it would apply an old end value.
        if (a->state() == QAbstractAnimation::Running) a->setCurrentTime(a->duration());
    }
};

// An angle of 120 is one notch of a common wheel. The pixel delta is empty and there is no scroll
// phase, so the event looks like a mouse wheel and not a touchpad.
void wheel(QWidget* w, const QPoint& angle) {
    QWheelEvent ev(QPointF(50, 50), w->mapToGlobal(QPoint(50, 50)), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &ev);
}

}  // namespace

TEST(Hero, EmptyShowcaseIgnoresInput) {
    Fixture fx(0);
    EXPECT_FALSE(fx.hero->timer()->isActive());
    QTest::keyClick(fx.hero.get(), Qt::Key_Right);
    QTest::keyClick(fx.hero.get(), Qt::Key_Return);
    wheel(fx.hero.get(), {-120, 0});
    fx.release_drag(0);
    EXPECT_TRUE(fx.host.calls.isEmpty());
    EXPECT_EQ(fx.hero->current_index(), 0);
    // A slide that does not exist has nothing to wait for and counts as settled, so a page waiting
    // for an empty showcase is not held up.
    EXPECT_TRUE(fx.hero->slide_settled(3));
    fx.hero->grab();  // paints the placeholder frame without slides
    EXPECT_EQ(fx.hero->slide_cache_size(), 0);
}

TEST(Hero, SetItemsResetsAndAsksForPictures) {
    Fixture fx(5);
    double reported = -1;
    fx.hero->set_on_pos_changed([&](double p) { reported = p; });
    fx.hero->go_to(3, false);
    EXPECT_EQ(reported, 3.0);
    // The generation grows by one with each new list, which lets an answer fetched for an older
    // list be told apart.
    const int gen_set = fx.hero->items_generation();
    fx.hero->set_details(2, home::VodInfoSummary{QStringLiteral("p"), {}, {}, {}, {}, {}, {}});
    fx.hero->set_items(films(4));
    EXPECT_EQ(fx.hero->items_generation(), gen_set + 1);
    EXPECT_EQ(reported, 0.0);
    EXPECT_EQ(fx.hero->current_index(), 0);
    EXPECT_TRUE(fx.hero->details().isEmpty());
    // Both pictures are asked for, and also for the last film, which is not on view yet.
    EXPECT_TRUE(fx.host.image_source.requested.contains(QStringLiteral("http://img/b3")));
    EXPECT_TRUE(fx.host.image_source.requested.contains(QStringLiteral("http://img/p3")));
    // The ids are numbers in the items but are looked up as text; an unknown id gives -1.
    EXPECT_EQ(fx.hero->index_of(QStringLiteral("102")), 2);
    EXPECT_EQ(fx.hero->index_of(QStringLiteral("999")), -1);
}

TEST(Hero, DetailsAndSettling) {
    Fixture fx(2);
    const quint64 g = fx.hero->content_generation();
    fx.hero->set_details(5, home::VodInfoSummary{QStringLiteral("x"), {}, {}, {}, {}, {}, {}});  // outside
    fx.hero->set_details(0, home::VodInfoSummary());                                              // empty
    // Details for an index outside the list, or with no content, change nothing, so they must not
    // cost a new rendering of the slides.
    EXPECT_EQ(fx.hero->content_generation(), g);
    home::VodInfoSummary s;
    // The details bring a backdrop of their own, which makes three pictures to wait for: b0, p0
    // and db0.
    s.backdrop = QStringLiteral("http://img/db0");
    s.duration = QStringLiteral("1sa 52dk");
    fx.hero->set_details(0, s);
    EXPECT_GT(fx.hero->content_generation(), g);

    // Settled needs both halves, the details marked as done and an answer for each of the three
    // pictures. The two empty pixmaps are failed loads and count as answers; the slide settles
    // with the third.
    EXPECT_FALSE(fx.hero->slide_settled(0));  // details not done
    fx.hero->mark_details_done(0);
    EXPECT_FALSE(fx.hero->slide_settled(0));  // pictures pending
    for (const char* u : {"http://img/b0", "http://img/p0"}) fx.host.image_source.deliver(QString::fromLatin1(u), QPixmap());
    EXPECT_FALSE(fx.hero->slide_settled(0));
    fx.host.image_source.deliver(QStringLiteral("http://img/db0"), solid_pixmap(64, 36, Qt::red));
    EXPECT_TRUE(fx.hero->slide_settled(0));

    // The background picture: the details' backdrop first.
    EXPECT_EQ(fx.hero->glow_source(0).toImage().pixelColor(1, 1), QColor(Qt::red));
    // Film 1 has no details and its own backdrop has not come, so the poster has to serve.
    fx.host.image_source.deliver(QStringLiteral("http://img/p1"), solid_pixmap(20, 30, Qt::green));
    EXPECT_EQ(fx.hero->glow_source(1).toImage().pixelColor(1, 1), QColor(Qt::green));
    EXPECT_TRUE(fx.hero->glow_source(7).isNull());
}

TEST(Hero, TimerRunsOnlyWhileVisibleWithTwoOrMoreFilms) {
    Fixture fx(5);
    EXPECT_TRUE(fx.hero->timer()->isActive());
    EXPECT_EQ(fx.hero->timer()->interval(), 7000);
    fx.hero->hide();
    EXPECT_FALSE(fx.hero->timer()->isActive());
    fx.hero->show();
    EXPECT_TRUE(fx.hero->timer()->isActive());

    Fixture one(1);
    EXPECT_FALSE(one.hero->timer()->isActive());
    // A move normally starts the count again; with one film there is nowhere to go, so the timer
    // must stay off even then.
    one.hero->go_to(0);
    EXPECT_FALSE(one.hero->timer()->isActive());

    // Giving films to a showcase that was not shown must not start the timer either.
    Fixture hidden(5, false);
    EXPECT_FALSE(hidden.hero->timer()->isActive());
}

TEST(Hero, GoToRestartsTheCountAndAnimates) {
    Fixture fx(5);
    fx.hero->timer()->start(100);  // pretend most of the period is gone
    fx.hero->timer()->setInterval(7000);
    fx.hero->go_to(0);  // already there: no motion, but a fresh count
    EXPECT_GT(fx.hero->timer()->remainingTime(), 6000);
    EXPECT_NE(fx.hero->animation()->state(), QAbstractAnimation::Running);
    fx.hero->go_to(1);
    // A move asked for by the user takes 320 ms; the automatic one further down in
    // AutoAdvanceGuardsAndWrap takes 380.
    EXPECT_EQ(fx.hero->animation()->duration(), 320);
    // The move to 1 is still running, so counting from the shown position could land on 1 again;
    // from the target it gives 2.
    fx.hero->next();  // counts from the target
    EXPECT_EQ(fx.hero->current_index(), 2);
    fx.finish_move();
    EXPECT_DOUBLE_EQ(fx.hero->position(), 2.0);
    // An index past the end is held at the last film, here 4, and next() stays there without
    // wrapping.
    fx.hero->go_to(99);
    EXPECT_EQ(fx.hero->current_index(), 4);
    fx.finish_move();
    fx.hero->next();
    EXPECT_EQ(fx.hero->current_index(), 4);
}

TEST(Hero, AutoAdvanceGuardsAndWrap) {
    Fixture fx(5);
    // Each guard is tried alone: first an inactive window, then the mouse over the showcase. Both
    // must leave the index at 0, and once they are lifted the same call moves on.
    fx.active = false;
    fx.hero->auto_next_for_tests();
    EXPECT_EQ(fx.hero->current_index(), 0);
    fx.active = true;
    fx.hero->set_hover_for_tests(true);
    fx.hero->auto_next_for_tests();
    EXPECT_EQ(fx.hero->current_index(), 0);
    fx.hero->set_hover_for_tests(false);
    fx.hero->auto_next_for_tests();
    EXPECT_EQ(fx.hero->current_index(), 1);
    fx.hero->go_to(4, false);
    // Unlike next(), the automatic step goes from the last film back to the first.
    fx.hero->auto_next_for_tests();
    EXPECT_EQ(fx.hero->current_index(), 0);
    EXPECT_EQ(fx.hero->animation()->duration(), 380);
    fx.finish_move();
    fx.hero->hide();
    // The timer is stopped while hidden, but a timeout already on its way could still arrive, so
    // the step itself checks too.
    fx.hero->auto_next_for_tests();
    EXPECT_EQ(fx.hero->current_index(), 0);
}

TEST(Hero, SwipesClicksAndArrows) {
    Fixture fx(5);
    // Moving left by more than 60 goes on to the next film and by more than 60 to the right goes
    // back; exactly 60 does nothing.
    fx.release_drag(-61);
    EXPECT_EQ(fx.hero->current_index(), 1);
    fx.finish_move();
    fx.release_drag(-60);
    EXPECT_EQ(fx.hero->current_index(), 1);
    fx.release_drag(61);
    EXPECT_EQ(fx.hero->current_index(), 0);
    fx.finish_move();
    // Nine is too far for a click and too short for a swipe, so nothing happens; eight is still a
    // click and opens the film at index 0, id 100.
    fx.release_drag(9);
    EXPECT_TRUE(fx.host.calls.isEmpty());
    fx.release_drag(8);
    EXPECT_EQ(fx.host.calls, QStringList{QStringLiteral("open_item:100")});
    fx.host.calls.clear();

    // A release on an arrow before the arrows are shown counts as a slide click.
    const QRectF f = fx.hero->frame_rect();
    const QPoint right = hero::right_arrow_rect(f).center().toPoint();
    fx.hero->set_arrow_progress_for_tests(0.2);
    QTest::mouseClick(fx.hero.get(), Qt::LeftButton, Qt::NoModifier, right);
    EXPECT_EQ(fx.host.calls, QStringList{QStringLiteral("open_item:100")});
    fx.host.calls.clear();
    fx.hero->set_arrow_progress_for_tests(1.0);
    QTest::mouseClick(fx.hero.get(), Qt::LeftButton, Qt::NoModifier, right);
    EXPECT_EQ(fx.hero->current_index(), 1);
    EXPECT_TRUE(fx.host.calls.isEmpty());
    // At the last film the right arrow does nothing.
    fx.hero->go_to(4, false);
    // The arrow takes the click even where it cannot move: the film is not opened in its place.
    QTest::mouseClick(fx.hero.get(), Qt::LeftButton, Qt::NoModifier, right);
    EXPECT_EQ(fx.hero->current_index(), 4);
    EXPECT_TRUE(fx.host.calls.isEmpty());
}

TEST(Hero, OneFilmHasNoArrowsButOpens) {
    Fixture fx(1);
    fx.hero->set_arrow_progress_for_tests(1.0);
    const QPoint right = hero::right_arrow_rect(fx.hero->frame_rect()).center().toPoint();
    // With one film the arrow's place is plain slide, so the click opens the film although the
    // arrows are set to fully shown.
    QTest::mouseClick(fx.hero.get(), Qt::LeftButton, Qt::NoModifier, right);
    EXPECT_EQ(fx.host.calls, QStringList{QStringLiteral("open_item:100")});
    fx.release_drag(-100);
    QTest::keyClick(fx.hero.get(), Qt::Key_Right);
    EXPECT_EQ(fx.hero->current_index(), 0);
}

TEST(Hero, KeysAndWheel) {
    Fixture fx(5);
    QTest::keyClick(fx.hero.get(), Qt::Key_Right);
    EXPECT_EQ(fx.hero->current_index(), 1);
    QTest::keyClick(fx.hero.get(), Qt::Key_Left);
    EXPECT_EQ(fx.hero->current_index(), 0);
    // No button has the keyboard ring, so space and the keypad's Enter each act on the film and
    // reach the host.
    QTest::keyClick(fx.hero.get(), Qt::Key_Space);
    QTest::keyClick(fx.hero.get(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(fx.host.calls.size(), 2);

    // The turn at 100.0 moves to film 1, the one at 100.2 comes too soon and is dropped, and the
    // one at 100.55 moves to film 2. Without the pause a single sweep would run through several
    // films.
    wheel(fx.hero.get(), {-120, 0});
    fx.now += 0.2;
    wheel(fx.hero.get(), {-120, 0});
    EXPECT_EQ(fx.hero->current_index(), 1);
    fx.now += 0.35;
    wheel(fx.hero.get(), {-120, 0});
    EXPECT_EQ(fx.hero->current_index(), 2);
    fx.now += 1;
    // A positive angle goes back, a negative one goes on.
    wheel(fx.hero.get(), {120, 0});
    EXPECT_EQ(fx.hero->current_index(), 1);
    wheel(fx.hero.get(), {0, -120});  // vertical: not the showcase's
    EXPECT_EQ(fx.hero->current_index(), 1);
}

TEST(Hero, ButtonsOnlyAtRestAndOnTheCurrentSlide) {
    Fixture fx(3);
    const auto lay = fx.hero->cta_layout(0);
    ASSERT_TRUE(lay.has_value());
    // The rectangles count from the frame's corner, so the origin is added below to get points in
    // the widget.
    const auto rects = fx.hero->cta_rects(*lay, 0);
    const QPoint origin = fx.hero->frame_rect().topLeft().toPoint();
    const QPoint play = origin + rects.first.center().toPoint();
    const QPoint list = origin + rects.second.center().toPoint();
    EXPECT_EQ(fx.hero->button_at(play), QStringLiteral("play"));
    EXPECT_EQ(fx.hero->button_at(list), QStringLiteral("list"));
    EXPECT_EQ(fx.hero->button_at(origin + QPoint(5, 5)), QString());

    // Even 0.03 of a slide off its place is enough to switch the buttons off, as they would no
    // longer be where the layout says.
    fx.hero->set_position_for_tests(0.03);  // moving: the buttons do not react
    EXPECT_EQ(fx.hero->button_at(play), QString());
    fx.hero->set_position_for_tests(0.0);

    // Press and release on the list button toggles the favourite; the label
    // changes without the slide being rendered again.
    fx.hero->grab();
    // The key names the content a cached slide was rendered from. Equal keys before and after the
    // click show that the favourite is no part of it and that the label is drawn separately.
    const QString key_before = fx.hero->slide_for_tests(0, int(fx.hero->frame_rect().width()), int(fx.hero->frame_rect().height()),
                                                  fx.hero->devicePixelRatioF())
                                   .key;
    QTest::mouseClick(fx.hero.get(), Qt::LeftButton, Qt::NoModifier, list);
    EXPECT_EQ(fx.host.calls, QStringList{QStringLiteral("toggle_favorite:100")});
    EXPECT_TRUE(fx.host.favourites.contains(QStringLiteral("100")));
    // The layout is the same one as before; the width of the second button follows the favourite
    // state the host now reports.
    const auto rects_after = fx.hero->cta_rects(*lay, 0);
    EXPECT_NE(rects_after.second.width(), rects.second.width());  // "Listemde" is shorter
    EXPECT_EQ(fx.hero->slide_for_tests(0, int(fx.hero->frame_rect().width()), int(fx.hero->frame_rect().height()),
                                 fx.hero->devicePixelRatioF())
                  .key,
              key_before);

    // Play goes to play_item; a failure is caught.
    fx.host.calls.clear();
    QTest::mouseClick(fx.hero.get(), Qt::LeftButton, Qt::NoModifier, play);
    EXPECT_EQ(fx.host.calls, QStringList{QStringLiteral("play_item:100")});
    fx.host.throw_on_play = true;
    // An exception must not leave a Qt event handler, because Qt does not support passing one
    // through its event loop, so the showcase has to catch it itself.
    EXPECT_NO_THROW(QTest::mouseClick(fx.hero.get(), Qt::LeftButton, Qt::NoModifier, play));

    // A press that slides off the buttons before a near release opens the film.
    fx.host.throw_on_play = false;
    fx.host.calls.clear();
    QTest::mousePress(fx.hero.get(), Qt::LeftButton, Qt::NoModifier, play);
    // Forty pixels down is off the buttons but adds no sideways travel. The move clears the
    // pressed button, and the release then passes the test for a click on the slide.
    QMouseEvent move(QEvent::MouseMove, QPointF(play + QPoint(0, 40)), fx.hero->mapToGlobal(play + QPoint(0, 40)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(fx.hero.get(), &move);
    EXPECT_TRUE(fx.hero->pressed_button().isEmpty());
    QTest::mouseRelease(fx.hero.get(), Qt::LeftButton, Qt::NoModifier, play + QPoint(0, 40));
    EXPECT_EQ(fx.host.calls, QStringList{QStringLiteral("open_item:100")});
}

TEST(Hero, HoverValuesStepLinearly) {
    Fixture fx(2);
    fx.hero->set_button_hover_for_tests(QStringLiteral("play"));
    EXPECT_TRUE(fx.hero->cta_timer()->isActive());
    int ticks = 0;
    // The limit of 50 makes a timer that does not stop fail the count below instead of hanging the
    // test.
    while (fx.hero->cta_timer()->isActive() && ticks < 50) {
        fx.hero->cta_tick_for_tests();
        ++ticks;
    }
    EXPECT_DOUBLE_EQ(fx.hero->play_hover_progress(), 1.0);
    // Eight equal steps do not reach 1.0 and nine do, so a step is at least 1/9 and less than 1/8,
    // with the last one held at 1.0.
    EXPECT_EQ(ticks, 10);  // nine moving ticks, then one that finds nothing left to move
    fx.hero->set_pressed_button_for_tests(QStringLiteral("play"));
    fx.hero->set_button_hover_for_tests(QString());
    // Leaving the button also drops the press, so a later release elsewhere does not trigger it.
    EXPECT_TRUE(fx.hero->pressed_button().isEmpty());
}

TEST(Hero, SlideCacheFollowsTheContentGeneration) {
    Fixture fx(3);
    const QRectF f = fx.hero->frame_rect();
    const auto& e1 = fx.hero->slide_for_tests(0, int(f.width()), int(f.height()), 1.0);
    // The key is copied because e1 refers into the cache, and a later call may replace the entry
    // it points to.
    const QString k1 = e1.key;
    EXPECT_EQ(e1.sharp.size(), QSize(1336, 371));
    fx.host.image_source.deliver(QStringLiteral("http://img/b0"), solid_pixmap(160, 90, Qt::darkCyan));
    const auto& e2 = fx.hero->slide_for_tests(0, int(f.width()), int(f.height()), 1.0);
    // The arrived picture raised the content generation, which is part of what makes a slide
    // current, so the same film at the same size is rendered anew.
    EXPECT_NE(e2.key, k1);
    // The backdrop now shows at the right edge of the slide.
    EXPECT_GT(qGreen(e2.sharp.pixel(1300, 200)), 20);
    const auto& e3 = fx.hero->slide_for_tests(0, int(f.width()), int(f.height()), 2.0);
    // With a pixel ratio of 2.0 the picture has twice the pixels each way, 1336 x 371 becoming
    // 2672 x 742, and the ratio has to be checked along with the size.
    EXPECT_EQ(e3.sharp.size(), QSize(2672, 742));
}

TEST(Hero, SlideLayoutValues) {
    Fixture fx(1);
    home::VodInfoSummary s;
    s.genre = QStringLiteral("Aksiyon • Gerilim");
    // Twenty repeats make the plot longer than its space, so the layout is measured with the text
    // block at its fullest.
    s.plot = QStringLiteral("Uzun bir konu metni ") .repeated(20);
    s.duration = QStringLiteral("1sa 52dk");
    fx.hero->set_details(0, s);
    CtaLayout lay;
    fx.hero->render_slide_for_tests(0, 1336, 371, 1.0, &lay);
    EXPECT_NEAR(lay.x, 288.85, 0.01);
    EXPECT_NEAR(lay.tw, 614.56, 0.01);
    EXPECT_DOUBLE_EQ(lay.h, 46);
    // The button height is no fixed multiple of k: 46 / 1.22 is about 37.7, but 34 / 0.84 in the
    // small slide is about 40.5.
    EXPECT_DOUBLE_EQ(lay.k, 1.22);
    fx.hero->render_slide_for_tests(0, 636, 200, 1.0, &lay);
    EXPECT_NEAR(lay.x, 153.02, 0.01);
    EXPECT_NEAR(lay.tw, 444.63, 0.01);
    EXPECT_DOUBLE_EQ(lay.h, 34);
    EXPECT_DOUBLE_EQ(lay.k, 0.84);
    // The button row stays inside the slide.
    EXPECT_LE(lay.y + lay.h, 200 - 13);
}

TEST(Hero, MinimisedWindowStopsTheTimer) {
    FakeHost host;
    QWidget top;
    top.resize(1400, 500);
    // The showcase is a child made before top.show(), so it becomes visible with the window. It
    // stays visible while the window is minimised, which is why the window's state has to be
    // watched as well.
    auto* hero = new HeroCarousel(&host, &top);
    hero->resize(1400, HeroCarousel::natural_height(1400));
    top.show();
    hero->set_items(films(3));
    ASSERT_TRUE(hero->timer()->isActive());
    top.setWindowState(Qt::WindowMinimized);
    EXPECT_FALSE(hero->timer()->isActive());
    // The stopped timer is not the only guard: a direct call does nothing in a minimised window
    // either.
    hero->auto_next_for_tests();
    EXPECT_EQ(hero->current_index(), 0);
    top.setWindowState(Qt::WindowNoState);
    EXPECT_TRUE(hero->timer()->isActive());
}

TEST(Hero, MovesWhileHiddenDoNotStartTheTimer) {
    Fixture fx(5, false);
    fx.hero->go_to(2, false);
    // The move itself does take place while hidden; just the count waits for show().
    EXPECT_EQ(fx.hero->current_index(), 2);
    EXPECT_FALSE(fx.hero->timer()->isActive());
    fx.hero->show();
    EXPECT_TRUE(fx.hero->timer()->isActive());
}

TEST(Hero, TabStepsThroughTheTwoButtonsAndReturnOrSpacePressesTheOneWithTheRing) {
    FakeHost host;
    QWidget window;
    // Qt's tab order follows the order in which the widgets are made, so the showcase must be
    // created between these two neighbours for Tab to enter and leave it as expected.
    auto* before = new QWidget(&window);
    before->setFocusPolicy(Qt::StrongFocus);
    before->setGeometry(0, 0, 20, 20);
    auto* hero = new HeroCarousel(&host, &window);
    hero->set_clock_for_tests([] { return 100.0; });
    // The showcase's own activity check is fixed to true, so the automatic step further down is
    // held back by the focus alone.
    hero->set_window_active_for_tests([] { return true; });
    const int h = HeroCarousel::natural_height(1400);
    hero->setGeometry(0, 20, 1400, h);
    auto* after = new QWidget(&window);
    after->setFocusPolicy(Qt::StrongFocus);
    after->setGeometry(0, 20 + h, 20, 20);
    window.resize(1400, h + 40);
    window.show();
    window.activateWindow();
    // Focus needs an active window; without one the focus checks below would mean nothing, so the
    // test stops here.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    hero->set_items(films(3));
    before->setFocus();

    // The ring's pixel just left of a button (widget coordinates).
    const auto lay = hero->cta_layout(0);
    ASSERT_TRUE(lay.has_value());
    const auto rects = hero->cta_rects(*lay, 0);
    const QPointF origin = hero->frame_rect().topLeft();
    // Takes a fresh picture on each call, so it shows the ring as it is now. The sample lies 4
    // left of the button at half its height and is scaled by the pixel ratio, because the grabbed
    // image counts device pixels.
    auto ring_at = [&](const QRectF& button) {
        const QImage shot = hero->grab().toImage();
        const double dpr = shot.devicePixelRatioF();
        const QPointF p = origin + QPointF(button.left() - 4, button.center().y());
        return shot.pixelColor(int(p.x() * dpr), int(p.y() * dpr));
    };
    // Taken while the focus is still on the neighbour, to show that the blue measured later comes
    // from the ring and not from the slide.
    const QColor play_ring_before = ring_at(rects.first);

    // step: the key, where the focus is after it, the button with the ring, the host's call after Return
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(hero->hasFocus());
    EXPECT_EQ(hero->focused_button(), QStringLiteral("play"));
    const QColor play_ring = ring_at(rects.first);
    EXPECT_GT(play_ring.blue(), 150);
    EXPECT_GT(play_ring.blue(), play_ring.red() + 60);
    EXPECT_LT(play_ring_before.blue(), 120);
    QTest::keyClick(hero, Qt::Key_Return);
    EXPECT_EQ(host.calls, QStringList{QStringLiteral("play_item:100")});
    // The showcase holds still while the keyboard is on a button.
    hero->auto_next_for_tests();
    EXPECT_EQ(hero->current_index(), 0);

    QTest::keyClick(hero, Qt::Key_Tab);
    ASSERT_TRUE(hero->hasFocus());
    EXPECT_EQ(hero->focused_button(), QStringLiteral("list"));
    // The ring moved to the second button, so its place beside the first is dark again.
    EXPECT_LT(ring_at(rects.first).blue(), 120);
    QTest::keyClick(hero, Qt::Key_Space);
    EXPECT_EQ(host.calls.last(), QStringLiteral("toggle_favorite:100"));
    // The arrows change the film; the ring stays on its button.
    QTest::keyClick(hero, Qt::Key_Right);
    EXPECT_EQ(hero->current_index(), 1);
    EXPECT_EQ(hero->focused_button(), QStringLiteral("list"));

    QTest::keyClick(hero, Qt::Key_Tab);
    EXPECT_TRUE(after->hasFocus());
    EXPECT_TRUE(hero->focused_button().isEmpty());
    // With the ring gone the showcase moves again, from film 1 to film 2.
    hero->auto_next_for_tests();
    EXPECT_EQ(hero->current_index(), 2);
    // Sets the film whose id, 101, the last check expects.
    hero->go_to(1, false);

    // Shift+Tab comes back through list and play, then leaves before it.
    QTest::keyClick(after, Qt::Key_Backtab);
    ASSERT_TRUE(hero->hasFocus());
    EXPECT_EQ(hero->focused_button(), QStringLiteral("list"));
    QTest::keyClick(hero, Qt::Key_Backtab);
    EXPECT_EQ(hero->focused_button(), QStringLiteral("play"));
    QTest::keyClick(hero, Qt::Key_Backtab);
    EXPECT_TRUE(before->hasFocus());

    // Focus by a click shows no ring: Return opens the film, as before.
    hero->setFocus(Qt::MouseFocusReason);
    EXPECT_TRUE(hero->focused_button().isEmpty());
    host.calls.clear();
    QTest::keyClick(hero, Qt::Key_Return);
    EXPECT_EQ(host.calls, QStringList{QStringLiteral("open_item:101")});
}
