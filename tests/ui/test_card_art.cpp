// Card pictures: rating tiers, chip width, star, placeholders, title wrapping
// and the three layouts, checked by probing pixels of composed pictures.
#include "ui/card_art.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>
#include <gtest/gtest.h>

using namespace orvu;

namespace {

QPixmap solid(int w, int h, const QColor& c) {
    QPixmap pm(w, h);
    pm.fill(c);
    return pm;
}

QImage compose(const QPixmap& art, QSize size, const QString& title, const QString& rating, const QString& kind) {
    return compose_unified_pixmap(art, size, title, rating, kind).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Pixels of |img| inside |r| brighter than |level| on every channel.
int bright_pixels(const QImage& img, const QRect& r, int level = 200) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c.red() > level && c.green() > level && c.blue() > level) ++n;
        }
    return n;
}

}  // namespace

struct RatingCase {
    QVariant value;
    const char* tier;  // nullptr: no spec
    const char* text;
};

TEST(CardArt, RatingTiersAndTexts) {
    const RatingCase cases[] = {
        {QVariant(), nullptr, ""},
        {QStringLiteral(""), nullptr, ""},
        {QStringLiteral("0"), nullptr, ""},
        {QStringLiteral("0.0"), nullptr, ""},
        {QStringLiteral("N/A"), nullptr, ""},
        {QStringLiteral("-2"), nullptr, ""},
        {QStringLiteral("nan"), nullptr, ""},
        {QStringLiteral("inf"), nullptr, ""},
        {QStringLiteral("1e308"), nullptr, ""},
        {QStringLiteral("8"), "gold", "8.0"},
        {8.0, "gold", "8.0"},
        {QStringLiteral("7,5"), "emerald", "7.5"},
        {QStringLiteral("9.5/10"), "gold", "9.5"},
        {QStringLiteral("★ 6.2"), "sapphire", "6.2"},
        {QStringLiteral("5.49"), "slate", "5.5"},
        {QStringLiteral("5.5"), "sapphire", "5.5"},
        {QStringLiteral("0.3"), "slate", "0.3"},
    };
    for (const auto& c : cases) {
        const auto spec = get_rating_badge_spec(c.value);
        SCOPED_TRACE(c.value.toString().toStdString());
        if (!c.tier) {
            EXPECT_FALSE(spec.has_value());
            continue;
        }
        ASSERT_TRUE(spec.has_value());
        EXPECT_EQ(spec->tier, QLatin1String(c.tier));
        EXPECT_EQ(spec->rating_str, QLatin1String(c.text));
    }
    EXPECT_EQ(get_rating_badge_spec(QStringLiteral("8.1"))->star_color, QColor("#fbbf24"));
    EXPECT_EQ(get_rating_badge_spec(QStringLiteral("6"))->bg_start, QColor(241, 245, 249, 165));
}

TEST(CardArt, RatingChipWidthIsTextAdvancePlus34AndPaintsOnlyThere) {
    QFont f = card_font(12, true, QFont::Bold);
    const int tw = QFontMetrics(f).horizontalAdvance(QStringLiteral("8.5"));
    const int width = card_rating_badge_width(QStringLiteral("8.5"));
    EXPECT_EQ(width, 34 + tw);

    QImage img(200, 40, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        draw_card_rating_badge(&p, 0, 0, QStringLiteral("8.5"));
    }
    EXPECT_GT(qAlpha(img.pixel(width - 3, 12)), 100);  // inside the capsule's right end
    EXPECT_EQ(qAlpha(img.pixel(width + 2, 12)), 0);    // just past it
    EXPECT_EQ(qAlpha(img.pixel(5, 30)), 0);            // below the 24 px chip

    QImage none(50, 30, QImage::Format_ARGB32_Premultiplied);
    none.fill(Qt::transparent);
    {
        QPainter p(&none);
        draw_card_rating_badge(&p, 0, 0, QStringLiteral("0.0"));
    }
    EXPECT_EQ(qAlpha(none.pixel(10, 12)), 0);
}

