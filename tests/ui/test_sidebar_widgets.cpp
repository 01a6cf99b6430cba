// The sidebar's painted buttons and divider: size, colours, transitions,
// painting and the icon mask cache.
#include "ui/sidebar_button.h"

#include "ui/glass_tooltip.h"

#include <QApplication>
#include <QButtonGroup>
#include <QElapsedTimer>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvu;

namespace {

// The image is filled first with an opaque dark colour, and the widget is drawn with DrawChildren
// alone, so without its window background. A pixel the widget leaves unpainted therefore keeps
// exactly (10, 12, 16), which the tests below compare against.
QImage render(QWidget& w) {
    QImage img(w.size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(QColor(10, 12, 16));
    w.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    return img;
}

// Runs the event loop in 5 ms slices so that animations and timers can advance between checks. The
// condition is evaluated once more after the loop, so one that comes true during the last slice
// still counts; after a timeout the result is false.
bool wait_for(const std::function<bool()>& done, int ms = 2000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QTest::qWait(5);
    return done();
}

}  // namespace

TEST(SidebarButton, ShapeAndDefaults) {
    VectorSidebarButton b(QStringLiteral("vod"), QStringLiteral("Filmler"));
    EXPECT_EQ(b.size(), QSize(71, 56));
    // Equal minimum and maximum sizes fix the button's size, so no layout can stretch or squeeze
    // it.
    EXPECT_EQ(b.minimumSize(), b.maximumSize());
    EXPECT_TRUE(b.isCheckable());
    EXPECT_EQ(b.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_DOUBLE_EQ(b.check_progress(), 0.0);
    EXPECT_DOUBLE_EQ(b.hover_progress(), 0.0);
    EXPECT_EQ(b.tip_text(), QStringLiteral("Filmler"));
}

// The first argument is the hover progress, the second the check progress. Halfway through the
// hover #6b7280 and #e5e7eb mix to (168, 172.5, 181.5), hence 173 and 182 in the third pair; the
// glow scales the same way, 38 * 0.5 = 19.
TEST(SidebarButton, IconColourAndGlowBlend) {
    EXPECT_EQ(VectorSidebarButton::icon_color(0, 0), QColor(QStringLiteral("#6b7280")));
    EXPECT_EQ(VectorSidebarButton::icon_color(1, 0), QColor(QStringLiteral("#e5e7eb")));
    // At full check progress the hover part drops out: 0.3 would otherwise leave a grey tint in
    // the white.
    EXPECT_EQ(VectorSidebarButton::icon_color(0.3, 1), QColor(QStringLiteral("#ffffff")));
    EXPECT_EQ(VectorSidebarButton::icon_color(0.5, 0), QColor(168, 173, 182));  // channels rounded half up
    EXPECT_EQ(blend_color(Qt::black, Qt::white, 3.0), QColor(Qt::white));     // factor clamped
    EXPECT_EQ(VectorSidebarButton::glow_alpha(1, 0), 38);
    EXPECT_EQ(VectorSidebarButton::glow_alpha(1, 1), 0);  // a checked button does not glow
    EXPECT_EQ(VectorSidebarButton::glow_alpha(0.5, 0), 19);
}

// The comparison with 1.0 and 0.0 is exact on purpose: the animation has to land on its end
// values, not just come near them. The painting test below waits for the same exact value before
// it takes its picture.
TEST(SidebarButton, CheckTransitionRunsToTheEnd) {
    VectorSidebarButton b(QStringLiteral("home"), QString());
    b.setChecked(true);
    EXPECT_TRUE(wait_for([&] { return b.check_progress() == 1.0; }));
    b.setChecked(false);
    EXPECT_TRUE(wait_for([&] { return b.check_progress() == 0.0; }));
}

TEST(SidebarButton, CheckedButtonPaintsBackgroundAccentAndWhiteIcon) {
    VectorSidebarButton b(QStringLiteral("search"), QString());
    const QImage off = render(b);
    // Row 28 is the middle of the 56 px height and column 1 lies at the left edge, where the
    // accent bar appears once the button is checked.
    EXPECT_EQ(off.pixelColor(1, 28), QColor(10, 12, 16));  // no accent bar
    b.setChecked(true);
    ASSERT_TRUE(wait_for([&] { return b.check_progress() == 1.0; }));
    const QImage on = render(b);
    const QColor bar = on.pixelColor(1, 28);
    EXPECT_GT(bar.blue(), 200);
    EXPECT_LT(bar.red(), 100);
    // (56 - 30) / 2 = 13, so the bar begins at row 13 and row 10 in the same column still shows
    // the bare fill.
    EXPECT_EQ(on.pixelColor(1, 10), QColor(10, 12, 16));  // the bar is 30 px high, centred
    // Soft background: 5 % white over the sidebar colour.
    const QColor soft = on.pixelColor(12, 8);
    // That is 10 + 245 * 0.05 = 22.25; the tolerance of 2 absorbs rounding in the blending.
    EXPECT_NEAR(soft.red(), 10 + (255 - 10) * 0.05, 2);
    // The icon is drawn in white somewhere in its 24 px box.
    int bright = 0;
    // The box is centred in 71 x 56: rows 16 to 39, columns 23 to 46. The soft background is far
    // too dark to pass the lightness limit, so only icon pixels are counted.
    for (int y = 16; y < 40; ++y)
        for (int x = 23; x < 47; ++x)
            if (on.pixelColor(x, y).lightness() > 240) ++bright;
    EXPECT_GT(bright, 10);
}

// The button is neither hovered nor checked here, and cannot be checked at all, so the dot has to
// come from the icon key alone.
TEST(SidebarButton, AnnouncementAlwaysShowsItsDot) {
    VectorSidebarButton b(QStringLiteral("announcement"), QStringLiteral("Duyurular"));
    b.setCheckable(false);
    const QImage img = render(b);
    // The dot's centre: (35.5 + 5.5 + 4, 28 - 12.5 + 4).
    EXPECT_EQ(img.pixelColor(45, 19), QColor(Qt::white));
}

// The render count is compared with its value before the calls, because earlier tests may already
// have rendered masks. The key "history" must be new to the cache at this point: a test that asked
// for it at ratio 1 earlier in the same process would break the first expectation.
TEST(SidebarButton, IconMasksAreRenderedOncePerRatio) {
    const int before = sidebar_icon_mask_renders();
    const QImage a = sidebar_icon_mask(QStringLiteral("history"), 1.0);
    const QImage b = sidebar_icon_mask(QStringLiteral("history"), 1.0001);  // rounds to the same ratio
    EXPECT_EQ(sidebar_icon_mask_renders(), before + 1);
    EXPECT_EQ(a.size(), QSize(24, 24));
    // Equal cache keys mean that both images share the same data, so the second call returned the
    // stored mask and not an equal copy.
    EXPECT_EQ(a.cacheKey(), b.cacheKey());
    const QImage hi = sidebar_icon_mask(QStringLiteral("history"), 2.0);
    EXPECT_EQ(hi.size(), QSize(48, 48));
    EXPECT_EQ(sidebar_icon_mask_renders(), before + 2);
    EXPECT_TRUE(sidebar_icon_mask(QStringLiteral("nope"), 1.0).isNull());
    for (const char* key : {"home", "live", "vod", "series", "search", "settings", "announcement", "favorites",
                            "history", "broadcast"})
        EXPECT_FALSE(sidebar_icon_mask(QString::fromLatin1(key), 1.0).isNull()) << key;
}

// Enter and Leave are sent by hand, so the test does not depend on where the real pointer is. The
// tooltip is one shared instance, which is why its text is checked together with its visibility.
TEST(SidebarButton, HoverShowsTheTipToTheRight) {
    QWidget host;
    auto* b = new VectorSidebarButton(QStringLiteral("live"), QStringLiteral("Canlı TV"), &host);
    // The host counts as shown, so its child is visible to Qt, but no window appears on the
    // screen.
    host.setAttribute(Qt::WA_DontShowOnScreen, true);
    host.show();
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(b, &enter);
    ModernGlassTooltip* tip = ModernGlassTooltip::instance();
    EXPECT_EQ(tip->direction(), QStringLiteral("right"));
    EXPECT_TRUE(wait_for([&] { return tip->isVisible() && tip->text() == QStringLiteral("Canlı TV"); }));
    EXPECT_TRUE(wait_for([&] { return b->hover_progress() == 1.0; }));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(b, &leave);
    // The target opacity drops to 0 as soon as Leave is handled, while the tip itself stays
    // visible until its fade has ended; hence the wait that follows.
    EXPECT_DOUBLE_EQ(tip->target_opacity(), 0.0);
    EXPECT_TRUE(wait_for([&] { return !tip->isVisible(); }));
}

// Qt's default tab order follows creation, so the three widgets are created in the order in which
// Tab should visit them, and Tab from the last one wraps round to the first.
TEST(SidebarButton, TabReachesTheButtonsAndReturnOrSpacePressesThem) {
    QWidget bar;
    auto* first = new VectorSidebarButton(QStringLiteral("home"), QString(), &bar);
    auto* second = new VectorSidebarButton(QStringLiteral("vod"), QString(), &bar);
    second->move(0, 60);
    // The sidebar's page buttons: one exclusive group, the first page checked.
    QButtonGroup pages;
    // In an exclusive group QAbstractButton normally keeps only one button reachable by Tab, and
    // an arrow key clicks the neighbour it moves to. The group is needed here because the last
    // part of the test expects neither to happen.
    pages.setExclusive(true);
    pages.addButton(first);
    pages.addButton(second);
    first->setChecked(true);
    auto* after = new QWidget(&bar);  // the page beyond the sidebar
    after->setFocusPolicy(Qt::StrongFocus);
    after->setGeometry(80, 0, 40, 40);
    bar.resize(140, 130);
    bar.show();
    bar.activateWindow();
    // A widget has keyboard focus only in the active window, so without this every hasFocus()
    // check below would fail.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&bar));
    after->setFocus();
    int first_clicks = 0, second_clicks = 0;
    QObject::connect(first, &QPushButton::clicked, [&] { ++first_clicks; });
    QObject::connect(second, &QPushButton::clicked, [&] { ++second_clicks; });

    // A click presses the button but leaves the keyboard where it was.
    QTest::mouseClick(first, Qt::LeftButton);
    EXPECT_EQ(first_clicks, 1);
    EXPECT_TRUE(after->hasFocus());

    // Tab goes round: page, first, second.
    QTest::keyClick(after, Qt::Key_Tab);
    ASSERT_TRUE(first->hasFocus());
    QTest::keyClick(first, Qt::Key_Tab);
    ASSERT_TRUE(second->hasFocus());
    // The click from Space is counted at once. Those from Return and the keypad's Enter are polled
    // for, since they need not have arrived when keyClick returns.
    QTest::keyClick(second, Qt::Key_Space);
    EXPECT_EQ(second_clicks, 1);
    QTest::keyClick(second, Qt::Key_Return);
    EXPECT_TRUE(wait_for([&] { return second_clicks == 2; }));
    QTest::keyClick(second, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(wait_for([&] { return second_clicks == 3; }));
    EXPECT_EQ(first_clicks, 1);
    // Once a button of the group has had the keyboard, Tab still reaches the
    // others; Up and Down step between them and press none.
    EXPECT_TRUE(second->isChecked());
    QTest::keyClick(second, Qt::Key_Tab);
    ASSERT_TRUE(after->hasFocus());
    QTest::keyClick(after, Qt::Key_Tab);
    ASSERT_TRUE(first->hasFocus());
    QTest::keyClick(first, Qt::Key_Tab);
    ASSERT_TRUE(second->hasFocus());
    QTest::keyClick(second, Qt::Key_Up);
    EXPECT_TRUE(first->hasFocus());
    QTest::keyClick(first, Qt::Key_Down);
    EXPECT_TRUE(second->hasFocus());
    // Both counts stand where they were before the arrow keys, which shows that moving the focus
    // pressed nothing.
    EXPECT_EQ(first_clicks, 1);
    EXPECT_EQ(second_clicks, 3);
}

TEST(SidebarButton, TheFocusedButtonShowsTheFocusRing) {
    QWidget bar;
    auto* button = new VectorSidebarButton(QStringLiteral("series"), QString(), &bar);
    auto* other = new QWidget(&bar);
    other->setFocusPolicy(Qt::StrongFocus);
    other->setGeometry(80, 0, 20, 20);
    bar.resize(120, 60);
    bar.show();
    bar.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&bar));
    other->setFocus();
    // The ring runs along the button's rounded box, at its left edge.
    auto ring_pixel = [&] { return render(*button).pixelColor(8, 28); };
    const QColor before = ring_pixel();
    // The focus is given with the Tab reason, as if it came from the keyboard.
    button->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(button->hasFocus());
    const QColor focused = ring_pixel();
    EXPECT_LT(before.blue(), 60);
    EXPECT_GT(focused.blue(), 150);
    // Blue has to exceed red by a clear margin, so a white or grey outline would not pass for the
    // ring.
    EXPECT_GT(focused.blue(), focused.red() + 60);
    other->setFocus();
    EXPECT_LT(ring_pixel().blue(), 60);
}

TEST(SidebarDivider, ThinCentredLine) {
    SidebarDivider d;
    EXPECT_EQ(d.size(), QSize(71, 9));
    EXPECT_TRUE(d.testAttribute(Qt::WA_TransparentForMouseEvents));
    QImage img(d.size(), QImage::Format_ARGB32_Premultiplied);
    // A transparent start leaves only the divider's own alpha in the image.
    img.fill(Qt::transparent);
    d.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(qAlpha(img.pixel(35, 4)), 20);
    // Columns 21 and 35 have the same alpha, so the line does not fade towards its left end.
    // Columns 20 and 49 lie just outside it, and row 4 is the middle of the 9 rows.
    EXPECT_EQ(qAlpha(img.pixel(21, 4)), 20);
    EXPECT_EQ(qAlpha(img.pixel(20, 4)), 0);
    EXPECT_EQ(qAlpha(img.pixel(49, 4)), 0);
    EXPECT_EQ(qAlpha(img.pixel(35, 3)), 0);
}
