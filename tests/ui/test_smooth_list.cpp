// The card grid: hit areas of hearts and remove badges, wheel easing, the
// hover lift and its timer, progress bars, sort box and line icons.
#include "core/background_task.h"  // ordered_json as a QVariant type
#include "core/json_io.h"
#include "ui/card_delegate.h"
#include "ui/card_geometry.h"
#include "ui/card_host.h"
#include "ui/lucide_icons.h"
#include "ui/smooth_list.h"
#include "ui/sort_combo.h"
#include "core/i18n.h"
#include "support/temp_app_dir.h"

#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <memory>

using namespace orvu;

namespace {

// Stands in for both roles the grid talks to: the card host and the main window. Each accepted
// click is recorded by the record's id; with an offer flag switched off the method returns false
// and records nothing, which tells the list that the click was not taken and must go on to the
// next receiver.
struct FakeHost : CardHost {
    bool offer_heart = true;
    bool offer_remove = true;
    bool offer_toggle = true;
    // Given as the answer for every card, whatever its record.
    CardProgress progress;
    QStringList hearts, removes, toggles;

    bool card_offers_watch_progress() const override { return true; }
    CardProgress card_watch_progress(const QVariant&) const override { return progress; }
    // Only the card in row 2 of the fixture's grid carries this id.
    bool card_is_favorite(const QString&, const QString& id) const override { return id == QLatin1String("fav"); }
    // The main window's part in a heart click, as opposed to card_heart_click. A filled toggles
    // list therefore shows that the fallback was used.
    bool card_toggle_favorite(const QVariant& r, QListWidget*) override {
        if (!offer_toggle) return false;
        toggles << r.toMap().value("id").toString();
        return true;
    }
    bool card_heart_click(const QVariant& r) override {
        if (!offer_heart) return false;
        hearts << r.toMap().value("id").toString();
        return true;
    }
    bool card_remove_click(const QVariant& r) override {
        if (!offer_remove) return false;
        removes << r.toMap().value("id").toString();
        return true;
    }
};

QVariantMap record(const QString& type, const QString& id) {
    return {{QStringLiteral("type"), type}, {QStringLiteral("id"), id}, {QStringLiteral("name"), id}};
}

// A shown grid of 40 cards whose ids are their row numbers, apart from row 2, which is "fav". The
// delegate is a child of the list and is deleted with it. The host is not connected here: each
// test sets it as card host, as main window or as both, depending on the path it checks.
class GridTest : public ::testing::Test {
protected:
    void SetUp() override {
        list = std::make_unique<SmoothListWidget>();
        list->setViewMode(QListView::IconMode);
        list->setMovement(QListView::Static);
        list->setFlow(QListView::LeftToRight);
        list->setWrapping(true);
        list->setResizeMode(QListView::Adjust);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        delegate = new SmoothCardDelegate(list.get());
        list->setItemDelegate(delegate);
        list->resize(760, 600);
        // The posters are black so that whatever is painted over them in a light colour can be
        // told apart by a single pixel.
        QPixmap black(150, 225);
        black.fill(Qt::black);
        for (int i = 0; i < 40; ++i) {
            auto* item = new QListWidgetItem(list.get());
            item->setSizeHint(QSize(178, 262));
            item->setIcon(QIcon(black));
            // Row 1 is the one episode, the kind of card that has no heart.
            item->setData(Qt::UserRole, record(i == 1 ? QStringLiteral("episode") : QStringLiteral("vod"),
                                               i == 2 ? QStringLiteral("fav") : QString::number(i)));
        }
        list->show();
        // Item rectangles and clicks are only meaningful once the list is laid out and on screen.
        // If this fails, gtest does not run the test body.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    }

    // Narrows the item's cell to the card painted in it, in viewport coordinates. It is computed
    // anew on each call, so it follows the scroll position.
    QRectF card(int row) const { return card_rect_for_item(list->visualItemRect(list->item(row))); }
    // Item views receive their mouse events on the viewport, so the click goes there and not to
    // the list itself.
    void click(const QPointF& p) { QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, p.toPoint()); }

    std::unique_ptr<SmoothListWidget> list;
    SmoothCardDelegate* delegate = nullptr;
    FakeHost host;
};

}  // namespace

