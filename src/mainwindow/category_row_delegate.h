#pragma once
// The category panel's row painter.
#include <QStyledItemDelegate>

namespace orvu {

// Paints the rows of the category list (48 px rows, count badge on the right).
class CategoryItemDelegate final : public QStyledItemDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CategoryItemDelegate)

public:
    static constexpr int ROW_H = 48;
    explicit CategoryItemDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace orvu
