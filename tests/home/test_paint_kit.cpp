/*
 * Checks the home page's paint helpers by value and by pixel, from the width-driven metrics and
 * cached fonts to cropping, shadows, episode labels, chips, icons and line fitting. Text widths
 * are measured at run time with the same cached fonts the helpers use, so the expectations hold
 * whatever font the machine supplies. Helpers that paint are given a small transparent image, and
 * single pixels are read back afterwards. The shadow cache outlives a single test, so its test
 * first brings it to a known size before counting. Fonts and pixmaps need a running
 * QGuiApplication.
 */
#include "home/episode_pill.h"
#include "home/paint_icons.h"
#include "home/paint_kit.h"
#include "ui/text_fit.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <cmath>
#include <gtest/gtest.h>
#include <tuple>
#include <vector>

using namespace orvu;

// The widths come in pairs around each limit, 1500/1499, 1100/1099 and 800/799, which pins the
// lower bound of a class as inclusive: 1100 still gets 168 px posters, 1099 drops to 150.
TEST(PaintKit, MetricsFollowWidthClasses) {
    // (width, poster_w, poster_h, cont_w, cont_h, title_px)
    const std::vector<std::tuple<int, int, int, int, int, int>> cases = {
        {2000, 184, 276, 324, 182, 20}, {1500, 184, 276, 324, 182, 20}, {1499, 168, 252, 292, 164, 20},
        {1100, 168, 252, 292, 164, 20}, {1099, 150, 225, 256, 144, 20}, {800, 150, 225, 256, 144, 20},
        {799, 136, 204, 224, 126, 18},  {320, 136, 204, 224, 126, 18},
    };
    for (const auto& [w, pw, ph, cw, ch, tp] : cases) {
        const Metrics m(w);
        EXPECT_EQ(m.poster_w, pw) << w;
        EXPECT_EQ(m.poster_h, ph) << w;
        EXPECT_EQ(m.cont_w, cw) << w;
        EXPECT_EQ(m.cont_h, ch) << w;
        EXPECT_EQ(m.title_px, tp) << w;
        // The margin stays the same in the four width classes.
        EXPECT_EQ(m.margin, 32) << w;
    }
}

// The showcase takes the page width less a 32 px margin on both sides, but at least 300: 1200 - 64
// = 1136, while 320 - 64 = 256 is raised to 300. Its height grows with that width between 200 and
// 420, so 636 px wide lands on the floor and 1856 on the cap.
TEST(PaintKit, MetricsShowcaseSize) {
    const std::vector<std::tuple<int, int, int>> cases = {
        {1200, 1136, 315}, {2000, 1936, 420}, {320, 300, 200}, {1400, 1336, 371}, {1920, 1856, 420}, {700, 636, 200},
    };
    for (const auto& [w, hw, hh] : cases) {
        const Metrics m(w);
        EXPECT_EQ(m.hero_w, hw) << w;
        EXPECT_EQ(m.hero_h, hh) << w;
    }
}

// Halves go to the even neighbour, so 12.5 gives 12 where std::round would give 13, and 13.5 gives
// 14. Sizes below 6 px are raised to 6.
TEST(PaintKit, MakeFontRoundsHalvesToEvenWithFloor) {
    const std::vector<std::pair<double, int>> cases = {{12.5, 12}, {13.5, 14}, {3, 6}, {11.4, 11}, {15.5, 16}};
    for (const auto& [px, want] : cases) EXPECT_EQ(make_font(px).pixelSize(), want) << px;
    const QFont f = make_font(12, QFont::Bold, 0.3);
    EXPECT_EQ(f.weight(), int(QFont::Bold));
    EXPECT_EQ(f.letterSpacingType(), QFont::AbsoluteSpacing);
    // QFont keeps letter spacing in steps of 1/64, so 0.3 comes back as about 0.297 and an exact
    // comparison would fail.
    EXPECT_NEAR(f.letterSpacing(), 0.3, 0.01);
    EXPECT_EQ(f.families(), Theme::FAMILIES());
    // The cache hands the same font object back for the same key.
    EXPECT_EQ(&font_cached(13.5, QFont::DemiBold), &font_cached(13.5, QFont::DemiBold));
    // The weight is part of the key. Addresses are compared rather than values, so an equal copy
    // would not pass for a cache hit.
    EXPECT_NE(&font_cached(13.5, QFont::DemiBold), &font_cached(13.5, QFont::Bold));
}

