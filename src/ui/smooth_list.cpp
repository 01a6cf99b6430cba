/*
 * Scrolls a list smoothly on the wheel and separates clicks on a card's badges from ordinary list
 * presses. A wheel event sets a target and restarts the timeline, whose frames move the scroll
 * bar; a key that changes the current row stops it. Presses and double clicks go to the badge
 * handler first, and only those it declines reach QListWidget. A consumed one sets a flag so that
 * its release is kept from the base class too.
 */
#include "ui/smooth_list.h"

#include "ui/card_geometry.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

namespace orvu {

SmoothListWidget::SmoothListWidget(QWidget* parent) : QListWidget(parent), _timeline(SCROLL_MS, this) {
    // The timeline's frames and the wheel target are pixel offsets, so the bar must count pixels
    // and not rows.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Without tracking, moves arrive only while a button is held, and the heart hover would not
    // follow the mouse.
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover, true);
    _timeline.setUpdateInterval(SCROLL_FRAME_MS);
    connect(&_timeline, &QTimeLine::frameChanged, this, [this](int value) { verticalScrollBar()->setValue(value); });
}

CardRecordInfo SmoothListWidget::record_info(const QVariant& record) const {
    if (_card_host) {
        if (auto info = _card_host->card_record_info(record)) return *info;
    }
    // A host set in both roles has already declined the record, so it is not asked twice.
    if (_main_window && _main_window != _card_host) {
        if (auto info = _main_window->card_record_info(record)) return *info;
    }
    return read_card_record(record);
}

void SmoothListWidget::wheelEvent(QWheelEvent* event) {
    const int angle = event->angleDelta().y();
    // Accepted before the zero test, so a purely horizontal wheel event does not reach the parent
    // either.
    event->accept();
    if (angle == 0) return;
    QScrollBar* bar = verticalScrollBar();
    // Notches during a running scroll add up from its target. With the bar at 100 on its way to
    // 208, an angle of -120 gives a step of -108 and a new target of 316.
    const int base = is_scrolling() ? _scroll_target : bar->value();
    const int step = static_cast<int>(WHEEL_FACTOR * angle);
    _scroll_target = std::clamp(base - step, bar->minimum(), bar->maximum());
    // QTimeLine ignores start() while it runs, so it is stopped first; the new range begins at the
    // bar's present value to avoid a jump.
    _timeline.stop();
    _timeline.setFrameRange(bar->value(), _scroll_target);
    _timeline.start();
}

void SmoothListWidget::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && state() != EditingState) {
        QListWidgetItem* item = currentItem();
        if (item && !item->isHidden()) {
            event->accept();
            Q_EMIT return_pressed(item);
            return;
        }
    }
    QListWidgetItem* before = currentItem();
    QListWidget::keyPressEvent(event);
    QListWidgetItem* after = currentItem();
    if (after && after != before) {
        // The list scrolled to the row at once; an eased scroll still running
        // would pull it back.
        _timeline.stop();
        Q_EMIT current_moved_by_key(after);
    }
}

void SmoothListWidget::mouseMoveEvent(QMouseEvent* event) {
    QListWidget::mouseMoveEvent(event);
    const QPoint pos = event->pos();
    // Stays invalid when no heart is under the mouse, so leaving a heart also counts as a change
    // and repaints.
    QPersistentModelIndex hovered;
    if (QListWidgetItem* item = itemAt(pos)) {
        if (card_heart_hovered(card_rect_for_item(visualItemRect(item)), pos)) {
            hovered = QPersistentModelIndex(indexFromItem(item));
        }
    }
    if (hovered != _heart_hover) {
        _heart_hover = hovered;
        viewport()->update();
    }
}

// Returns true only when a host took the click; a badge press that the hosts decline goes on as a
// normal list press.
bool SmoothListWidget::_handle_badge_press(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return false;
    QListWidgetItem* item = itemAt(event->pos());
    if (!item) return false;
    const QRectF card = card_rect_for_item(visualItemRect(item));
    const QPointF pos = event->localPos();
    const QVariant record = item->data(Qt::UserRole);
    // The hosts may remove the item: nothing of it is touched after a call.
    if (_card_host && _history_badges && card_remove_hit(card, pos) && record.isValid()) {
        if (_card_host->card_remove_click(record)) return true;
    }
    if (card_heart_hit(card, pos)) {
        const CardRecordInfo info = record_info(record);
        if (info.is_map && card_type_has_heart(info.type)) {
            if (_card_host && _card_host->card_heart_click(record)) return true;
            if (_main_window && _main_window->card_toggle_favorite(record, this)) return true;
        }
    }
    return false;
}

void SmoothListWidget::mousePressEvent(QMouseEvent* event) {
    if (_handle_badge_press(event)) {
        _swallow_release = true;
        event->accept();
        return;
    }
    // Clears a flag left over from a consumed press whose release never came.
    _swallow_release = false;
    QListWidget::mousePressEvent(event);
}

void SmoothListWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click on a badge is one more badge click,
    // never an open of the card.
    if (_handle_badge_press(event)) {
        _swallow_release = true;
        event->accept();
        return;
    }
    QListWidget::mouseDoubleClickEvent(event);
}

void SmoothListWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (_swallow_release) {
        _swallow_release = false;
        event->accept();
        return;
    }
    QListWidget::mouseReleaseEvent(event);
}

}  // namespace orvu
