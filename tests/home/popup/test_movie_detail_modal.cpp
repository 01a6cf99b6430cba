// The film pop-up over a window: opening and closing, the click guard, late
// details, Escape anywhere, outside clicks, focus, geometry and the widgets'
// sizing rules.
#include "home/popup/movie_detail_modal.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace orvu;

namespace {

ordered_json film(const char* name = "Arrival") {
    ordered_json r;
    r["type"] = "vod";
    r["id"] = 12;
    r["name"] = name;
    return r;
}

// Each test gets a fresh window holding a line edit, which stands for the page behind, and the
// pop-up above it. Time for the click guard comes from now, while the opening animation runs in
// real time.
class ModalTest : public ::testing::Test {
protected:
    void SetUp() override {
        // QSignalSpy keeps signal arguments as QVariant, so the type must be registered before a
        // spy can record a play_requested item.
        qRegisterMetaType<orvu::ordered_json>("orvu::ordered_json");
        window = std::make_unique<QWidget>();
        window->resize(1250, 800);
        edit = new QLineEdit(window.get());
        edit->move(10, 10);
        modal = new MovieDetailModal(window.get(), nullptr, [this](const ordered_json&) { return fav_state; });
        // The guard sees time pass only when a test changes now, which makes its limit testable
        // without sleeping.
        modal->set_clock_for_tests([this] { return now; });
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // The window's own focus widget is what the modal moves; activation is
        // asked for so that key presses land as they would for a user, and
        // asked again when it lags under load.
        bool active = false;
        for (int attempt = 0; attempt < 4 && !active; ++attempt) {
            window->activateWindow();
            active = QTest::qWaitForWindowActive(window.get(), 2500);
        }
        ASSERT_TRUE(active);
        // Gives the page the focus before the pop-up opens, so that tests can check that closing
        // hands it back to the edit.
        edit->setFocus();
        QApplication::processEvents();
    }
    void TearDown() override { window.reset(); }

    // Returns once the opening animation has ended, but now has not moved, so the click guard is
    // still on afterwards. A failed assertion here leaves only this helper; the calling test goes
    // on.
    void open(const ordered_json& item = film(), const ordered_json& details = ordered_json()) {
        modal->open_movie(item, details);
        ASSERT_TRUE(test::wait_until([&] { return modal->open_progress() >= 1.0; }, 2000));
    }

    std::unique_ptr<QWidget> window;
    QLineEdit* edit = nullptr;
    MovieDetailModal* modal = nullptr;
    double now = 100.0;
    bool fav_state = false;
};

}  // namespace

TEST_F(ModalTest, OpensOverTheWholeWindowAndRises) {
    modal->open_movie(film());
    EXPECT_TRUE(modal->isVisible());
    EXPECT_EQ(modal->geometry(), window->rect());
    EXPECT_EQ(modal->details_state(), QStringLiteral("pending"));
    // Read before any event is processed, so the animation has had no chance to move the card.
    EXPECT_EQ(modal->card()->y(), modal->target_rect().y() + 14);  // starts 14 px low
    EXPECT_EQ(window->focusWidget(), modal->play_btn());
    // The button has the focus from opening, not from the keyboard, so no ring is drawn.
    EXPECT_FALSE(modal->play_btn()->focus_ring());
    EXPECT_TRUE(modal->app_filter_installed());
    ASSERT_TRUE(test::wait_until([&] { return modal->open_progress() >= 1.0; }, 2000));
    EXPECT_EQ(modal->card()->geometry(), modal->target_rect());
    // An effect used while rising must be gone at the end.
    EXPECT_EQ(modal->card()->graphicsEffect(), nullptr);
}