TEST_F(GridTest, HeartClickGoesToHostFirstAndDoesNotOpenTheCard) {
    list->set_card_host(&host);
    // The same object is also the main window, so a click wrongly passed on would show up in
    // toggles, which must still be empty at the end.
    list->set_main_window(&host);
    QSignalSpy clicked(list.get(), &QListWidget::itemClicked);
    const QPointF heart = card_heart_center(card(0));

    click(heart);
    EXPECT_EQ(host.hearts, QStringList{"0"});
    EXPECT_EQ(clicked.count(), 0);
    // Still no current row: the list's own mouse handling, which would have made card 0 current,
    // never saw the press.
    EXPECT_EQ(list->currentRow(), -1);

    // Edges of the 40 x 40 square: inside at +-20, outside at 21.
    click(heart + QPointF(20, 20));
    EXPECT_EQ(host.hearts.size(), 2);
    // One pixel outside the heart's square but still on the card, so this is an ordinary click and
    // itemClicked fires for the first time.
    click(heart + QPointF(-21, 0));
    EXPECT_EQ(host.hearts.size(), 2);
    EXPECT_EQ(clicked.count(), 1);

    // Episode cards have no heart.
    click(card_heart_center(card(1)));
    EXPECT_EQ(host.hearts.size(), 2);
    EXPECT_EQ(clicked.count(), 2);
    EXPECT_TRUE(host.toggles.isEmpty());
}

// A heart click passes through three stages: the card host is asked first, then the main window's
// favourite toggle, and if neither takes it the click counts as one on the card.
TEST_F(GridTest, HeartFallsBackToMainWindowThenToAnOrdinaryClick) {
    host.offer_heart = false;
    list->set_card_host(&host);
    list->set_main_window(&host);
    QSignalSpy clicked(list.get(), &QListWidget::itemClicked);
    click(card_heart_center(card(3)));
    EXPECT_EQ(host.toggles, QStringList{"3"});
    EXPECT_EQ(clicked.count(), 0);

    // With both receivers gone, the same point on the same card yields itemClicked.
    list->set_card_host(nullptr);
    list->set_main_window(nullptr);
    click(card_heart_center(card(3)));
    EXPECT_EQ(clicked.count(), 1);
}

TEST_F(GridTest, DoubleClickOnHeartIsTwoHeartClicksAndNoOpen) {
    list->set_card_host(&host);
    QSignalSpy opened(list.get(), &QListWidget::itemDoubleClicked);
    QSignalSpy clicked(list.get(), &QListWidget::itemClicked);
    // This accounts for the one itemClicked expected at the end. It also makes card 4 the index
    // pressed last: QAbstractItemView reports a double click only for that index, so without this
    // click a missing itemDoubleClicked would prove little.
    click(list->visualItemRect(list->item(4)).center());  // an earlier ordinary click on the card
    const QPoint heart = card_heart_center(card(4)).toPoint();
    // What the window system sends: press, release, double click, release.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, heart);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, heart);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, heart);
    // The press and the double click count as one heart click each; the two releases add none.
    EXPECT_EQ(host.hearts.size(), 2);
    EXPECT_EQ(opened.count(), 0);
    EXPECT_EQ(clicked.count(), 1);
}

// The host is set from the start, so the first click shows that it is not enough: until the
// history badges are switched on, the corner belongs to the card.
TEST_F(GridTest, RemoveBadgeNeedsHistoryBadgesAndAHost) {
    list->set_card_host(&host);
    QSignalSpy clicked(list.get(), &QListWidget::itemClicked);
    const QPointF badge = card_remove_center(card(5));

    click(badge);  // no badges: an ordinary click
    EXPECT_TRUE(host.removes.isEmpty());
    EXPECT_EQ(clicked.count(), 1);

    list->set_history_badges(true);
    click(badge + QPointF(18, -18));  // corner of the 36 x 36 square
    EXPECT_EQ(host.removes, QStringList{"5"});
    click(badge + QPointF(0, 19));  // just outside
    EXPECT_EQ(host.removes.size(), 1);
    // The click before the badges were on and the one at 19 px make two; the click on the badge's
    // corner added none.
    EXPECT_EQ(clicked.count(), 2);
}

