/*
 * Composes one artwork into a transparent pixmap of the hero's size, which the backdrop widget
 * then only has to blend. The entry point rejects empty input, then picks a painter: the live flag
 * decides first, the picture's proportions second. Each painter works from back to front, so the
 * order of its drawing steps is the stacking order. The wide layout and the poster's ambient copy
 * share one helper that scales the art, aligns it right and fades it out to the left through a
 * gradient mask.
 */
#include "ui/hero_layers.h"

#include "ui/theme.h"
#include "ui/card_art.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

namespace orvu {

namespace {

// Rounds down for negative values too, -3 giving -2 where integer division gives -1; offsets are
// negative whenever the art is taller than its area.
int floor_div2(int v) { return static_cast<int>(std::floor(v / 2.0)); }

// |art| covering |cover| (aspect kept), right-aligned and vertically centred
// in a premultiplied image of |size|, at |opacity|, masked by |mask|.
QImage masked_copy(const QPixmap& art, const QSize& cover, const QSize& size, double opacity,
                   const QLinearGradient& mask) {
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // The scaled art covers the requested size and may exceed it in one direction; the image's
    // edges cut off what sticks out.
    const QPixmap scaled = art.scaled(cover, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    p.setOpacity(opacity);
    p.drawPixmap(size.width() - scaled.width(), floor_div2(size.height() - scaled.height()), scaled);
    // The mask has to be applied at full opacity, or it would be weakened by the art's own
    // opacity.
    p.setOpacity(1.0);
    // DestinationIn multiplies what is already drawn by the alpha of the fill, so only the alpha
    // of the mask's stops counts, not their colour.
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.fillRect(QRect(QPoint(0, 0), size), mask);
    p.end();
    return img;
}

void paint_live(QPainter& p, const QPixmap& art, const QSize& size) {
    const QRectF tile = hero_live_tile_rect(size);
    // The radius reaches well past the tile, whose half width is 184 and half height 104, so the
    // glow shows around it.
    QRadialGradient glow(tile.center(), 280);
    glow.setColorAt(0, QColor(241, 245, 249, 55));
    glow.setColorAt(0.4, QColor(203, 213, 225, 28));
    glow.setColorAt(0.7, QColor(124, 58, 237, 12));
    glow.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillRect(QRect(QPoint(0, 0), size), glow);

    QLinearGradient body(tile.topLeft(), tile.bottomLeft());
    body.setColorAt(0, QColor(18, 26, 44, 250));
    body.setColorAt(0.5, QColor(10, 14, 24, 255));
    body.setColorAt(1, QColor(5, 7, 14, 255));
    p.setPen(Qt::NoPen);
    p.setBrush(body);
    p.drawRoundedRect(tile, 18, 18);

    QLinearGradient rim(tile.topLeft(), tile.bottomRight());
    rim.setColorAt(0, QColor(255, 255, 255, 150));
    rim.setColorAt(0.35, QColor(255, 255, 255, 50));
    rim.setColorAt(0.75, QColor(124, 58, 237, 85));
    rim.setColorAt(1, QColor(241, 245, 249, 30));
    p.setPen(QPen(QBrush(rim), 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(tile, 18, 18);

    // Everything from here to the last restore() is clipped to this rounded area, so the strip and
    // the reflection can be drawn with square corners.
    const QRectF screen = tile.adjusted(8, 8, -8, -8);
    p.save();
    QPainterPath clip;
    clip.addRoundedRect(screen, 12, 12);
    p.setClipPath(clip);
    QLinearGradient sg(screen.topLeft(), screen.bottomLeft());
    sg.setColorAt(0, QColor(6, 9, 16, 255));
    sg.setColorAt(1, QColor(2, 3, 6, 255));
    p.fillRect(screen, sg);

    constexpr double strip_h = 26;
    // The tile of 368 by 208 gives a screen of 352 by 192, which leaves the logo 316 by 146 above
    // the strip. The check below matters if the tile constants are made much smaller.
    const QSize fit(static_cast<int>(screen.width() - 36), static_cast<int>(screen.height() - strip_h - 20));
    if (fit.width() > 0 && fit.height() > 0) {
        const QPixmap logo = art.scaled(fit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        const double lx = screen.left() + (screen.width() - logo.width()) / 2.0;
        const double ly = screen.top() + (screen.height() - strip_h - logo.height()) / 2.0;
        const QRectF lr(lx, ly, logo.width(), logo.height());
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 160));
        p.drawRoundedRect(lr.adjusted(-2, -1, 2, 3), 10, 10);
        p.save();
        QPainterPath lclip;
        lclip.addRoundedRect(lr, 9, 9);
        // IntersectClip keeps the screen's clip in force while the logo gets its own rounded
        // corners; the inner restore() then brings back the screen clip alone.
        p.setClipPath(lclip, Qt::IntersectClip);
        p.drawPixmap(lr.topLeft(), logo);
        p.restore();
        p.setPen(QPen(QColor(255, 255, 255, 32), 1.0));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(lr, 9, 9);
    }

    const QRectF strip(screen.left(), screen.bottom() - strip_h, screen.width(), strip_h);
    QLinearGradient stg(strip.topLeft(), strip.bottomLeft());
    stg.setColorAt(0, QColor(10, 15, 26, 220));
    stg.setColorAt(1, QColor(4, 6, 12, 250));
    p.fillRect(strip, stg);
    p.setPen(QPen(QColor(255, 255, 255, 18), 0.8));
    p.drawLine(strip.topLeft(), strip.topRight());

    static const int heights[7] = {5, 9, 13, 8, 14, 11, 7};
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 7; ++i) {
        const QRectF bar(strip.left() + 12 + 4 * i, strip.bottom() - 5 - heights[i], 2.5, heights[i]);
        QLinearGradient bg(bar.topLeft(), bar.bottomLeft());
        bg.setColorAt(0, QColor(255, 255, 255));
        bg.setColorAt(1, QColor("#10b981"));
        p.setBrush(bg);
        p.drawRoundedRect(bar, 1.2, 1.2);
    }

    QFont f = card_font(7, false, QFont::Bold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    p.setFont(f);
    p.setPen(QColor("#94a3b8"));
    p.drawText(QRectF(strip.left() + 46, strip.top(), 110, strip_h), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("SİNYAL: %99"));
    p.setPen(QColor("#f1f5f9"));
    p.drawText(QRectF(strip.right() - 85, strip.top(), 75, strip_h), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("STEREO 5.1"));

    QPainterPath refl;
    refl.moveTo(screen.topLeft());
    refl.lineTo(screen.topRight());
    refl.lineTo(screen.left(), screen.top() + 55);
    refl.closeSubpath();
    QLinearGradient rg(screen.topLeft(), QPointF(screen.right(), screen.top() + 55));
    rg.setColorAt(0, QColor(255, 255, 255, 22));
    rg.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillPath(refl, rg);
    p.restore();
}

void paint_portrait(QPainter& p, const QPixmap& art, const QSize& size) {
    const int w = size.width(), h = size.height();
    QLinearGradient mask(0, 0, w, 0);
    mask.setColorAt(0, QColor(0, 0, 0, 0));
    mask.setColorAt(0.55, QColor(0, 0, 0, 0));
    mask.setColorAt(0.85, QColor(0, 0, 0, 180));
    mask.setColorAt(1, QColor(0, 0, 0, 255));
    // The ambient copy is as wide as 1.5 times the hero's height. For a height of 400 and a 2:3
    // poster that gives 600 by 900, drawn at y -250, so only its middle band is seen.
    p.drawImage(0, 0, masked_copy(art, QSize(int(1.5 * h), h), size, 0.3, mask));

    // The text shade goes over the ambient copy but under the poster, which therefore keeps its
    // full brightness.
    p.fillRect(QRect(0, 0, w, h), make_hero_text_shade(w, true));

    const QRectF poster = hero_poster_rect(size, art.size());
    const double x = poster.x(), y = poster.y(), pw = poster.width(), ph = poster.height();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 190));
    p.drawRoundedRect(QRectF(x - 4, y + 8, pw + 8, ph + 4), 16, 16);

    QRadialGradient glow(poster.center(), 1.1 * pw);
    glow.setColorAt(0, QColor(241, 245, 249, 35));
    glow.setColorAt(0.7, QColor(241, 245, 249, 10));
    glow.setColorAt(1, QColor(241, 245, 249, 0));
    p.fillRect(QRectF(x - 30, y - 20, pw + 60, ph + 40), glow);

    p.save();
    QPainterPath clip;
    clip.addRoundedRect(poster, 14, 14);
    p.setClipPath(clip);
    const QPixmap scaled = art.scaled(QSize(int(pw), int(ph)), Qt::KeepAspectRatioByExpanding,
                                      Qt::SmoothTransformation);
    p.drawPixmap(QPointF(x, y), scaled);
    QLinearGradient sheen(poster.topLeft(), QPointF(x, y + ph / 4));
    sheen.setColorAt(0, QColor(255, 255, 255, 30));
    sheen.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(poster, sheen);
    p.restore();

    // Stroked after the clip is lifted; inside it, the outer half of the line would be cut away.
    p.setPen(QPen(QColor(255, 255, 255, 55), 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(poster, 14, 14);
}

void paint_landscape(QPainter& p, const QPixmap& art, const QSize& size) {
    const int w = size.width(), h = size.height();
    QLinearGradient mask(0, 0, w, 0);
    mask.setColorAt(0, QColor(0, 0, 0, 0));
    mask.setColorAt(0.28, QColor(0, 0, 0, 0));
    mask.setColorAt(0.6, QColor(0, 0, 0, 160));
    mask.setColorAt(0.85, QColor(0, 0, 0, 255));
    mask.setColorAt(1, QColor(0, 0, 0, 255));
    // In a hero 1000 wide the picture is invisible up to x 280, grows stronger from there and is
    // at full strength from x 850, which leaves the left side free for text.
    p.drawImage(0, 0, masked_copy(art, size, size, 1.0, mask));
    p.fillRect(QRect(0, 0, w, h), make_hero_text_shade(w, false));
}

}  // namespace

bool hero_is_portrait(const QSize& picture) {
    // A picture of 100 by 104 still counts as landscape and one of 100 by 106 as portrait; a width
    // of zero is never portrait.
    return picture.width() > 0 && picture.height() > 1.05 * picture.width();
}

QRectF hero_live_tile_rect(const QSize& size) {
    // Right-aligned inside the page padding, but never less than 10 from the left; in a very
    // narrow hero the tile runs past the right edge instead.
    const double x = std::max(10, size.width() - HERO_LIVE_TILE_W - PAGE_PAD_X);
    return QRectF(x, 24, HERO_LIVE_TILE_W, HERO_LIVE_TILE_H);
}

QRectF hero_poster_rect(const QSize& size, const QSize& picture) {
    // The poster keeps 28 pixels free above and below. In a hero of 1200 by 416, a picture of 1000
    // by 1500 becomes 240 by 360 at x 890, y 28.
    const int ph = size.height() - 56;
    const int pw = static_cast<int>(ph * double(picture.width()) / std::max(1, picture.height()));
    return QRectF(size.width() - pw - 70, floor_div2(size.height() - ph), pw, ph);
}

QPixmap compose_hero_layer(const QPixmap& artwork, bool is_live, const QSize& size) {
    // Callers must expect a null layer; the backdrop widget takes it as nothing to draw.
    if (artwork.isNull() || artwork.width() <= 0 || artwork.height() <= 0) return QPixmap();
    if (size.width() <= 0 || size.height() <= 0) return QPixmap();
    QPixmap layer(size);
    layer.fill(Qt::transparent);
    QPainter p(&layer);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    if (is_live) {
        paint_live(p, artwork, size);
    } else if (hero_is_portrait(artwork.size())) {
        paint_portrait(p, artwork, size);
    } else {
        paint_landscape(p, artwork, size);
    }
    p.end();
    return layer;
}

}  // namespace orvu
