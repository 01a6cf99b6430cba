/*
 * Checks how the brand logo and icon are found on disk, loaded, trimmed, scaled and finally drawn
 * by the sidebar widget. Tests build PNG bytes in memory, write them into the fixture's app
 * folder, call the brand functions and compare paths, sizes, cache keys or pixels of the rendered
 * widget. The loaded image and the scaled pixmaps are kept between calls in shared state, so a
 * picture must be written before the first load, and reset_brand_logo_for_tests() must run before
 * another one can be seen.
 */
#include "ui/brand_logo.h"

#include "support/temp_app_dir.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace orvu;
using orvu::test::ScopedAppDir;

namespace {

// A transparent |size| image with an opaque |mark| rectangle of |color|.
QByteArray png_with_mark(QSize size, QRect mark, QColor color = Qt::red) {
    QImage image(size, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels. Without this fill the margin around the mark would
    // have random alpha and the trimming test would mean nothing.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.fillRect(mark, color);
    p.end();
    QByteArray bytes;
    // The buffer writes straight into bytes, which is declared first and so outlives it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The mark covers the whole image, so there is no transparent margin to trim and the proportions
// of |size| reach the scaling code unchanged.
QByteArray solid_png(QSize size, QColor color = Qt::red) { return png_with_mark(size, QRect(QPoint(), size), color); }

// The widget drawn on a transparent image (no background of its own).
QImage render(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // DrawChildren without DrawWindowBackground keeps the window's background out, so pixels the
    // widget does not paint stay at alpha 0.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The reset runs on both sides of each test, so neither a remembered load nor a cached pixmap
// passes from one test to the next. As a member, dir is created before SetUp and destroyed after
// TearDown.
class BrandLogoTest : public ::testing::Test {
protected:
    void SetUp() override { reset_brand_logo_for_tests(); }
    void TearDown() override { reset_brand_logo_for_tests(); }
    ScopedAppDir dir;
};

}  // namespace

TEST_F(BrandLogoTest, LogoPathPrefersTheAssetsFolder) {
    EXPECT_EQ(brand_logo_path(), QString());
    ASSERT_TRUE(dir.write_file("logo.png", solid_png({20, 20})));
    EXPECT_EQ(brand_logo_path(), dir.file_path("logo.png"));
    ASSERT_TRUE(dir.write_file("assets/logo.png", solid_png({20, 20})));
    EXPECT_EQ(brand_logo_path(), dir.file_path("assets/logo.png"));

    // Unlike the logo, whose path is empty when no file exists, the icon path falls back to
    // icon.png in the app folder even though that file was never written.
    EXPECT_EQ(brand_icon_path(), dir.file_path("icon.png"));
    ASSERT_TRUE(dir.write_file("assets/icon.png", solid_png({20, 20})));
    EXPECT_EQ(brand_icon_path(), dir.file_path("assets/icon.png"));
}

TEST_F(BrandLogoTest, LoadingIsAttemptedOncePerRun) {
    EXPECT_TRUE(load_brand_image().isNull());
    EXPECT_TRUE(brand_logo_pixmap(56, 34).isNull());
    // The file arrives after a failed load. The failure is remembered, so the image and the pixmap
    // stay null until a reset.
    ASSERT_TRUE(dir.write_file("assets/logo.png", solid_png({40, 20})));
    EXPECT_TRUE(load_brand_image().isNull());
    EXPECT_TRUE(brand_logo_pixmap(56, 34).isNull());
}

TEST_F(BrandLogoTest, UnreadableLogoGivesNone) {
    ASSERT_TRUE(dir.write_file("assets/logo.png", "not a picture"));
    EXPECT_TRUE(load_brand_image().isNull());
}

// The image is cropped to the mark only when both sides of the mark exceed 8 px: 9 x 9 is cropped,
// while 6 x 30 and 30 x 8 each have one side too small and keep the full 200 x 100.
TEST_F(BrandLogoTest, TransparentMarginsAreTrimmedUnlessTheMarkIsTiny) {
    struct Case {
        QRect mark;
        QSize expected;
    };
    const std::vector<Case> cases = {
        {QRect(80, 40, 40, 20), QSize(40, 20)},
        {QRect(10, 10, 9, 9), QSize(9, 9)},
        {QRect(50, 50, 6, 30), QSize(200, 100)},  // 6 px wide: kept whole
        {QRect(50, 50, 30, 8), QSize(200, 100)},  // 8 px high: kept whole
    };
    for (const Case& c : cases) {
        // Needed in each round, since the load is attempted once and the first case's image would
        // otherwise be returned for all of them.
        reset_brand_logo_for_tests();
        ASSERT_TRUE(dir.write_file("assets/logo.png", png_with_mark({200, 100}, c.mark)));
        const QImage image = load_brand_image();
        EXPECT_EQ(image.size(), c.expected) << c.mark.width() << "x" << c.mark.height();
        EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
    }
}

TEST_F(BrandLogoTest, PixmapFitsTheBoxInDevicePixels) {
    // The box is multiplied by the ratio and the logo scaled to fit it, up or down. For 900 x 500
    // at 1.5 the box is 84 x 51, the width limits, and 500 * 84 / 900 = 46.7 gives 47 rows. A box
    // side of 0 still yields a 1 x 1 pixmap, not a null one.
    struct Case {
        QSize logo;
        double w, h, ratio;
        QSize device;
    };
    const std::vector<Case> cases = {
        {{900, 500}, 56, 34, 1.5, {84, 47}},
        {{40, 20}, 56, 34, 2.0, {112, 56}},
        {{40, 20}, 56, 34, 1.0, {56, 28}},
        {{100, 100}, 0, 34, 1.0, {1, 1}},
        {{100, 100}, 34, 0, 1.0, {1, 1}},
    };
    for (const Case& c : cases) {
        reset_brand_logo_for_tests();
        ASSERT_TRUE(dir.write_file("assets/logo.png", solid_png(c.logo)));
        const QPixmap pixmap = brand_logo_pixmap(c.w, c.h, c.ratio);
        ASSERT_FALSE(pixmap.isNull());
        EXPECT_EQ(pixmap.size(), c.device) << c.logo.width() << " " << c.w << " " << c.ratio;
        EXPECT_DOUBLE_EQ(pixmap.devicePixelRatio(), c.ratio);
    }
}

TEST_F(BrandLogoTest, ScaledPixmapsAreCachedPerSizeAndRatio) {
    ASSERT_TRUE(dir.write_file("assets/logo.png", solid_png({300, 180})));
    const QPixmap first = brand_logo_pixmap(56, 34, 1.0);
    EXPECT_EQ(brand_logo_cache_size(), 1);
    // The key drops the fractions: 56.7 counts as 56, not 57, and 1.001 shares the entry of ratio
    // 1.0. A ratio of 1.25 gets its own entry.
    EXPECT_EQ(brand_logo_pixmap(56.7, 34.2, 1.001).cacheKey(), first.cacheKey());
    const QPixmap second = brand_logo_pixmap(56, 34, 1.25);
    EXPECT_EQ(brand_logo_cache_size(), 2);
    EXPECT_NE(second.cacheKey(), first.cacheKey());
    EXPECT_EQ(brand_logo_pixmap(56, 34, 1.0).cacheKey(), first.cacheKey());
}

TEST_F(BrandLogoTest, WidgetSizeAndForm) {
    UltraSidebarLogo badge(nullptr);
    EXPECT_EQ(badge.size(), QSize(60, 60));
    EXPECT_FALSE(badge.wordmark());
    // In wordmark form the last two arguments set the size; the 60 before them does not.
    UltraSidebarLogo mark(nullptr, 60, true, SIDEBAR_LOGO_W, SIDEBAR_LOGO_H);
    EXPECT_EQ(mark.size(), QSize(56, 34));
    EXPECT_TRUE(mark.wordmark());
    EXPECT_TRUE(mark.icon_pixmap().isNull());
}

TEST_F(BrandLogoTest, WordmarkDrawsTheLogoCentred) {
    ASSERT_TRUE(dir.write_file("assets/logo.png", png_with_mark({400, 300}, QRect(0, 50, 400, 200))));
    UltraSidebarLogo mark(nullptr, 60, true, 56, 34);
    const QImage image = render(mark);
    // The 2:1 logo fits 56 x 28, centred: rows 3..30 are red, rows 0..2 and 31.. empty.
    EXPECT_EQ(image.pixelColor(28, 17), QColor(Qt::red));
    // This probe depends on trimming. Uncropped, the 400 x 300 picture would fit as about 45 x 34
    // and leave some 5 empty columns at each side.
    EXPECT_EQ(image.pixelColor(1, 5), QColor(Qt::red));
    EXPECT_EQ(qAlpha(image.pixel(28, 1)), 0);
    EXPECT_EQ(qAlpha(image.pixel(28, 32)), 0);
}

TEST_F(BrandLogoTest, WordmarkFallbackPaintsTheTwoWords) {
    UltraSidebarLogo mark(nullptr, 60, true, 56, 34);
    const QImage image = render(mark);
    // int(21.08) = 21, so rows 0..20 count as upper and 21..33 as lower. With no logo file
    // written, the widget paints text instead.
    const int split = static_cast<int>(34 * 0.62);
    int upper = 0;
    int lower = 0;
    for (int y = 0; y < 34; ++y)
        for (int x = 0; x < 56; ++x)
            if (qAlpha(image.pixel(x, y)) > 0) (y < split ? upper : lower)++;
    EXPECT_GT(upper, 30);
    EXPECT_GT(lower, 10);
    EXPECT_GT(upper, lower);  // the large word above the small one
}

TEST_F(BrandLogoTest, BadgeDrawsTheIconAtFiftyEightPercent) {
    ASSERT_TRUE(dir.write_file("assets/icon.png", solid_png({100, 100}, Qt::blue)));
    UltraSidebarLogo badge(nullptr, 64);
    ASSERT_FALSE(badge.icon_pixmap().isNull());
    const QImage image = render(badge);
    // int(0.58 * 64) = 37 px square, centred.
    int blue_columns = 0;
    for (int x = 0; x < 64; ++x)
        if (image.pixelColor(x, 32) == QColor(Qt::blue)) ++blue_columns;
    EXPECT_GE(blue_columns, 36);
    EXPECT_LE(blue_columns, 38);
    // The 37 px icon starts about 13 px in, so (6, 6) shows that no plate is painted behind it.
    EXPECT_EQ(qAlpha(image.pixel(6, 6)), 0);
}

TEST_F(BrandLogoTest, BadgeFallbackIsADiscWithAPlayCutOut) {
    UltraSidebarLogo badge(nullptr, 80);
    EXPECT_TRUE(badge.icon_pixmap().isNull());
    const QImage image = render(badge);
    // D = 40 centred at (40, 40): inside the disc, left of the triangle, is silver.
    EXPECT_EQ(image.pixelColor(26, 40), QColor(0xcb, 0xd5, 0xe1));
    EXPECT_EQ(image.pixelColor(40, 28), QColor(0xcb, 0xd5, 0xe1));
    // The triangle's inside is cut out, and so is everything outside the disc.
    EXPECT_EQ(qAlpha(image.pixel(42, 40)), 0);
    EXPECT_EQ(qAlpha(image.pixel(10, 10)), 0);
    // 24 px below the centre, just outside the radius of 20.
    EXPECT_EQ(qAlpha(image.pixel(40, 64)), 0);
}
