/*
 * Paints the rows of a combo box: a plate behind the selected or hovered row, an optional sort
 * icon, the text and a check mark. The row's Qt::UserRole text is the sort key; for a known key
 * the helpers build SVG markup, which draw_sort_icon() parses on first use and keeps as a renderer
 * in a cache shared by all delegates. Any other key gives no icon, and the text moves left into
 * its place.
 */
#include "ui/combo_delegate.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

namespace orvu {

namespace {

// The coordinates in the helpers below are units of this 24 x 24 view box, scaled to ICON_SIZE
// when rendered.
const char* const SVG_HEAD =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\" viewBox=\"0 0 24 24\" fill=\"none\">";
const char* const SVG_TAIL = "</svg>";

// One stroked path with round caps and joins.
QString stroked_path(const QString& d, const QString& color, const char* width) {
    return QStringLiteral("<path d=\"%1\" stroke=\"%2\" stroke-width=\"%3\" stroke-linecap=\"round\" "
                          "stroke-linejoin=\"round\"/>")
        .arg(d, color, QLatin1String(width));
}

QString star(bool selected) {
    // The star ignores the row's icon colour and depends on the selection alone, which is why the
    // cache key carries the selected flag besides the colour.
    const QString star_color = selected ? QStringLiteral("#fbbf24") : QStringLiteral("#f59e0b");
    return QStringLiteral("<polygon points=\"8.5 2.5 10.6 7 15.5 7.6 11.9 11 12.8 15.8 8.5 13.4 4.2 15.8 5.1 11 1.5 "
                          "7.6 6.4 7 8.5 2.5\" fill=\"%1\" stroke=\"%1\" stroke-width=\"1.2\" "
                          "stroke-linecap=\"round\" stroke-linejoin=\"round\"/>")
        .arg(star_color);
}

QString calendar(const QString& color) {
    const QString attrs =
        QStringLiteral("stroke=\"%1\" stroke-linecap=\"round\" stroke-linejoin=\"round\"").arg(color);
    // %1 is the shared stroke attributes, used by four shapes; %2 is the bare colour for the two
    // filled dots.
    return QStringLiteral("<rect x=\"2\" y=\"5\" width=\"13\" height=\"13\" rx=\"2.5\" ry=\"2.5\" %1 "
                          "stroke-width=\"2.0\"/>"
                          "<line x1=\"2\" y1=\"10\" x2=\"15\" y2=\"10\" %1 stroke-width=\"1.8\"/>"
                          "<line x1=\"5.5\" y1=\"3\" x2=\"5.5\" y2=\"6\" %1 stroke-width=\"2.0\"/>"
                          "<line x1=\"11.5\" y1=\"3\" x2=\"11.5\" y2=\"6\" %1 stroke-width=\"2.0\"/>"
                          "<circle cx=\"6\" cy=\"14\" r=\"0.8\" fill=\"%2\" stroke=\"none\"/>"
                          "<circle cx=\"11\" cy=\"14\" r=\"0.8\" fill=\"%2\" stroke=\"none\"/>")
        .arg(attrs, color);
}

QString down_arrow(const QString& color) {
    // The head runs from 17,13 to its tip at 20,16 and up to 23,13, and the shaft ends in that
    // tip. It stays right of the star, letter or calendar, whose outlines end at x = 15.5 or
    // earlier.
    return stroked_path(QStringLiteral("m17 13 3 3 3-3"), color, "2.2") +
           stroked_path(QStringLiteral("M20 16V6"), color, "2.2");
}

QString up_arrow(const QString& color) {
    // The down arrow mirrored about y = 11, so both fill the same space.
    return stroked_path(QStringLiteral("m17 9 3-3 3 3"), color, "2.2") +
           stroked_path(QStringLiteral("M20 6v10"), color, "2.2");
}

QFont row_font(bool selected) {
    QFont font;
    // Families are tried in this order, so each platform uses the first one it has.
    font.setFamilies({QStringLiteral("-apple-system"), QStringLiteral("BlinkMacSystemFont"),
                      QStringLiteral("SF Pro Text"), QStringLiteral("Segoe UI"), QStringLiteral("Roboto"),
                      QStringLiteral("sans-serif")});
    font.setPointSizeF(9.5);
    font.setWeight(selected ? QFont::DemiBold : QFont::Medium);
    return font;
}

}  // namespace

ModernComboDelegate::ModernComboDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

ModernComboDelegate::~ModernComboDelegate() = default;

ModernComboDelegate::SvgCache& ModernComboDelegate::svg_cache() {
    // Built on first use and outlives the single delegates, so a new combo box reuses icons
    // already parsed.
    static SvgCache cache;
    return cache;
}

const QSvgRenderer* ModernComboDelegate::cached_renderer_for_tests(const QString& key, const QString& color,
                                                                   bool selected) {
    // Looks up without creating. The colour must be spelled as draw_sort_icon() stores it, as
    // lower-case "#rrggbb", or nothing is found.
    const auto it = svg_cache().find({key, color, selected});
    return it == svg_cache().end() ? nullptr : it->second.get();
}

size_t ModernComboDelegate::cached_renderer_count_for_tests() { return svg_cache().size(); }

bool ModernComboDelegate::is_sort_key(const QString& key) {
    // Must list the same keys as the branches of get_sort_svg(). A key found only here would get a
    // renderer of empty markup: nothing drawn, yet the text indented as if beside an icon.
    static const QStringList keys = {QStringLiteral("default"),     QStringLiteral("name_asc"),
                                     QStringLiteral("name_desc"),   QStringLiteral("rating_desc"),
                                     QStringLiteral("rating_asc"),  QStringLiteral("year_desc"),
                                     QStringLiteral("year_asc")};
    return keys.contains(key);
}

QString ModernComboDelegate::get_sort_svg(const QString& key, const QString& color, bool selected) {
    QString body;
    if (key == QLatin1String("default")) {
        // Two full-height arrows, down at x = 17 and up at x = 7, in place of a symbol with a
        // small arrow.
        body = stroked_path(QStringLiteral("m21 15-4 4-4-4"), color, "2.2") +
               stroked_path(QStringLiteral("M17 19V5"), color, "2.2") +
               stroked_path(QStringLiteral("m3 9 4-4 4 4"), color, "2.2") +
               stroked_path(QStringLiteral("M7 5v14"), color, "2.2");
    } else if (key == QLatin1String("name_asc")) {
        // The strokes form an A, and a Z for name_desc. The letter tells the direction, so both
        // have the down arrow, while rating and year keep their symbol and turn the arrow.
        body = stroked_path(QStringLiteral("M3.5 17L8 5.5L12.5 17"), color, "2.2") +
               stroked_path(QStringLiteral("M5.5 12.5H10.5"), color, "2.2") + down_arrow(color);
    } else if (key == QLatin1String("name_desc")) {
        body = stroked_path(QStringLiteral("M3.5 6.5H12.5L3.5 16.5H12.5"), color, "2.2") + down_arrow(color);
    } else if (key == QLatin1String("rating_desc")) {
        body = star(selected) + down_arrow(color);
    } else if (key == QLatin1String("rating_asc")) {
        body = star(selected) + up_arrow(color);
    } else if (key == QLatin1String("year_desc")) {
        body = calendar(color) + down_arrow(color);
    } else if (key == QLatin1String("year_asc")) {
        body = calendar(color) + up_arrow(color);
    } else {
        return QString();
    }
    return QLatin1String(SVG_HEAD) + body + QLatin1String(SVG_TAIL);
}

bool ModernComboDelegate::draw_sort_icon(QPainter* painter, const QString& key, double cx, double cy,
                                          const QColor& color, bool selected) {
    if (painter == nullptr || key.isEmpty() || !is_sort_key(key)) return false;
    // HexRgb leaves out alpha, so colours that differ only in opacity share one renderer.
    const QString color_name = color.name(QColor::HexRgb).toLower();
    SvgCache& cache = svg_cache();
    const SvgCacheKey cache_key{key, color_name, selected};
    auto it = cache.find(cache_key);
    if (it == cache.end()) {
        auto renderer = std::make_unique<QSvgRenderer>(get_sort_svg(key, color_name, selected).toUtf8());
        it = cache.emplace(cache_key, std::move(renderer)).first;
    }
    const double half = ICON_SIZE / 2.0;
    it->second->render(painter, QRectF(cx - half, cy - half, ICON_SIZE, ICON_SIZE));
    return true;
}

QSize ModernComboDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& /*index*/) const {
    // The text doesn't count towards the width; paint() clips a long name instead.
    return QSize(option.rect.width(), ROW_HEIGHT);
}

void ModernComboDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    painter->save();
    painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);

    // The inset leaves a 4 px gap between the plates of neighbouring rows.
    const QRectF plate = QRectF(option.rect).adjusted(4, 2, -4, -2);
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const bool hovered = option.state.testFlag(QStyle::State_MouseOver);

    QColor text_color(0xcb, 0xd5, 0xe1);
    QColor icon_color(0x94, 0xa3, 0xb8);
    // Selection wins over hover, so a selected row looks the same under the cursor.
    if (selected) {
        QLinearGradient gradient(plate.topLeft(), plate.bottomRight());
        gradient.setColorAt(0.0, QColor(100, 116, 139, 240));
        gradient.setColorAt(1.0, QColor(148, 163, 184, 245));
        painter->setPen(QPen(QColor(241, 245, 249, 160), 1));
        painter->setBrush(gradient);
        painter->drawRoundedRect(plate, 8, 8);
        text_color = QColor(0xff, 0xff, 0xff);
        icon_color = QColor(0xff, 0xff, 0xff);
    } else if (hovered) {
        painter->setPen(QPen(QColor(255, 255, 255, 38), 1));
        painter->setBrush(QColor(255, 255, 255, 26));
        painter->drawRoundedRect(plate, 8, 8);
        text_color = QColor(0xf8, 0xfa, 0xfc);
        icon_color = QColor(0xf1, 0xf5, 0xf9);
    }

    const QString key = index.data(Qt::UserRole).toString();
    const bool has_icon =
        draw_sort_icon(painter, key, plate.left() + 20, plate.center().y(), icon_color, selected);

    const double text_left = plate.left() + (has_icon ? 38 : 14);
    // In a row 200 px wide from x = 0 the plate spans 4 to 196, so the text runs from 42 (18
    // without an icon) to 168. The 28 px for the check mark are kept free in every row, so
    // selecting one doesn't shorten its text. The lower bound of 0 covers rows too narrow for any
    // text.
    const QRectF text_box(text_left, plate.top(), std::max(0.0, plate.right() - 28 - text_left), plate.height());
    painter->setFont(row_font(selected));
    painter->setPen(text_color);
    // Confines the clip to the text; the check mark lies to the right of that box and would be cut
    // away.
    painter->save();
    painter->setClipRect(text_box);
    painter->drawText(text_box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      index.data(Qt::DisplayRole).toString());
    painter->restore();

    if (selected) {
        const double rx = plate.right() - 15;
        const double cy = plate.center().y();
        QPainterPath check;
        check.moveTo(rx - 7, cy - 0.5);
        check.lineTo(rx - 3.5, cy + 3.5);
        check.lineTo(rx + 4, cy - 4);
        // The plate's gradient is still the current brush here and would fill the open check path.
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->drawPath(check);
    }
    painter->restore();
}

}  // namespace orvu
