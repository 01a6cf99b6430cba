// Without a compositor the glass tooltip, the frameless dialogs and their
// margins draw an opaque form: no see-through pixel is left to show black.
#include "platform/compositor.h"
#include "ui/confirm_dialog.h"
#include "ui/glass_tooltip.h"
#include "ui/parental_pin_dialog.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QPixmap>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvu;

namespace {

// Shows the widget without a real window, lets the layout settle and renders it into an image. The
// conversion matters: ARGB32 keeps the alpha of each pixel separate from its colour, so both can
// be checked by themselves.
QImage grab_of(QWidget* w) {
    w->setAttribute(Qt::WA_DontShowOnScreen, true);
    w->show();
    QApplication::processEvents();
    return w->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// Corners and edge midpoints of |img|.
std::vector<QPoint> rim(const QImage& img) {
    // r and b are the last column and row, not the size: 200 px across give r = 199. One more
    // would lie outside the image.
    const int r = img.width() - 1, b = img.height() - 1;
    return {{0, 0}, {r, 0}, {0, b}, {r, b}, {r / 2, 0}, {0, b / 2}};
}

class OpaqueFormTest : public ::testing::Test {
protected:
    // The watch is shared by the process, so a forced answer would leak into later tests. An empty
    // optional takes it back, and TearDown also runs when an ASSERT has ended the test early.
    void TearDown() override { CompositorWatch::instance().force_for_tests(std::nullopt); }
};

}  // namespace

TEST_F(OpaqueFormTest, DialogsFillTheirMarginsWithoutACompositor) {
    // Forced before the dialogs are built, so the first layout they get is already the opaque one.
    CompositorWatch::instance().force_for_tests(false);
    for (bool pin : {false, true}) {
        SCOPED_TRACE(pin ? "pin dialog" : "confirm dialog");
        std::unique_ptr<QDialog> d;
        if (pin) d = std::make_unique<ParentalPinDialog>(QStringLiteral("verify"));
        else d = std::make_unique<ModernConfirmDialog>(QStringLiteral("Başlık"), QStringLiteral("Metin"));
        // The margin around the dialog has no use without translucency, so it goes and the form
        // reaches to the window's edge.
        EXPECT_EQ(d->layout()->contentsMargins(), QMargins());
        const QImage img = grab_of(d.get());
        for (const QPoint& p : rim(img)) {
            const QColor c = img.pixelColor(p);
            EXPECT_EQ(c.alpha(), 255) << p.x() << "," << p.y();
            // Opaque black would pass the alpha check alone, and black is just what an unpainted
            // margin looks like here.
            EXPECT_GT(c.red() + c.green() + c.blue(), 0) << "black at " << p.x() << "," << p.y();
        }
        // A compositor starts: the translucent margin comes back.
        CompositorWatch::instance().force_for_tests(true);
        // The dialog exists and has been shown already, so it must follow the change and not just
        // read the state when it is built.
        EXPECT_NE(d->layout()->contentsMargins(), QMargins());
        EXPECT_EQ(grab_of(d.get()).pixelColor(0, 0).alpha(), 0);
        // Back to no compositor, because the second dialog is built in the next round.
        CompositorWatch::instance().force_for_tests(false);
    }
}

TEST_F(OpaqueFormTest, TooltipIsOpaqueToItsEdgeWithoutACompositor) {
    QLabel anchor(QStringLiteral("ipucu"));
    anchor.setAttribute(Qt::WA_DontShowOnScreen, true);
    anchor.show();
    for (bool composited : {false, true}) {
        CompositorWatch::instance().force_for_tests(composited);
        // Both rounds use the same tip. The second therefore also shows that an existing tooltip
        // changes its form when the compositor's state does.
        ModernGlassTooltip& tip = *ModernGlassTooltip::instance();
        tip.display(&anchor, QStringLiteral("Geri Dön (ESC)"), QStringLiteral("right"));
        ASSERT_TRUE(orvu::test::wait_until([&] { return tip.isVisible(); }, 2000));  // past the show delay
        const QImage img = tip.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(img.isNull());
        if (composited) {
            EXPECT_LT(img.pixelColor(0, 0).alpha(), 255);  // the rounded, see-through corner
        } else {
            for (const QPoint& p : rim(img)) {
                const QColor c = img.pixelColor(p);
                EXPECT_EQ(c.alpha(), 255) << p.x() << "," << p.y();
                EXPECT_GT(c.red() + c.green() + c.blue(), 0) << p.x() << "," << p.y();
            }
        }
        // Hidden directly, without the fade, and given 30 ms to settle. If it stayed visible, the
        // next round's wait would end at once and grab the old form.
        tip.hide();
        QTest::qWait(30);
    }
}
