/*
 * Draws the demo panel's pictures with QPainter and turns them into file bytes. draw_artwork picks
 * the canvas from the kind of picture, then either paints a logo badge and returns, or lays a
 * seeded pattern under the text of a poster, backdrop or still. The seed comes from the title and
 * path alone, so the drawing keeps no state between calls. encode_artwork takes the finished image
 * and must get the same spec, because the kind decides the file format.
 */
#include "demo_art.h"

#include <QBuffer>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>

namespace orvu::demo {

namespace {

QSize _size(ArtworkSpec::Kind kind) {
    switch (kind) {
        case ArtworkSpec::Kind::Poster: return {400, 600};
        case ArtworkSpec::Kind::Backdrop: return {1280, 720};
        case ArtworkSpec::Kind::Still: return {640, 360};
        case ArtworkSpec::Kind::Logo: return {256, 256};
    }
    // Reached only by a value outside the enum; it then gets the poster size.
    return {400, 600};
}

// Sizes are in pixels, not points, so the text keeps its proportion to the fixed canvas whatever
// the screen's DPI.
QFont _font(int pixel_size, int weight) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixel_size);
    f.setWeight(weight);
    return f;
}

// A few soft circles and a diagonal band, placed from the title's hash, so
// every picture looks different.
void _paint_pattern(QPainter& p, const QSize& size, const QColor& base, uint seed) {
    // The gradient runs corner to corner and covers the whole canvas, so an opaque base leaves no
    // transparent pixel behind.
    QLinearGradient bg(0, 0, size.width(), size.height());
    bg.setColorAt(0, base.lighter(135));
    bg.setColorAt(0.55, base);
    bg.setColorAt(1, base.darker(260));
    p.fillRect(QRect(QPoint(0, 0), size), bg);
    for (int i = 0; i < 5; ++i) {
        // One step of a linear congruential generator; unsigned overflow wraps, which it relies
        // on. The shift below drops the low bits, which repeat soonest, and the remainder gives a
        // fraction from 0 to 0.999 of the width or height.
        seed = seed * 1103515245u + 12345u;
        const double x = (seed >> 8) % 1000 / 1000.0 * size.width();
        seed = seed * 1103515245u + 12345u;
        const double y = (seed >> 8) % 1000 / 1000.0 * size.height();
        // Radii grow from 0.15 to 0.55 of the shorter side: 60 to 220 pixels on a 400 x 600
        // poster.
        const double r = (0.15 + 0.1 * i) * std::min(size.width(), size.height());
        QRadialGradient g(QPointF(x, y), r);
        QColor c = base.lighter(150 + 10 * i);
        // The same colour fades from alpha 90 to 0 at the rim, so the circle has no visible edge.
        c.setAlpha(90);
        g.setColorAt(0, c);
        c.setAlpha(0);
        g.setColorAt(1, c);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(QPointF(x, y), r, r);
    }
    QPainterPath band;
    band.moveTo(0, size.height() * 0.72);
    band.lineTo(size.width(), size.height() * 0.45);
    band.lineTo(size.width(), size.height() * 0.55);
    band.lineTo(0, size.height() * 0.82);
    band.closeSubpath();
    p.fillPath(band, QColor(255, 255, 255, 22));
}

// |from| is the fraction of the height where the shade starts: 0.45 on a 600 pixel poster darkens
// from 270 down to the bottom edge.
void _paint_bottom_shade(QPainter& p, const QSize& size, double from) {
    QLinearGradient shade(0, size.height() * from, 0, size.height());
    shade.setColorAt(0, QColor(0, 0, 0, 0));
    shade.setColorAt(1, QColor(0, 0, 0, 200));
    p.fillRect(QRectF(0, size.height() * from, size.width(), size.height() * (1 - from)), shade);
}

}  // namespace

