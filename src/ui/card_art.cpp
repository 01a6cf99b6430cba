/*
 * Paints cards in layers onto a transparent image of the card's size: a base for the kind, the
 * poster's rating chip, then the title, all clipped to one rounded rectangle. Coordinates are
 * logical units, which the image's device pixel ratio turns into pixels; artwork is scaled in
 * those pixels. compose_card_image runs all layers afresh on local images, while quick_card keeps
 * base and chip in a cache and adds just the title to a copy. The caches of placeholders and bases
 * are static hashes without a lock, so functions reaching them belong on the GUI thread.
 */
#include "ui/card_art.h"

#include "core/item_text.h"
#include "ui/text_fit.h"
#include "ui/theme.h"

#include <QGuiApplication>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QtMath>
#include <algorithm>
#include <cmath>

namespace orvu {

namespace {

constexpr double CARD_RADIUS = 16.0;
// Half a unit less than the clip's radius: stroke_card_outline runs half a unit inside the edge,
// so its corners keep the same centres as the clip's.
constexpr double CARD_OUTLINE_RADIUS = 15.5;

QColor rgba(int r, int g, int b, int a) { return QColor(r, g, b, a); }

// Reads the number of a rating text: before "/", no stars, comma as point.
double read_rating_number(const QString& text) {
    QString s = text;
    const int slash = s.indexOf(QLatin1Char('/'));
    if (slash >= 0) s = s.left(slash);
    s.remove(QChar(0x2605));
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    s = s.trimmed();
    bool ok = false;
    const double v = s.toDouble(&ok);
    if (!ok || !std::isfinite(v) || !_is_rating_value(v)) return -1.0;
    return v;
}

QString rating_text_of(const QVariant& rating) {
    if (!rating.isValid() || rating.isNull()) return QString();
    if (rating.userType() == QMetaType::Double || rating.userType() == QMetaType::Float) {
        // Fifteen significant digits give a double 7.8 back as "7.8", without the tail of its
        // binary form.
        return QString::number(rating.toDouble(), 'g', 15);
    }
    return rating.toString();
}

// The card's size in the picture's own pixels (its device pixel ratio over).
QSize device_size(const QPainter& p, int w, int h) {
    const double dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    // A 150 x 225 card at ratio 1.5 gives 225 x 338 pixels (337.5 rounds up). The floor of 1 keeps
    // the scaling target from being empty.
    return QSize(std::max(1, qRound(w * dpr)), std::max(1, qRound(h * dpr)));
}

void cover_crop(QPainter& p, const QImage& art, int w, int h) {
    const QSize d = device_size(p, w, h);
    // Artwork that already has the card's pixel size is drawn as it is, which saves a smooth
    // rescale and the blur it could add.
    if (art.width() == d.width() && art.height() == d.height()) {
        p.drawImage(QRectF(0, 0, w, h), art, QRectF(art.rect()));
        return;
    }
    // Expanding makes the picture cover the card, so one side fits and the other may stick out;
    // the surplus is cut equally from both ends. Square 300 x 300 art for 150 x 225 pixels becomes
    // 225 x 225, and sx = 75 / 2 = 37 drops the left and right margins.
    const QImage scaled = art.scaled(d.width(), d.height(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const int sx = (scaled.width() - d.width()) / 2;
    const int sy = (scaled.height() - d.height()) / 2;
    p.drawImage(QRectF(0, 0, w, h), scaled, QRectF(sx, sy, d.width(), d.height()));
}

// |text| on one line of |width| in |font|, cut with "…" when it is wider.
QString fitted_line(const QFont& font, const QString& text, double width) { return elide_line(text, font, width); }

// The title's lines in |box| with the painter's font: as many lines as the
// box holds (at most |line_limit|), each fitting the box's width and a cut
// one ending in "…", the block centred vertically in the box and each line
// aligned by |align| (left or centred) within it.
void draw_title_lines(QPainter& p, const QRectF& box, const QString& text, int line_limit, Qt::Alignment align) {
    // Line height and wrapping come from the painter's current font and the text takes its current
    // pen, so callers must set both before the call.
    const int line_h = p.fontMetrics().height();
    const int limit = lines_that_fit(box.height(), line_h, line_limit);
    const QStringList lines = _wrap_and_elide_lines(p.font(), text, box.width(), limit);
    // One line of 20 in a box of 48 starts 14 below the box's top. If the lines are taller than
    // the box, the max pins the first to the top instead of letting it rise above it.
    double top = box.top() + std::max(0.0, (box.height() - lines.size() * line_h) / 2.0);
    for (const QString& line : lines) {
        p.drawText(QRectF(box.left(), top, box.width(), line_h), align | Qt::AlignVCenter, line);
        top += line_h;
    }
}

void stroke_card_outline(QPainter& p, int w, int h, int alpha) {
    p.setPen(QPen(rgba(255, 255, 255, alpha), 1.0));
    p.setBrush(Qt::NoBrush);
    // A pen of width 1 reaches half a unit to each side of its path. On the card's very edge its
    // outer half would be lost to the clip, so the path is inset by 0.5.
    p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), CARD_OUTLINE_RADIUS, CARD_OUTLINE_RADIUS);
}

// Each card is painted in layers: what does not depend on its texts
// (artwork, shades, outline), then its rating chip, then its title. They
// never touch the same pixels, so they may be painted at different times:
// the lower ones of a card over the placeholder are kept and reused.
void episode_base(QPainter& p, const QImage& art, int w, int h) {
    // Artwork replaces the gradient and the play triangle entirely; the shade and outline below
    // are laid over either.
    if (!art.isNull()) {
        cover_crop(p, art, w, h);
    } else {
        QLinearGradient g(0, 0, w, h);
        g.setColorAt(0, QColor("#1e293b"));
        g.setColorAt(1, QColor("#0f172a"));
        p.fillRect(QRect(0, 0, w, h), g);
        // The glyph sits 8 above the middle, away from the title at the bottom.
        const double cx = w / 2.0, cy = h / 2.0 - 8;
        QPainterPath tri;
        tri.moveTo(cx - 7, cy - 9);
        tri.lineTo(cx + 9, cy);
        tri.lineTo(cx - 7, cy + 9);
        tri.closeSubpath();
        p.fillPath(tri, rgba(255, 255, 255, 45));
    }
    // Above its start the gradient stays fully transparent. On a card 225 high it starts at 78.75
    // and reaches alpha 190 near 174, so the white title, whose box starts at 185, lies on the
    // dark part whatever the artwork.
    QLinearGradient shade(0, 0.35 * h, 0, h);
    shade.setColorAt(0, rgba(0, 0, 0, 0));
    shade.setColorAt(0.65, rgba(0, 0, 0, 190));
    shade.setColorAt(1, rgba(0, 0, 0, 245));
    p.fillRect(QRect(0, 0, w, h), shade);
    stroke_card_outline(p, w, h, 25);
}

void episode_texts(QPainter& p, int w, int h, const QString& title) {
    if (!title.isEmpty()) {
        p.setFont(card_font(10.0, false, QFont::DemiBold));
        p.setPen(Qt::white);
        // Keeps 14 free at the sides and 6 below; a title of one line is centred in the 34 high
        // box, not set at its foot.
        draw_title_lines(p, QRectF(14, h - 40, w - 28, 34), title, 2, Qt::AlignLeft);
    }
}

void draw_live_name(QPainter& p, int w, int h, const QString& title) {
    const ChannelNameParts parts = parse_channel_name(title);
    const QString tag = parts.country_tag;
    QString name = parts.clean_name;
    // A title that leaves no name once its tag is split off is shown whole, so the strip is not
    // left without a name.
    if (name.isEmpty()) name = title;
    const QFont name_font = card_font(9.2, false, QFont::DemiBold);
    if (!tag.isEmpty()) {
        // The chip's width is estimated from the number of characters, not measured: two give the
        // minimum of 24, three give 29. The tag is therefore still fitted to the chip's width less
        // 4 when it is drawn.
        const int tw = std::max(24, 7 * static_cast<int>(tag.size()) + 8);
        // The chip's middle is at h - 18, which is also the middle of the 36 high strip, so tag
        // and name line up.
        const QRectF chip(10, h - 27.5, tw, 19);
        p.setPen(QPen(rgba(203, 213, 225, 85), 0.8));
        p.setBrush(rgba(203, 213, 225, 28));
        p.drawRoundedRect(chip, 4, 4);
        p.setFont(card_font(7, false, QFont::Bold));
        p.setPen(QColor("#f1f5f9"));
        p.drawText(chip, Qt::AlignCenter, fitted_line(p.font(), tag, chip.width() - 4));
        p.setFont(name_font);
        // The name starts 6 after the chip's right end at 10 + tw and stops 8 before the card's
        // edge. It is drawn with the pen left from the tag; only the font was changed.
        draw_title_lines(p, QRectF(16 + tw, h - 36, w - tw - 24, 36), name, 1, Qt::AlignLeft);
    } else {
        p.setFont(name_font);
        p.setPen(QColor("#f1f5f9"));
        draw_title_lines(p, QRectF(10, h - 36, w - 20, 36), name, 1, Qt::AlignHCenter);
    }
}

void live_base(QPainter& p, const QImage& art, int w, int h) {
    QLinearGradient bg(0, 0, w, h);
    bg.setColorAt(0, QColor("#121828"));
    bg.setColorAt(0.45, QColor("#090d16"));
    bg.setColorAt(1, QColor("#04050a"));
    p.fillRect(QRect(0, 0, w, h), bg);

    // The pod ends at h - 38, two units above the name strip that starts at h - 36.
    const QRectF pod(10, 8, w - 20, h - 46);
    p.setPen(QPen(rgba(255, 255, 255, 15), 1.0));
    p.setBrush(rgba(255, 255, 255, 6));
    p.drawRoundedRect(pod, 12, 12);

    if (!art.isNull()) {
        // Margins of 11 at the sides and 8 above and below: a 252 x 142 card has a pod of 232 x 96
        // and leaves 210 x 80 for the logo.
        const int max_w = static_cast<int>(pod.width() - 22);
        const int max_h = static_cast<int>(pod.height() - 16);
        // On a card less than 43 wide or 63 high no room is left, and the pod stays empty rather
        // than passing an empty size to the scaling.
        if (max_w > 0 && max_h > 0) {
            const QSize d = device_size(p, max_w, max_h);
            // Unlike the covers of the other kinds, a logo is shown whole: it is fitted inside the
            // room, not cropped to fill it.
            const QImage logo = art.scaled(d.width(), d.height(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
            // At ratio 2 the room of 210 x 80 is 420 x 160 pixels and k is 0.5, so a square logo
            // scaled to 160 x 160 pixels is placed as 80 x 80 units. Without k it would be drawn
            // twice too large.
            const double k = double(max_w) / d.width();  // the logo's pixels to the card's
            const int logo_w = std::max(1, qRound(logo.width() * k)), logo_h = std::max(1, qRound(logo.height() * k));
            const int lx = static_cast<int>(pod.x() + (pod.width() - logo_w) / 2.0);
            const int ly = static_cast<int>(pod.y() + (pod.height() - logo_h) / 2.0);
            const QRectF lr(lx, ly, logo_w, logo_h);
            p.setPen(Qt::NoPen);
            p.setBrush(rgba(0, 0, 0, 110));
            // A soft base under the logo, showing 1.5 at each side and 2.5 below; it must be
            // painted first so that the logo covers its middle.
            p.drawRoundedRect(lr.adjusted(-1.5, 0, 1.5, 2.5), 8.5, 8.5);
            p.save();
            QPainterPath clip;
            clip.addRoundedRect(lr, 8, 8);
            // Intersecting keeps the card's own rounded clip in force while the logo's corners are
            // cut. The restore then drops the logo's clip, which would otherwise trim the border
            // drawn next and the strip below.
            p.setClipPath(clip, Qt::IntersectClip);
            p.drawImage(lr, logo, QRectF(logo.rect()));
            p.restore();
            p.setPen(QPen(rgba(255, 255, 255, 28), 1.0));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(lr, 8, 8);
        }
    } else {
        const QPointF c = pod.center();
        QPen pen(rgba(255, 255, 255, 45), 2.0);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(c.x() - 16, c.y() - 10, 32, 20), 4, 4);
        p.drawLine(QPointF(c.x() - 8, c.y() - 16), QPointF(c.x(), c.y() - 10));
        p.drawLine(QPointF(c.x() + 8, c.y() - 16), QPointF(c.x(), c.y() - 10));
    }

    // This strip is the ground for draw_live_name, whose text boxes assume the same 36 units;
    // change the heights together.
    QLinearGradient foot(0, h - 36, 0, h);
    foot.setColorAt(0, rgba(9, 13, 22, 240));
    foot.setColorAt(1, rgba(4, 6, 11, 255));
    p.fillRect(QRectF(0, h - 36, w, 36), foot);
    p.setPen(QPen(rgba(255, 255, 255, 14), 1.0));
    // At h - 35.5 a line one unit thick fills exactly the strip's first row at ratio 1 instead of
    // smearing over two.
    p.drawLine(QPointF(0, h - 35.5), QPointF(w, h - 35.5));

    p.setPen(QPen(rgba(255, 255, 255, 22), 1.2));
    p.setBrush(Qt::NoBrush);
    // The inset is half of this thicker pen of 1.2, so the whole stroke stays inside the card.
    p.drawRoundedRect(QRectF(0.6, 0.6, w - 1.2, h - 1.2), CARD_OUTLINE_RADIUS, CARD_OUTLINE_RADIUS);
}

void live_texts(QPainter& p, int w, int h, const QString& title) {
    if (!title.isEmpty()) draw_live_name(p, w, h, title);
}

// Height kept free at the poster's foot when the glyph is centred. It does not place the title,
// which has its own box in poster_title.
constexpr int POSTER_TEXT_BOX_H = 58;

void poster_base(QPainter& p, const QImage& art, int w, int h) {
    constexpr int text_box_h = POSTER_TEXT_BOX_H;
    if (!art.isNull()) {
        cover_crop(p, art, w, h);
    } else {
        QLinearGradient g(0, 0, w, h);
        g.setColorAt(0, QColor("#22284c"));
        g.setColorAt(0.6, QColor("#121630"));
        g.setColorAt(1, QColor("#080912"));
        p.fillRect(QRect(0, 0, w, h), g);
        // Centres the glyph in the part above the text area: on a poster 225 high cy is 167 / 2 -
        // 4 = 79.5.
        const double cx = w / 2.0, cy = (h - text_box_h) / 2.0 - 4;
        QPen pen(rgba(255, 255, 255, 45), 2.2);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(cx - 15, cy - 12, 30, 24), 3, 3);
        p.drawLine(QPointF(cx - 15, cy - 4), QPointF(cx + 15, cy - 4));
        p.drawLine(QPointF(cx - 15, cy + 8), QPointF(cx + 15, cy + 8));
    }
    // Clear down to 45 % of the height, then darkening evenly to the bottom, where the white title
    // needs the contrast.
    QLinearGradient shade(0, 0.45 * h, 0, h);
    shade.setColorAt(0, rgba(0, 0, 0, 0));
    shade.setColorAt(1, rgba(0, 0, 0, 245));
    p.fillRect(QRect(0, 0, w, h), shade);
    stroke_card_outline(p, w, h, 22);
}

void poster_rating(QPainter& p, int w, const QString& rating) {
    if (!rating.isEmpty() && rating != QLatin1String("0.0")) {
        // The chip may use the width less the inset on both sides, 134 on a card 150 wide; longer
        // text is elided there.
        draw_card_rating_badge(&p, CARD_BADGE_INSET, CARD_BADGE_INSET, rating, w - 2 * CARD_BADGE_INSET);
    }
}

void poster_title(QPainter& p, int w, int h, const QString& title) {
    if (!title.isEmpty()) {
        p.setFont(card_font(10.5, false, QFont::Bold));
        p.setPen(Qt::white);
        draw_title_lines(p, QRectF(10, h - 52, w - 20, 48), title, 2, Qt::AlignHCenter);
    }
}

}  // namespace

QFont card_font(double size, bool pixel_size, int weight) {
    QFont f(QStringLiteral("Segoe UI"));
    if (pixel_size) {
        // Pixel sizes are whole numbers, so a fraction is cut off. They do not follow the screen's
        // DPI as point sizes do, which suits the rating chip with its fixed height.
        f.setPixelSize(static_cast<int>(size));
    } else {
        f.setPointSizeF(size);
    }
    f.setWeight(weight);
    return f;
}

std::optional<RatingBadgeSpec> get_rating_badge_spec(const QVariant& rating) {
    const QString text = rating_text_of(rating);
    const double value = read_rating_number(text);
    const QString trimmed = text.trimmed();
    // Written as !(value > 0), the test turns away the -1 of unreadable text along with zero and
    // negative ratings.
    if (!(value > 0) || trimmed.isEmpty() || trimmed == QLatin1String("0.0") || trimmed == QLatin1String("0")) {
        return std::nullopt;
    }
    RatingBadgeSpec s;
    // The tiers are tried from the highest down, so each test needs just its lower bound. The
    // unrounded value decides: 7.96 is emerald although its text becomes "8.0".
    if (value >= 8.0) {
        s = {QStringLiteral("gold"), rgba(16, 12, 6, 160), rgba(245, 158, 11, 165), rgba(180, 83, 9, 130),
             rgba(245, 158, 11, 210), QColor("#fbbf24"), QColor("#fbbf24"), {}};
    } else if (value >= 7.0) {
        s = {QStringLiteral("emerald"), rgba(4, 16, 10, 160), rgba(16, 185, 129, 165), rgba(5, 150, 105, 130),
             rgba(16, 185, 129, 210), QColor("#34d399"), QColor("#34d399"), {}};
    } else if (value >= 5.5) {
        s = {QStringLiteral("sapphire"), rgba(6, 14, 26, 160), rgba(241, 245, 249, 165), rgba(203, 213, 225, 130),
             rgba(241, 245, 249, 210), QColor("#ffffff"), QColor("#f1f5f9"), {}};
    } else {
        s = {QStringLiteral("slate"), rgba(16, 18, 24, 160), rgba(255, 255, 255, 48), rgba(255, 255, 255, 26),
             rgba(255, 255, 255, 90), QColor("#94a3b8"), QColor("#cbd5e1"), {}};
    }
    // The text is rebuilt from the number, so "7,8" and "7.8/10" both show as "7.8" and 9 shows as
    // "9.0".
    s.rating_str = QString::number(value, 'f', 1);
    return s;
}

QPainterPath create_vector_star_path(double cx, double cy, double outer_r, double inner_r) {
    if (inner_r < 0) inner_r = 0.42 * outer_r;
    QPainterPath path;
    for (int i = 0; i < 10; ++i) {
        // Ten corners 36 degrees apart, even ones on the outer radius and odd ones on the inner.
        // As y grows downwards, -90 degrees is straight up.
        const double angle = qDegreesToRadians(-90.0 + 36.0 * i);
        const double r = (i % 2 == 0) ? outer_r : inner_r;
        const QPointF pt(cx + r * std::cos(angle), cy + r * std::sin(angle));
        if (i == 0) {
            path.moveTo(pt);
        } else {
            path.lineTo(pt);
        }
    }
    path.closeSubpath();
    return path;
}

int card_rating_badge_width(const QString& rating_str) {
    const QFontMetrics fm(card_font(12, true, QFont::Bold));
    // Star (12) and gap (4.5) are measured for a chip 22 high and scaled to the real height: 16.5
    // * 24 / 22 = 18, and with the padding of 8 twice that makes 34 beside the text. The same sum
    // stands in draw_card_rating_badge, and the two must stay equal for this width to match the
    // painted chip.
    const double k = CARD_CHIP_H / 22.0;
    return static_cast<int>(CARD_CHIP_PAD + 12 * k + 4.5 * k + fm.horizontalAdvance(rating_str) + CARD_CHIP_PAD);
}

void draw_card_rating_badge(QPainter* p, double x, double y, const QVariant& rating, double max_w) {
    const auto spec = get_rating_badge_spec(rating);
    if (!spec) return;
    p->save();
    p->setRenderHint(QPainter::Antialiasing, true);
    p->setRenderHint(QPainter::TextAntialiasing, true);
    const double k = CARD_CHIP_H / 22.0;
    const QFont font = card_font(12, true, QFont::Bold);
    const QFontMetrics fm(font);
    QString shown = spec->rating_str;
    int tw = fm.horizontalAdvance(shown);
    double width = CARD_CHIP_PAD + 12 * k + 4.5 * k + tw + CARD_CHIP_PAD;
    if (max_w > 0 && width > max_w) {
        // Room left for the text once star, gap and padding are taken off: a limit of 60 leaves
        // 26. Below 34 it is 0, not negative.
        const int room = std::max(0, int(std::floor(max_w - (CARD_CHIP_PAD + 12 * k + 4.5 * k + CARD_CHIP_PAD))));
        shown = fm.elidedText(shown, Qt::ElideRight, room);
        // Even the ellipsis can be wider than the room, so the text's width is capped as well.
        tw = std::min(room, fm.horizontalAdvance(shown));
        width = max_w;
    }
    const double h = CARD_CHIP_H;

    p->setPen(QPen(rgba(255, 255, 255, 40), 1.0));
    p->setBrush(rgba(0, 0, 0, CARD_DARK_ALPHA));
    // Half the height of the rectangle after its inset, 23 / 2 = 11.5, which makes both ends full
    // half circles.
    const double r = h / 2.0 - 0.5;
    p->drawRoundedRect(QRectF(x, y, width, h).adjusted(0.5, 0.5, -0.5, -0.5), r, r);

    const double outer = 5.4 * k;
    // The star is centred in its 12 k wide slot. Here the inner radius is half the outer, plumper
    // than the default of 0.42.
    const QPainterPath star = create_vector_star_path(x + CARD_CHIP_PAD + 6 * k, y + h / 2.0, outer, outer / 2.0);
    const QColor star_col("#fbbf24");
    // Stroking in the fill's colour with round joins softens the points. It adds 0.12 of the
    // radius outside the path, so the star reaches about 6.05 k, close to half its slot.
    QPen star_pen(star_col, 0.24 * outer);
    star_pen.setCapStyle(Qt::RoundCap);
    star_pen.setJoinStyle(Qt::RoundJoin);
    p->setPen(star_pen);
    p->setBrush(star_col);
    p->drawPath(star);

    p->setFont(font);
    p->setPen(Qt::white);
    // The text starts after star and gap, 12 k + 4.5 k. The extra 4 leaves slack for glyphs
    // painted slightly wider than their advance.
    p->drawText(QRectF(x + CARD_CHIP_PAD + 16.5 * k, y, tw + 4, h), Qt::AlignLeft | Qt::AlignVCenter, shown);
    p->restore();
}

void draw_card_heart_button(QPainter* p, double cx, double cy, bool is_fav, bool hover, double scale,
                            int glow_alpha) {
    p->save();
    p->setRenderHint(QPainter::Antialiasing, true);
    // The glow goes first, since the disc and the heart have to lie on top of it. Its alpha is
    // capped because QColor takes no more than 255.
    if (glow_alpha > 0) {
        const double gr = 22.0 * scale;
        QRadialGradient glow(QPointF(cx, cy), gr);
        glow.setColorAt(0, QColor(255, 82, 82, std::min(255, glow_alpha)));
        glow.setColorAt(1, QColor(255, 82, 82, 0));
        p->setPen(Qt::NoPen);
        p->setBrush(glow);
        p->drawEllipse(QPointF(cx, cy), gr, gr);
    }
    // The disc keeps its diameter whatever the scale; only glow and heart grow with it, so a
    // pulsing heart does not change the button's outline.
    const double disc_r = CARD_HEART_D / 2.0;
    p->setPen(Qt::NoPen);
    p->setBrush(rgba(0, 0, 0, hover ? 190 : CARD_DARK_ALPHA));
    p->drawEllipse(QPointF(cx, cy), disc_r, disc_r);

    const double s = 15.5 * scale;
    // The heart is raised by 5 % of its size relative to the disc's centre.
    const QPainterPath heart = make_apple_heart_path(cx, cy - 0.05 * s, s);
    if (is_fav) {
        p->setPen(Qt::NoPen);
        p->setBrush(QColor("#ff5252"));
    } else {
        QPen pen(rgba(255, 255, 255, hover ? 255 : 190), 1.7);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p->setPen(pen);
        p->setBrush(Qt::NoBrush);
    }
    // One path serves both states: filled without a pen for a favourite, otherwise stroked without
    // a brush.
    p->drawPath(heart);
    p->restore();
}

namespace {
QHash<QString, QPixmap>& placeholder_cache() {
    static QHash<QString, QPixmap> cache;
    return cache;
}
}  // namespace

QPixmap get_static_placeholder(const QSize& size, const QString& item_type) {
    // The key holds the type's text, not its kind, so two types that share the default gradient
    // still get an entry each, and static_placeholder_count counts both.
    const QString key = QStringLiteral("%1x%2|%3").arg(size.width()).arg(size.height()).arg(item_type);
    auto& cache = placeholder_cache();
    auto it = cache.constFind(key);
    // A QPixmap shares its data, so handing out the cached one copies no pixels.
    if (it != cache.constEnd()) return it.value();

    const int w = std::max(1, size.width()), h = std::max(1, size.height());
    QPixmap pm(w, h);
    // Placeholders are made at ratio 1; where one is painted as a card's artwork, it is scaled to
    // the card's pixels there.
    pm.setDevicePixelRatio(1.0);
    pm.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is put in the cache and returned; a
        // pixmap should not be copied while it is still being painted on.
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing, true);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(0, 0, w, h), CARD_RADIUS, CARD_RADIUS);
        p.setClipPath(clip);
        QLinearGradient g(0, 0, w, h);
        if (item_type == QLatin1String("live")) {
            g.setColorAt(0, QColor("#141826"));
            g.setColorAt(1, QColor("#080a10"));
        } else if (item_type == QLatin1String("episode")) {
            g.setColorAt(0, QColor("#1e293b"));
            g.setColorAt(1, QColor("#0f172a"));
        } else {
            g.setColorAt(0, QColor("#181d2a"));
            g.setColorAt(1, QColor("#090b10"));
        }
        p.fillRect(QRect(0, 0, w, h), g);
        stroke_card_outline(p, w, h, 20);
    }
    cache.insert(key, pm);
    return pm;
}