TEST(CardArt, StarStartsAboveCentreAndAlternatesRadii) {
    const QPainterPath star = create_vector_star_path(50, 50, 10);
    ASSERT_GE(star.elementCount(), 10);
    EXPECT_NEAR(star.elementAt(0).x, 50, 1e-9);
    EXPECT_NEAR(star.elementAt(0).y, 40, 1e-9);
    // Second corner: 36 degrees on, on the inner radius 0.42 x outer.
    const QPointF p1(star.elementAt(1).x, star.elementAt(1).y);
    EXPECT_NEAR(std::hypot(p1.x() - 50, p1.y() - 50), 4.2, 1e-9);
    EXPECT_GT(p1.x(), 50);  // clockwise on screen
    const QPainterPath custom = create_vector_star_path(0, 0, 10, 5);
    EXPECT_NEAR(std::hypot(custom.elementAt(3).x, custom.elementAt(3).y), 5, 1e-9);
}

TEST(CardArt, PlaceholdersAreSharedPerSizeAndKind) {
    const int before = static_placeholder_count();
    const QPixmap a = get_static_placeholder(QSize(33, 44), QStringLiteral("vod"));
    const QPixmap b = get_static_placeholder(QSize(33, 44), QStringLiteral("vod"));
    const QPixmap c = get_static_placeholder(QSize(33, 44), QStringLiteral("series"));
    EXPECT_EQ(a.cacheKey(), b.cacheKey());
    EXPECT_NE(a.cacheKey(), c.cacheKey());
    EXPECT_EQ(static_placeholder_count(), before + 2);
    EXPECT_EQ(a.toImage(), c.toImage());  // alike, but separate entries
    const QImage live = get_static_placeholder(QSize(33, 44), QStringLiteral("live")).toImage();
    EXPECT_EQ(qAlpha(live.pixel(0, 0)), 0);  // rounded corner
    EXPECT_EQ(live.pixelColor(16, 22).alpha(), 255);
}

TEST(CardArt, WrapAndElideLines) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(12);
    const QFontMetrics fm(f);
    const QString one = QStringLiteral("Kısa ad");
    EXPECT_EQ(_wrap_and_elide_lines(f, one, 500), QStringList{one});
    EXPECT_TRUE(_wrap_and_elide_lines(f, QStringLiteral("   "), 100).isEmpty());

    // Exactly two full lines: no ellipsis.
    const QString l1 = QStringLiteral("alpha beta"), l2 = QStringLiteral("gamma delta");
    const int limit = std::max(fm.horizontalAdvance(l1), fm.horizontalAdvance(l2));
    ASSERT_GT(fm.horizontalAdvance(l1 + QStringLiteral(" gamma")), limit);
    EXPECT_EQ(_wrap_and_elide_lines(f, l1 + QLatin1Char(' ') + l2, limit), (QStringList{l1, l2}));

    // Many words: two lines, the second ending in "…".
    const QStringList many =
        _wrap_and_elide_lines(f, l1 + QLatin1Char(' ') + l2 + QStringLiteral(" epsilon zeta eta"), limit);
    ASSERT_EQ(many.size(), 2);
    EXPECT_EQ(many[0], l1);
    EXPECT_TRUE(many[1].endsWith(QChar(0x2026)));
    EXPECT_LE(fm.horizontalAdvance(many[1]), limit);

    // One word wider than the limit on one line: one elided line.
    const QStringList wide = _wrap_and_elide_lines(f, QStringLiteral("Supercalifragilistic"), 40, 1);
    ASSERT_EQ(wide.size(), 1);
    EXPECT_TRUE(wide[0].endsWith(QChar(0x2026)));
    EXPECT_LE(fm.horizontalAdvance(wide[0]), 40);

    // A first line made of one too-wide word is broken where the line ends:
    // the word goes on on the next line, which is cut.
    const QStringList first_wide = _wrap_and_elide_lines(f, QStringLiteral("Supercalifragilistic ab cd"), 40);
    ASSERT_EQ(first_wide.size(), 2);
    EXPECT_FALSE(first_wide[0].endsWith(QChar(0x2026)));
    EXPECT_TRUE(QStringLiteral("Supercalifragilistic").startsWith(first_wide[0]));
    EXPECT_LE(fm.horizontalAdvance(first_wide[0]), 40);
    EXPECT_TRUE(first_wide[1].endsWith(QChar(0x2026)));
    EXPECT_TRUE(QStringLiteral("Supercalifragilistic").mid(first_wide[0].size()).startsWith(first_wide[1].chopped(1)));
    EXPECT_LE(fm.horizontalAdvance(first_wide[1]), 40);
}

