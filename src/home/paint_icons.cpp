/*
 * Draws small shapes, text and badges with plain QPainter calls. The painting functions derive
 * their points from a centre or rectangle and a size, and work between save() and restore(), so
 * the caller's pen, brush, font and hints come back unchanged. draw_chip builds on the others: it
 * measures the text and a scaled icon slot, returns early when just the width is wanted, and then
 * has paint_star, paint_clock or paint_hq_icon fill the slot. Nothing is kept between calls.
 */
#include "home/paint_icons.h"

#include "ui/theme.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>
#include <QtMath>
#include <algorithm>
#include <cmath>

namespace orvu {

// Ten corners 36 degrees apart alternate between r and half of r. The first is at -90 degrees,
// straight up because y grows downwards: with r = 10 the tip is at cy - 10 and the next corner
// lies 5 from the centre. The round pen softens the tips and adds 0.12 r outside them.
void paint_star(QPainter* p, double cx, double cy, double r, const QColor& colour) {
    QPolygonF poly;
    for (int i = 0; i < 10; ++i) {
        const double a = qDegreesToRadians(-90.0 + i * 36.0);
        const double rr = (i % 2 == 0) ? r : 0.5 * r;
        poly << QPointF(cx + rr * std::cos(a), cy + rr * std::sin(a));
    }
    p->save();
    p->setRenderHint(QPainter::Antialiasing, true);
    p->setPen(make_pen(colour, 0.24 * r));
    p->setBrush(colour);
    p->drawPolygon(poly);
    p->restore();
}

QPainterPath heart_path(double cx, double cy, double size) { return make_apple_heart_path(cx, cy, size); }

void paint_heart(QPainter* p, double cx, double cy, double size, bool filled, const QColor& colour, double width) {
    // Lifted by a twentieth of its size, 1 px at size 20.
    const QPainterPath path = heart_path(cx, cy - 0.05 * size, size);
    p->save();
    p->setRenderHint(QPainter::Antialiasing, true);
    // A filled heart has no outline, so width matters for the hollow one alone.
    if (filled) {
        p->setPen(Qt::NoPen);
        p->setBrush(colour);
    } else {
        p->setPen(make_pen(colour, width));
        p->setBrush(Qt::NoBrush);
    }
    p->drawPath(path);
    p->restore();
}

void paint_clock(QPainter* p, double cx, double cy, double r, const QColor& colour, double width) {
    p->save();
    p->setRenderHint(QPainter::Antialiasing, true);
    p->setPen(make_pen(colour, width));
    p->setBrush(Qt::NoBrush);
    p->drawEllipse(QPointF(cx, cy), r, r);
    p->drawLine(QPointF(cx, cy), QPointF(cx, cy - 0.62 * r));
    // This hand points to about four o'clock and is some 0.57 r long, a little shorter than the
    // upright one.
    p->drawLine(QPointF(cx, cy), QPointF(cx + 0.5 * r, cy + 0.28 * r));
    p->restore();
}

void paint_play(QPainter* p, double cx, double cy, double size, const QColor& colour) {
    const double w = 0.86 * size;
    // A triangle's centre of mass lies a third of its width from the base, so the base sits 0.36 w
    // left of cx to look centred. At size 20, w is 17.2 and the shape runs from cx - 6.2 to cx +
    // 11.
    const double left = cx - 0.36 * w;
    QPolygonF tri;
    tri << QPointF(left, cy - size / 2.0) << QPointF(left + w, cy) << QPointF(left, cy + size / 2.0);
    p->save();
    p->setRenderHint(QPainter::Antialiasing, true);
    p->setPen(make_pen(colour, 0.16 * size));
    p->setBrush(colour);
    p->drawPolygon(tri);
    p->restore();
}

void paint_plus(QPainter* p, double cx, double cy, double size, const QColor& colour, double width) {
    p->save();
    p->setRenderHint(QPainter::Antialiasing, true);
    p->setPen(make_pen(colour, width));
    p->drawLine(QPointF(cx - size / 2.0, cy), QPointF(cx + size / 2.0, cy));
    p->drawLine(QPointF(cx, cy - size / 2.0), QPointF(cx, cy + size / 2.0));
    p->restore();
}

void paint_check(QPainter* p, double cx, double cy, double size, const QColor& colour, double width) {
    QPainterPath path(QPointF(cx - 0.48 * size, cy + 0.02 * size));
    path.lineTo(cx - 0.14 * size, cy + 0.36 * size);
    path.lineTo(cx + 0.5 * size, cy - 0.32 * size);
    p->save();
    p->setRenderHint(QPainter::Antialiasing, true);
    p->setPen(make_pen(colour, width));
    // The path is open, but drawPath would still fill it with whatever brush the caller had set.
    p->setBrush(Qt::NoBrush);
    p->drawPath(path);
    p->restore();
}

void paint_close_x(QPainter* p, double cx, double cy, double size, const QColor& colour, double width) {
    // The size is the side of the square around the cross, so at size 10 each stroke is about 14
    // long.
    const double h = size / 2.0;
    p->save();
    p->setRenderHint(QPainter::Antialiasing, true);
    p->setPen(make_pen(colour, width));
    p->drawLine(QPointF(cx - h, cy - h), QPointF(cx + h, cy + h));
    p->drawLine(QPointF(cx + h, cy - h), QPointF(cx - h, cy + h));
    p->restore();
}

void paint_chevron(QPainter* p, double cx, double cy, double size, const QColor& colour, const QString& direction,
                   double width) {
    // The sign mirrors the x offsets: at size 10 the tip is at cx + 2.8 for "right" and at cx -
    // 2.8 otherwise.
    const double d = direction == QLatin1String("right") ? 1.0 : -1.0;
    QPainterPath path(QPointF(cx - 0.28 * d * size, cy - 0.5 * size));
    path.lineTo(cx + 0.28 * d * size, cy);
    path.lineTo(cx - 0.28 * d * size, cy + 0.5 * size);
    p->save();
    p->setRenderHint(QPainter::Antialiasing, true);
    p->setPen(make_pen(colour, width));
    p->setBrush(Qt::NoBrush);
    p->drawPath(path);
    p->restore();
}

void paint_hq_icon(QPainter* p, double x, double y, double w, double h, const QColor& colour) {
    const QRectF r(x, y, w, h);
    p->save();
    p->setRenderHint(QPainter::Antialiasing, true);
    p->setPen(Qt::NoPen);
    p->setBrush(colour);
    p->drawRoundedRect(r, 2.2, 2.2);
    // The lettering follows the height, 7 px for a badge 11.2 high, while the corner radius stays
    // fixed.
    p->setFont(make_font(0.62 * h, QFont::Black));
    p->setPen(QColor(6, 9, 15));
    p->drawText(r.translated(0, -0.5), Qt::AlignCenter, QStringLiteral("HQ"));
    p->restore();
}

void paint_placeholder(QPainter* p, const QRectF& rect, const QPainterPath& clip) {
    p->save();
    p->setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient g(rect.topLeft(), rect.bottomRight());
    g.setColorAt(0.0, Theme::SURFACE_HI);
    g.setColorAt(1.0, QColor(QStringLiteral("#131824")));
    p->fillPath(clip, g);
    const QPointF c = rect.center();
    // The symbol scales with the shorter side: on a 168 x 252 poster s is 26.9, which makes the
    // frame about 70 x 54.
    const double s = 0.16 * std::min(rect.width(), rect.height());
    const QColor ink(255, 255, 255, 46);
    p->setPen(make_pen(ink, 1.8));
    p->setBrush(Qt::NoBrush);
    p->drawRoundedRect(QRectF(c.x() - 1.3 * s, c.y() - s, 2.6 * s, 2 * s), 4, 4);
    QPolygonF tri;
    tri << QPointF(c.x() - 0.35 * s, c.y() - 0.5 * s) << QPointF(c.x() + 0.5 * s, c.y())
        << QPointF(c.x() - 0.35 * s, c.y() + 0.5 * s);
    p->setPen(Qt::NoPen);
    p->setBrush(ink);
    p->drawPolygon(tri);
    p->restore();
}

void draw_text_shadowed(QPainter* p, double x, double y, const QString& text, const QColor& colour,
                        int shadow_alpha) {
    p->save();
    // QColor becomes invalid for an alpha outside 0..255, hence the clamp.
    p->setPen(QColor(0, 0, 0, std::clamp(shadow_alpha, 0, 255)));
    p->drawText(QPointF(x, y + 1.2), text);
    p->setPen(colour);
    p->drawText(QPointF(x, y), text);
    p->restore();
}

double draw_chip(QPainter* p, double x, double y, double h, const QString& text, const QFont& font,
                 const QColor& fg, const QColor& bg, const ChipStyle& style) {
    // Icon sizes are given for a badge 22 high and scaled by k; the padding is not scaled. At h =
    // 22 a star, 30 px of text and a pad of 8 give 8 + 12 + 4.5 + 30 + 8 = 62.5.
    const double k = h / 22.0;
    const QFontMetrics fm(font);
    QString shown = text;
    int tw = fm.horizontalAdvance(shown);
    double icon_w = 0.0;
    if (style.icon == QLatin1String("star") || style.icon == QLatin1String("clock"))
        icon_w = 12.0 * k;
    else if (style.icon == QLatin1String("hq"))
        icon_w = 15.0 * k;
    const double gap = icon_w > 0 ? 4.5 * k : 0.0;
    double width = style.pad + icon_w + gap + tw + style.pad;
    if (style.max_w > 0 && width > style.max_w) {
        // What is left for the text after padding, icon and gap, never below 0. With max_w 50 and
        // a star as above, 17 px remain.
        const int room = std::max(0, int(std::floor(style.max_w - (style.pad + icon_w + gap + style.pad))));
        shown = fm.elidedText(text, Qt::ElideRight, room);
        tw = std::min(room, fm.horizontalAdvance(shown));
        width = style.max_w;
    }
    // Measuring and painting share the code up to here, so a dry run returns the same width as the
    // painted badge.
    if (style.dry || !p) return width;

    p->save();
    p->setRenderHint(QPainter::Antialiasing, true);
    QRectF rect(x, y, width, h);
    const double radius = style.radius >= 0 ? style.radius : h / 2.0;
    if (style.border.isValid()) {
        p->setPen(make_pen(style.border, style.border_width));
        // A stroke is centred on its path, so half its width is taken off each side to keep the
        // outline inside width x h.
        const double inset = style.border_width / 2.0;
        rect.adjust(inset, inset, -inset, -inset);
    } else {
        p->setPen(Qt::NoPen);
    }
    p->setBrush(bg);
    p->drawRoundedRect(rect, radius, radius);

    const double icx = x + style.pad + icon_w / 2.0;
    const double icy = y + h / 2.0;
    if (style.icon == QLatin1String("star")) {
        paint_star(p, icx, icy, 5.4 * k, style.icon_colour.isValid() ? style.icon_colour : Theme::GOLD);
    } else if (style.icon == QLatin1String("clock")) {
        paint_clock(p, icx, icy, 5.0 * k, style.icon_colour.isValid() ? style.icon_colour : Theme::BLUE_SOFT, 1.3 * k);
    } else if (style.icon == QLatin1String("hq")) {
        paint_hq_icon(p, x + style.pad, icy - 5.6 * k, 15.0 * k, 11.2 * k,
                      style.icon_colour.isValid() ? style.icon_colour : Theme::SKY);
    }
    p->setFont(font);
    p->setPen(fg);
    // The 4 spare px give room to a last glyph that reaches past its advance width.
    p->drawText(QRectF(x + style.pad + icon_w + gap, y, tw + 4, h), Qt::AlignLeft | Qt::AlignVCenter, shown);
    p->restore();
    return width;
}

}  // namespace orvu
