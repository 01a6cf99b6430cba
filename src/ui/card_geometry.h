#pragma once
// Geometry of a card in its grid cell, shared by the card painter and the
// list's hit tests. No widget headers.
#include "ui/card_art.h"

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <cmath>

namespace orvu {

// The card inside an item cell: 12 px in from the left and right, 10 px from top and bottom.
inline QRectF card_rect_for_item(const QRect& item_rect) {
    return QRectF(item_rect).adjusted(12, 10, -12, -10);
}

// The painted card with a hover lift 0..1.
inline QRectF lifted_card_rect(const QRectF& card, double lift) {
    return card.adjusted(-6 * lift, -5.5 * lift, 6 * lift, 5.5 * lift);
}

// Centres of the heart button (top right) and the remove badge (top left).
inline QPointF card_heart_center(const QRectF& card) {
    constexpr double off = CARD_BADGE_INSET + CARD_HEART_D / 2.0;  // 22
    return QPointF(card.right() - off, card.top() + off);
}
inline QPointF card_remove_center(const QRectF& card) {
    constexpr double off = CARD_BADGE_INSET + CARD_HEART_D / 2.0;
    return QPointF(card.left() + off, card.top() + off);
}

// Hover look of the heart: within CARD_HEART_D / 2 + 2 px of its centre.
inline bool card_heart_hovered(const QRectF& card, const QPointF& pos) {
    const QPointF d = pos - card_heart_center(card);
    return std::hypot(d.x(), d.y()) <= CARD_HEART_D / 2.0 + 2;
}

inline bool in_square(const QPointF& centre, double side, const QPointF& pos) {
    return std::abs(pos.x() - centre.x()) <= side / 2.0 && std::abs(pos.y() - centre.y()) <= side / 2.0;
}

// Click areas: the 40 x 40 square on the heart, the 36 x 36 square on the remove badge.
inline bool card_heart_hit(const QRectF& card, const QPointF& pos) {
    return in_square(card_heart_center(card), 40, pos);
}
inline bool card_remove_hit(const QRectF& card, const QPointF& pos) {
    return in_square(card_remove_center(card), 36, pos);
}

// The item kinds that carry a heart.
inline bool card_type_has_heart(const QString& type) {
    return type == QLatin1String("vod") || type == QLatin1String("series") || type == QLatin1String("live");
}

}  // namespace orvu
