#include "ui/focus_ring.h"

#include <QPainter>
#include <QPen>

namespace orvu {

QColor focus_ring_color() { return QColor(96, 165, 250, 235); }

void paint_focus_ring(QPainter& p, const QRectF& rect, double radius) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(focus_ring_color(), FOCUS_RING_WIDTH));
    p.drawRoundedRect(rect, radius, radius);
    p.restore();
}

}  // namespace orvu
