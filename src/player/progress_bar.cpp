/*
 * Turns pointer and wheel input into a slider value and shows that value in a small separate
 * window above the bar. Each input becomes a ratio, kept both as the real value and as the drawn
 * one, which can lag behind after setValue. A press opens a drag, moves may turn it into a scrub,
 * and the release commits it. The last ratio shown by the time bar's bubble is shared with the
 * press handler, so the order hover, press, release matters. Leaving, hiding or a timer takes the
 * bubble away again.
 */
#include "player/progress_bar.h"

#include "player/overlay_windows.h"
#include "player/slider_rules.h"

#include <QCursor>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cstdlib>

namespace orvu {

// ---- SeekPreviewBubble ------------------------------------------------------------------

SeekPreviewBubble::SeekPreviewBubble(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
    make_overlay_window(this, true);
    _font = QFont(QStringLiteral("Segoe UI"));
    _font.setPointSizeF(9);
    _font.setBold(true);
    _font.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    // The extra 8 px are 4 on each side of the body, which paintEvent draws from x 4; the shadow
    // needs that room.
    setFixedSize(_bw + 8, BUBBLE_HEIGHT);
    hide();
}

// The window is resized before it is placed, because centring, the edge limit and the overlap test
// all need the new width.
void SeekPreviewBubble::set_text(const QString& text, int global_x, int global_y, const QVector<QRect>& keep_clear) {
    _time_str = text;
    _bw = bubble_body_width(QFontMetrics(_font).horizontalAdvance(text));
    const int window_w = _bw + 8;
    setFixedSize(window_w, BUBBLE_HEIGHT);
    int x = static_cast<int>(global_x - window_w / 2.0);
    if (QWidget* owner = parentWidget()) {
        const QWidget* window = owner->window();
        const QPoint left = window->mapToGlobal(QPoint(0, 0));
        x = bubble_window_x(global_x, window_w, left.x(), window->width());
    }
    const int y = bubble_window_y(global_y);
    // Each rectangle is tested against the x left by the ones before it. A 60 px bubble at x 100
    // that meets a text starting at 130 moves to 130 - 3 - 60 = 67. This runs after the edge limit
    // and so takes precedence over it.
    for (const QRect& clear : keep_clear)
        if (QRect(x, y, window_w, BUBBLE_HEIGHT).intersects(clear)) x = clear.left() - BUBBLE_GAP - window_w;
    move(x, y);
    // Raising only on the first show avoids restacking the window on every pointer move.
    if (!isVisible()) {
        show();
        raise();
    }
    update();
}

void SeekPreviewBubble::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF body(4, 2, _bw, _bh);
    p.setPen(Qt::NoPen);
    // Painted from the farthest and faintest to the nearest and darkest, so the overlap grows
    // denser towards the body.
    const std::pair<double, int> shadows[] = {{2.0, 35}, {1.0, 60}, {0.5, 90}};
    for (const auto& [dy, alpha] : shadows) {
        p.setBrush(QColor(0, 0, 0, alpha));
        p.drawRoundedRect(body.translated(0, dy), 5, 5);
    }
    QLinearGradient fill(body.topLeft(), body.bottomLeft());
    fill.setColorAt(0.0, QColor(24, 27, 34, 245));
    fill.setColorAt(1.0, QColor(10, 12, 16, 252));
    p.setBrush(fill);
    p.setPen(QPen(QColor(255, 255, 255, 42), 1.0));
    p.drawRoundedRect(body, 5, 5);
    p.setFont(_font);
    p.setPen(Qt::white);
    p.drawText(body.translated(0, -0.5), Qt::AlignCenter, _time_str);
}

// ---- ModernProgressBar -------------------------------------------------------------------

