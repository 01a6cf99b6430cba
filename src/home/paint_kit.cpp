/*
 * Supplies the colours, sizes, fonts, paths and scaled pictures that painting code builds on. Most
 * functions depend on their arguments alone; font_cached and soft_shadow also keep their results
 * in static hashes. Both scaled_cover overloads share plan_cover for the arithmetic and return a
 * picture in device pixels, which cover_brush maps back to logical ones.
 */
#include "home/paint_kit.h"

#include <QHash>
#include <QPainter>
#include <QTransform>
#include <QtMath>
#include <algorithm>
#include <cmath>
#include <tuple>

namespace orvu {

// These are set up during static initialisation, whose order across source files is not fixed, so
// no other file's static initialiser may read them.
const QColor Theme::BG(QStringLiteral("#0a0c10"));
const QColor Theme::SURFACE(QStringLiteral("#161b26"));
const QColor Theme::SURFACE_HI(QStringLiteral("#1c2331"));
const QColor Theme::ACCENT(QStringLiteral("#3D7BFF"));
const QColor Theme::ACCENT_TEXT(QStringLiteral("#6a9bff"));
const QColor Theme::TEXT(QStringLiteral("#f1f5f9"));
const QColor Theme::GOLD(QStringLiteral("#fbbf24"));
const QColor Theme::STAR_YELLOW(QStringLiteral("#facc15"));
const QColor Theme::HEART_RED(QStringLiteral("#ff5252"));
const QColor Theme::SKY(QStringLiteral("#38bdf8"));
const QColor Theme::AMBER(QStringLiteral("#f59e0b"));
const QColor Theme::BLUE_SOFT(QStringLiteral("#93c5fd"));
const QColor Theme::BLUE_PALE(QStringLiteral("#e0e7ff"));

// Built on the first call, so unlike the colours it can be used at any time.
const QStringList& Theme::FAMILIES() {
    static const QStringList families = {
        QStringLiteral("Segoe UI Variable Text"), QStringLiteral("Segoe UI"), QStringLiteral("Inter"),
        QStringLiteral("Roboto"), QStringLiteral("Helvetica Neue"), QStringLiteral("Arial"),
        QStringLiteral("sans-serif"),
    };
    return families;
}

int round_half_even(double v) {
    if (!std::isfinite(v)) return 0;
    const double r = std::nearbyint(v);  // default rounding mode: to nearest, ties to even
    // Clamped before the cast, because converting a double outside the range of int is undefined.
    return int(std::clamp(r, double(INT_MIN), double(INT_MAX)));
}

// The card sizes step with the width while the showcase follows it smoothly. For 1200: posters of
// 168 x 252, wide cards of 292 x 164 (164.25 rounded), and a showcase 1200 - 64 = 1136 wide and
// 315 high. Its height stays within 200..420, so it stops growing at a showcase width of 1512.
Metrics::Metrics(int w) : width(w) {
    if (w >= 1500) {
        poster_w = 184;
        cont_w = 324;
    } else if (w >= 1100) {
        poster_w = 168;
        cont_w = 292;
    } else if (w >= 800) {
        poster_w = 150;
        cont_w = 256;
    } else {
        poster_w = 136;
        cont_w = 224;
    }
    title_px = w >= 800 ? 20 : 18;
    poster_h = round_half_even(poster_w * 1.5);
    cont_h = round_half_even(cont_w * 9.0 / 16.0);
    margin = 32;
    hero_w = std::max(300, w - 64);
    hero_h = std::clamp(int(hero_w / 3.6), 200, 420);
}

// A new size field has to be added to both lists, or two differing Metrics would compare equal.
bool Metrics::operator==(const Metrics& o) const {
    return std::tie(width, poster_w, poster_h, cont_w, cont_h, title_px, margin, hero_w, hero_h) ==
           std::tie(o.width, o.poster_w, o.poster_h, o.cont_w, o.cont_h, o.title_px, o.margin, o.hero_w, o.hero_h);
}

// Only the alpha is clamped; r, g and b must already be within 0..255 or the QColor is invalid.
QColor rgba_colour(int r, int g, int b, int a) { return QColor(r, g, b, std::clamp(a, 0, 255)); }

QColor with_alpha(const QColor& c, double a) {
    QColor out(c);
    // NaN and infinity become fully transparent. A finite value loses its fraction, so 127.9 gives
    // 127.
    const double v = std::isfinite(a) ? a : 0.0;
    out.setAlpha(std::clamp(int(v), 0, 255));
    return out;
}

QFont make_font(double px, int weight, double letter_spacing) {
    QFont f;
    f.setFamilies(Theme::FAMILIES());
    f.setFamily(Theme::FAMILIES().first());
    // The floor of 6 also keeps zero and negative sizes away from setPixelSize, which does not
    // accept them.
    f.setPixelSize(std::max(6, round_half_even(px)));
    f.setWeight(weight);
    f.setStyleStrategy(QFont::PreferAntialias);
    if (letter_spacing != 0.0) f.setLetterSpacing(QFont::AbsoluteSpacing, letter_spacing);
    return f;
}

const QFont& font_cached(double px, int weight, double spacing) {
    static QHash<QString, QFont> cache;
    const QString key = QStringLiteral("%1|%2|%3")
                            .arg(std::round(px * 10.0) / 10.0, 0, 'f', 1)
                            .arg(weight)
                            .arg(spacing, 0, 'g', 6);
    auto it = cache.find(key);
    if (it == cache.end()) it = cache.insert(key, make_font(px, weight, spacing));
    return it.value();
}

QPainterPath rr_path(const QRectF& rect, double radius) {
    QPainterPath p;
    p.addRoundedRect(rect, radius, radius);
    return p;
}

QBrush cover_brush(const QPixmap& cover, const QPointF& at, double ratio) {
    QBrush brush(cover);
    QTransform tr;
    // Points are scaled first and then moved, so the offset stays in logical pixels: at ratio 1.5
    // a cover 300 px wide runs from at.x to at.x + 200.
    tr.translate(at.x(), at.y());
    tr.scale(1.0 / ratio, 1.0 / ratio);
    brush.setTransform(tr);
    return brush;
}

QPainterPath rect_path(const QRectF& rect) {
    QPainterPath p;
    p.addRect(rect);
    return p;
}

namespace {

struct CoverPlan {
    int tw = 0, th = 0, sw = 0, sh = 0, x = 0, y = 0;
};

// The larger of the two scales makes the picture cover the target on both axes. A 200 x 300
// picture for 168 x 100 at ratio 1 scales by 0.84 to 168 x 252, and an anchor of 0.5 cuts the 152
// spare rows from y = 76. pw and ph are divisors, so callers rule out empty pictures first.
CoverPlan plan_cover(int pw, int ph, double w, double h, double ratio, double anchor_y) {
    CoverPlan c;
    c.tw = std::max(1, round_half_even(w * ratio));
    c.th = std::max(1, round_half_even(h * ratio));
    const double scale = std::max(double(c.tw) / pw, double(c.th) / ph);
    // A hair below the ceiling so 300.00000000000006 stays 300.
    c.sw = std::max(c.tw, int(std::ceil(pw * scale - 1e-7)));
    c.sh = std::max(c.th, int(std::ceil(ph * scale - 1e-7)));
    c.x = std::max(0, (c.sw - c.tw) / 2);
    c.y = std::max(0, int((c.sh - c.th) * anchor_y));
    return c;
}

}  // namespace

QPixmap scaled_cover(const QPixmap& picture, double w, double h, double ratio, double anchor_y) {
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0) return QPixmap();
    const CoverPlan c = plan_cover(picture.width(), picture.height(), w, h, ratio, anchor_y);
    // The plan already holds the proportions; letting Qt keep them again could round a side below
    // the crop size.
    const QPixmap scaled = picture.scaled(c.sw, c.sh, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return scaled.copy(c.x, c.y, c.tw, c.th);
}

QImage scaled_cover(const QImage& picture, double w, double h, double ratio, double anchor_y) {
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0) return QImage();
    const CoverPlan c = plan_cover(picture.width(), picture.height(), w, h, ratio, anchor_y);
    const QImage scaled = picture.scaled(c.sw, c.sh, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return scaled.copy(c.x, c.y, c.tw, c.th);
}

namespace {

QHash<QString, QPixmap>& shadow_cache() {
    static QHash<QString, QPixmap> cache;
    return cache;
}

}  // namespace

// The blur comes from smooth enlargement of a tiny drawing. A 760 x 600 card with blur 28 gives k
// = 14, a 58 x 46 image, scaled up to 816 x 656. Sizes are truncated to whole pixels before the
// key is made, so fractional differences share an entry.
QPixmap soft_shadow(double wf, double hf, double radiusf, double blurf) {
    const int w = std::max(0, int(wf));
    const int h = std::max(0, int(hf));
    const int radius = std::max(0, int(radiusf));
    const int blur = std::max(0, int(blurf));
    const QString key = QStringLiteral("%1x%2r%3b%4").arg(w).arg(h).arg(radius).arg(blur);
    auto& cache = shadow_cache();
    const auto it = cache.constFind(key);
    if (it != cache.constEnd()) return it.value();

    const int k = std::max(2, blur / 2);
    QImage small(std::max(4, (w + 2 * blur) / k), std::max(4, (h + 2 * blur) / k),
                 QImage::Format_ARGB32_Premultiplied);
    small.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is read for scaling.
        QPainter p(&small);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 255));
        p.drawRoundedRect(QRectF(double(blur) / k, double(blur) / k, double(w) / k, double(h) / k),
                          double(radius) / k, double(radius) / k);
    }
    const QImage big = small.scaled(std::max(1, w + 2 * blur), std::max(1, h + 2 * blur), Qt::IgnoreAspectRatio,
                                    Qt::SmoothTransformation);
    const QPixmap pm = QPixmap::fromImage(big);
    if (cache.size() > 24) cache.clear();
    cache.insert(key, pm);
    return pm;
}

int soft_shadow_cache_size() { return shadow_cache().size(); }

QPen make_pen(const QColor& colour, double width, Qt::PenCapStyle cap, Qt::PenJoinStyle join) {
    QPen pen(colour);
    pen.setWidthF(width);
    pen.setCapStyle(cap);
    pen.setJoinStyle(join);
    pen.setStyle(Qt::SolidLine);
    return pen;
}

}  // namespace orvu