// The title rules on a real font (DejaVu Sans, the test machine's): each line
// fits the limit, a cut line ends in "…", and what is shown is the text's start.
TEST(CardArt, WrapAndElideLinesOnAFont) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(14);
    f.setBold(true);
    const QFontMetrics fm(f);
    const QString dots(QChar(0x2026));
    struct Case {
        const char* what;
        QString text;
        int width;
        int lines;     // lines expected
        bool cut;      // whether the text is shown cut
    };
    const QString film = QString::fromUtf8("\xF0\x9F\x8E\xAC");
    const std::vector<Case> cases = {
        {"long single word", QStringLiteral("Antidisestablishmentarianism"), 100, 2, true},
        {"two lines, the second cut", QStringLiteral("Yüzüklerin Efendisi Kralın Dönüşü Genişletilmiş Sürüm"), 130, 2, true},
        {"two lines, nothing cut", QStringLiteral("Kara Şövalye Yükseliyor"), 130, 2, false},
        {"Turkish dotted and dotless i", QStringLiteral("İstanbul Işıkları Altında Çığlık Şöleni"), 130, 2, true},
        {"emoji in a title", film + QStringLiteral(" Sinema Gecesi ") + film + QStringLiteral(" Özel Gösterim"), 130, 2, true},
        {"one short word", QStringLiteral("Ev"), 130, 1, false},
    };
    for (const Case& c : cases) {
        const QStringList lines = _wrap_and_elide_lines(f, c.text, c.width, 2);
        ASSERT_EQ(lines.size(), c.lines) << c.what;
        bool any_cut = false;
        for (const QString& line : lines) {
            EXPECT_LE(fm.horizontalAdvance(line), c.width) << c.what << ": " << line.toStdString();
            any_cut = any_cut || line.endsWith(dots);
        }
        EXPECT_EQ(any_cut, c.cut) << c.what;
        EXPECT_TRUE(c.text.startsWith(lines.first().endsWith(dots) ? lines.first().chopped(1) : lines.first()))
            << c.what;
    }
}

// Whether the text drawn in the rows [top, top + height) of |img| ends in
// "…": the last three columns with bright ink hold only a dot, a few pixels
// high and sitting on the line's baseline (the lowest ink of most columns),
// where a letter would reach up to its x-height (and an "r"'s hook stays up
// there).
bool ends_in_dots(const QImage& img, int top, int height, int level = 150) {
    auto bright = [&](int x, int y) {
        const QColor c = img.pixelColor(x, y);
        return c.red() > level && c.green() > level && c.blue() > level;
    };
    std::vector<int> lowest;  // per column with ink: its lowest bright row
    int last = -1;
    for (int x = 0; x < img.width(); ++x) {
        int low = -1;
        for (int y = top; y < top + height; ++y)
            if (bright(x, y)) low = y;
        if (low >= 0) {
            lowest.push_back(low);
            last = x;
        }
    }
    if (last < 2 || lowest.empty()) return false;
    std::vector<int> sorted = lowest;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    const int baseline = sorted[sorted.size() / 2];
    int lo = top + height, hi = top - 1;
    for (int x = last - 2; x <= last; ++x)
        for (int y = top; y < top + height; ++y)
            if (bright(x, y)) {
                lo = std::min(lo, y);
                hi = std::max(hi, y);
            }
    return hi >= lo && hi - lo + 1 <= 4 && std::abs(hi - baseline) <= 1;
}

