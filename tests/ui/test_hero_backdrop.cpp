// The hero backdrop: layouts by shape and flag, the cross-fade's rules and
// the painted result.
#include "ui/theme.h"
#include "ui/hero_backdrop.h"
#include "ui/hero_layers.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace orvu;

namespace {

// Each call makes new image data, even for equal size and colour. A test that needs the same
// picture twice must therefore copy one pixmap and not call this again.
QPixmap solid(int w, int h, const QColor& c) {
    QPixmap pm(w, h);
    pm.fill(c);
    return pm;
}

struct Hero {
    // The callback records the shape and the flag at the moment of the report, which lets tests
    // check that both are up to date before the listener is told. It captures this, so a Hero must
    // stay where it was built.
    Hero() {
        widget.resize(1200, 420);
        widget.set_on_resized([this](int w, int h) {
            calls.push_back({w, h});
            portrait_seen = widget.is_portrait();
            live_seen = widget.is_live_mode();
        });
    }
    // Jumping to the end time makes Qt stop the animation and signal its end within the same call,
    // so tests need neither an event loop nor real waiting. Nothing is done when no fade runs.
    void finish_fade() {
        if (widget.is_fading()) widget.fade_animation()->setCurrentTime(HeroBackdrop::FADE_MS);
    }
    HeroBackdrop widget;
    std::vector<std::pair<int, int>> calls;
    bool portrait_seen = false;
    bool live_seen = false;
};

}  // namespace

TEST(HeroLayers, PortraitRule) {
    // The border is a height of 1.05 times the width, and it is exclusive: 1050 on 1000 still
    // counts as landscape, 1051 does not.
    EXPECT_FALSE(hero_is_portrait(QSize(1000, 1050)));
    EXPECT_TRUE(hero_is_portrait(QSize(1000, 1051)));
    EXPECT_TRUE(hero_is_portrait(QSize(600, 900)));
    EXPECT_FALSE(hero_is_portrait(QSize(1920, 1080)));
}

TEST(HeroLayers, LiveTileKeepsTenPixelsOnNarrowHeroes) {
    // On 300 px the usual place would be 300 - 368 - 32 = -100, outside the hero, so the left edge
    // is held at 10. At 1200 it is 800.
    EXPECT_EQ(hero_live_tile_rect(QSize(300, 420)).x(), 10);
    EXPECT_EQ(hero_live_tile_rect(QSize(1200, 420)), QRectF(1200 - 368 - 32, 24, 368, 208));
}

TEST(HeroLayers, LayoutsPaintWhereTheyShould) {
    const QSize size(1200, 420);
    // Landscape: the picture shows on the right, the left is shaded to the background.
    const QImage land = compose_hero_layer(solid(1920, 1080, QColor(230, 40, 40)), false, size).toImage();
    EXPECT_GT(qRed(land.pixel(1150, 200)), 200);
    const QColor left = land.pixelColor(100, 200);
    EXPECT_GE(left.alpha(), 245);  // the text shade, nearly opaque there
    EXPECT_NEAR(left.red(), 10, 3);

    // Portrait: the poster (h - 56 high, 70 px from the right edge) holds the picture.
    const QRectF poster = hero_poster_rect(size, QSize(600, 900));
    // 420 - 56 = 364 high. The width keeps the 600:900 shape: 364 * 600 / 900 = 242.67, cut to
    // 242.
    EXPECT_EQ(poster.height(), 364);
    EXPECT_EQ(poster.width(), 242);
    EXPECT_EQ(poster.right(), 1200 - 70);
    const QImage port = compose_hero_layer(solid(600, 900, QColor(40, 220, 40)), false, size).toImage();
    const QPoint pc = poster.center().toPoint() + QPoint(0, 60);
    EXPECT_GT(qGreen(port.pixel(pc)), 200);
    EXPECT_LT(qRed(port.pixel(pc)), 90);

    // A portrait logo of a live channel still uses the live tile.
    const QImage live = compose_hero_layer(solid(300, 600, QColor(40, 40, 230)), true, size).toImage();
    const QRectF tile = hero_live_tile_rect(size);
    // With the tile at x 800 and y 24 this is the point (984, 115): half of 368 across, and 24 + 8
    // + 83 down.
    const QPointF logo_centre(tile.center().x(), tile.top() + 8 + (192 - 26) / 2.0);
    EXPECT_GT(qBlue(live.pixel(logo_centre.toPoint())), 200);
    // The same pixel is taken from both layers at a place inside the poster. If the live flag were
    // ignored for tall pictures, this one would get a poster as well.
    EXPECT_NE(live.pixel(poster.center().toPoint() + QPoint(0, 150)), port.pixel(poster.center().toPoint() + QPoint(0, 150)));

    // No picture or no area gives a null pixmap, so callers can test the result with isNull().
    EXPECT_TRUE(compose_hero_layer(QPixmap(), false, size).isNull());
    EXPECT_TRUE(compose_hero_layer(solid(10, 10, Qt::red), false, QSize(0, 0)).isNull());
}