QImage draw_artwork(const ArtworkSpec& spec) {
    const QSize size = _size(spec.kind);
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, and a logo leaves its corners unpainted, so they
    // must be cleared first.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The path is mixed in so that the poster and the backdrop of one title get different
    // patterns.
    const uint seed = qHash(spec.title) ^ qHash(QString::fromStdString(spec.path));

    if (spec.kind == ArtworkSpec::Kind::Logo) {
        // A rounded badge with the channel's initials.
        QPainterPath badge;
        badge.addRoundedRect(QRectF(16, 16, 224, 224), 48, 48);
        // Starts and ends at the badge's own top and bottom, 16 and 240, so the full colour range
        // shows inside it.
        QLinearGradient g(0, 16, 0, 240);
        g.setColorAt(0, spec.base.lighter(140));
        g.setColorAt(1, spec.base.darker(180));
        p.fillPath(badge, g);
        p.setPen(QPen(QColor(255, 255, 255, 70), 3));
        p.drawPath(badge);
        QString initials;
        // Takes the first letter of up to three words: "Demo 1 HD" gives "D1H", drawn at 70 pixels
        // to fit the badge, and "Demo Aile" gives "DA" at 88.
        for (const QString& word : spec.title.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            if (initials.size() < 3 && !word.isEmpty())
                initials += word.at(0).toUpper();
        p.setPen(Qt::white);
        p.setFont(_font(initials.size() > 2 ? 70 : 88, QFont::Black));
        p.drawText(QRectF(16, 16, 224, 224), Qt::AlignCenter, initials);
        return img;
    }

    _paint_pattern(p, size, spec.base, seed);
    const int w = size.width();
    const int h = size.height();
    p.setPen(Qt::white);
    switch (spec.kind) {
        case ArtworkSpec::Kind::Poster: {
            _paint_bottom_shade(p, size, 0.45);
            p.setFont(_font(16, QFont::DemiBold));
            p.setPen(QColor(255, 255, 255, 120));
            p.drawText(QRect(0, h * 2 / 3, w, 28), Qt::AlignCenter, QStringLiteral("ORVU DEMO"));
            // No title on the poster: cards lay their own title and badges over it.
            // A large faint initial in the middle tells the posters apart.
            const QString initial = spec.title.trimmed().left(1).toUpper();
            p.setFont(_font(220, QFont::Black));
            p.setPen(QColor(255, 255, 255, 46));
            p.drawText(QRect(0, h / 6, w, h / 2), Qt::AlignCenter, initial);
            break;
        }
        case ArtworkSpec::Kind::Backdrop:
        case ArtworkSpec::Kind::Still: {
            // Text stays to the right: the program lays its own text over the left side.
            const bool big = spec.kind == ArtworkSpec::Kind::Backdrop;
            p.setFont(_font(big ? 64 : 34, QFont::Black));
            p.setPen(QColor(255, 255, 255, 60));
            // The box starts at the middle and stops short of the right and bottom edges, so the
            // aligned text keeps a margin of 60 pixels on a backdrop and 24 on a still. Long
            // titles wrap within that half.
            p.drawText(QRect(w / 2, 0, w / 2 - (big ? 60 : 24), h - (big ? 60 : 24)),
                       Qt::AlignRight | Qt::AlignBottom | Qt::TextWordWrap, spec.title);
            p.setFont(_font(big ? 26 : 18, QFont::DemiBold));
            p.setPen(QColor(255, 255, 255, 150));
            p.drawText(QRect(w / 2, big ? 48 : 20, w / 2 - (big ? 60 : 24), 40), Qt::AlignRight | Qt::AlignTop,
                       spec.subtitle);
            break;
        }
        // Logos have returned above; the case keeps the switch complete over the enum.
        case ArtworkSpec::Kind::Logo:
            break;
    }
    return img;
}

// JPEG has no alpha channel, so those kinds are converted to RGB32 first; a logo needs PNG to keep
// its transparent corners.
QByteArray encode_artwork(const ArtworkSpec& spec, const QImage& image) {
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    if (spec.kind == ArtworkSpec::Kind::Logo)
        image.save(&buf, "PNG");
    else
        image.convertToFormat(QImage::Format_RGB32).save(&buf, "JPEG", 88);
    return bytes;
}

}  // namespace orvu::demo