TEST_F(ModalTest, GeometryFollowsTheWindow) {
    open();
    // 1250 x 800: 775 wide, 360 banner, at most 752 high.
    EXPECT_EQ(modal->target_rect().width(), 775);
    EXPECT_EQ(modal->card()->banner_h(), 360);
    EXPECT_LE(modal->target_rect().height(), 752);
    // Centred with whole-number division: 475 / 2 gives 237.
    EXPECT_EQ(modal->target_rect().x(), (1250 - 775) / 2);
    EXPECT_EQ(modal->close_btn()->pos(), QPoint(775 - 52, 16));
    // Short body: the card keeps the least body height.
    EXPECT_EQ(modal->target_rect().height(), 360 + 168);
    window->resize(1920, 600);
    QApplication::processEvents();
    EXPECT_EQ(modal->geometry(), window->rect());
    // At 1250 the card took 0.62 of the width; the same share of 1920 would be 1190, so here the
    // width is held at 850.
    EXPECT_EQ(modal->target_rect().width(), 850);
    EXPECT_EQ(modal->card()->banner_h(), 382);
    EXPECT_EQ(modal->card()->geometry(), modal->target_rect());  // at once, no animation
}

TEST_F(ModalTest, LongPlotScrollsWithANarrowerBodyAndTheFade) {
    ordered_json details;
    QString plot;
    // Enough text to pass the height limit: with the card at 752 and the banner at 360, only 392
    // px remain for the body.
    for (int i = 0; i < 120; ++i) plot += QStringLiteral("Uzun bir konu cümlesi daha. ");
    details["plot"] = plot.toStdString();
    open(film(), details);
    EXPECT_TRUE(modal->body_scrolls());
    // The body gives up 11 px of the card's width when it scrolls, leaving 764.
    EXPECT_EQ(modal->body()->width(), 775 - 11);
    EXPECT_EQ(modal->target_rect().height(), 752);
    // Lets queued events run before the fade is read.
    QApplication::processEvents();
    EXPECT_TRUE(modal->card()->fade()->active());
    QScrollBar* sb = modal->scroll()->verticalScrollBar();
    // At the bottom no text is left below, so the fade must go.
    sb->setValue(sb->maximum());
    EXPECT_FALSE(modal->card()->fade()->active());
}

TEST_F(ModalTest, ClickGuardThenPlayClosesAtOnceAndEmitsTheItem) {
    QSignalSpy play(modal, &MovieDetailModal::play_requested);
    QSignalSpy closed(modal, &MovieDetailModal::closed);
    const ordered_json item = film("Heat");
    modal->open_movie(item);
    // The clock goes from 100.0 to 100.29 here and to about 100.31 below, so the guard has to end
    // between 0.29 and 0.31 seconds after opening. The first press is dropped, not kept for later.
    now += 0.29;
    modal->play_btn()->fire();
    EXPECT_EQ(play.count(), 0);
    EXPECT_TRUE(modal->isVisible());
    now += 0.02;
    modal->play_btn()->fire();
    // Play hides the pop-up without the closing animation, so this holds with no waiting.
    EXPECT_FALSE(modal->isVisible());
    ASSERT_EQ(play.count(), 1);
    EXPECT_EQ(play.at(0).at(0).value<ordered_json>(), item);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(modal->app_filter_installed());
}

TEST_F(ModalTest, KeysOnButtonsAreGuardedToo) {
    QSignalSpy favs(modal, &MovieDetailModal::favorite_toggled);
    open();
    // The animation is over but the clock still reads the opening time, so Return is swallowed by
    // the guard.
    QTest::keyClick(modal->fav_btn(), Qt::Key_Return);
    EXPECT_EQ(favs.count(), 0);
    now += 1;
    QTest::keyClick(modal->fav_btn(), Qt::Key_Space);
    EXPECT_EQ(favs.count(), 1);
    // The button changes only when the opener says so.
    EXPECT_EQ(modal->fav_btn()->text(), QStringLiteral("Favorilere Ekle"));
    const int narrow = modal->fav_btn()->width();
    modal->set_favorite(true);
    EXPECT_EQ(modal->fav_btn()->text(), QString::fromUtf8("Favorilerden Çıkar"));
    // The longer label may widen the button but must not shrink it.
    EXPECT_GE(modal->fav_btn()->width(), narrow);
    EXPECT_GE(modal->fav_btn()->width(), 150);
}