// Fractions are cut, not rounded (127.9 gives 127), and values outside 0..255 end at the nearer
// limit.
TEST(PaintKit, AlphaTruncatesAndClamps) {
    EXPECT_EQ(with_alpha(Theme::ACCENT, 127.9).alpha(), 127);
    EXPECT_EQ(with_alpha(Theme::ACCENT, 300).alpha(), 255);
    EXPECT_EQ(with_alpha(Theme::ACCENT, -4).alpha(), 0);
    // rgb() reports an opaque alpha whatever the colour's own is, so this compares red, green and
    // blue alone.
    EXPECT_EQ(with_alpha(Theme::ACCENT, 10).rgb(), Theme::ACCENT.rgb());
}

TEST(PaintKit, ScaledCoverCropsTheMiddle) {
    QImage src(1000, 500, QImage::Format_RGB32);
    // Columns 0..199 red, 200..799 green, 800.. blue: the cover keeps green only.
    for (int x = 0; x < 1000; ++x)
        for (int y = 0; y < 500; ++y) src.setPixel(x, y, x < 200 ? 0xffff0000 : x < 800 ? 0xff00ff00 : 0xff0000ff);
    // The larger of the two ratios, 200/1000 and 300/500, sets the scale; the smaller one would
    // leave part of the target uncovered.
    const QImage out = scaled_cover(src, 200, 300);
    ASSERT_EQ(out.size(), QSize(200, 300));
    EXPECT_EQ(out.pixel(100, 150), 0xff00ff00u);
    // Scaled 0.6 to 600 x 300, cut at x 200: the left third (red, 120 px wide) is gone.
    EXPECT_EQ(QColor(out.pixel(0, 150)).green(), 255);
    // A null source gives a null result instead of a blank image of the requested size.
    EXPECT_TRUE(scaled_cover(QImage(), 10, 10).isNull());
    // The fourth argument multiplies the target into device pixels: 100 x 50 at 2.0 gives 200 x
    // 100.
    EXPECT_EQ(scaled_cover(src, 100, 50, 2.0).size(), QSize(200, 100));
    EXPECT_EQ(scaled_cover(QPixmap::fromImage(src), 200, 300).size(), QSize(200, 300));
}

// The width already fits at scale 1, which leaves 300 spare rows. Anchor 0.0 keeps rows 0..99, all
// red; anchor 0.5 keeps rows 150..249, all blue.
TEST(PaintKit, ScaledCoverAnchorKeepsTopOrMiddle) {
    QImage src(100, 400, QImage::Format_RGB32);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 100; ++x) src.setPixel(x, y, y < 100 ? 0xffff0000 : 0xff0000ff);
    EXPECT_EQ(scaled_cover(src, 100, 100, 1.0, 0.0).pixel(50, 50), 0xffff0000u);
    EXPECT_EQ(scaled_cover(src, 100, 100, 1.0, 0.5).pixel(50, 50), 0xff0000ffu);
}

TEST(PaintKit, SoftShadowSizeAndCacheReset) {
    // The sizes are cut to 100 x 50 and the last argument is added on each side: 100 + 2 * 10 =
    // 120 and 50 + 2 * 10 = 70.
    const QPixmap pm = soft_shadow(100.7, 50.2, 12, 10);
    EXPECT_EQ(pm.size(), QSize(120, 70));
    const QImage img = pm.toImage();
    EXPECT_GT(qAlpha(img.pixel(60, 35)), 240);  // solid in the middle
    EXPECT_LT(qAlpha(img.pixel(0, 0)), 20);     // faded at the corner
    // Equal cache keys mean the same pixmap data, so the fractional and the whole sizes share one
    // entry.
    EXPECT_EQ(soft_shadow(100, 50, 12, 10).cacheKey(), pm.cacheKey());
    // Fill with fresh keys until a reset leaves one entry: the cache is then
    // where it is after the first call on an empty cache.
    int key = 1000;
    while (soft_shadow_cache_size() != 1) soft_shadow(key++, 10, 4, 6);
    // One entry is present, so 24 fresh keys bring the cache to its limit of 25 without a reset.
    for (int i = 2; i <= 25; ++i) soft_shadow(key++, 10, 4, 6);
    EXPECT_EQ(soft_shadow_cache_size(), 25);
    // key is not advanced here, so the last check asks for this very entry. It is still there
    // because the reset comes before the insertion.
    const QPixmap last = soft_shadow(key, 10, 4, 6);  // the 26th key empties the cache first
    EXPECT_EQ(soft_shadow_cache_size(), 1);
    EXPECT_EQ(soft_shadow(key, 10, 4, 6).cacheKey(), last.cacheKey());
}