TEST_F(GridTest, WheelNotchesAddUpAndStopAtTheEnd) {
    QScrollBar* bar = list->verticalScrollBar();
    // Ten or so rows of 262 px against a viewport of 600 leave ample room, so the first notches
    // cannot run into the end.
    ASSERT_GT(bar->maximum(), 1000);
    auto wheel = [&](int angle) {
        // The event is built by hand with an empty pixel delta, so the list has only the angle to
        // go by.
        QWheelEvent ev(QPointF(50, 50), list->viewport()->mapToGlobal(QPoint(50, 50)), QPoint(), QPoint(0, angle),
                       Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(list->viewport(), &ev);
    };
    wheel(-120);
    wheel(-120);
    wheel(-120);
    // Each notch is worth 108 px and is added to the target, not to the bar's value, which has
    // hardly moved yet: 3 * 108 = 324, and one notch back gives 216.
    EXPECT_EQ(list->scroll_target(), 324);
    EXPECT_TRUE(list->is_scrolling());
    wheel(120);
    EXPECT_EQ(list->scroll_target(), 216);
    wheel(0);  // a purely horizontal wheel changes nothing
    EXPECT_EQ(list->scroll_target(), 216);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->is_scrolling(); }, 3000));
    // The easing has to end on the target exactly, without a rounding remainder.
    EXPECT_EQ(bar->value(), 216);

    bar->setValue(bar->maximum() - 50);
    // From 50 px before the end a notch of 108 would overshoot by 58, so the target is cut to the
    // maximum. It also has to start from the bar's new value: counted from the old target of 216
    // it would be 324.
    wheel(-120);
    EXPECT_EQ(list->scroll_target(), bar->maximum());
}

TEST_F(GridTest, HoverLiftEasesInAndOutAndTheTimerStops) {
    QPoint cursor = list->viewport()->mapToGlobal(list->visualItemRect(list->item(0)).center());
    // The lambda reads cursor by reference, so assigning to that variable later moves the pointer
    // as the delegate sees it.
    delegate->set_cursor_source_for_tests([&] { return cursor; });
    // repaint() paints before it returns, and this painting starts the timer. No event loop runs
    // after it in this test, so the lift advances only through the explicit calls to tick().
    list->viewport()->repaint();
    EXPECT_TRUE(delegate->timer_active());
    delegate->tick();
    EXPECT_DOUBLE_EQ(delegate->lift_of(0), 0.05);
    for (int i = 0; i < 60; ++i) delegate->tick();
    EXPECT_GT(delegate->lift_of(0), 0.99);
    double last = delegate->lift_of(0);
    // A point far away from every card, so nothing is hovered and the lift has to sink.
    cursor = QPoint(-5000, -5000);
    delegate->tick();
    EXPECT_LT(delegate->lift_of(0), last);
    int ticks = 0;
    // The limit of 200 turns a lift that never dies out into a failed expectation instead of an
    // endless loop.
    while (delegate->has_lift(0) && ticks < 200) {
        delegate->tick();
        ++ticks;
    }
    EXPECT_FALSE(delegate->has_lift(0));
    // One further tick with nothing left to animate, after which the timer must have stopped.
    delegate->tick();
    EXPECT_FALSE(delegate->timer_active());
}

// The clock is replaced, so time passes only when the test adds to now, and each tick judges the
// animations by it. After 330 ms the removal is over but the heart still runs; after 430 ms both
// are gone.
TEST_F(GridTest, AnimationsExpireByTheirClock) {
    qint64 now = 1000;
    delegate->set_clock_for_tests([&] { return now; });
    // Without a hovered card no lift can keep the timer running past the two animations.
    delegate->set_cursor_source_for_tests([] { return QPoint(-5000, -5000); });
    delegate->trigger_fav_anim(QStringLiteral("7"), true);
    delegate->trigger_remove_anim(QStringLiteral("8"));
    now += 330;
    delegate->tick();
    EXPECT_EQ(delegate->heart_anim_count(), 1);
    EXPECT_EQ(delegate->remove_anim_count(), 0);
    now += 100;
    delegate->tick();
    EXPECT_EQ(delegate->heart_anim_count(), 0);
    delegate->tick();
    EXPECT_FALSE(delegate->timer_active());

    // The pair is scale and opacity. The card first swells to 1.055 at 0.22 while still fully
    // opaque, then shrinks and fades to nothing at 1.0.
    const auto [s0, a0] = SmoothCardDelegate::removal_transform(0.0);
    const auto [s1, a1] = SmoothCardDelegate::removal_transform(0.22);
    const auto [s2, a2] = SmoothCardDelegate::removal_transform(1.0);
    EXPECT_DOUBLE_EQ(s0, 1.0);
    EXPECT_NEAR(s1, 1.055, 1e-9);
    EXPECT_DOUBLE_EQ(a1, 1.0);
    EXPECT_NEAR(s2, 0.0, 1e-9);
    EXPECT_NEAR(a2, 0.0, 1e-9);
    // The second value starts higher when a favourite is added (190) than when it is removed (70).
    EXPECT_EQ(SmoothCardDelegate::heart_pop(0.0, true).second, 190);
    EXPECT_EQ(SmoothCardDelegate::heart_pop(0.0, false).second, 70);
    EXPECT_NEAR(SmoothCardDelegate::heart_pop(0.5, true).first, 1.42, 1e-9);
}

