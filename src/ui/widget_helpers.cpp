#include "ui/widget_helpers.h"

#include "ui/plot_elide.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QMetaObject>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPixmap>
#include <QWidget>

namespace orvu {

QString shown_as_is(const QString& text) {
    QString out = text;
    return out.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

void _apply_soft_shadow(QWidget* widget, const QColor& color, qreal blur, qreal y_offset, qreal x_offset) {
    if (!widget) return;
    auto* effect = new QGraphicsDropShadowEffect(widget);
    effect->setBlurRadius(blur);
    effect->setColor(color);
    effect->setOffset(x_offset, y_offset);
    widget->setGraphicsEffect(effect);  // deletes the earlier effect
}

QIcon _make_search_icon(const QColor& color, int size) {
    if (size < 1) size = 1;
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(color);
    pen.setWidthF(1.6);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const qreal c = 0.42 * size;
    const qreal r = 0.32 * size;
    p.drawEllipse(QPointF(c, c), r, r);
    p.drawLine(QPointF(c + 0.75 * r, c + 0.75 * r), QPointF(0.88 * size, 0.88 * size));
    p.end();
    return QIcon(pm);
}

void _elide_multiline(QLabel* label, const QString& text, int max_lines) {
    if (!label) return;
    if (label->metaObject()->indexOfMethod("set_full_plot(QString)") >= 0)
        QMetaObject::invokeMethod(label, "set_full_plot", Qt::DirectConnection, Q_ARG(QString, text));
    const QFont font = _elide_measure_font(label->font());
    const int width = _elide_measure_width(label->maximumWidth(), label->width());
    label->setText(_elide_plot_html(text, font, width, max_lines));
}

}  // namespace orvu
