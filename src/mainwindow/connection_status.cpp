/*
 * Paints the status badge, the state icon and the retry button by hand with QPainter. Setters and
 * mouse handlers only store a mode, text or flag and call update(); Qt then calls paintEvent,
 * which derives the whole picture from those fields. The badge and the button size themselves from
 * their text, measured with the same static font function that paintEvent draws with, so font,
 * margins and width formula must change together. The retry button also runs a timer that turns
 * its icon while a test is in progress.
 */
#include "mainwindow/connection_status.h"

#include "core/api.h"
#include "core/i18n.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QSvgRenderer>
#include <QVBoxLayout>
#include <algorithm>

namespace orvu {

// ---- CacheStatusBadge --------------------------------------------------------------------

CacheStatusBadge::CacheStatusBadge(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CacheStatusBadge"));
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(BADGE_H);
    // Gives the text and width their first values and hides the badge explicitly, so showing the
    // parent does not show it too.
    set_status(QStringLiteral("online"));
}

QFont CacheStatusBadge::badge_font() {
    QFont f(QStringLiteral("Segoe UI"));
    f.setPointSizeF(8);
    f.setBold(true);
    // Absolute spacing adds 0.3 px per character, which horizontalAdvance includes when set_status
    // measures the text.
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
    return f;
}

void CacheStatusBadge::set_status(const QString& mode) {
    _mode = mode;
    if (mode == QLatin1String("online")) {
        _text = t(QStringLiteral("status_online"));
        hide();
    } else {
        _text = t(mode == QLatin1String("ip_banned") ? QStringLiteral("status_ip_banned")
                                                     : QStringLiteral("status_offline_cache"));
        show();
    }
    // The 38 px cover the 27 px that paintEvent keeps free around the text (23 left, 4 right) plus
    // 11 spare. An advance of 80 gives 118 px; one of 40 gives 78, raised to MIN_W, 95.
    setFixedWidth(std::max(MIN_W, QFontMetrics(badge_font()).horizontalAdvance(_text) + 38));
    // Needed even after the resize: two short texts can both end at MIN_W, and then no size change
    // would trigger a repaint.
    update();
}

bool CacheStatusBadge::event(QEvent* event) {
    // Reporting the event as handled keeps QWidget's own tooltip display from running.
    if (event->type() == QEvent::ToolTip) return true;
    return QWidget::event(event);
}

void CacheStatusBadge::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        event->accept();
        Q_EMIT clicked();
        // Returns before the base handler, which would ignore the event and let it travel on to
        // the parent. Other buttons do take that route. The signal fires on press, not on release.
        return;
    }
    QWidget::mousePressEvent(event);
}

void CacheStatusBadge::enterEvent(QEvent* event) {
    _hover = true;
    update();
    QWidget::enterEvent(event);
}

void CacheStatusBadge::leaveEvent(QEvent* event) {
    _hover = false;
    update();
    QWidget::leaveEvent(event);
}

void CacheStatusBadge::paintEvent(QPaintEvent*) {
    const BadgeColors c = badge_colors_for(_mode);
    const QColor rgb(c.fill_rgb[0], c.fill_rgb[1], c.fill_rgb[2]);
    auto with_alpha = [&rgb](int a) {
        QColor col = rgb;
        col.setAlpha(a);
        return col;
    };
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the 1 px outline on the pixel grid; without it, half of the
    // stroke would fall outside the widget and be clipped.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Half the height as radius makes the ends full semicircles: 13 px at BADGE_H 26.
    const double radius = height() / 2.0;
    p.setPen(QPen(with_alpha(_hover ? c.border_alpha_hover : c.border_alpha), 1));
    p.setBrush(with_alpha(_hover ? c.fill_alpha_hover : c.fill_alpha));
    p.drawRoundedRect(r, radius, radius);

    const QPointF dot(12.5, height() / 2.0);
    p.setPen(Qt::NoPen);
    // The translucent glow goes first so that the solid dot lies on top. It reaches x = 12.5 + 5.2
    // = 17.7, clear of the text at 23.
    p.setBrush(with_alpha(c.glow_alpha));
    p.drawEllipse(dot, 5.2, 5.2);
    p.setBrush(rgb);
    p.drawEllipse(dot, 2.9, 2.9);

    p.setFont(badge_font());
    p.setPen(QColor(c.text_rgb[0], c.text_rgb[1], c.text_rgb[2]));
    p.drawText(QRectF(23, 0, width() - 27, height()), Qt::AlignLeft | Qt::AlignVCenter, _text);
}

// ---- AlertShieldVectorIcon ------------------------------------------------------------------

AlertShieldVectorIcon::AlertShieldVectorIcon(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(ICON_SIDE, ICON_SIDE);
}

void AlertShieldVectorIcon::set_mode(const QString& mode) {
    _mode = mode;
    update();
}

void AlertShieldVectorIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool online = _mode == QLatin1String("online");
    const bool banned = _mode == QLatin1String("ip_banned");
    const QRectF full(rect());
    const QPointF c = full.center();

    // These colours are the icon's own and do not come from badge_colors_for, so a change there
    // leaves the icon as it is.
    QColor g0, g1, outline;
    if (online) {
        g0 = QColor(16, 185, 129, 70), g1 = QColor(5, 150, 105, 45), outline = QColor(16, 185, 129, 130);
    } else if (banned) {
        g0 = QColor(203, 213, 225, 50), g1 = QColor(148, 163, 184, 30), outline = QColor(241, 245, 249, 110);
    } else {
        g0 = QColor(245, 158, 11, 70), g1 = QColor(180, 83, 9, 45), outline = QColor(245, 158, 11, 120);
    }
    QLinearGradient grad(full.topLeft(), full.bottomRight());
    grad.setColorAt(0, g0);
    grad.setColorAt(1, g1);
    p.setBrush(grad);
    p.setPen(QPen(outline, 1.2));
    // The 2 px inset keeps the 1.2 px outline inside the widget.
    p.drawEllipse(full.adjusted(2, 2, -2, -2));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, 28), 1));
    p.drawEllipse(full.adjusted(4, 4, -4, -4));

    QPen line(QColor(255, 255, 255, 240), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    if (online || banned) {
        // With ICON_SIDE 42 the centre is (21, 21), so the shield spans x 12 to 30 and y 11.5 to
        // 32.5. Its straight sides end at 11.5 + 0.55 * 21 = 23.05, where the curves to the tip
        // begin.
        const double w = 18, h = 21;
        const double left = c.x() - w / 2, right = c.x() + w / 2;
        const double top = c.y() + 1 - h / 2, bottom = top + h;
        QPainterPath shield;
        shield.moveTo(left, top + 3);
        shield.quadTo(QPointF(c.x(), top - 1), QPointF(right, top + 3));
        shield.lineTo(right, top + 0.55 * h);
        // The second control point equals the end point, here and at the start of the mirrored
        // curve below, which draws the bottom to a point instead of rounding it.
        shield.cubicTo(QPointF(right, top + 0.85 * h), QPointF(c.x(), bottom), QPointF(c.x(), bottom));
        shield.cubicTo(QPointF(c.x(), bottom), QPointF(left, top + 0.85 * h), QPointF(left, top + 0.55 * h));
        shield.closeSubpath();
        p.setBrush(online ? QColor(16, 185, 129, 45) : QColor(203, 213, 225, 35));
        p.setPen(QPen(QColor(255, 255, 255, 225), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(shield);
    }
    if (online) {
        p.setBrush(Qt::NoBrush);
        p.setPen(line);
        const QPointF pts[3] = {{c.x() - 4.2, c.y() + 0.8}, {c.x() - 1.0, c.y() + 4.0}, {c.x() + 4.8, c.y() - 2.5}};
        p.drawPolyline(pts, 3);
    } else if (banned) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(255, 255, 255, 240), 1.5, Qt::SolidLine, Qt::RoundCap));
        // drawArc counts in sixteenths of a degree, so 180 * 16 is the upper half of the box. That
        // half ends at c.y + 0.5, while the lock body starts at c.y - 0.5; the overlap leaves no
        // gap.
        p.drawArc(QRectF(c.x() - 3, c.y() - 4.5, 6, 10), 0, 180 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 240));
        p.drawRoundedRect(QRectF(c.x() - 4, c.y() - 0.5, 8, 6.5), 1.5, 1.5);
        p.setBrush(QColor(203, 213, 225, 230));
        p.drawEllipse(QPointF(c.x(), c.y() + 2.2), 0.9, 0.9);
    } else {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(255, 255, 255, 230), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        for (double r : {8.0, 5.0}) {
            QPainterPath arc;
            const QRectF box(c.x() - r, c.y() - r, 2 * r, 2 * r);
            // Moves to the start of the arc first, since arcTo would otherwise draw a line to it
            // from the path's origin. QPainterPath takes whole degrees: 45 plus a sweep of 90 is
            // the quarter centred on the top.
            arc.arcMoveTo(box, 45);
            arc.arcTo(box, 45, 90);
            p.drawPath(arc);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 240));
        p.drawEllipse(QPointF(c.x(), c.y() + 3), 1.8, 1.8);
    }
}

// ---- VectorRetryButton ----------------------------------------------------------------------

namespace {

// The stroke colour is written into the SVG text, so each colour needs a renderer of its own.
QString reload_svg(const char* stroke) {
    return QStringLiteral(
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\" viewBox=\"0 0 24 24\" "
               "fill=\"none\" stroke=\"%1\" stroke-width=\"2.5\" stroke-linecap=\"round\" stroke-linejoin=\"round\">"
               "<path d=\"M21 12a9 9 0 1 1-9-9c2.52 0 4.93 1 6.74 2.74L21 8\"/>"
               "<polyline points=\"21 3 21 8 16 8\"/></svg>")
        .arg(QLatin1String(stroke));
}

// Built once per process, on the GUI thread, and shared by every button.
QSvgRenderer* reload_renderer(bool enabled) {
    // The first call builds both renderers, whatever |enabled| is. They have no parent and live
    // until the process ends; callers must not delete them.
    static QSvgRenderer* on = new QSvgRenderer(reload_svg("#ffffff").toUtf8());
    static QSvgRenderer* off = new QSvgRenderer(reload_svg("#94a3b8").toUtf8());
    return enabled ? on : off;
}

}  // namespace