TEST_F(GridTest, ProgressBarShowsFromTheHostsRatio) {
    // Keeps the card at rest; a hover lift would move the bar away from the pixel that is read.
    delegate->set_cursor_source_for_tests([] { return QPoint(-5000, -5000); });
    // The host is set as main window only, so the progress has to be asked for there.
    list->set_main_window(&host);
    const QRectF c = card(0);
    auto bottom_pixel = [&] {
        const QImage shot = list->viewport()->grab().toImage();
        return shot.pixelColor(int(c.left() + 30), int(c.bottom() - 2));
    };
    struct Case {
        CardProgress p;
        bool bar;
    };
    // A ratio of 0.01 is still too small for a bar, while 0.98 has one. The last case has ratio 0
    // but its flag set, and that alone is enough.
    const Case cases[] = {{{0.0, false}, false}, {{0.01, false}, false}, {{0.5, false}, true},
                          {{0.98, false}, true}, {{0.0, true}, true}};
    for (const Case& k : cases) {
        // Each call of bottom_pixel grabs the viewport afresh, so the new answer is used without
        // an explicit update.
        host.progress = k.p;
        const QColor px = bottom_pixel();
        SCOPED_TRACE(k.p.ratio);
        EXPECT_EQ(px.red() > 100, k.bar);  // the fill starts light grey at its left end
    }
}

TEST_F(GridTest, TheKeysMoveTheCurrentCardAndReturnAsksToOpenIt) {
    // QListWidgetItem* is no meta type: the signals are recorded by hand.
    QList<QListWidgetItem*> moved, returned;
    QObject::connect(list.get(), &SmoothListWidget::current_moved_by_key, [&](QListWidgetItem* i) { moved << i; });
    QObject::connect(list.get(), &SmoothListWidget::return_pressed, [&](QListWidgetItem* i) { returned << i; });
    list->setCurrentRow(0);
    // Counts the leading cards that share the first card's top edge, so the expected rows below
    // hold for whatever number of columns the style's spacing gives.
    const int columns = [&] {
        int n = 0;
        while (n < list->count() && list->visualItemRect(list->item(n)).top() == list->visualItemRect(list->item(0)).top()) ++n;
        return n;
    }();
    ASSERT_GE(columns, 2);

    // At the left edge Left moves nothing and says nothing.
    QTest::keyClick(list.get(), Qt::Key_Left);
    EXPECT_EQ(moved.count(), 0);
    // key -> the row that is current after it
    const std::pair<Qt::Key, int> steps[] = {{Qt::Key_Right, 1}, {Qt::Key_Down, 1 + columns}, {Qt::Key_Left, columns},
                                             {Qt::Key_Up, 0}};
    // With four columns the rows would be 1, 5, 4 and 0. Each key starts from where the one before
    // it ended, so the order of the steps matters.
    for (const auto& [key, expected] : steps) {
        QTest::keyClick(list.get(), key);
        EXPECT_EQ(list->currentRow(), expected);
        ASSERT_FALSE(moved.isEmpty());
        // Taking the one entry and finding the list empty shows that each key press sends exactly
        // one signal, with the new current card.
        EXPECT_EQ(moved.takeLast(), list->item(expected));
        EXPECT_TRUE(moved.isEmpty());
    }
    // The arrows scroll the current card into view.
    QTest::keyClick(list.get(), Qt::Key_End);
    EXPECT_EQ(list->currentRow(), list->count() - 1);
    EXPECT_TRUE(list->viewport()->rect().intersects(list->visualItemRect(list->item(list->count() - 1))));

    // None of the movement keys, End included, may ask to open a card.
    EXPECT_EQ(returned.count(), 0);
    QTest::keyClick(list.get(), Qt::Key_Return);
    ASSERT_EQ(returned.count(), 1);
    EXPECT_EQ(returned.at(0), list->item(list->count() - 1));
    // A hidden current row is not opened.
    list->item(list->count() - 1)->setHidden(true);
    QTest::keyClick(list.get(), Qt::Key_Enter, Qt::KeypadModifier);
    // The count stays at the one from Return, although the hidden card's row was current.
    EXPECT_EQ(returned.count(), 1);
}

