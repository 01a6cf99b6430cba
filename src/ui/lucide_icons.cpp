/*
 * Turns an icon name into a picture in a chosen colour. The name is looked up as an SVG body, the
 * body is wrapped in a document that carries colour and stroke width, and Qt's SVG renderer paints
 * that document onto a transparent pixmap. The icon function wraps this pixmap, and the pill
 * button takes its icon from there. Only the table of bodies is kept between calls, so each
 * picture is rendered anew. A name without a body gives a blank picture, not a null one.
 */
#include "ui/lucide_icons.h"

#include "ui/focus_ring.h"

#include "ui/sidebar_button.h"

#include <QHash>
#include <QPainter>
#include <QSvgRenderer>
#include <cmath>

namespace orvu {

namespace {

// Bodies of the open Lucide icon set (ISC licence), 24-unit grid.
const QHash<QString, QString>& own_bodies() {
    // Built on the first call and kept from then on. lucide_icon_body compares iterators taken
    // from two calls, which holds because both calls return this same table. The bodies name no
    // colour or stroke width of their own; they inherit both from the document around them.
    static const QHash<QString, QString> bodies = {
        {QStringLiteral("trending"),
         QStringLiteral("<polyline points=\"22 7 13.5 15.5 8.5 10.5 2 17\"/><polyline points=\"16 7 22 7 22 13\"/>")},
        {QStringLiteral("zap"), QStringLiteral("<polygon points=\"13 2 3 14 12 14 11 22 21 10 12 10 13 2\"/>")},
        {QStringLiteral("tv"),
         QStringLiteral("<rect width=\"20\" height=\"15\" x=\"2\" y=\"7\" rx=\"2\" ry=\"2\"/>"
                        "<polyline points=\"17 2 12 7 7 2\"/>")},
        {QStringLiteral("smile"),
         QStringLiteral("<circle cx=\"12\" cy=\"12\" r=\"10\"/><path d=\"M8 14s1.5 2 4 2 4-2 4-2\"/>"
                        "<line x1=\"9\" x2=\"9.01\" y1=\"9\" y2=\"9\"/><line x1=\"15\" x2=\"15.01\" y1=\"9\" y2=\"9\"/>")},
        {QStringLiteral("film"),
         QStringLiteral("<rect width=\"18\" height=\"18\" x=\"3\" y=\"3\" rx=\"2\"/><path d=\"M7 3v18\"/>"
                        "<path d=\"M3 7.5h4\"/><path d=\"M3 12h18\"/><path d=\"M3 16.5h4\"/><path d=\"M17 3v18\"/>"
                        "<path d=\"M17 7.5h4\"/><path d=\"M17 16.5h4\"/>")},
        {QStringLiteral("trophy"),
         QStringLiteral("<path d=\"M6 9H4.5a2.5 2.5 0 0 1 0-5H6\"/><path d=\"M18 9h1.5a2.5 2.5 0 0 0 0-5H18\"/>"
                        "<path d=\"M4 22h16\"/><path d=\"M10 14.66V17c0 .55-.47.98-.97 1.21C7.85 18.75 7 20.24 7 22\"/>"
                        "<path d=\"M14 14.66V17c0 .55.47.98.97 1.21C16.15 18.75 17 20.24 17 22\"/>"
                        "<path d=\"M18 2H6v7a6 6 0 0 0 12 0V2Z\"/>")},
    };
    return bodies;
}

// The inner elements of a whole SVG document (the sidebar keeps documents).
QString inner_of_document(const QString& svg) {
    // In <svg a="1"><path/></svg> the tag opens at 0 and its '>' is at 10, the closing tag is at
    // 18, so 18 - 10 - 1 = 7 characters from 11 on are kept: <path/>.
    const int open = svg.indexOf(QLatin1String("<svg"));
    // Text without an svg tag is taken to be a bare body already.
    if (open < 0) return svg;
    // The search starts at the svg tag, so the '>' of an XML declaration before it is not mistaken
    // for the tag's end.
    const int start = svg.indexOf(QLatin1Char('>'), open);
    const int end = svg.lastIndexOf(QLatin1String("</svg>"));
    // A document without a closing tag has end = -1 and counts as having no body, which later
    // gives a blank picture.
    if (start < 0 || end < start) return QString();
    return svg.mid(start + 1, end - start - 1).trimmed();
}

}  // namespace

QString lucide_icon_body(const QString& name) {
    auto it = own_bodies().constFind(name);
    if (it != own_bodies().constEnd()) return it.value();
    const QString sidebar = sidebar_icon_svg(name);
    return sidebar.isEmpty() ? QString() : inner_of_document(sidebar);
}

QString lucide_svg_document(const QString& body, const QString& color, double stroke) {
    // All three values go in with one call, so a percent sign and digit inside the body are not
    // taken for a placeholder. The colour is escaped because it stands in a quoted attribute; the
    // body is markup and must go in as it is. A stroke of 2.0 is written "2".
    return QStringLiteral(
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\" viewBox=\"0 0 24 24\" "
               "fill=\"none\" stroke=\"%1\" stroke-width=\"%2\" stroke-linecap=\"round\" stroke-linejoin=\"round\">"
               "%3</svg>")
        .arg(color.toHtmlEscaped(), QString::number(stroke, 'g', 6), body);
}

QPixmap make_lucide_pixmap(const QString& name, const QString& color, int size, double stroke,
                           double device_pixel_ratio) {
    const double ratio = device_pixel_ratio > 0 ? device_pixel_ratio : 1.0;
    // 15 units at ratio 1.25 are 18.75, hence 19 pixels. At least one pixel is kept because a
    // painter cannot draw on a null pixmap.
    const int side = std::max(1, static_cast<int>(std::lround(size * ratio)));
    QPixmap pm(side, side);
    pm.fill(Qt::transparent);
    // Set before the painter is made: from here on it draws in logical units, so a rectangle of
    // size x size below fills the whole picture at whatever ratio.
    pm.setDevicePixelRatio(ratio);
    const QString body = lucide_icon_body(name);
    if (body.isEmpty()) return pm;
    QSvgRenderer renderer(lucide_svg_document(body, color, stroke).toUtf8());
    if (!renderer.isValid()) return pm;
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    renderer.render(&p, QRectF(0, 0, size, size));
    // Ended by hand, since the painter would otherwise still be active on the pixmap when it is
    // returned.
    p.end();
    return pm;
}

QIcon make_lucide_icon(const QString& name, const QString& color, int size, double stroke,
                       double device_pixel_ratio) {
    return QIcon(make_lucide_pixmap(name, color, size, stroke, device_pixel_ratio));
}

// The text is also kept apart from the button's own, so a later setText() leaves chip_text()
// unchanged.
SuggestChip::SuggestChip(const QString& text, const QString& icon_name, const QString& icon_color, QWidget* parent)
    : QPushButton(text, parent), _chip_text(text) {
    setObjectName(QStringLiteral("SuggestChip"));
    setCursor(Qt::PointingHandCursor);
    take_keys_like_a_dialog_button(this);  // Tab only; Return or Space presses it
    setFixedHeight(CHIP_H);
    if (!icon_name.isEmpty()) {
        setIcon(make_lucide_icon(icon_name, icon_color, ICON_PX));
        setIconSize(QSize(ICON_PX, ICON_PX));
    }
    // The selectors depend on the object name set above. The radius of 18 is half of CHIP_H, which
    // makes the ends half circles. In focus the border grows from 1 to 2 pixels and the side
    // padding shrinks by 1, so the label stays in place. The focus rule stands last so that its
    // border wins over those for hover and pressed.
    setStyleSheet(QStringLiteral(
        "QPushButton#SuggestChip { background-color: rgba(255, 255, 255, 0.05);"
        " border: 1px solid rgba(255, 255, 255, 0.10); color: #cbd5e1; font-size: 13px; font-weight: 600;"
        " border-radius: 18px; padding: 0px 16px 0px 12px; }"
        "QPushButton#SuggestChip:hover { background-color: rgba(61, 123, 255, 0.16);"
        " border: 1px solid rgba(61, 123, 255, 0.55); color: #ffffff; }"
        "QPushButton#SuggestChip:pressed { background-color: rgba(61, 123, 255, 0.28);"
        " border: 1px solid rgba(61, 123, 255, 0.55); color: #ffffff; }"
        "QPushButton#SuggestChip:focus { border: 2px solid rgba(96, 165, 250, 235);"
        " padding: 0px 15px 0px 11px; }"));
}

}  // namespace orvu