VectorRetryButton::VectorRetryButton(const QString& text, QWidget* parent) : QPushButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(BTN_H);
    _timer.setInterval(SPIN_MS);
    connect(&_timer, &QTimer::timeout, this, [this] {
        // A step of 10 degrees every SPIN_MS (16 ms) makes a full turn in 36 ticks, about 0.58 s.
        // The modulo takes 350 + 10 back to 0.
        _angle = (_angle + 10) % 360;
        update();
    });
    // The base class was built without text, so this call also sets the first width.
    setText(text);
}

QFont VectorRetryButton::button_font() {
    QFont f(QStringLiteral("Segoe UI"));
    f.setPointSizeF(9);
    f.setBold(true);
    return f;
}

// Hides the base setter, which is not virtual: a call through a QPushButton pointer changes the
// text but leaves the old width.
void VectorRetryButton::setText(const QString& text) {
    QPushButton::setText(text);
    // paintEvent keeps 44 px free of text (38 left, 6 right), so 56 leaves 12 spare. An advance of
    // 130 gives 186 px; one of 90 gives 146, raised to MIN_W, 160.
    setFixedWidth(std::max(MIN_W, QFontMetrics(button_font()).horizontalAdvance(text) + 56));
    update();
}

void VectorRetryButton::set_loading(bool loading, const QString& text) {
    if (loading) {
        // Disabling blocks further clicks during the test. The running timer itself is the loading
        // state that is_loading() reads, so both must change together.
        setEnabled(false);
        if (!text.isEmpty()) setText(text);
        _timer.start();
    } else {
        setEnabled(true);
        _timer.stop();
        // Puts the icon back upright, since the timer may stop at any angle.
        _angle = 0;
        if (!text.isEmpty()) setText(text);
    }
    update();
}

void VectorRetryButton::enterEvent(QEvent* event) {
    _hover = true;
    update();
    QPushButton::enterEvent(event);
}

void VectorRetryButton::leaveEvent(QEvent* event) {
    _hover = false;
    update();
    QPushButton::leaveEvent(event);
}

void VectorRetryButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        _pressed = true;
        update();
    }
    QPushButton::mousePressEvent(event);
}

void VectorRetryButton::mouseReleaseEvent(QMouseEvent* event) {
    // Cleared before the base handler, which emits clicked(), so a connected slot already finds
    // the button released.
    _pressed = false;
    update();
    QPushButton::mouseReleaseEvent(event);
}

// Does not call the base paintEvent, so the style's own button face and focus frame are not drawn.
void VectorRetryButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool enabled = isEnabled();
    QColor top, bottom, outline;
    // The first match wins: disabled over pressed over hover, so a button that starts loading
    // under the cursor looks disabled at once.
    if (!enabled) {
        top = QColor(25, 45, 80, 180), bottom = QColor(18, 32, 60, 180), outline = QColor(255, 255, 255, 20);
    } else if (_pressed) {
        top = QColor(2, 100, 220), bottom = QColor(2, 80, 190), outline = QColor(241, 245, 249, 160);
    } else if (_hover) {
        top = QColor(14, 140, 255), bottom = QColor(203, 213, 225), outline = QColor(255, 255, 255, 220);
    } else {
        top = QColor(203, 213, 225), bottom = QColor(0, 90, 220), outline = QColor(241, 245, 249, 130);
    }
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient grad(0, 0, 0, height());
    grad.setColorAt(0, top);
    grad.setColorAt(1, bottom);
    p.setBrush(grad);
    p.setPen(QPen(outline, 1));
    p.drawRoundedRect(r, 10, 10);
    // The light line along the top edge is left out when pressed or disabled; it starts and ends
    // 10 px in, where the rounded corners stop.
    if (enabled && !_pressed) {
        p.setPen(QPen(QColor(255, 255, 255, 45), 1));
        p.drawLine(QPointF(10, 1), QPointF(width() - 10, 1));
    }

    p.save();
    // Moving the origin to the icon's centre before rotating makes the icon spin in place, as the
    // box drawn below is centred on (0, 0). In the reverse order it would swing around the
    // widget's corner.
    p.translate(22, height() / 2.0);
    p.rotate(_angle);
    reload_renderer(enabled)->render(&p, QRectF(-7.5, -7.5, 15, 15));
    // Drops the shift and rotation, which would otherwise tilt the text too.
    p.restore();

    p.setFont(button_font());
    p.setPen(enabled ? QColor(Qt::white) : QColor(148, 163, 184));
    p.drawText(QRectF(38, 0, width() - 44, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

}  // namespace orvu