TEST_F(ModalTest, EscapeAnywhereClosesOnce) {
    QSignalSpy closed(modal, &MovieDetailModal::closed);
    open();
    // The key is sent to the edit, outside the pop-up, so only a filter on the whole application
    // can catch it.
    QTest::keyClick(edit, Qt::Key_Escape);  // the focus is elsewhere in the program
    EXPECT_TRUE(modal->closing());
    QTest::keyClick(edit, Qt::Key_Escape);  // during the close: nothing more
    EXPECT_TRUE(modal->closing());
    // Escape closes with the animation, so closed is counted only after the pop-up is really
    // hidden; the second Escape must not add another.
    ASSERT_TRUE(test::wait_until([&] { return modal->isHidden(); }, 2000));
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(window->focusWidget(), edit);  // the focus goes back
}

TEST_F(ModalTest, OutsideClickNeedsPressAndReleaseOutside) {
    open();
    now += 1;
    // The card starts at x = 237 in a 1250 px window, so this point lies on the overlay.
    const QPoint outside(5, 5);
    const QPoint inside = modal->card()->geometry().center();
    // Both events go to the pop-up itself, so the positions alone decide. A drag over the card's
    // edge, in either direction, must leave it open, as when text is selected and the button let
    // go outside.
    QTest::mousePress(modal, Qt::LeftButton, {}, inside);
    QTest::mouseRelease(modal, Qt::LeftButton, {}, outside);
    EXPECT_FALSE(modal->closing());
    QTest::mousePress(modal, Qt::LeftButton, {}, outside);
    QTest::mouseRelease(modal, Qt::LeftButton, {}, inside);
    EXPECT_FALSE(modal->closing());
    QTest::mousePress(modal, Qt::LeftButton, {}, outside);
    QTest::mouseRelease(modal, Qt::LeftButton, {}, outside);
    EXPECT_TRUE(modal->closing());
}

TEST_F(ModalTest, LateDetailsOnlyForTheOpenPopUp) {
    modal->set_details(ordered_json::parse(R"({"plot": "early"})"));  // hidden: ignored
    open();
    // The hidden pop-up kept nothing of the early reply, so opening without details starts at the
    // loading text.
    EXPECT_EQ(modal->plot_text()->text(), MovieDetailModal::PLOT_LOADING);
    EXPECT_EQ(modal->plot_text()->color(), modal::TEXT_MUTED);
    // A false second argument reports a failed fetch; the loading text gives way to the missing
    // text.
    modal->set_details(ordered_json(), false);
    EXPECT_EQ(modal->details_state(), QStringLiteral("failed"));
    EXPECT_EQ(modal->plot_text()->text(), MovieDetailModal::PLOT_MISSING);
    // A good reply after a failure still counts and replaces the failed state.
    modal->set_details(ordered_json::parse(R"({"plot": "Gerçek konu.", "director": "D. V.", "cast": "A B, C D"})"));
    EXPECT_EQ(modal->details_state(), QStringLiteral("done"));
    EXPECT_EQ(modal->plot_text()->text(), QString::fromUtf8("Gerçek konu."));
    EXPECT_EQ(modal->plot_text()->color(), modal::TEXT_PLOT);
    EXPECT_FALSE(modal->director_row()->isHidden());
    // The cast row sits 10 px under a visible director row, and takes 22 px when the director is
    // hidden, as checked below.
    EXPECT_EQ(modal->cast_row()->top_pad(), 10);
    // A reply that has no content is shown as missing.
    modal->set_details(ordered_json::parse(R"({"plot": ""})"));
    EXPECT_EQ(modal->plot_text()->text(), MovieDetailModal::PLOT_MISSING);
    EXPECT_TRUE(modal->director_row()->isHidden());
    EXPECT_EQ(modal->cast_row()->top_pad(), 22);
}

// The order is play, favourite, close and back to play; Backtab from play wraps to close, so the
// focus can't leave for the page.
TEST_F(ModalTest, TabCyclesThroughTheButtonsOnly) {
    open();
    QTest::keyClick(modal->play_btn(), Qt::Key_Tab);
    EXPECT_EQ(window->focusWidget(), modal->fav_btn());
    // Qt sends the focus-in (which draws the ring) only to the active window,
    // and another test program on a shared X server may take activation.
    if (window->isActiveWindow()) {
        EXPECT_TRUE(modal->fav_btn()->focus_ring());
    }
    QTest::keyClick(modal->fav_btn(), Qt::Key_Tab);
    EXPECT_EQ(window->focusWidget(), modal->close_btn());
    QTest::keyClick(modal->close_btn(), Qt::Key_Tab);
    EXPECT_EQ(window->focusWidget(), modal->play_btn());
    QTest::keyClick(modal->play_btn(), Qt::Key_Backtab);
    EXPECT_EQ(window->focusWidget(), modal->close_btn());
}

