/*
 * Paints small line icons and keeps the finished pixmaps in one process-wide map. A request is
 * looked up by name, colour text and size; on a miss, a transparent pixmap is painted, stored and
 * returned. Glyph coordinates mix fixed pixel offsets with fractions of the size and fit the
 * default of 20, so other sizes change a glyph's proportions.
 */
#include "player/apple_icon_factory.h"

#include <QFont>
#include <QMap>
#include <QPainter>
#include <algorithm>
#include <tuple>

namespace orvu {

namespace {

using Key = std::tuple<QString, QString, int>;

// Built on the first call. The map takes no lock, so callers stay on the GUI thread, where QPixmap
// belongs.
QMap<Key, QPixmap>& cache() {
    static QMap<Key, QPixmap> instance;
    return instance;
}

// QPainter counts arc angles in sixteenths of a degree, anticlockwise from three o'clock: 120
// degrees becomes 1920.
int arc16(double degrees) { return static_cast<int>(degrees * 16.0); }

void draw_glyph(QPainter& p, const QString& name, const QColor& colour, const QString& colour_text, int size) {
    const double w = size;
    const double h = size;
    const double cx = w / 2.0;
    const double cy = h / 2.0;
    QPen pen(colour, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);

    if (name == QLatin1String("off")) {
        p.drawEllipse(QRectF(2.5, 2.5, w - 5, h - 5));
        p.drawLine(QPointF(6, 6), QPointF(w - 6, h - 6));
        p.drawLine(QPointF(w - 6, 6), QPointF(6, h - 6));
    } else if (name == QLatin1String("track")) {
        p.drawRoundedRect(QRectF(2.5, 3.5, w - 5, h - 7), 3, 3);
        p.drawLine(QPointF(5.5, 7.5), QPointF(11.5, 7.5));
        p.drawLine(QPointF(5.5, 11.5), QPointF(w - 5.5, 11.5));
    } else if (name == QLatin1String("check")) {
        pen.setWidthF(2.0);
        // Compares the text, not the parsed colour: "#FFFFFF" gets the softer white, "white" stays
        // as given.
        pen.setColor(colour_text.compare(QLatin1String("#ffffff"), Qt::CaseInsensitive) == 0 ? QColor("#f1f5f9")
                                                                                                : colour);
        p.setPen(pen);
        // At size 20 the tick runs (3.5, 10.4), (7.5, 15.6), (16.5, 5.6).
        const QPointF tick[3] = {{3.5, 0.52 * h}, {7.5, 0.78 * h}, {w - 3.5, 0.28 * h}};
        p.drawPolyline(tick, 3);
    } else if (name == QLatin1String("external")) {
        p.drawRoundedRect(QRectF(2.5, 3.5, w - 5, h - 7), 2.5, 2.5);
        p.drawLine(QPointF(cx - 3.5, cy), QPointF(cx + 3.5, cy));
        p.drawLine(QPointF(cx, cy - 3.5), QPointF(cx, cy + 3.5));
    } else if (name == QLatin1String("delay")) {
        p.drawEllipse(QRectF(2.8, 3.8, w - 5.6, h - 5.6));
        p.drawLine(QPointF(cx, 1.5), QPointF(cx, 3.5));
        const QPointF hub(cx, h / 2 + 0.5);
        p.drawLine(hub, hub + QPointF(0, -4.5));
        p.drawLine(hub, hub + QPointF(3.5, 0));
    } else if (name == QLatin1String("size")) {
        QFont f(QStringLiteral("-apple-system, BlinkMacSystemFont, Segoe UI, sans-serif"));
        f.setBold(true);
        f.setPointSizeF(8);
        p.setFont(f);
        p.drawText(QRectF(1, 2, 0.55 * w, h - 3), Qt::AlignCenter, QStringLiteral("A"));
        f.setPointSizeF(6);
        p.setFont(f);
        p.drawText(QRectF(0.48 * w, 5, 0.5 * w, h - 6), Qt::AlignCenter, QStringLiteral("A"));
    } else if (name == QLatin1String("gear")) {
        p.drawEllipse(QPointF(cx, cy), 2.8, 2.8);
        p.drawEllipse(QPointF(cx, cy), 6.5, 6.5);
        for (int i = 0; i < 6; ++i) {
            QLineF spoke(QPointF(cx, cy), QPointF(cx + 8.2, cy));
            // setAngle turns the line about its start and keeps its length, so each tooth runs
            // from radius 6.2 to 8.2, across the ring at 6.5.
            spoke.setAngle(i * 60.0);
            QLineF inner(QPointF(cx, cy), QPointF(cx + 6.2, cy));
            inner.setAngle(i * 60.0);
            p.drawLine(inner.p2(), spoke.p2());
        }
    } else if (name == QLatin1String("audio")) {
        const QPointF speaker[6] = {{3, 7.5}, {6.5, 7.5}, {10.5, 4}, {10.5, 16}, {6.5, 12.5}, {3, 12.5}};
        p.drawPolygon(speaker, 6);
        // Starting at -60 and spanning 120 ends at +60, so both waves bulge right, centred on y =
        // 10 like the speaker.
        p.drawArc(QRectF(10, 6.5, 6, 7), arc16(-60), arc16(120));
        p.drawArc(QRectF(10, 4, 9, 12), arc16(-60), arc16(120));
    } else if (name == QLatin1String("aspect")) {
        // A 16:9 frame: 15 wide and about 8.4 tall at size 20.
        p.drawRoundedRect(QRectF(2.5, 5, w - 5, (w - 5) * 9.0 / 16.0), 2.5, 2.5);
    } else if (name == QLatin1String("speed")) {
        // Runs from -30 to 210 degrees, leaving the gap at the bottom.
        p.drawArc(QRectF(2.5, 2.5, w - 5, h - 5), arc16(-30), arc16(240));
        p.drawLine(QPointF(cx, cy), QPointF(cx + 4, cy - 4));
        p.drawEllipse(QPointF(cx, cy), 1.2, 1.2);
    } else if (name == QLatin1String("color")) {
        p.drawEllipse(QRectF(3, 3, w - 6, h - 6));
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(QPointF(cx, cy), 2.5, 2.5);
    }
}

}  // namespace

QPixmap AppleIconFactory::create(const QString& name, const QString& colour, int size) {
    const Key key{name, colour, size};
    auto& icons = cache();
    const auto it = icons.constFind(key);
    if (it != icons.constEnd()) return it.value();
    // A size of zero or less still yields a 1 x 1 pixmap, since a null one cannot be painted on.
    QPixmap pixmap(std::max(1, size), std::max(1, size));
    // A new pixmap's contents are undefined until filled.
    pixmap.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is copied into the cache.
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        draw_glyph(p, name, QColor(colour), colour, size);
    }
    icons.insert(key, pixmap);
    return pixmap;
}

int AppleIconFactory::cached_count() { return cache().size(); }

}  // namespace orvu