ModernProgressBar::ModernProgressBar(bool is_time_bar_, bool is_volume_bar_, QWidget* parent)
    : QWidget(parent), _is_time_bar(is_time_bar_), _is_volume_bar(is_volume_bar_) {
    setFixedHeight(SLIDER_HEIGHT);
    setCursor(Qt::PointingHandCursor);
    // Without tracking, move events come only while a button is held, and hovering would show no
    // bubble.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

// Easing has no timer of its own: each call moves the drawn value one step. With 0.500 drawn,
// setting 0.504 draws 0.5016, and further calls bring it closer.
void ModernProgressBar::setValue(double v) {
    v = clamp_unit(v);
    _progress = v;
    _anim_progress = slider_drawn_value(_anim_progress, v, _is_dragging);
    update();
}

// Used for pointer input, where easing would let the thumb trail behind the pointer.
void ModernProgressBar::_set_both(double v) {
    _progress = clamp_unit(v);
    _anim_progress = _progress;
    update();
}

void ModernProgressBar::set_duration(qint64 ms) {
    _duration_ms = std::max<qint64>(0, ms);
    // Without a length a ratio has no time to show, so a bubble already open must go.
    if (_duration_ms == 0) hide_bubble();
}

void ModernProgressBar::hide_bubble() {
    if (_preview_bubble) _preview_bubble->hide();
}

// Asks for the cursor's current place, since the hide timer can fire long after the last mouse
// event.
bool ModernProgressBar::_pointer_over() const { return rect().contains(mapFromGlobal(QCursor::pos())); }

void ModernProgressBar::show_transient_bubble(int ms) {
    if (!_is_volume_bar || !isVisible()) return;
    // The ratio is passed beside x so that the text comes from the value itself, not from a
    // position converted back.
    _update_bubble(SLIDER_MARGIN + slider_track_length(width()) * _progress, _progress);
    _start_hide_timer(ms);
}

void ModernProgressBar::_start_hide_timer(int ms) {
    if (!_bubble_hide_timer) {
        _bubble_hide_timer = new QTimer(this);
        _bubble_hide_timer->setSingleShot(true);
        connect(_bubble_hide_timer, &QTimer::timeout, this, [this] {
            // If the pointer is over the bar or a drag is running, the bubble stays, and the leave
            // or release handler hides it later.
            if (!_pointer_over() && !_is_dragging) hide_bubble();
        });
    }
    _bubble_hide_timer->stop();
    // Each start replaces the time left, so a run of wheel steps keeps the bubble up until |ms|
    // after the last one.
    _bubble_hide_timer->start(ms);
}

// A negative |fixed_ratio| means the ratio is worked out from |x|.
void ModernProgressBar::_update_bubble(double x, double fixed_ratio) {
    if ((!_is_time_bar && !_is_volume_bar) || (_is_time_bar && _duration_ms == 0)) {
        hide_bubble();
        return;
    }
    // The window owns the bubble; if it is deleted there, the QPointer turns null and a new one is
    // made here.
    if (!_preview_bubble) _preview_bubble = new SeekPreviewBubble(window());
    const double tw = slider_track_length(width());
    const double ratio = fixed_ratio >= 0.0 ? clamp_unit(fixed_ratio) : clamp_unit((x - SLIDER_MARGIN) / tw);
    // The bubble stays over the track even when a drag runs past it: on a 300 px bar, x 400
    // anchors at 288 with ratio 1.
    const double anchor_x = std::max<double>(SLIDER_MARGIN, std::min<double>(width() - SLIDER_MARGIN, x));
    const QPoint anchor = mapToGlobal(QPoint(static_cast<int>(anchor_x), 0));
    QString text;
    if (_is_time_bar) {
        _last_hover_ratio = ratio;
        text = time_bubble_text(ratio, _duration_ms);
    } else {
        text = volume_bubble_text(ratio);
    }
    QVector<QRect> clear;
    // Positions are read afresh each time, as the widgets may have moved; deleted ones read as
    // null and are skipped.
    for (const QPointer<QWidget>& w : _keep_clear)
        if (w && w->isVisible()) clear.push_back(QRect(w->mapToGlobal(QPoint(0, 0)), w->size()));
    _preview_bubble->set_text(text, anchor.x(), anchor.y(), clear);
}

void ModernProgressBar::keep_bubble_clear_of(const QVector<QWidget*>& widgets) {
    _keep_clear.clear();
    for (QWidget* w : widgets)
        if (w) _keep_clear.push_back(w);
}

void ModernProgressBar::enterEvent(QEvent* event) {
    QWidget::enterEvent(event);
    update();
}

void ModernProgressBar::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    // -1 means no hover point; the press snap and the hover strip in paintEvent both test for it.
    _hover_x = -1;
    if (!_is_dragging) hide_bubble();
    update();
}

void ModernProgressBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const int x = event->pos().x();
    _is_dragging = true;
    _is_scrubbing = false;
    _press_x = x;
    double v = slider_ratio_for_x(x, width());
    // On a 1024 px bar, hovering at x 512 shows ratio 0.5. A press at 515 would give 0.503, but
    // within the snap distance it takes the 0.5 that was shown.
    if (_is_time_bar && _hover_x >= 0 && std::abs(x - _hover_x) <= SLIDER_PRESS_SNAP_PX) v = _last_hover_ratio;
    _click_val = v;
    _set_both(v);
    Q_EMIT sliderMoved(static_cast<float>(v));
    _update_bubble(x);
}