int static_placeholder_count() { return placeholder_cache().size(); }

QStringList _wrap_and_elide_lines(const QFont& font, const QString& text, double width_limit, int line_limit) {
    return fit_lines(text, font, width_limit, line_limit);
}

namespace {
// Above 0 it overrides the application's ratio; 0 or less leaves it in force.
double g_card_ratio_for_tests = 0;
}  // namespace

void set_card_pixel_ratio_for_tests(double ratio) { g_card_ratio_for_tests = ratio; }

double card_pixel_ratio() {
    // Before an application object exists qApp is null and the ratio is 1.
    const double dpr = g_card_ratio_for_tests > 0 ? g_card_ratio_for_tests : qApp ? qApp->devicePixelRatio() : 1.0;
    return dpr > 1.0 ? dpr : 1.0;
}

namespace {

enum class CardKind { Poster, Episode, Live };

CardKind card_kind(const QString& item_type) {
    if (item_type == QLatin1String("episode")) return CardKind::Episode;
    if (item_type == QLatin1String("live")) return CardKind::Live;
    // Any other type, an empty one included, is a poster.
    return CardKind::Poster;
}

// A transparent picture of the card's size at |dpr|, and a painter on it
// clipped to the card's rounded rectangle.
QImage blank_card(int w, int h, double dpr) {
    QImage img(std::max(1, qRound(w * dpr)), std::max(1, qRound(h * dpr)), QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    // A new QImage holds undefined pixels. They must be cleared, as the corners outside the clip
    // are never painted and would show them.
    img.fill(Qt::transparent);
    return img;
}

void begin_card_painter(QPainter& p, int w, int h) {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, w, h), CARD_RADIUS, CARD_RADIUS);
    // The clip belongs to the painter, not to the image, so every new painter on a card has to
    // come through here, as the second one in quick_card does.
    p.setClipPath(clip);
}