// Season and episode numbers are picked out regardless of case, stray spaces and leading zeros,
// and either may be absent. Text without such a number keeps its words, with runs of spaces
// reduced to one.
TEST(PaintKit, CompactEpisodeLabels) {
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("1. Sezon 14. Bölüm"), QStringLiteral("S1 • B14")},
        {QStringLiteral("18. Bölüm"), QStringLiteral("B18")},
        {QStringLiteral("3. Sezon"), QStringLiteral("S3")},
        {QStringLiteral("01. sezon 02. bölüm"), QStringLiteral("S1 • B2")},
        {QStringLiteral("  2 .  Sezon   7.Bölüm "), QStringLiteral("S2 • B7")},
        {QStringLiteral("Final"), QStringLiteral("Final")},
        {QStringLiteral("Final   Bölümü"), QStringLiteral("Final Bölümü")},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(compact_episode_label(in), want) << in.toStdString();
}

TEST(PaintKit, EpisodeFitTriesFullThenCompactThenElides) {
    const QString label = QStringLiteral("1. Sezon 14. Bölüm");
    const QFontMetricsF fm11(font_cached(11, QFont::Bold));
    const QFontMetricsF fm10(font_cached(10, QFont::Bold));
    const double full11 = fm11.horizontalAdvance(label);
    const double full10 = fm10.horizontalAdvance(label);
    const double comp10 = fm10.horizontalAdvance(QStringLiteral("S1 • B14"));

    // 18 px of the slot go to the capsule's side padding; the text has to fit in what is left.
    EpisodeFit f = fit_episode_label(label, full11 + 18 + 1);
    EXPECT_EQ(f.text, label);
    EXPECT_EQ(f.px, 11);
    f = fit_episode_label(label, full10 + 18 + 0.5);
    // With a font whose advances are equal at 10 and 11 px the label would still fit at 11, so the
    // check applies just where 10 px is narrower.
    if (full10 < full11) {
        EXPECT_EQ(f.text, label);
        EXPECT_EQ(f.px, 10);
    }
    // Two pixels short of the full label at 10 px, so the compact form takes over.
    f = fit_episode_label(label, full10 + 18 - 2);
    EXPECT_EQ(f.text, QStringLiteral("S1 • B14"));
    // Even the compact form at 10 px lacks 3 px here, which leaves cutting with an ellipsis as the
    // last resort.
    f = fit_episode_label(label, comp10 + 18 - 3);
    EXPECT_TRUE(f.text.endsWith(QChar(0x2026))) << f.text.toStdString();
    EXPECT_EQ(f.px, 10);
    EXPECT_LE(f.width, comp10);

    // The capsule never grows beyond its slot.
    const QRectF slot(10, 200, 30, 20);
    const EpisodePill pill = episode_pill_geometry(label, slot);
    EXPECT_LE(pill.rect.width(), slot.width());
    EXPECT_EQ(pill.rect.left(), slot.left());
    EXPECT_EQ(pill.rect.height(), slot.height());
}

// The height comes from the 11 px font plus 8 and takes no label, so a pill whose text dropped to
// 10 px lines up with its neighbours.
TEST(PaintKit, EpisodePillHeightStaysFixed) {
    const int h = episode_pill_height();
    EXPECT_EQ(h, int(std::ceil(QFontMetricsF(font_cached(11, QFont::Bold)).height())) + 8);
    EXPECT_EQ(episode_pill_height(), h);
}