void ModernProgressBar::mouseMoveEvent(QMouseEvent* event) {
    const int x = event->pos().x();
    _hover_x = x;
    if (_is_dragging) {
        const double v = slider_ratio_for_x(x, width());
        // Once set, scrubbing lasts until the next press, even if the pointer returns. After a
        // press at x 100, 110 is still a click and 111 starts the scrub.
        if (_is_time_bar && !_is_scrubbing && std::abs(x - _press_x) > SLIDER_SCRUB_PX) _is_scrubbing = true;
        if (_is_volume_bar) _is_scrubbing = true;
        if (_is_scrubbing) {
            _set_both(v);
            Q_EMIT sliderMoved(static_cast<float>(v));
            _update_bubble(x);
        }
    } else if (_is_time_bar || _is_volume_bar) {
        _update_bubble(x);
    }
    update();
}

void ModernProgressBar::mouseReleaseEvent(QMouseEvent* event) {
    if (_is_dragging && event->button() == Qt::LeftButton) {
        _is_dragging = false;
        const int x = event->pos().x();
        double v = slider_ratio_for_x(x, width());
        // Small movements during a click are dropped, and the value chosen at the press is
        // committed.
        if (_is_time_bar && !_is_scrubbing) v = _click_val;
        _set_both(v);
        Q_EMIT valueChanged(static_cast<float>(v));
        if (_is_volume_bar) _update_bubble(x);
    }
    // leaveEvent keeps the bubble during a drag, so a release outside the bar has to hide it here.
    if (!rect().contains(event->pos())) hide_bubble();
}

void ModernProgressBar::wheelEvent(QWheelEvent* event) {
    const int dy = event->angleDelta().y();
    if (dy == 0) {
        // The base handler ignores the event, which lets a purely horizontal scroll reach the
        // parent.
        QWidget::wheelEvent(event);
        return;
    }
    const double v = slider_wheel_value(_progress, dy);
    setValue(v);
    Q_EMIT valueChanged(static_cast<float>(v));
    if (_is_volume_bar) {
        _update_bubble(SLIDER_MARGIN + slider_track_length(width()) * v, v);
        _start_hide_timer(1200);
    }
    event->accept();
}

void ModernProgressBar::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // The bubble is a window of its own and would stay on screen after the slider is hidden.
    hide_bubble();
}

void ModernProgressBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // underMouse() covers the time between entering and the first move, when _hover_x is still -1.
    const bool hovered = _hover_x >= 0 || underMouse();
    const bool active = hovered || _is_dragging;
    const double tw = slider_track_length(width());
    const double th = active ? 6.0 : 4.0;
    const double top = SLIDER_CENTRE_Y - th / 2.0;
    const double radius = th / 2.0;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 35));
    p.drawRoundedRect(QRectF(SLIDER_MARGIN, top, tw, th), radius, radius);
    if (hovered && _hover_x > SLIDER_MARGIN) {
        p.setBrush(QColor(255, 255, 255, 22));
        p.drawRoundedRect(QRectF(SLIDER_MARGIN, top, std::min(tw, double(_hover_x - SLIDER_MARGIN)), th), radius,
                          radius);
    }
    const double fw = tw * _anim_progress;
    if (fw > 0) {
        // The gradient spans only the filled part, so its brightest end stays at the thumb for
        // every value.
        QLinearGradient fill(SLIDER_MARGIN, 0, SLIDER_MARGIN + fw, 0);
        fill.setColorAt(0.0, QColor("#94a3b8"));
        fill.setColorAt(0.6, QColor("#cbd5e1"));
        fill.setColorAt(1.0, QColor("#f1f5f9"));
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(SLIDER_MARGIN, top, fw, th), radius, radius);
    }
    const QPointF thumb(SLIDER_MARGIN + fw, SLIDER_CENTRE_Y);
    if (active) {
        // The 12 px radius equals the side margin, so the glow is not cut off at either end of the
        // track.
        QRadialGradient glow(thumb, 12);
        glow.setColorAt(0.0, QColor(241, 245, 249, 140));
        glow.setColorAt(1.0, QColor(241, 245, 249, 0));
        p.setBrush(glow);
        p.drawEllipse(thumb, 12, 12);
    }
    const double r = active ? 7.0 : 5.5;
    p.setBrush(Qt::white);
    p.setPen(QPen(QColor(203, 213, 225, 180), 1.2));
    p.drawEllipse(thumb, r, r);
}

}  // namespace orvu
