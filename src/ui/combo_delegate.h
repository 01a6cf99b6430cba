#pragma once
// Painted drop-down rows of the profile, season and sort boxes: tall rows
// with rounded hover and selection plates, a check mark on the chosen row and
// a small icon per sort order on the sort box's rows.
#include <QColor>
#include <QString>
#include <QStyledItemDelegate>
#include <map>
#include <memory>
#include <tuple>

class QSvgRenderer;

namespace orvu {

class ModernComboDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    // (sort key, "#rrggbb", selected) -> the parsed icon.
    using SvgCacheKey = std::tuple<QString, QString, bool>;
    using SvgCache = std::map<SvgCacheKey, std::unique_ptr<QSvgRenderer>>;

    static constexpr int ROW_HEIGHT = 38;
    static constexpr int ICON_SIZE = 20;

    explicit ModernComboDelegate(QObject* parent = nullptr);
    ~ModernComboDelegate() override;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // True for the seven keys of the sort box ("default", "name_asc", ...).
    static bool is_sort_key(const QString& key);

    // The 24 x 24 SVG document of |key|'s icon in |color|; "" for other keys.
    static QString get_sort_svg(const QString& key, const QString& color = QStringLiteral("#94a3b8"),
                                 bool selected = false);

    // Renders |key|'s icon into the 20 x 20 square centred on (cx, cy); false
    // (nothing drawn) when the key is empty or not a sort key.
    static bool draw_sort_icon(QPainter* painter, const QString& key, double cx, double cy, const QColor& color,
                                bool selected);

    // The cached renderer of |key|'s icon in |color| (its "#rrggbb" name), or
    // null, and how many renderers the cache holds.
    static const QSvgRenderer* cached_renderer_for_tests(const QString& key, const QString& color, bool selected);
    static size_t cached_renderer_count_for_tests();

private:
    // The class-wide renderer cache, filled on first use of each combination.
    static SvgCache& svg_cache();
};

}  // namespace orvu
