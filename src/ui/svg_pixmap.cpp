/*
 * Renders SVG text into square pixmaps; the C string and timer variants pass their text to the one
 * overload that draws.
 */
#include "ui/svg_pixmap.h"

#include "catalogue/epg_guide.h"

#include <QPainter>
#include <QSvgRenderer>
#include <algorithm>

namespace orvu {

QPixmap make_svg_icon_pixmap(const QString& svg, int size) {
    const int side = std::max(1, size);
    QPixmap pm(side, side);
    pm.fill(Qt::transparent);
    QSvgRenderer renderer(svg.toUtf8());
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Text that does not parse leaves the pixmap fully transparent, at the same size as a drawn
    // one.
    if (renderer.isValid()) renderer.render(&p, QRectF(0, 0, side, side));
    p.end();
    return pm;
}

QPixmap make_svg_icon_pixmap(const char* svg, int size) {
    return make_svg_icon_pixmap(QString::fromUtf8(svg ? svg : ""), size);
}

QPixmap make_timer_pixmap(const QString& color, int size) { return make_svg_icon_pixmap(timer_svg_text(color), size); }

}  // namespace orvu