TEST(HeroBackdrop, EmptyStartsNoFadeAndPaintsBackgroundAndFade) {
    Hero h;
    h.widget.set_artwork(QPixmap());
    EXPECT_FALSE(h.widget.is_fading());
    // Progress rests at 1.0 whenever no fade runs, also on a widget that has had no artwork yet.
    EXPECT_DOUBLE_EQ(h.widget.transition_progress(), 1.0);
    const QImage shot = h.widget.grab().toImage();
    EXPECT_EQ(shot.pixelColor(600, 100), app_bg_color(255));
    // Row 419 is the last one of a hero 420 high, where the bottom fade must have reached the
    // plain background.
    EXPECT_EQ(shot.pixelColor(600, 419).rgb(), app_bg_color(255).rgb());
    // The heights used in these tests, 420 and 400, lie within this range; a resize outside it
    // would be clamped by Qt.
    EXPECT_EQ(h.widget.minimumHeight(), 390);
    EXPECT_EQ(h.widget.maximumHeight(), 435);
}

TEST(HeroBackdrop, SamePictureTwiceChangesNothing) {
    Hero h;
    const QPixmap pm = solid(1920, 1080, Qt::red);
    h.widget.set_artwork(pm);
    EXPECT_TRUE(h.widget.is_fading());
    h.finish_fade();
    // Counted after the first picture has settled, so a single extra report from the repeated call
    // would show.
    const size_t calls = h.calls.size();
    h.widget.set_artwork(QPixmap(pm));  // a copy shares the image data
    EXPECT_FALSE(h.widget.is_fading());
    EXPECT_EQ(h.calls.size(), calls);
    // The flag is part of what is compared: equal pixels with another flag mean another layout and
    // need a fade of their own.
    h.widget.set_artwork(pm, true);  // another flag: a change
    EXPECT_TRUE(h.widget.is_fading());
}

TEST(HeroBackdrop, NewArtworkDuringFadeReplacesTheIncomingOne) {
    Hero h;
    h.widget.set_artwork(solid(1920, 1080, Qt::red));
    h.finish_fade();
    h.widget.set_artwork(solid(1920, 1080, Qt::green));
    ASSERT_TRUE(h.widget.is_fading());
    // The key identifies the green layer itself, so the check below proves that this very layer
    // became the outgoing one and was not composed again.
    const qint64 incoming = h.widget.current_layer().cacheKey();
    // Sent in the middle of the fade. Red is dropped, green moves to the outgoing side and blue
    // comes in from progress 0. No event runs before the checks, so the animation cannot have
    // moved on.
    h.widget.set_artwork(solid(600, 900, Qt::blue));
    EXPECT_EQ(h.widget.old_layer().cacheKey(), incoming);  // the green one goes out now
    EXPECT_DOUBLE_EQ(h.widget.transition_progress(), 0.0);
    EXPECT_TRUE(h.portrait_seen);
    h.finish_fade();
    // The outgoing layer is let go when the fade ends, so it does not hold a full-size pixmap
    // while the hero rests.
    EXPECT_TRUE(h.widget.old_layer().isNull());
    EXPECT_DOUBLE_EQ(h.widget.transition_progress(), 1.0);
}

TEST(HeroBackdrop, ClearingFadesOutAndReportsAtOnce) {
    Hero h;
    h.widget.set_artwork(solid(600, 900, Qt::red));
    h.finish_fade();
    ASSERT_TRUE(h.widget.is_portrait());
    h.calls.clear();
    // A null picture still carries its flag. The listener hears of it once, during this call and
    // before the fade has run, and already sees the new state: no longer portrait, live set.
    h.widget.set_artwork(QPixmap(), true);
    ASSERT_EQ(h.calls.size(), 1u);
    EXPECT_EQ(h.calls[0], std::make_pair(1200, 420));
    EXPECT_FALSE(h.portrait_seen);
    EXPECT_TRUE(h.live_seen);
    EXPECT_TRUE(h.widget.is_fading());
    // The poster has to stay as the outgoing layer, or there would be nothing to fade out.
    EXPECT_FALSE(h.widget.old_layer().isNull());
    h.finish_fade();
    // The point (1000, 200) lay on the poster, which reached from x 888 to 1130; now just the
    // background is left.
    EXPECT_EQ(h.widget.grab().toImage().pixelColor(1000, 200), app_bg_color(255));
}

TEST(HeroBackdrop, ResizeRecomposesAndReports) {
    Hero h;
    h.widget.set_artwork(solid(1920, 1080, Qt::red));
    h.finish_fade();
    h.calls.clear();
    h.widget.resize(900, 400);
    // Qt holds back the resize event of a hidden widget until it is shown, so the report can be
    // expected only after this call.
    h.widget.show();
    // Asks for at least one report and not for an exact number, since resizing and showing may
    // each cause one.
    EXPECT_FALSE(h.calls.empty());
    EXPECT_EQ(h.widget.current_layer().size(), QSize(900, 400));
}
