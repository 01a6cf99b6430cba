/*
 * Paints a category row by hand, without the style's own item drawing. Everything comes from the
 * option (rectangle, selected, hovered, focused) and from the index (name and count), and nothing
 * is kept between rows. The order matters: the background lies lowest, the count badge is measured
 * before the name because its width decides how much room the name gets, and the focus ring goes
 * on top.
 */
#include "mainwindow/category_row_delegate.h"

#include "catalogue/grid_logic.h"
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

// ---- CategoryItemDelegate ------------------------------------------------------------

CategoryItemDelegate::CategoryItemDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QSize CategoryItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {option.rect.width(), ROW_H};
}

void CategoryItemDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // Three pixels off the top and the bottom turn the 48 px row into a 42 px shape, with 6 px
    // between neighbours.
    const QRectF r = QRectF(option.rect).adjusted(0, 3, 0, -3);
    const bool selected = option.state & QStyle::State_Selected;
    const bool hovered = option.state & QStyle::State_MouseOver;
    if (selected) {
        QPainterPath path;
        path.addRoundedRect(r, 8, 8);
        p->fillPath(path, QColor(59, 130, 246, 36));
        // The clip gives the 3 px accent bar the rounded left corners of the row; it is lifted
        // before anything else is drawn.
        p->setClipPath(path);
        p->fillRect(QRectF(r.left(), r.top(), 3, r.height()), QColor(QStringLiteral("#3b82f6")));
        p->setClipping(false);
    } else if (hovered) {
        QPainterPath path;
        path.addRoundedRect(r, 8, 8);
        p->fillPath(path, QColor(255, 255, 255, 14));
    }

    // A row without a count gets no badge, while a count of 0 is valid and shows as "0".
    const QVariant count = index.data(Qt::UserRole + 1);
    const QString count_text = count.isValid() ? count.toString() : QString();
    int badge_w = 0;
    if (!count_text.isEmpty()) {
        QFont bf(QStringLiteral("Segoe UI"));
        bf.setPointSizeF(9);
        bf.setWeight(QFont::DemiBold);
        const QFontMetrics bfm(bf);
        badge_w = std::max(28, bfm.horizontalAdvance(count_text) + 14);
        const QRectF badge(r.right() - 10 - badge_w, r.center().y() - 10, badge_w, 20);
        p->setPen(Qt::NoPen);
        p->setBrush(QColor(255, 255, 255, 15));
        p->drawRoundedRect(badge, 6, 6);
        p->setFont(bf);
        p->setPen(QColor(QStringLiteral("#9ca3af")));
        p->drawText(badge, Qt::AlignCenter, count_text);
    }

    QFont nf(QStringLiteral("Segoe UI"));
    nf.setPointSizeF(11.5);
    nf.setWeight(selected ? QFont::DemiBold : QFont::Normal);
    p->setFont(nf);
    p->setPen(QColor(selected ? QStringLiteral("#ffffff") : hovered ? QStringLiteral("#f8fafc")
                                                                    : QStringLiteral("#cbd5e1")));
    // For a row 300 px wide with a 28 px badge, the name gets 300 - 16 - 48 = 236 px and ends at
    // 252, 10 px before the badge at 262. Without a badge it gets 272 px. A very narrow row gives
    // 0, not a negative width.
    const int room = std::max(0, static_cast<int>(r.width()) - 16 - (badge_w > 0 ? badge_w + 20 : 12));
    const QString name = QFontMetrics(nf).elidedText(strip_category_decor(index.data(Qt::DisplayRole).toString()),
                                                     Qt::ElideRight, room);
    p->drawText(QRectF(r.left() + 16, r.top(), room, r.height()), Qt::AlignLeft | Qt::AlignVCenter, name);
    // The row the keys move, while the list has the keyboard.
    if (option.state & QStyle::State_HasFocus) paint_focus_ring(*p, r.adjusted(1, 1, -1, -1), 8);
    p->restore();
}

}  // namespace orvu