void paint_card_base(QPainter& p, CardKind kind, const QImage& art, int w, int h) {
    switch (kind) {
        case CardKind::Episode: episode_base(p, art, w, h); return;
        case CardKind::Live: live_base(p, art, w, h); return;
        case CardKind::Poster: poster_base(p, art, w, h); return;
    }
}

// The rating chip (posters only), which the cards over the placeholder
// keep with their lower layer: ratings repeat far more than titles.
void paint_card_rating(QPainter& p, CardKind kind, int w, const QString& rating) {
    if (kind == CardKind::Poster) poster_rating(p, w, rating);
}

void paint_card_title(QPainter& p, CardKind kind, int w, int h, const QString& title) {
    switch (kind) {
        case CardKind::Episode: episode_texts(p, w, h, title); return;
        case CardKind::Live: live_texts(p, w, h, title); return;
        case CardKind::Poster: poster_title(p, w, h, title); return;
    }
}

QImage usable_art(const QImage& artwork) {
    // Turns empty artwork into a null image, so the bases need to test only isNull to choose their
    // glyph.
    return (artwork.isNull() || artwork.width() <= 0 || artwork.height() <= 0) ? QImage() : artwork;
}

// The lower layers and rating chips of the cards made without their own
// artwork, by size, kind, pixel ratio, rating and whether the placeholder
// stands for the artwork; emptied when it holds more than BASE_CACHE_KEEP.
constexpr int BASE_CACHE_KEEP = 48;
QHash<QString, QImage>& card_base_cache() {
    static QHash<QString, QImage> cache;
    return cache;
}

