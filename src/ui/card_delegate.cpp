/*
 * Paints grid cards from three sets of animation state: hover lifts by row, heart pops and
 * removals by item id. The triggers and paint() start one timer; tick() then eases the lifts,
 * drops expired animations, repaints the whole viewport and stops the timer once nothing is left.
 * Lifts are stepped tick by tick, while pops and removals store only a start time, from which
 * paint() works out their progress. paint() never changes the animation state itself, it only
 * wakes the timer.
 */
#include "ui/card_delegate.h"

#include "core/monotonic_clock.h"
#include "ui/card_art.h"
#include "ui/card_geometry.h"
#include "ui/card_host.h"
#include "ui/focus_ring.h"
#include "ui/smooth_list.h"

#include <QCursor>
#include <QIcon>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <algorithm>
#include <cmath>

namespace orvu {

SmoothCardDelegate::SmoothCardDelegate(SmoothListWidget* list) : QStyledItemDelegate(list), _parent_list(list) {
    _timer.setInterval(TICK_MS);
    connect(&_timer, &QTimer::timeout, this, &SmoothCardDelegate::tick);
}

qint64 SmoothCardDelegate::_now() const { return _clock ? _clock() : monotonic_ms(); }

QPoint SmoothCardDelegate::_cursor_in_viewport() const {
    QPoint global;
    if (_cursor) {
        global = _cursor();
    } else {
        // Asking the window system is a round trip: one answer serves every
        // card painted within the same few milliseconds.
        static qint64 asked_at = -1000;
        static QPoint last;
        const qint64 now = monotonic_ms();
        // The answer is static, so all delegates share it; the start value of -1000 makes the
        // first call ask. It is timed by the real clock even when a test clock is set.
        if (now - asked_at > 4) {
            last = QCursor::pos();
            asked_at = now;
        }
        global = last;
    }
    return _parent_list ? _parent_list->viewport()->mapFromGlobal(global) : QPoint(-1, -1);
}

int SmoothCardDelegate::_hovered_row() const {
    if (!_parent_list || !_parent_list->isVisible()) return -1;
    const QPoint pos = _cursor_in_viewport();
    // The cursor is global and may be far from the list, so a position outside the viewport ends
    // here as no row.
    if (!_parent_list->viewport()->rect().contains(pos)) return -1;
    const QModelIndex index = _parent_list->indexAt(pos);
    return index.isValid() ? index.row() : -1;
}

void SmoothCardDelegate::trigger_fav_anim(const QString& item_id, bool becomes_favorite) {
    if (item_id.isEmpty()) return;
    // A second trigger for the same id replaces the entry, which restarts the pop from now.
    _heart_anims.insert(item_id, HeartAnim{_now(), becomes_favorite});
    // Starting a running QTimer would restart its interval and delay the next step of the other
    // animations.
    if (!_timer.isActive()) _timer.start();
    if (_parent_list) _parent_list->viewport()->update();
}

void SmoothCardDelegate::trigger_remove_anim(const QString& item_id) {
    if (item_id.isEmpty()) return;
    _remove_anims.insert(item_id, _now());
    if (!_timer.isActive()) _timer.start();
    if (_parent_list) _parent_list->viewport()->update();
}

std::pair<double, double> SmoothCardDelegate::removal_transform(double r) {
    r = std::clamp(r, 0.0, 1.0);
    // The swell is a quarter sine that reaches 1.055 at r = 0.22, just where the second part
    // begins, so the size doesn't jump. There p runs from 0 to 1: r = 0.61 gives p = 0.5, scale
    // 0.79 and opacity 0.75.
    if (r < 0.22) return {1.0 + 0.055 * std::sin(M_PI / 2 * r / 0.22), 1.0};
    const double p = (r - 0.22) / 0.78;
    return {1.055 * (1.0 - p * p), std::max(0.0, 1.0 - p * p)};
}

std::pair<double, int> SmoothCardDelegate::heart_pop(double t, bool becomes_favorite) {
    t = std::clamp(t, 0.0, 1.0);
    // Both sines are 0 at t = 0 and t = 1, so the heart starts and ends at its normal size. The
    // second one holds the growth back early and adds to it late: about 1.18 at t = 0.25, 1.42 at
    // 0.5 and 1.42 at 0.75.
    const double scale = 1.0 + 0.42 * std::sin(M_PI * t) - 0.12 * std::sin(2 * M_PI * t);
    const int glow = static_cast<int>((1.0 - t) * (becomes_favorite ? 190 : 70));
    return {scale, glow};
}

void SmoothCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    const int row = index.row();
    const bool under_mouse = (option.state & QStyle::State_MouseOver) || _hovered_row() == row;
    // Only wakes the timer: the lift entry of a newly hovered row is made by tick(), so this first
    // paint still uses lift 0.
    if ((under_mouse || _lifts.contains(row)) && !_timer.isActive()) _timer.start();