// A click that lands on no button gives the pop-up itself the focus; the keys
// that follow must not reach the page behind.
TEST_F(ModalTest, FocusStaysInsideAfterClicksOnTheBannerTitleAndOverlay) {
    // The points are lambdas because the card's place is known only after open() has run; each is
    // evaluated inside the loop.
    const auto banner = [&] { return modal->card()->geometry().topLeft() + QPoint(60, 40); };
    const auto title = [&] { return modal->title_block()->mapTo(modal, modal->title_block()->rect().center()); };
    const auto overlay = [&] { return QPoint(5, 5); };  // within the click guard: the pop-up stays open
    const std::pair<const char*, std::function<QPoint()>> clicks[] = {
        {"banner", banner}, {"title", title}, {"overlay", overlay}};
    for (const auto& [name, where] : clicks) {
        SCOPED_TRACE(name);
        open();
        const QPoint at = where();
        // childAt returns null on the bare overlay, so the click then goes to the pop-up;
        // otherwise the point is mapped into the child's own coordinates.
        QWidget* target = modal->childAt(at) ? modal->childAt(at) : modal;
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(modal, at));
        ASSERT_FALSE(modal->isHidden());
        ASSERT_TRUE(window->focusWidget() == modal || modal->isAncestorOf(window->focusWidget()));
        // With no button focused, Shift+Tab enters at the last button and a plain Tab, further
        // down, at the first.
        QTest::keyClick(window->focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_EQ(window->focusWidget(), modal->close_btn());
        QTest::keyClick(window->focusWidget(), Qt::Key_Space);
        // A Space that slipped through to the page would have been typed into the edit.
        EXPECT_TRUE(edit->text().isEmpty());
        modal->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(modal, Qt::Key_Tab);
        EXPECT_EQ(window->focusWidget(), modal->play_btn());
        modal->close_modal(false);
        now += 10;
    }
    // Focus taken by the page behind while the pop-up is open comes back to it.
    open();
    edit->setFocus(Qt::OtherFocusReason);
    // Taking the focus back is checked only in the active window, where Qt delivers focus events.
    if (window->isActiveWindow()) {
        EXPECT_EQ(window->focusWidget(), modal->play_btn());
    }
    modal->close_modal(false);
    EXPECT_EQ(window->focusWidget(), edit);
}

// The ring shows for keyboard focus only, whatever window is active.
TEST_F(ModalTest, FocusRingFollowsTheFocusReason) {
    open();
    const std::pair<Qt::FocusReason, bool> cases[] = {
        {Qt::TabFocusReason, true}, {Qt::BacktabFocusReason, true}, {Qt::ShortcutFocusReason, true},
        {Qt::MouseFocusReason, false}, {Qt::OtherFocusReason, false}};
    for (const auto& [reason, ring] : cases) {
        // The event is built by hand and sent directly, so the reason is exactly the one in the
        // table and no real focus change takes part.
        QFocusEvent in(QEvent::FocusIn, reason);
        QApplication::sendEvent(modal->close_btn(), &in);
        EXPECT_EQ(modal->close_btn()->focus_ring(), ring) << reason;
        QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
        QApplication::sendEvent(modal->close_btn(), &out);
        EXPECT_FALSE(modal->close_btn()->focus_ring()) << reason;
    }
}