QPixmap quick_card(bool over_placeholder, const QSize& size, const QString& title, const QString& rating,
                   const QString& item_type) {
    const int w = std::max(1, size.width()), h = std::max(1, size.height());
    const double dpr = card_pixel_ratio();
    const CardKind kind = card_kind(item_type);
    // All that changes the lower layers must be in this key, or a card would get another's base.
    // The rating counts for posters alone, as the other kinds paint none; leaving it out lets them
    // share one base.
    const QString key = QStringLiteral("%1x%2|%3|%4|%5|%6")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(int(kind))
                            .arg(dpr)
                            .arg(over_placeholder ? QLatin1Char('p') : QLatin1Char('-'))
                            .arg(kind == CardKind::Poster ? rating : QString());
    auto& cache = card_base_cache();
    auto it = cache.constFind(key);
    if (it == cache.constEnd()) {
        // Cleared before the insert, the cache holds at most 48 entries: the 49th distinct key
        // empties it and starts again with one. The iterator is stale after that and is taken anew
        // from the insert.
        if (cache.size() >= BASE_CACHE_KEEP) cache.clear();
        QImage base = blank_card(w, h, dpr);
        {
            // This painter has to finish before the image goes into the cache.
            QPainter p(&base);
            begin_card_painter(p, w, h);
            const QImage art =
                over_placeholder ? usable_art(get_static_placeholder(size, item_type).toImage()) : QImage();
            paint_card_base(p, kind, art, w, h);
            paint_card_rating(p, kind, w, rating);
        }
        it = cache.insert(key, base);
    }
    // The title is painted on a copy, as the cached picture must stay without one for the next
    // card. The copy keeps the pixel ratio, so the coordinates still hold.
    QImage card = it->copy();
    {
        QPainter p(&card);
        begin_card_painter(p, w, h);
        paint_card_title(p, kind, w, h, title);
    }
    return QPixmap::fromImage(std::move(card));
}

}  // namespace

