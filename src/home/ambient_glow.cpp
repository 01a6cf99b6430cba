/*
 * Paints a soft coloured light around the showcase frame onto the canvas. paint takes slide
 * indices and weights from layers, gets each slide's glow from pixmap_for and adds them up over
 * region; _build runs only when the cache holds no glow for that slide at the present size and
 * picture. All geometry starts from the frame's rectangle in canvas coordinates, so without a
 * canvas or a hero the region is empty and nothing is drawn.
 */
#include "home/ambient_glow.h"

#include "home/glow_colors.h"
#include "home/hero_carousel.h"
#include "home/hero_logic.h"
#include "home/paint_kit.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

namespace orvu {

AmbientGlow::AmbientGlow(QWidget* canvas, HeroCarousel* hero) : _canvas(canvas), _hero(hero) {}

QRectF AmbientGlow::frame_rect() const {
    // Both pointers clear themselves when their widget dies, which gives a null rectangle here.
    // mapTo needs the canvas to be an ancestor of the hero.
    if (!_hero || !_canvas) return QRectF();
    const QPoint at = _hero->mapTo(_canvas.data(), QPoint(0, 0));
    return _hero->frame_rect().translated(at);
}

QRectF AmbientGlow::region() const {
    const QRectF f = frame_rect();
    if (f.isNull()) return QRectF();
    // _build takes these same spreads off again to find the frame, so both must change together. A
    // 1000 x 400 frame gives a region of 1064 x 554.
    return QRectF(f.left() - HERO_GLOW_SPREAD_X, f.top() - HERO_GLOW_SPREAD_UP, f.width() + 2 * HERO_GLOW_SPREAD_X,
                  f.height() + HERO_GLOW_SPREAD_UP + HERO_GLOW_SPREAD_DOWN);
}

void AmbientGlow::request_update() {
    if (!_canvas) return;
    const QRectF r = region();
    if (!r.isEmpty()) _canvas->update(r.toAlignedRect());
}

QVector<QPair<int, double>> AmbientGlow::layers() const {
    if (!_hero) return {};
    return hero::glow_layers(_hero->position(), _hero->items().size());
}

QList<int> AmbientGlow::cached_indices() const {
    QList<int> out;
    for (const Entry& e : _cache) out << e.index;
    return out;
}

QPixmap AmbientGlow::pixmap_for(int index, const QRectF& reg) {
    const QPixmap source = _hero ? _hero->glow_source(index) : QPixmap();
    // A slide without a picture has 0 in its key; once the picture arrives the key differs and the
    // glow is rebuilt.
    const QString key = QStringLiteral("%1x%2|%3").arg(int(reg.width())).arg(int(reg.height())).arg(
        source.isNull() ? qint64(0) : source.cacheKey());
    for (int i = 0; i < _cache.size(); ++i) {
        if (_cache[i].index != index) continue;
        if (_cache[i].key == key) {
            Entry e = _cache.takeAt(i);
            _cache.append(e);
            return _cache.last().glow;
        }
        // Same slide but another size or picture: the old glow goes, so a slide never has two
        // entries.
        _cache.removeAt(i);
        break;
    }
    Entry e{index, key, _build(reg, source), source};
    // Appended last, so trimming from the front can't drop the entry returned below.
    _cache.append(e);
    while (_cache.size() > CACHE_MAX) _cache.removeFirst();
    return _cache.last().glow;
}

QPixmap AmbientGlow::_build(const QRectF& reg, const QPixmap& source) const {
    const int w = std::max(8, round_half_even(reg.width() * SCALE));
    const int h = std::max(8, round_half_even(reg.height() * SCALE));
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.scale(SCALE, SCALE);

    const QRectF F(HERO_GLOW_SPREAD_X, HERO_GLOW_SPREAD_UP, reg.width() - 2 * HERO_GLOW_SPREAD_X,
                   reg.height() - HERO_GLOW_SPREAD_UP - HERO_GLOW_SPREAD_DOWN);
    std::array<QColor, 3> cols{Theme::ACCENT, Theme::ACCENT, Theme::ACCENT};
    if (const auto thirds = image_thirds_colors(source)) cols = *thirds;
    QLinearGradient grad(F.left(), 0, F.right(), 0);
    grad.setColorAt(0.0, cols[0]);
    grad.setColorAt(0.5, cols[1]);
    grad.setColorAt(1.0, cols[2]);
    grad.setSpread(QGradient::PadSpread);

    double weights[RINGS];
    double W = 0;
    for (int i = 0; i < RINGS; ++i) {
        const double t = (i + 0.5) / RINGS;
        weights[i] = std::exp(-0.5 * std::pow(t / 0.46, 2));
        W += weights[i];
    }
    const double peak = std::clamp(HERO_GLOW_PEAK, 0.0, 0.95);
    for (int i = RINGS - 1; i >= 0; --i) {
        const double t = (i + 0.5) / RINGS;
        const QRectF ring = F.adjusted(-HERO_GLOW_SPREAD_X * t, -HERO_GLOW_SPREAD_UP * t, HERO_GLOW_SPREAD_X * t,
                                       HERO_GLOW_SPREAD_DOWN * t);
        const double radius = Theme::RADIUS_HERO + 70 * t;
        // Stacked rings let through the product of their (1 - opacity). The exponents weights[i] /
        // W add up to 1, so mid-frame, where all rings overlap, the total comes to peak whatever
        // RINGS is: 0.62 covered, 0.38 let through.
        p.setOpacity(1.0 - std::pow(1.0 - peak, weights[i] / W));
        p.setBrush(grad);
        p.drawRoundedRect(ring, radius, radius);
    }
    p.setOpacity(1.0);

    // Strongest round the middle of the frame, weaker in the corners.
    const double rx = F.width() / 2.0 + HERO_GLOW_SPREAD_X;
    const double ry = F.height() / 2.0 + HERO_GLOW_SPREAD_DOWN;
    QRadialGradient mask(QPointF(0, 0), 1.0);
    mask.setColorAt(0.0, QColor(0, 0, 0, 255));
    mask.setColorAt(0.55, QColor(0, 0, 0, 236));
    mask.setColorAt(1.0, QColor(0, 0, 0, 140));
    mask.setSpread(QGradient::PadSpread);
    QTransform tr;
    tr.translate(F.center().x(), F.center().y());
    tr.scale(std::max(1.0, rx), std::max(1.0, ry));
    QBrush mb(mask);
    mb.setTransform(tr);
    // DestinationIn multiplies the glow's alpha by the mask's: full at the centre, about 0.55 (140
    // / 255) from the ellipse's edge outwards.
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.fillRect(QRectF(0, 0, reg.width(), reg.height()), mb);
    p.end();
    return QPixmap::fromImage(img);
}

void AmbientGlow::paint(QPainter* p, const QRect& exposed) {
    if (!HERO_GLOW_ENABLED) return;
    const auto ls = layers();
    if (ls.isEmpty()) return;
    const QRectF reg = region();
    if (reg.isEmpty() || !reg.intersects(QRectF(exposed))) return;
    p->save();
    p->setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Plus adds the layers' light, so during a change of slides neither glow covers the other.
    p->setCompositionMode(QPainter::CompositionMode_Plus);
    for (const auto& [index, weight] : ls) {
        const QPixmap pm = pixmap_for(index, reg);
        p->setOpacity(std::clamp(weight, 0.0, 1.0));
        p->drawPixmap(reg, pm, QRectF(pm.rect()));
    }
    p->restore();
}

}  // namespace orvu