// Titles too wide for the card: cut with "…" at the end, inside the title's
// box. Before, a long word or a live name was drawn centred and cut at both
// edges of its box, with no "…" (an episode title simply cut at the right).
TEST(CardArt, LongTitlesEndInAnEllipsisInsideTheirBox) {
    const QString word = QStringLiteral("Supercalifragilisticexpialidocious");
    const int poster_l = QFontMetrics(card_font(10.5, false, QFont::Bold)).height();
    const int name_l = QFontMetrics(card_font(9.2, false, QFont::DemiBold)).height();
    const int episode_l = QFontMetrics(card_font(10.0, false, QFont::DemiBold)).height();

    // Poster: box (10, h - 52, w - 20, 48), two lines; the long word is
    // broken where the first line ends and goes on on the second, cut there.
    const QImage poster = compose(QPixmap(), QSize(150, 225), word + QStringLiteral(" Geri Dönüyor"), QString(), "vod");
    const int poster_top = 225 - 52 + std::max(0, (48 - 2 * poster_l) / 2);
    EXPECT_FALSE(ends_in_dots(poster, poster_top, poster_l));
    EXPECT_TRUE(ends_in_dots(poster, poster_top + poster_l, poster_l));
    EXPECT_EQ(bright_pixels(poster, QRect(1, 225 - 52, 8, 48), 150), 0);
    EXPECT_EQ(bright_pixels(poster, QRect(141, 225 - 52, 8, 48), 150), 0);

    // Live, centred name and name beside a country tag: one line in the footer.
    const int name_top = 142 - 36 + (36 - name_l) / 2;
    const QImage live = compose(QPixmap(), QSize(252, 142), word + word, QString(), "live");
    EXPECT_TRUE(ends_in_dots(live, name_top, name_l));
    const QImage tagged = compose(QPixmap(), QSize(252, 142), QStringLiteral("TR: ") + word + word, QString(), "live");
    EXPECT_TRUE(ends_in_dots(tagged, name_top, name_l));
    EXPECT_EQ(bright_pixels(tagged, QRect(243, 142 - 34, 8, 30), 150), 0);
    // A name that fits is shown whole.
    EXPECT_FALSE(ends_in_dots(compose(QPixmap(), QSize(252, 142), QStringLiteral("Haber"), QString(), "live"),
                              name_top, name_l));

    // Episode: two lines in (14, h - 40, w - 28, 34): the first word broken
    // over both, the second line cut.
    const QImage episode = compose(QPixmap(), QSize(252, 142), word + QStringLiteral(" ") + word, QString(), "episode");
    const int episode_top = 142 - 40 + std::max(0, (34 - 2 * episode_l) / 2);
    EXPECT_FALSE(ends_in_dots(episode, episode_top, episode_l));
    EXPECT_TRUE(ends_in_dots(episode, episode_top + episode_l, episode_l));
    EXPECT_EQ(bright_pixels(episode, QRect(239, 142 - 40, 10, 34), 150), 0);
}

// On a scaled desktop (device pixel ratio 2) the card picture has twice the
// pixels in each direction and shows the same card: the same colours at the
// same logical places, with the title's text inside the same box.
TEST(CardArt, PicturesAtTheScreensPixelRatio) {
    const QSize size(150, 225);
    const QString title = QStringLiteral("Supercalifragilisticexpialidocious Geri Dönüyor");
    const QImage one = compose(solid(600, 900, QColor(220, 30, 30)), size, title, QStringLiteral("8.4"), "vod");
    set_card_pixel_ratio_for_tests(2.0);
    const QPixmap pm = compose_unified_pixmap(solid(600, 900, QColor(220, 30, 30)), size, title, QStringLiteral("8.4"), "vod");
    const QPixmap live = compose_unified_pixmap(solid(200, 200, QColor(30, 60, 230)), QSize(252, 142),
                                                QStringLiteral("TR: Haber 24"), QString(), "live");
    set_card_pixel_ratio_for_tests(0);
    EXPECT_EQ(pm.size(), size * 2);
    EXPECT_DOUBLE_EQ(pm.devicePixelRatioF(), 2.0);
    const QImage two = pm.toImage().convertToFormat(QImage::Format_ARGB32);
    for (const QPoint at : {QPoint(75, 90), QPoint(12, 20), QPoint(140, 20), QPoint(75, 222), QPoint(0, 0)}) {
        const QColor a = one.pixelColor(at), b = two.pixelColor(at * 2);
        EXPECT_NEAR(a.red(), b.red(), 24) << at.x() << "," << at.y();
        EXPECT_NEAR(a.alpha(), b.alpha(), 24) << at.x() << "," << at.y();
    }
    // The title stays in its box: nothing bright in the margins beside it.
    EXPECT_EQ(bright_pixels(two, QRect(2, 2 * (225 - 52), 16, 96), 150), 0);
    EXPECT_EQ(bright_pixels(two, QRect(282, 2 * (225 - 52), 16, 96), 150), 0);
    EXPECT_GT(bright_pixels(two, QRect(20, 2 * (225 - 52), 260, 96)), 80);
    // The channel logo is drawn at the same logical place, sharp: the pod's centre is the logo's blue.
    EXPECT_EQ(live.size(), QSize(504, 284));
    const QImage l = live.toImage();
    EXPECT_GT(qBlue(l.pixel(252, 112)), 200);
    EXPECT_LT(qRed(l.pixel(252, 112)), 60);
}

