/*
 * Checks the coloured light behind the showcase, from single colours up to the painted page. The
 * first tests feed plain numbers and small images to the colour functions; the others build a real
 * page, in which the glow takes its place and its pictures from the showcase. Delivering a
 * backdrop to the fake host changes the showcase's picture, and the next request for that film's
 * light must show it. Most checks read pixels and allow a small tolerance.
 */
#include "home/ambient_glow.h"
#include "home/glow_colors.h"
#include "home/hero_carousel.h"
#include "home/page_scroll.h"
#include "home_fakes.h"

#include <QApplication>
#include <QImage>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

using namespace orvu;
using orvu::test::FakeHost;
using orvu::test::solid_pixmap;

TEST(Glow, ColourFromGreysAndBlacks) {
    const QColor grey = glow_color_from(128, 128, 128);
    // Qt reports hue -1 for a colour without saturation; the expected 0 goes with the small
    // saturation of 0.08 that greys are given.
    EXPECT_EQ(grey.hsvHue(), 0);
    EXPECT_NEAR(grey.hsvSaturationF(), 0.08, 0.005);
    EXPECT_GE(grey.valueF(), 0.62 - 0.005);
    const QColor black = glow_color_from(0, 0, 0);
    EXPECT_NEAR(black.valueF(), 0.62, 0.005);
    // A saturated colour keeps its hue and gets brighter.
    const QColor blue = glow_color_from(20.9, 40, 120);
    EXPECT_NEAR(blue.hsvHueF(), QColor(20, 40, 120).hsvHueF(), 0.01);
    EXPECT_NEAR(blue.valueF(), std::min(1.0, 1.25 * 120 / 255.0 + 0.1), 0.005);
    EXPECT_DOUBLE_EQ(blue.hsvSaturationF(), 1.0);
}

TEST(Glow, ThirdsColoursFollowThePicture) {
    EXPECT_FALSE(image_thirds_colors(QImage()).has_value());
    QImage img(300, 100, QImage::Format_RGB32);
    for (int x = 0; x < 300; ++x)
        for (int y = 0; y < 100; ++y) img.setPixel(x, y, x < 100 ? 0xffff0000 : x < 200 ? 0xff00ff00 : 0xff0000ff);
    const auto c = image_thirds_colors(img);
    ASSERT_TRUE(c.has_value());
    EXPECT_NEAR((*c)[0].hsvHueF(), 0.0, 0.03);
    EXPECT_NEAR((*c)[1].hsvHueF(), 1.0 / 3, 0.03);
    EXPECT_NEAR((*c)[2].hsvHueF(), 2.0 / 3, 0.03);
}

namespace {

// The host is declared first and so destroyed last, after the page whose showcase holds a pointer
// to it. The raw pointers are for access; the layout makes the canvas the showcase's parent.
struct GlowPage {
    FakeHost host;
    std::unique_ptr<PageScroll> page = std::make_unique<PageScroll>();
    PageCanvas* canvas = new PageCanvas;
    HeroCarousel* hero = nullptr;
    AmbientGlow* glow = nullptr;

    explicit GlowPage(int films) {
        auto* lay = new QVBoxLayout(canvas);
        lay->setContentsMargins(0, 6, 0, 56);
        hero = new HeroCarousel(&host);
        hero->setFixedHeight(HeroCarousel::natural_height(1400));
        lay->addWidget(hero);
        lay->addStretch();
        canvas->set_glow(std::make_unique<AmbientGlow>(canvas, hero));
        glow = canvas->glow();
        page->setWidget(canvas);
        page->resize(1400, 900);
        page->show();
        // Lets the layout give the showcase its place before a test reads the frame or the glow
        // region.
        QApplication::processEvents();
        QVector<ordered_json> items;
        for (int i = 0; i < films; ++i)
            items << ordered_json{{"id", i}, {"name", "F"}, {"backdrop_url", "http://img/b" + std::to_string(i)}};
        hero->set_items(items);
    }
};

}  // namespace

TEST(Glow, RegionAndPictureSize) {
    GlowPage pg(5);
    EXPECT_EQ(pg.glow->frame_rect(), QRectF(32, 6 + 24, 1336, 371));
    // The light spans the page's full width and ends at 531, 130 below the frame's lower edge at
    // 401.
    EXPECT_EQ(pg.glow->region(), QRectF(0, 6, 1400, 525));
    // The light is rendered at half size, with 262.5 cut to 262.
    EXPECT_EQ(pg.glow->pixmap_for(0).size(), QSize(700, 262));
    pg.hero->go_to(1, false);
    pg.hero->set_position_for_tests(1.25);
    const auto layers = pg.glow->layers();
    ASSERT_EQ(layers.size(), 2);
    // A quarter of the way from film 1 to film 2, film 1 keeps 1 - 0.25 = 0.75 of the light.
    EXPECT_EQ(layers[0], qMakePair(1, 0.75));
}

TEST(Glow, CacheKeepsEightAndRendersAgainForANewPicture) {
    GlowPage pg(9);
    for (int i = 0; i < 9; ++i) pg.glow->pixmap_for(i);
    // Nine films went in, so film 0, the oldest, fell out. The list runs from the oldest use to
    // the latest.
    EXPECT_EQ(pg.glow->cached_indices(), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    pg.glow->pixmap_for(3);  // a hit becomes the most recent
    EXPECT_EQ(pg.glow->cached_indices().last(), 3);

    // Without a picture the light is the accent colour; a picture changes it.
    const QImage accent = pg.glow->pixmap_for(0).toImage();
    const QColor mid = accent.pixelColor(accent.width() / 2, accent.height() / 2);
    EXPECT_GT(mid.blue(), mid.red());
    pg.host.image_source.deliver(QStringLiteral("http://img/b0"), solid_pixmap(64, 36, QColor(230, 40, 20)));
    const QImage red = pg.glow->pixmap_for(0).toImage();
    const QColor mid2 = red.pixelColor(red.width() / 2, red.height() / 2);
    EXPECT_GT(mid2.red(), mid2.blue());
    // Strongest over the frame, gone at the outer rim.
    EXPECT_GT(mid2.alpha(), 120);
    EXPECT_LT(red.pixelColor(1, red.height() - 2).alpha(), 20);
}

TEST(Glow, CanvasPaintsTheLightUnderTheShowcase) {
    GlowPage pg(3);
    pg.host.image_source.deliver(QStringLiteral("http://img/b0"), solid_pixmap(64, 36, QColor(20, 200, 60)));
    const QImage shot = pg.canvas->grab().toImage();
    // Just below the frame the canvas shows a green light, not the bare page colour.
    const QColor below = shot.pixelColor(700, 6 + 24 + 371 + 30);
    EXPECT_GT(below.green(), below.red() + 20);
    // Far below the glow region the page is plain.
    EXPECT_EQ(shot.pixelColor(700, 880), QColor(QStringLiteral("#0a0c10")));
}
