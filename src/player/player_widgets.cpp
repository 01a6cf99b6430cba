/*
 * Paints a round glyph button, a back button with a drawn chevron and a horizontal bar holding a
 * value from 0 to 1. Enter and leave events drive the button's highlight and tooltip; the back
 * button inherits both and replaces only the painting. On the bar, press and drag turn the
 * pointer's x into a value through one setter, which repaints and emits value_changed.
 */
#include "player/player_widgets.h"

#include "ui/glass_tooltip.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace orvu {

// ---- PlayerIconButton / VectorBackButton -----------------------------------------------

PlayerIconButton::PlayerIconButton(const QString& glyph_, const QString& tip_text_, int size, QWidget* parent)
    : QAbstractButton(parent), glyph(glyph_), tip_text(tip_text_) {
    setFixedSize(size, size);
    setCursor(Qt::PointingHandCursor);
    // With focus allowed, a click could take the keyboard focus, and a later Space would press the
    // button again.
    setFocusPolicy(Qt::NoFocus);
}

void PlayerIconButton::enterEvent(QEvent* event) {
    QAbstractButton::enterEvent(event);
    _hover = true;
    update();
    if (!tip_text.isEmpty()) ModernGlassTooltip::show_tip(this, tip_text, QStringLiteral("top"));
}

void PlayerIconButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    _hover = false;
    update();
    if (!tip_text.isEmpty()) ModernGlassTooltip::hide_tip();
}

void PlayerIconButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (_hover) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 26));
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
    QFont f(QStringLiteral("Segoe UI"));
    // A third of the height, but at least 9 px: a 38 px button gets 12, a 24 px one gets 9 instead
    // of 8.
    f.setPixelSize(std::max(9, height() / 3));
    f.setBold(true);
    p.setFont(f);
    p.setPen(isEnabled() ? QColor(255, 255, 255, _hover ? 255 : 220) : QColor(255, 255, 255, 90));
    p.drawText(rect(), Qt::AlignCenter, glyph);
}

// The glyph stays empty because paintEvent draws the arrow; the tip still feeds the inherited
// tooltip handlers.
VectorBackButton::VectorBackButton(QWidget* parent)
    : PlayerIconButton(QString(), QStringLiteral("Geri Dön (ESC)"), 38, parent) {}

void VectorBackButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255, 40), 1.0));
    // The inherited enter and leave handlers request the repaint that makes this change visible.
    p.setBrush(QColor(255, 255, 255, underMouse() ? 36 : 18));
    // The half-pixel inset keeps the whole 1 px outline inside the widget.
    p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    QPainterPath chevron;
    const double cx = width() / 2.0;
    const double cy = height() / 2.0;
    chevron.moveTo(cx + 3, cy - 7);
    chevron.lineTo(cx - 4, cy);
    chevron.lineTo(cx + 3, cy + 7);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(chevron);
}

// ---- PlayerValueBar ----------------------------------------------------------------------

PlayerValueBar::PlayerValueBar(QWidget* parent) : QWidget(parent) {
    setFixedHeight(18);
    setCursor(Qt::PointingHandCursor);
}

void PlayerValueBar::set_value(double v) {
    v = std::max(0.0, std::min(1.0, v));
    // An unchanged value emits nothing, so a receiver that writes the same value back cannot start
    // a loop.
    if (v == _value) return;
    _value = v;
    update();
    Q_EMIT value_changed(_value);
}

// On a 200 px bar, x 50 gives 0.25; a drag past either end is clamped by set_value, and a zero
// width gives 0.
void PlayerValueBar::_set_from_x(int x) { set_value(width() > 0 ? static_cast<double>(x) / width() : 0.0); }

void PlayerValueBar::mousePressEvent(QMouseEvent* event) { _set_from_x(event->pos().x()); }

void PlayerValueBar::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) _set_from_x(event->pos().x());
}

void PlayerValueBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double cy = height() / 2.0;
    const QRectF track(0, cy - 2, width(), 4);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 60));
    p.drawRoundedRect(track, 2, 2);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(0, cy - 2, width() * _value, 4), 2, 2);
}

}  // namespace orvu