// The delegate is called directly with a hand-made style option, so the focus is just a state flag
// and the test needs no active window.
TEST_F(GridTest, TheCurrentCardShowsAFocusRingWhileTheGridHasTheKeyboard) {
    delegate->set_cursor_source_for_tests([] { return QPoint(-5000, -5000); });
    QListWidgetItem* item = list->item(3);
    const QRect item_rect = list->visualItemRect(item);
    const QRectF c = card_rect_for_item(item_rect);
    auto ring_pixel = [&](bool focus) {
        QImage img(list->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::black);
        QPainter p(&img);
        QStyleOptionViewItem opt;
        opt.initFrom(list->viewport());
        opt.rect = item_rect;
        opt.state = QStyle::State_Enabled | (focus ? QStyle::State_HasFocus : QStyle::State_None);
        delegate->paint(&p, opt, list->model()->index(3, 0));
        p.end();
        // The ring runs outside the card: the pixel lies 3 px left of its edge, at half its
        // height.
        return img.pixelColor(int(c.left() - 3), int(c.center().y()));
    };
    const QColor without = ring_pixel(false);
    const QColor with = ring_pixel(true);
    EXPECT_LT(without.blue(), 40);
    EXPECT_GT(with.blue(), 150);
    EXPECT_GT(with.blue(), with.red() + 60);  // the blue of the focus ring, not a grey outline
}

// The right edge is 12 + 154 = 166, so the heart's centre is at 144, and the remove badge mirrors
// it at 12 + 22 = 34. The heart counts as hovered up to 16 px away, which is less than the 20 px
// at which a click still hits it.
TEST_F(GridTest, HeartHitOnItsOwnCardOnly) {
    // Pure geometry of the resting card: heart 22 px in from the top-right corner.
    const QRectF r(12, 10, 154, 242);
    EXPECT_EQ(card_heart_center(r), QPointF(166 - 22, 32));
    EXPECT_EQ(card_remove_center(r), QPointF(34, 32));
    EXPECT_TRUE(card_heart_hovered(r, QPointF(144 + 16, 32)));
    EXPECT_FALSE(card_heart_hovered(r, QPointF(144 + 17, 32)));
}

TEST(SortCombo, FaceShowsPrefixLabelAndKey) {
    ModernSortCombo combo;
    combo.addItem(QStringLiteral("Varsayılan"));
    combo.addItem(QStringLiteral("Puan (Yüksek)"), QStringLiteral("rating_desc"));
    EXPECT_EQ(combo.face_text(), QStringLiteral("Sırala: Varsayılan"));
    // The first item was added without data, and such an item reports the key "default".
    EXPECT_EQ(combo.face_sort_key(), QStringLiteral("default"));
    combo.setCurrentIndex(1);
    EXPECT_EQ(combo.face_text(), QStringLiteral("Sırala: Puan (Yüksek)"));
    EXPECT_EQ(combo.face_sort_key(), QStringLiteral("rating_desc"));
}

// The prefix speaks the interface's language, as the options do.
TEST(SortCombo, FaceIsInOneLanguage) {
    test::ScopedAppDir dir;
    ModernSortCombo combo;
    combo.addItem(t(QStringLiteral("sort_default")));
    EXPECT_EQ(combo.face_text(), QStringLiteral("Sırala: Varsayılan Sıralama"));
    set_language(QStringLiteral("en"));
    // The option's text is stored in the combo and has to be set again by hand; the prefix follows
    // the language by itself.
    combo.setItemText(0, t(QStringLiteral("sort_default")));
    EXPECT_EQ(combo.face_text(), QStringLiteral("Sort: Default Sorting"));
    // Back to Turkish, which the other face tests in this group expect for their prefix.
    set_language(QStringLiteral("tr"));
    EXPECT_EQ(t(QStringLiteral("sort_by"), {{QStringLiteral("option"), QStringLiteral("A-Z")}}),
              QStringLiteral("Sırala: A-Z"));
}

