/*
 * Paints the update window's badge and the small check mark with QPainter, without image files.
 * The badge keeps just its state string; changing it schedules a repaint, and paintEvent picks
 * colours and symbol from it anew. The check mark is drawn once into a pixmap that the caller
 * keeps.
 */
#include "services/update/update_widgets.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>

namespace orvu {

ModernUpdateIcon::ModernUpdateIcon(int size, const QString& state, QWidget* parent) : QWidget(parent), _state(state) {
    setFixedSize(size, size);
}

void ModernUpdateIcon::set_state(const QString& state) {
    _state = state;
    update();
}

void ModernUpdateIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 2 pixels of margin keep the smooth edge inside the widget: a size of 64 gives r = 30.
    const double r = std::min(width(), height()) / 2.0 - 2;
    const QPointF c(width() / 2.0, height() / 2.0);
    QColor glow, accent, top, bottom;
    if (_state == QLatin1String("completed")) {
        glow = accent = QColor(34, 197, 94);
        top = QColor(20, 45, 30, 230);
        bottom = QColor(10, 25, 18, 245);
    } else if (_state == QLatin1String("downloading")) {
        glow = QColor(203, 213, 225);
        accent = QColor(241, 245, 249);
        top = QColor(24, 38, 56, 230);
        bottom = QColor(12, 20, 32, 245);
    } else {
        // "ready" and any unknown state end up here.
        glow = accent = QColor(241, 245, 249);
        top = QColor(30, 41, 59, 220);
        bottom = QColor(15, 23, 42, 240);
    }
    // The glow fades to nothing at r; the disc painted over it reaches 0.76 * r, 22.8 for a size
    // of 64.
    QRadialGradient g(c, r);
    QColor gc = glow;
    gc.setAlpha(50);
    g.setColorAt(0.0, gc);
    gc.setAlpha(18);
    g.setColorAt(0.65, gc);
    gc.setAlpha(0);
    g.setColorAt(1.0, gc);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(c, r, r);

    QLinearGradient disc(0, 0, 0, height());
    disc.setColorAt(0.0, top);
    disc.setColorAt(1.0, bottom);
    QColor line = accent;
    line.setAlpha(130);
    p.setPen(QPen(line, 1.5));
    p.setBrush(disc);
    p.drawEllipse(c, 0.76 * r, 0.76 * r);

    const double cx = c.x(), cy = c.y();
    const QColor ink(248, 250, 252);
    if (_state == QLatin1String("completed")) {
        p.setPen(QPen(ink, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        QPainterPath path;
        // These offsets are fixed pixels, so the symbol doesn't grow with the widget as the disc
        // does.
        path.moveTo(cx - 7, cy);
        path.lineTo(cx - 2, cy + 5);
        path.lineTo(cx + 8, cy - 5);
        p.drawPath(path);
        return;
    }
    p.setPen(QPen(ink, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(cx, cy - 8), QPointF(cx, cy + 3));
    p.drawLine(QPointF(cx - 5, cy - 2), QPointF(cx, cy + 3));
    p.drawLine(QPointF(cx + 5, cy - 2), QPointF(cx, cy + 3));
    p.setPen(QPen(accent, 2.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(cx - 8, cy + 8.5), QPointF(cx + 8, cy + 8.5));
}

QPixmap check_pixmap(int size, const QString& color) {
    // Twice the pixels at a ratio of 2 keep the mark sharp on dense screens: size 18 makes a 36
    // pixel image, still painted in 18 units.
    QPixmap pm(size * 2, size * 2);
    pm.fill(Qt::transparent);
    pm.setDevicePixelRatio(2.0);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill(color);
    fill.setAlpha(40);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(QRectF(0.5, 0.5, size - 1, size - 1));
    p.setPen(QPen(QColor(color), 1.7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    // Fractions of the size, so the mark scales with it.
    path.moveTo(0.29 * size, 0.53 * size);
    path.lineTo(0.44 * size, 0.67 * size);
    path.lineTo(0.72 * size, 0.36 * size);
    p.drawPath(path);
    return pm;
}

}  // namespace orvu
