#pragma once
// Small widgets of the browse page that the layout places: the category row
// painter here; the connection badge (connection_status.h), the details
// pane's rating badge and the live guide's progress bar (details_widgets.h).
#include "mainwindow/connection_status.h"
#include "mainwindow/details_widgets.h"

#include <QLabel>
#include <QStyledItemDelegate>
#include <QWidget>

namespace orvu {

// A label drawing the guide's SVG icon |svg| at |px| pixels.
QLabel* icon_label(const char* svg, int px, QWidget* parent);
// A label drawing the search glass of |size| pixels in |color|.
QLabel* search_icon_label(int size, const QColor& color, QWidget* parent);
// A plain-text label with |style|: these labels show panel names and the
// user's own query; the few that are rich set it themselves and escape what
// they show.
QLabel* styled_label(const QString& text, const QString& style, QWidget* parent);

// Paints the rows of the category list (48 px rows, count badge on the right).
class CategoryItemDelegate final : public QStyledItemDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CategoryItemDelegate)

public:
    static constexpr int ROW_H = 48;
    explicit CategoryItemDelegate(QObject* parent = nullptr);

    // The display text without the marks "🎬", "📺", "📡", "♥", trimmed.
    static QString clean_name(const QString& text);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace orvu