TEST(PaintKit, ChipWidthAddsPadsIconAndText) {
    const QFont& font = font_cached(12, QFont::Bold);
    const int tw = QFontMetrics(font).horizontalAdvance(QStringLiteral("7.2"));
    ChipStyle dry;
    // A dry call measures without painting, which is why a null painter is accepted here.
    dry.dry = true;
    EXPECT_DOUBLE_EQ(draw_chip(nullptr, 0, 0, 22, QStringLiteral("7.2"), font, Qt::white, Qt::black, dry), 16.0 + tw);
    // Icon and gap scale with the chip height while the two 8 px pads do not: at 44, twice the
    // base height of 22, the star takes 24 and the gap 9.
    dry.icon = QStringLiteral("star");
    EXPECT_DOUBLE_EQ(draw_chip(nullptr, 0, 0, 44, QStringLiteral("7.2"), font, Qt::white, Qt::black, dry),
                     16.0 + 24.0 + 9.0 + tw);
    // The hq icon is wider than the star, 15 against 12 at height 22, and a pad of 9 replaces the
    // default 8 on both sides.
    dry.icon = QStringLiteral("hq");
    dry.pad = 9;
    EXPECT_DOUBLE_EQ(draw_chip(nullptr, 0, 0, 22, QStringLiteral("7.2"), font, Qt::white, Qt::black, dry),
                     18.0 + 15.0 + 4.5 + tw);

    // Painting returns the same width and fills the badge.
    QImage img(120, 40, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    ChipStyle st;
    st.icon = QStringLiteral("star");
    const double w = draw_chip(&p, 2, 2, 24, QStringLiteral("7.2"), font, Qt::white, QColor(255, 0, 0), st);
    p.end();
    EXPECT_NEAR(w, 16 + 12 * 24 / 22.0 + 4.5 * 24 / 22.0 + tw, 1e-9);
    // The probe sits 6 px inside the right edge, within the 8 px pad, so no glyph can cover the
    // red. The next probe, 4 px past the edge, must remain transparent.
    EXPECT_EQ(qRed(img.pixel(int(2 + w - 6), 14)), 255);
    EXPECT_EQ(qAlpha(img.pixel(int(2 + w + 4), 14)), 0);
}

TEST(PaintKit, IconsPaintInsideTheirBox) {
    QImage img(60, 60, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    paint_heart(&p, 30, 30, 20, true, Theme::HEART_RED);
    p.end();
    EXPECT_EQ(QColor(img.pixel(30, 32)).rgb(), Theme::HEART_RED.rgb());
    EXPECT_EQ(qAlpha(img.pixel(30, 5)), 0);
    // The path is centred on the given point and reaches half the size below it, but is about a
    // tenth wider than the size.
    const QRectF b = heart_path(0, 0, 20).boundingRect();
    EXPECT_NEAR(b.width(), 22.0, 0.5);
    EXPECT_NEAR(b.bottom(), 10.0, 0.1);
}

TEST(PaintKit, WrapTextEndsWithAnEllipsis) {
    const QFont& font = font_cached(13.5, QFont::DemiBold);
    const QFontMetricsF fm(font);
    // The line is measured to hold exactly two words, with 1 px of slack.
    const double w = fm.horizontalAdvance(QStringLiteral("alpha beta")) + 1;
    EXPECT_EQ(fit_lines(QStringLiteral("alpha   beta"), font, w, 2), QStringList{QStringLiteral("alpha beta")});
    const QStringList two = fit_lines(QStringLiteral("alpha beta gamma delta epsilon"), font, w, 2);
    ASSERT_EQ(two.size(), 2);
    EXPECT_EQ(two[0], QStringLiteral("alpha beta"));
    EXPECT_TRUE(two[1].endsWith(QChar(0x2026))) << two[1].toStdString();
    EXPECT_LE(fm.horizontalAdvance(two[1]), int(w));
    // A word wider than the line is broken where the lines end, the last one elided.
    const QStringList lone = fit_lines(QStringLiteral("Supercalifragilistic"), font, 40, 3);
    ASSERT_EQ(lone.size(), 3);
    EXPECT_TRUE(lone[2].endsWith(QChar(0x2026)));
    for (const QString& line : lone) EXPECT_LE(fm.horizontalAdvance(line), 40) << line.toStdString();
    // Joining the first two pieces must give back the start of the word: a break adds no hyphen
    // and loses no letter.
    EXPECT_TRUE(QStringLiteral("Supercalifragilistic").startsWith(lone[0] + lone[1]));
    // Empty text, a width too small to use and a limit of zero lines each give an empty list, so
    // callers have nothing to draw.
    EXPECT_TRUE(fit_lines(QString(), font, 100, 2).isEmpty());
    EXPECT_TRUE(fit_lines(QStringLiteral("x"), font, 7, 2).isEmpty());
    EXPECT_TRUE(fit_lines(QStringLiteral("x"), font, 100, 0).isEmpty());
}