TEST(CardArt, PosterWithArtworkShadesAndRatingChip) {
    const QSize size(150, 225);
    const QImage with = compose(solid(600, 900, QColor(220, 30, 30)), size, QString(), QStringLiteral("8.4"), "vod");
    const QImage without = compose(solid(600, 900, QColor(220, 30, 30)), size, QString(), QStringLiteral("0.0"), "vod");
    EXPECT_EQ(with.size(), size);
    EXPECT_EQ(qAlpha(with.pixel(0, 0)), 0);                 // rounded clip
    EXPECT_GT(qRed(without.pixel(20, 20)), 200);            // artwork, no chip
    EXPECT_LT(qRed(with.pixel(12, 20)), 110);               // dark chip at the top-left inset
    EXPECT_GT(qRed(with.pixel(140, 20)), 200);              // artwork beside the chip
    EXPECT_LT(qRed(with.pixel(75, 222)), 40);               // bottom shade
    EXPECT_GT(qRed(with.pixel(75, 90)), qRed(with.pixel(75, 200)));
}

TEST(CardArt, PosterWithoutArtworkShowsFilmGlyphAndTitle) {
    const QSize size(150, 225);
    const QImage bare = compose(QPixmap(), size, QString(), QString(), "series");
    const QImage titled = compose(QPixmap(), size, QStringLiteral("Uzun Bir Film Adı Burada"), QString(), "series");
    const int cx = 75, cy = (225 - 58) / 2 - 4;
    // The glyph's upper line at y = cy - 4 is lighter than the plain gradient beside it.
    const QColor line = bare.pixelColor(cx, cy - 4), beside = bare.pixelColor(cx, cy - 8);
    EXPECT_GT(line.red() + line.green() + line.blue(), beside.red() + beside.green() + beside.blue() + 20);
    const QRect text_box(10, 225 - 52, 130, 48);
    EXPECT_EQ(bright_pixels(bare, text_box), 0);
    EXPECT_GT(bright_pixels(titled, text_box), 20);
}

TEST(CardArt, EpisodeLayout) {
    const QSize size(252, 142);
    const QImage art = compose(solid(1280, 720, Qt::white), size, QString(), QString(), "episode");
    EXPECT_GT(qGreen(art.pixel(126, 20)), 240);   // above 0.35 h: untouched
    EXPECT_LT(qGreen(art.pixel(126, 138)), 40);   // bottom shade
    const QImage bare = compose(QPixmap(), size, QString(), QString(), "episode");
    const QColor tri = bare.pixelColor(126, 142 / 2 - 8), bg = bare.pixelColor(100, 142 / 2 - 8);
    EXPECT_GT(tri.red(), bg.red() + 15);          // play triangle
    // No rating chip on episodes.
    const QImage rated = compose(solid(1280, 720, Qt::white), size, QString(), QStringLiteral("9"), "episode");
    EXPECT_GT(qGreen(rated.pixel(14, 18)), 240);
}