TEST_F(ModalTest, ReopeningWhileClosingStartsOver) {
    QSignalSpy closed(modal, &MovieDetailModal::closed);
    open();
    // Starts the animated close and leaves it unfinished, so the next open_movie has to cancel it.
    modal->close_modal(true);
    EXPECT_TRUE(modal->closing());
    modal->open_movie(film("Second"));
    EXPECT_FALSE(modal->closing());
    ASSERT_TRUE(test::wait_until([&] { return modal->open_progress() >= 1.0; }, 2000));
    EXPECT_TRUE(modal->isVisible());
    // The cancelled close reports nothing, even after the new opening has finished; a late end of
    // the old animation would show up here as a hidden pop-up or an extra signal.
    EXPECT_EQ(closed.count(), 0);
    EXPECT_EQ(modal->fields().title, QStringLiteral("Second"));
    modal->close_modal(false);
    EXPECT_TRUE(modal->isHidden());
    EXPECT_EQ(closed.count(), 1);
    modal->close_modal(false);  // hidden: nothing
    EXPECT_EQ(closed.count(), 1);
}

TEST(ModalWidgets, TitleSizesAndBadgeWrapping) {
    // Tests both sides of each limit: up to 30 characters give 32 px, 31 to 48 give 28 px, and 49
    // gives 24 px.
    EXPECT_EQ(modal::TitleBlock::font_px(QString(30, 'a')), 32);
    EXPECT_EQ(modal::TitleBlock::font_px(QString(31, 'a')), 28);
    EXPECT_EQ(modal::TitleBlock::font_px(QString(48, 'a')), 28);
    EXPECT_EQ(modal::TitleBlock::font_px(QString(49, 'a')), 24);
    modal::TitleBlock title;
    // Too long for two lines at 200 px, so the second line must end in an ellipsis.
    title.set_title(QStringLiteral("Bir iki üç dört beş altı yedi sekiz dokuz on on bir on iki on üç on dört"), 200);
    ASSERT_EQ(title.lines().size(), 2);
    EXPECT_TRUE(title.lines().last().endsWith(QString::fromUtf8("…")));

    modal::BadgeRow row;
    // Six badges go in but the last has an empty text and gets no box, which leaves five.
    row.set_badges({{"rating", "8.1"}, {"year", "2016"}, {"duration", "1sa 56dk"}, {"quality", "1080p FHD"},
                    {"genre", "Bilim Kurgu, Dram, Gizem Gerilim Macera"}, {"year", ""}});
    row.relayout(400);
    ASSERT_EQ(row.boxes().size(), 5);
    EXPECT_EQ(row.boxes()[0].rect.y(), 0);
    EXPECT_EQ(row.boxes()[4].rect.y(), 28 + 8);  // the genres start a second line
    EXPECT_EQ(row.boxes()[4].rect.x(), 0);
    // The second line starts at 36 and is 28 high, with 20 px below it: 84 in all.
    EXPECT_EQ(row.height(), 36 + 28 + 20);
    // A badge wider than the row can't be helped by wrapping, so its box is cut to the 400 px
    // available and its text elided.
    row.set_badges({{"genre", QString(200, 'x')}});
    row.relayout(400);
    EXPECT_EQ(row.boxes()[0].rect.width(), 400);
    EXPECT_TRUE(row.boxes()[0].shown.endsWith(QString::fromUtf8("…")));
    row.set_badges({});
    row.relayout(400);
    // With no badges the 20 px below the row go as well, so an empty row takes no space.
    EXPECT_EQ(row.height(), 0);
}

TEST(ModalWidgets, CardCrossFadeAndReset) {
    modal::ModalCard card;
    card.resize(400, 300);
    QPixmap a(40, 30), b(40, 30);
    a.fill(Qt::red);
    b.fill(Qt::blue);
    card.set_banner(a, true);  // nothing shown yet: at once
    EXPECT_FALSE(card.cross_fading());
    card.set_banner(b, true);
    EXPECT_TRUE(card.cross_fading());
    // No event has run since the fade began, so its value is still at the start.
    EXPECT_EQ(card.cross_fade_value(), 0.0);
    // Resetting in the middle of a fade must drop the picture and stop the fade together.
    card.reset_banner();
    EXPECT_FALSE(card.has_banner());
    EXPECT_FALSE(card.cross_fading());
    // A null picture must not count as a banner, even when a fade is asked for.
    card.set_banner(QPixmap(), true);  // ignored
    EXPECT_FALSE(card.has_banner());
}
