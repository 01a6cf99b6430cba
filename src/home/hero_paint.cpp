// Painting the showcase frame (slides, veils, buttons, arrows) and the dots.
#include "home/hero_carousel.h"
#include "home/hero_logic.h"
#include "home/paint_icons.h"
#include "home/paint_kit.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace orvu {

// Paints back to front: shadow, clipped slides with their buttons and veils, outline, arrows.
// Slides come from _card_for, so the first paint after a content change also renders them.
void HeroCarousel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRectF f = _frame();
    const int n = _items.size();
    const double R = Theme::RADIUS_HERO;

    p.setOpacity(n > 0 ? 0.1 : 0.6);
    p.drawPixmap(QPointF(f.x() - 30, f.y() - 20), soft_shadow(f.width(), f.height(), R, 30));
    p.setOpacity(1.0);

    const QPainterPath frame_shape = rr_path(f, R);
    if (n == 0) {
        p.fillPath(frame_shape, QColor(QStringLiteral("#0F121A")));
    } else {
        p.save();
        p.setClipPath(frame_shape);
        // The distance must be below 1, so at most two slides are in view. The farther one is
        // painted first and the nearer ends on top.
        QVector<int> in_view;
        for (int i = 0; i < n; ++i)
            if (std::abs(i - _pos) < 1.0) in_view << i;
        std::sort(in_view.begin(), in_view.end(),
                  [this](int a, int b) { return std::abs(a - _pos) > std::abs(b - _pos); });
        const double dpr = devicePixelRatioF();
        for (int i : in_view) {
            const QRectF sr = hero::slide_rect(f, i, _pos);
            // Same whole-pixel size and ratio as in _cta_layout, so painting and hit tests share
            // one cached slide.
            const SlideEntry& e = _card_for(i, int(f.width()), int(f.height()), dpr);
            p.drawImage(sr.topLeft(), e.sharp);
            const CtaLayout cta = e.cta;
            // Hover, press and focus are stored once for the whole showcase, so they may show on
            // the slide at rest alone; _cta_at ignores hits beyond the same 0.02.
            const bool live = i == _index && std::abs(i - _pos) < 0.02;
            _paint_cta(&p, sr.topLeft(), i, cta, live);
            // Half a slide away gives 0.275, which is alpha 70.
            const double veil = std::min(0.6, 0.55 * std::abs(i - _pos));
            if (veil > 0.01) p.fillPath(rr_path(sr, R), QColor(0, 0, 0, int(255 * veil)));
        }
        p.restore();
    }

    // Drawn after the clip is lifted; the half-pixel inset keeps the 1 px line inside the frame.
    p.setPen(make_pen(QColor(255, 255, 255, 30), 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(f.adjusted(0.5, 0.5, -0.5, -0.5), R, R);

    if (_arrow_t > 0.01 && n > 1) {
        const struct {
            QRectF box;
            bool possible;
            const char* dir;
        } arrows[] = {
            {hero::left_arrow_rect(f), _index > 0, "left"},
            {hero::right_arrow_rect(f), _index < n - 1, "right"},
        };
        for (const auto& a : arrows) {
            // At either end the arrow with nowhere to go stays visible but dims to 0.4: its border
            // alpha falls from 70 to 28.
            const double k = _arrow_t * (a.possible ? 1.0 : 0.4);
            const bool under = _hover_pos && a.box.contains(*_hover_pos);
            p.setPen(make_pen(QColor(255, 255, 255, int(70 * k)), 1.0));
            p.setBrush(QColor(10, 13, 20, int((under ? 220 : 170) * k)));
            p.drawEllipse(a.box);
            paint_chevron(&p, a.box.center().x(), a.box.center().y(), 15, QColor(255, 255, 255, int(240 * k)),
                          QString::fromLatin1(a.dir), 2.4);
        }
    }
}

// ---- DotIndicator --------------------------------------------------------------

DotIndicator::DotIndicator(QWidget* parent) : QWidget(parent) {
    // dot_rects puts 6 px high dots at y 7, the middle of these 20 px.
    setFixedHeight(20);
    // Without tracking, moves arrive only while a mouse button is held, and the hand cursor would
    // not appear on hover.
    setMouseTracking(true);
}

void DotIndicator::set_count(int n) {
    _count = std::max(0, n);
    update();
}

void DotIndicator::set_pos(double pos) {
    _pos = pos;
    update();
}

void DotIndicator::paintEvent(QPaintEvent*) {
    if (_count < 2) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    const QVector<QRectF> rects = hero::dot_rects(_count, _pos, width());
    for (int i = 0; i < rects.size(); ++i) {
        p.setBrush(QColor(255, 255, 255, hero::dot_alpha(i, _pos)));
        p.drawRoundedRect(rects[i], 3, 3);
    }
}

void DotIndicator::mouseMoveEvent(QMouseEvent* event) {
    // Takes the same count, position and width as paintEvent, so the hit areas follow the dots as
    // they stretch.
    const bool on = hero::dot_at(_count, _pos, width(), event->pos()) >= 0;
    setCursor(on ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void DotIndicator::mouseReleaseEvent(QMouseEvent* event) {
    const int i = hero::dot_at(_count, _pos, width(), event->pos());
    if (i >= 0 && _callback) _callback(i);
}

}  // namespace orvu