QImage compose_card_image(const QImage& artwork, const QSize& size, const QString& title, const QString& rating,
                          const QString& item_type, double dpr) {
    const int w = std::max(1, size.width()), h = std::max(1, size.height());
    // The negated test also turns a NaN ratio into 1, which a plain dpr < 1.0 would let through.
    if (!(dpr >= 1.0)) dpr = 1.0;
    // Everything from here on works on this local image and the arguments. Reading a cache, a
    // pixmap or card_pixel_ratio here would tie the function to the GUI thread, which is why the
    // ratio is passed in.
    QImage card = blank_card(w, h, dpr);
    QPainter p(&card);
    begin_card_painter(p, w, h);
    const CardKind kind = card_kind(item_type);
    // The base fills the whole card, so it has to come before chip and title.
    paint_card_base(p, kind, usable_art(artwork), w, h);
    paint_card_rating(p, kind, w, rating);
    paint_card_title(p, kind, w, h, title);
    // The painter must let go of the image before it is returned; otherwise it would still be
    // active on it while the result is handed over.
    p.end();
    return card;
}

QPixmap compose_unified_pixmap(const QPixmap& artwork, const QSize& size, const QString& title,
                               const QString& rating, const QString& item_type) {
    // Made at the screen's pixel ratio: on a scaled desktop its texts and
    // artwork are as sharp as what is painted around it.
    return QPixmap::fromImage(compose_card_image(artwork.isNull() ? QImage() : artwork.toImage(), size, title,
                                                 rating, item_type, card_pixel_ratio()));
}

QPixmap compose_card_over_placeholder(const QSize& size, const QString& title, const QString& rating,
                                      const QString& item_type) {
    // The placeholder counts as artwork here, so the kind's glyph is not drawn; for a live card it
    // is fitted into the pod like a logo.
    return quick_card(true, size, title, rating, item_type);
}

QPixmap compose_card_without_artwork(const QSize& size, const QString& title, const QString& rating,
                                     const QString& item_type) {
    return quick_card(false, size, title, rating, item_type);
}

}  // namespace orvu
