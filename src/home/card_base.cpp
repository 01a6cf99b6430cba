/*
 * Gives a card its hover lift, its keyboard and mouse handling and its scaled picture. Mouse and
 * focus events both steer one animated value, _hover, and each step of it repaints the card. A
 * left press is remembered in _press and becomes either a drag, passed on to the scroller if one
 * is set, or, on release inside the card, a call of activate; Enter and Space reach activate
 * directly.
 */
#include "home/home_cards.h"

#include "core/item_text.h"
#include "home/page_scroll.h"
#include "home/rail_logic.h"

#include <QEasingCurve>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <cmath>

namespace orvu {

CardBase::CardBase(const ordered_json& item_in, HomeHost* host_in, QWidget* parent)
    : QWidget(parent), _item(item_in), _host(host_in), _hover_anim(new QVariantAnimation(this)) {
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover, true);
    // Tab only: a click gives no focus, so a clicked card isn't left lifted once the mouse goes.
    setFocusPolicy(Qt::TabFocus);
    _hover_anim->setEasingCurve(QEasingCurve::OutCubic);
    connect(_hover_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        _hover = v.toDouble();
        update();
    });
}

CardBase::~CardBase() { _hover_anim->stop(); }

void CardBase::_animate_hover(double target) {
    _hover_anim->stop();
    // The time follows the distance left: a full change takes 190 ms, one turned round halfway 125
    // ms.
    _hover_anim->setDuration(int(60 + 130 * std::abs(target - _hover)));
    _hover_anim->setStartValue(_hover);
    _hover_anim->setEndValue(target);
    _hover_anim->start();
}

void CardBase::enterEvent(QEvent*) { _animate_hover(1.0); }

void CardBase::leaveEvent(QEvent*) {
    _animate_hover(hasFocus() ? 1.0 : 0.0);  // the keyboard's card stays lifted
    on_hover_pos(std::nullopt);
}

void CardBase::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // Enter on the number pad carries KeypadModifier, so that one is masked out; with Ctrl, Shift
    // or Alt the key goes on to QWidget.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        if (!_removing) activate(image_rect().center().toPoint());  // the picture's middle: no badge there
        return;
    }
    QWidget::keyPressEvent(event);
}

void CardBase::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    _animate_hover(1.0);
}

void CardBase::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    // With the mouse still over it the card stays lifted; leaveEvent lowers it later.
    if (!underMouse()) {
        _animate_hover(0.0);
        on_hover_pos(std::nullopt);
    }
    update();
}

void CardBase::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Kept in global coordinates, since a position within the card would shift if the card moves
    // during the drag.
    _press = event->globalPos();
    _dragging = false;
    if (_scroller) _scroller->begin_drag(event->globalPos());
    event->accept();
}

void CardBase::mouseMoveEvent(QMouseEvent* event) {
    on_hover_pos(event->pos());
    if ((event->buttons() & Qt::LeftButton) && _press) {
        // Once past the threshold it stays a drag, even if the pointer returns to where it was
        // pressed, so the release won't activate.
        if (!_dragging && card_drag_started(*_press, event->globalPos())) {
            _dragging = true;
            setCursor(Qt::ClosedHandCursor);
        }
        if (_dragging && _scroller) _scroller->drag_to(event->globalPos());
    }
}

void CardBase::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !_press) return;
    // A release far from the press is a drag even when no move was reported.
    const bool dragged = _dragging || card_drag_started(*_press, event->globalPos());
    // Cleared before activate, so whatever that starts finds no press pending.
    _press.reset();
    _dragging = false;
    setCursor(Qt::PointingHandCursor);
    if (!dragged && rect().contains(event->pos())) activate(event->pos());
}

QPixmap CardBase::_request_image(const QString& url) {
    HomeImageSource* images = _host ? _host->images() : nullptr;
    if (!images || url.isEmpty()) return QPixmap();
    return images->request(url, this);
}

const QPixmap& CardBase::_scaled_cover(const QPixmap& src, double anchor_y) {
    const QRectF r = image_rect();
    const double dpr = devicePixelRatioF();
    // The cover is rescaled only when the size, the pixel ratio or the picture changes. The
    // returned reference is to the member, so a later call may replace what it shows.
    const QString key = QStringLiteral("%1|%2|%3|%4")
                            .arg(int(r.width()))
                            .arg(int(r.height()))
                            .arg(std::round(dpr * 100.0) / 100.0)
                            .arg(src.cacheKey());
    if (key != _scaled_key) {
        _scaled = scaled_cover(src, r.width(), r.height(), dpr, anchor_y);
        _scaled_key = key;
    }
    return _scaled;
}

void CardBase::_draw_cover(QPainter* p, const QPainterPath& shape, const QPixmap& cover) const {
    if (cover.isNull()) return;
    p->fillPath(shape, cover_brush(cover, image_rect().topLeft(), devicePixelRatioF()));
}

RailScroller* CardBase::scroller() const { return _scroller; }

void CardBase::set_scroller(RailScroller* scroller) { _scroller = scroller; }

}  // namespace orvu
