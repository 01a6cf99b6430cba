// The live guide card's icons and the hero's stopwatch drawn from SVG text.
#include "ui/svg_pixmap.h"

#include "catalogue/epg_guide.h"

#include <QImage>
#include <QSvgRenderer>
#include <gtest/gtest.h>

using namespace orvu;

// An SVG can parse without fault and still draw nothing at this size, so validity and painted
// pixels are checked separately.
TEST(EpgIcons, EveryIconRendersAtTheAskedSize) {
    for (const char* svg : {SVG_EPG_BROADCAST, SVG_EPG_CLOCK, SVG_EPG_NEXT, SVG_EPG_SIGNAL}) {
        EXPECT_TRUE(QSvgRenderer(QByteArray(svg)).isValid());
        const QImage img = make_svg_icon_pixmap(svg, 15).toImage();
        EXPECT_EQ(img.size(), QSize(15, 15));
        bool painted = false;
        // The search stops at the first pixel with any alpha; a single one is enough to tell the
        // icon from a blank image.
        for (int y = 0; y < img.height() && !painted; ++y)
            for (int x = 0; x < img.width() && !painted; ++x) painted = qAlpha(img.pixel(x, y)) > 0;
        EXPECT_TRUE(painted);
    }
    EXPECT_EQ(make_timer_pixmap(QStringLiteral("#f1f5f9"), 16).size(), QSize(16, 16));
}