    const double lift = _lifts.value(row, 0.0);
    QRectF rect = lifted_card_rect(card_rect_for_item(option.rect), lift);

    const QVariant record = index.data(Qt::UserRole);
    const CardRecordInfo info = _parent_list ? _parent_list->record_info(record) : read_card_record(record);
    const qint64 now = _now();

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);

    // The triggers refuse empty ids, so a record without an id can have no entry.
    auto rem = info.id.isEmpty() ? _remove_anims.constEnd() : _remove_anims.constFind(info.id);
    if (rem != _remove_anims.constEnd()) {
        // Held at 1 because a late tick may leave the entry in place past its time; the card then
        // stays at scale 0 and opacity 0.
        const double r = std::min(1.0, (now - rem.value()) / double(REMOVE_ANIM_MS));
        const auto [scale, alpha] = removal_transform(r);
        const QPointF c = rect.center();
        const QSizeF s = rect.size() * scale;
        // Shrinks around the centre. All that follows is placed from this rect, so the bar, heart
        // and badge move with the card.
        rect = QRectF(c.x() - s.width() / 2, c.y() - s.height() / 2, s.width(), s.height());
        painter->setOpacity(alpha);
    }

    QPainterPath clip;
    clip.addRoundedRect(rect, CARD_CLIP_RADIUS, CARD_CLIP_RADIUS);
    painter->setClipPath(clip);
    const QIcon icon = qvariant_cast<QIcon>(index.data(Qt::DecorationRole));
    if (!icon.isNull() && rect.width() >= 1 && rect.height() >= 1) {
        // The picture in the painter's own pixels (card pictures are made at
        // the screen's ratio; asking for the logical size would halve them).
        const double dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const QPixmap pm = icon.pixmap((rect.size() * dpr).toSize());
        if (!pm.isNull()) painter->drawPixmap(rect, pm, QRectF(pm.rect()));
    }

    if (lift > 0.02) {
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(QColor(241, 245, 249, static_cast<int>(195 * lift)), 1.8));
        painter->drawRoundedRect(rect, CARD_CLIP_RADIUS, CARD_CLIP_RADIUS);
        painter->setPen(QPen(QColor(255, 255, 255, static_cast<int>(130 * lift)), 1.0));
        const double y = rect.top() + 0.5;
        painter->drawLine(QPointF(rect.left() + 18, y), QPointF(rect.right() - 18, y));
    }

    CardHost* mw = _parent_list ? _parent_list->main_window() : nullptr;
    if (info.is_map && mw && mw->card_offers_watch_progress()) {
        const CardProgress prog = mw->card_watch_progress(record);
        // An infinite or NaN ratio counts as 0, which keeps it out of the width arithmetic below.
        const double ratio = std::isfinite(prog.ratio) ? prog.ratio : 0.0;
        if (ratio > 0.01 || prog.finished) {
            const double bar_h = 5 + 1.5 * lift;
            const QRectF track(rect.left(), rect.bottom() - bar_h, rect.width(), bar_h);
            painter->fillRect(track, QColor(0, 0, 0, 185));
            painter->setPen(QPen(QColor(255, 255, 255, 30), 0.8));
            painter->drawLine(track.topLeft(), track.topRight());
            const bool full = prog.finished || ratio >= 0.98;
            // A started item shows at least 4 px: a 200 px card at ratio 0.015 would get 3. From
            // 0.98 on the bar is drawn full.
            const double fill_w = full ? track.width() : std::max(4.0, track.width() * std::min(1.0, ratio));
            const QRectF fill(track.left(), track.top(), fill_w, bar_h);
            QLinearGradient g(fill.topLeft(), fill.topRight());
            g.setColorAt(0, QColor("#94a3b8"));
            g.setColorAt(0.5, QColor("#cbd5e1"));
            g.setColorAt(1, QColor("#f1f5f9"));
            painter->fillRect(fill, g);
            if (full) {
                painter->setPen(QPen(QColor(241, 245, 249, 160), 0.8));
                painter->drawLine(fill.topLeft(), fill.topRight());
            }
        }
    }

    // The bar above needs the rounded clip for its lower corners; the focus ring below lies 3 px
    // outside the card and would be cut by it.
    painter->setClipping(false);
    if (info.is_map && card_type_has_heart(info.type)) {
        const bool fav = mw ? mw->card_is_favorite(info.type, info.id) : false;
        double scale = 1.0;
        int glow = 0;
        auto heart = info.id.isEmpty() ? _heart_anims.constEnd() : _heart_anims.constFind(info.id);
        if (heart != _heart_anims.constEnd()) {
            // The entry lives 20 ms longer than the pop, so t rests at 1 (scale 1, glow 0) and
            // dropping the entry causes no visible jump.
            const double t = std::min(1.0, (now - heart.value().start) / double(HEART_ANIM_MS));
            std::tie(scale, glow) = heart_pop(t, heart.value().becomes_favorite);
        }
        const QPointF c = card_heart_center(rect);
        const QPointF d = QPointF(_cursor_in_viewport()) - c;
        // The same circle as card_heart_hovered(); keep the two equal.
        const bool hover = std::hypot(d.x(), d.y()) <= CARD_HEART_D / 2.0 + 2;
        draw_card_heart_button(painter, c.x(), c.y(), fav, hover, scale, glow);
    }

    if (info.is_map && _parent_list && _parent_list->history_badges()) {
        const QPointF c = card_remove_center(rect);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0, 0, 0, CARD_DARK_ALPHA));
        painter->drawEllipse(c, CARD_HEART_D / 2.0, CARD_HEART_D / 2.0);
        QPen pen(QColor("#f1f5f9"), 1.8);
        pen.setCapStyle(Qt::RoundCap);
        painter->setPen(pen);
        painter->drawLine(c + QPointF(-4.2, -4.2), c + QPointF(4.2, 4.2));
        painter->drawLine(c + QPointF(-4.2, 4.2), c + QPointF(4.2, -4.2));
    }
    // The current card while the grid has the keyboard: the one the arrows
    // move and Return opens.
    if (option.state & QStyle::State_HasFocus) {
        // Undoes the fade of a removal, so the ring stays fully visible while its card disappears.
        painter->setOpacity(1.0);
        paint_focus_ring(*painter, rect.adjusted(-3, -3, 3, 3), CARD_CLIP_RADIUS + 3);
    }
    painter->restore();
}