TEST(SortCombo, FaceTooLongForItsWidthEndsInAnEllipsis) {
    ModernSortCombo combo;
    combo.setFixedSize(245, 36);
    combo.addItem(QString::fromUtf8("Varsayılan Sıralama Düzeni Uzun Metin"));
    combo.addItem(QStringLiteral("A-Z"), QStringLiteral("name_asc"));
    // The shortened text is what is painted; the prefix and the start of the label survive, and
    // the end of the label is lost.
    const QString cut = combo.painted_face_text();
    EXPECT_TRUE(cut.endsWith(QChar(0x2026))) << cut.toStdString();
    EXPECT_TRUE(cut.startsWith(QString::fromUtf8("Sırala: Vars"))) << cut.toStdString();
    combo.setCurrentIndex(1);
    EXPECT_EQ(combo.painted_face_text(), QStringLiteral("Sırala: A-Z")) << "a face that fits is shown whole";
}

TEST(LucideIcons, BodiesFromBothTablesAndBlankForUnknown) {
    // An unknown name gives a transparent pixmap of the full size, 16 * 2 = 32 px, not a null one,
    // so a caller can lay it out like any other icon.
    const QPixmap unknown = make_lucide_pixmap(QStringLiteral("no-such-icon"), "#ffffff", 16, 2.0, 2.0);
    EXPECT_EQ(unknown.size(), QSize(32, 32));
    EXPECT_DOUBLE_EQ(unknown.devicePixelRatio(), 2.0);
    const QImage blank = unknown.toImage();
    bool any = false;
    for (int y = 0; y < blank.height(); ++y)
        for (int x = 0; x < blank.width(); ++x) any |= qAlpha(blank.pixel(x, y)) != 0;
    EXPECT_FALSE(any);

    for (const char* name : {"trending", "zap", "tv", "smile", "film", "trophy", "favorites", "history"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(lucide_icon_body(QLatin1String(name)).isEmpty());
        const QImage img = make_lucide_pixmap(QLatin1String(name), "#ffffff", 30, 1.8, 1.0).toImage();
        EXPECT_EQ(img.size(), QSize(30, 30));
        // Counts pixels that are more than half opaque, so a faint trace of antialiasing does not
        // pass for a drawn icon.
        int lit = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x) lit += qAlpha(img.pixel(x, y)) > 128;
        EXPECT_GT(lit, 10);
    }
    EXPECT_EQ(make_lucide_pixmap(QStringLiteral("film"), "#fff", 15, 2, 1.5).width(), 23);  // round(22.5)
}

TEST(SuggestChip, KeepsTextAndIcon) {
    SuggestChip chip(QStringLiteral("Aksiyon"), QStringLiteral("zap"), QStringLiteral("#cbd5e1"));
    EXPECT_EQ(chip.chip_text(), QStringLiteral("Aksiyon"));
    EXPECT_EQ(chip.objectName(), QStringLiteral("SuggestChip"));
    EXPECT_EQ(chip.height(), 36);
    // Tab can reach the chip, but a mouse click does not take the keyboard away from another
    // widget.
    EXPECT_EQ(chip.focusPolicy(), Qt::TabFocus);
    EXPECT_FALSE(chip.icon().isNull());
    EXPECT_EQ(chip.iconSize(), QSize(15, 15));
    SuggestChip plain(QStringLiteral("Batman"));
    // Without an icon name the chip has no icon at all, not a blank one.
    EXPECT_TRUE(plain.icon().isNull());
}

// The record has no "id", so the number under "stream_id" is used and turned into text. Values
// that are not maps, an invalid QVariant among them, are reported through is_map.
TEST(CardRecord, DefaultReaderTakesFirstIdAsText) {
    QVariantMap m{{"type", "live"}, {"stream_id", 42}};
    const CardRecordInfo info = read_card_record(m);
    EXPECT_TRUE(info.is_map);
    EXPECT_EQ(info.type, QStringLiteral("live"));
    EXPECT_EQ(info.id, QStringLiteral("42"));
    EXPECT_FALSE(read_card_record(QVariant(QStringLiteral("x"))).is_map);
    EXPECT_FALSE(read_card_record(QVariant()).is_map);
}

// A null "id" counts as absent and the search goes on to "series_id". A JSON array is not taken
// for a record, although it has the same C++ type as an object.
TEST(CardRecord, OrderedJsonRecordsAreRead) {
    const ordered_json j = {{"type", "series"}, {"id", nullptr}, {"series_id", 77}};
    const CardRecordInfo info = read_card_record(QVariant::fromValue(j));
    EXPECT_TRUE(info.is_map);
    EXPECT_EQ(info.type, QStringLiteral("series"));
    EXPECT_EQ(info.id, QStringLiteral("77"));
    EXPECT_FALSE(read_card_record(QVariant::fromValue(ordered_json::array())).is_map);
}