TEST(CardArt, LiveLayoutLogoTagAndGlyph) {
    const QSize size(252, 142);
    const QImage logo = compose(solid(200, 200, QColor(30, 60, 230)), size, QStringLiteral("TR: Haber 24"), QString(),
                                "live");
    // Pod P = (10, 8, 232, 96): the logo sits in its centre.
    EXPECT_GT(qBlue(logo.pixel(126, 56)), 200);
    EXPECT_LT(qRed(logo.pixel(126, 56)), 60);
    // Tag chip at (10, h - 27.5, 24+, 19): its fill lifts the footer there.
    const QColor chip = logo.pixelColor(14, 124), footer = logo.pixelColor(6, 124);
    EXPECT_GT(chip.red(), footer.red() + 8);
    const QImage untagged = compose(solid(200, 200, QColor(30, 60, 230)), size, QStringLiteral("Haber"), QString(),
                                    "live");
    EXPECT_LT(std::abs(untagged.pixelColor(14, 124).red() - footer.red()), 4);
    // A centred name: bright pixels around the middle of the footer only.
    EXPECT_GT(bright_pixels(untagged, QRect(100, 110, 52, 28), 180), 0);
    EXPECT_EQ(bright_pixels(untagged, QRect(12, 110, 60, 28), 180), 0);

    const QImage bare = compose(QPixmap(), size, QString(), QString(), "live");
    // Television glyph about the pod's centre (126, 56): its frame's top edge at y = 46.
    const QColor glyph = bare.pixelColor(126, 46), pod = bare.pixelColor(126, 30);
    EXPECT_GT(glyph.red(), pod.red() + 15);
}

// The cards the GUI thread makes quickly (over the placeholder, without
// artwork: their lower layers kept) and the card a worker paints into an
// image are the very pixels of compose_unified_pixmap's card, for every
// kind, with and without texts, at 100 % and 200 %, and again once the kept
// layers are reused for another title.
TEST(CardArt, QuickAndWorkerCardsAreTheComposedCardsPixelForPixel) {
    struct Case {
        QSize size;
        const char* kind;
        const char* title;
        const char* rating;
    };
    const Case cases[] = {
        {{150, 225}, "vod", "Gece Yarısı Operasyonu (2012)", "8.4"},
        {{150, 225}, "series", "Boğaz Rüzgârı", "5.1"},
        {{150, 225}, "vod", "", ""},
        {{252, 142}, "live", "TR: Haber 24 HD", ""},
        {{252, 142}, "live", "Kanal", ""},
        {{252, 142}, "episode", "S01E02 - Uzun bir bölüm adı ki iki satıra sığmaz ve kesilir", ""},
    };
    const QPixmap art = solid(600, 900, QColor(40, 160, 90));
    for (const double ratio : {1.0, 2.0}) {
        set_card_pixel_ratio_for_tests(ratio);
        for (const Case& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1 %2 at %3").arg(c.kind, c.title).arg(ratio).toStdString());
            const QString title = QString::fromUtf8(c.title), rating = QString::fromUtf8(c.rating);
            const QString kind = QLatin1String(c.kind);
            for (const QString& t : {title, title + QStringLiteral(" 2")}) {
                const QPixmap placeholder = get_static_placeholder(c.size, kind);
                const QImage full = compose(placeholder, c.size, t, rating, kind);
                const QPixmap quick = compose_card_over_placeholder(c.size, t, rating, kind);
                EXPECT_DOUBLE_EQ(quick.devicePixelRatioF(), ratio);
                EXPECT_EQ(quick.toImage().convertToFormat(QImage::Format_ARGB32), full);
                EXPECT_EQ(compose_card_without_artwork(c.size, t, rating, kind).toImage().convertToFormat(
                              QImage::Format_ARGB32),
                          compose(QPixmap(), c.size, t, rating, kind));
                const QImage worker = compose_card_image(art.toImage(), c.size, t, rating, kind, ratio);
                EXPECT_DOUBLE_EQ(worker.devicePixelRatioF(), ratio);
                EXPECT_EQ(worker.convertToFormat(QImage::Format_ARGB32), compose(art, c.size, t, rating, kind));
            }
        }
    }
    set_card_pixel_ratio_for_tests(0);
}