void SmoothCardDelegate::tick() {
    bool repaint = false;
    const int hovered = _hovered_row();
    for (auto it = _lifts.begin(); it != _lifts.end();) {
        const double target = it.key() == hovered ? 1.0 : 0.0;
        const double diff = target - it.value();
        if (std::abs(diff) > 0.005) {
            // Covers 18% of the remaining way per tick: 0.05 goes to 0.221, then to about 0.361.
            // It slows towards the target and would never quite arrive, hence the 0.005 cut-off.
            it.value() += 0.18 * diff;
            repaint = true;
            ++it;
        } else if (target == 0.0) {
            // A lift at rest leaves the hash, since any entry left there keeps the timer running.
            it = _lifts.erase(it);
        } else {
            it.value() = target;
            ++it;
        }
    }
    if (hovered >= 0 && !_lifts.contains(hovered)) {
        // Starts above the 0.005 cut-off, so even a row left at once eases back instead of
        // vanishing from the hash.
        _lifts.insert(hovered, 0.05);
        repaint = true;
    }
    const qint64 now = _now();
    bool dropped = false;
    for (auto it = _heart_anims.begin(); it != _heart_anims.end();) {
        if (now - it.value().start > HEART_ANIM_LIFE_MS) {
            it = _heart_anims.erase(it);
            dropped = true;
        } else {
            ++it;
        }
    }
    for (auto it = _remove_anims.begin(); it != _remove_anims.end();) {
        if (now - it.value() > REMOVE_ANIM_MS) {
            it = _remove_anims.erase(it);
            dropped = true;
        } else {
            ++it;
        }
    }
    // A dropped animation needs one more repaint, to show its card without the effect.
    if (dropped || !_heart_anims.isEmpty() || !_remove_anims.isEmpty()) repaint = true;
    if (repaint) {
        if (_parent_list) _parent_list->viewport()->update();
    } else if (_lifts.isEmpty() && _heart_anims.isEmpty() && _remove_anims.isEmpty()) {
        _timer.stop();
    }
}

}  // namespace orvu
