/*
 * Each builder returns a new label owned by the given parent; the two icon builders fix a square
 * size and clear background and border, so inherited style rules draw nothing around the picture.
 */
#include "mainwindow/browse_widgets.h"

#include "core/i18n.h"
#include "ui/focus_ring.h"
#include "ui/svg_pixmap.h"
#include "ui/widget_helpers.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace orvu {

QLabel* icon_label(const char* svg, int px, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFixedSize(px, px);
    label->setPixmap(make_svg_icon_pixmap(svg, px));
    label->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    return label;
}

QLabel* search_icon_label(int size, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFixedSize(size, size);
    // QIcon::pixmap may return less than the size asked for, never more, so the picture cannot
    // outgrow the label.
    label->setPixmap(make_search_icon(color, size).pixmap(size, size));
    label->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    return label;
}

QLabel* styled_label(const QString& text, const QString& style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Qt's default would guess the format and render a name holding tags as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(style);
    return label;
}

}  // namespace orvu
