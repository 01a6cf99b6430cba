/*
 * Paints two settings widgets, the language card with its flag and the preview of the subtitle
 * style. Both keep plain values, and their setters store them and ask for a repaint, so paintEvent
 * works everything out from the current values and size. draw_flag is a free function that paints
 * into any rectangle, with its shapes measured from that rectangle's sides. Layers are painted
 * from back to front, so the order of the drawing calls matters throughout.
 */
#include "settings/language_card.h"

#include "ui/focus_ring.h"

#include "core/i18n.h"
#include "settings/settings_controls.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <cmath>

namespace orvu {

namespace {

QColor white(int alpha) { return QColor(255, 255, 255, alpha); }

// A square cap runs half the pen's width past the line's end, which lets the flag's diagonals fill
// the corners; the clip cuts off the rest.
QPen square_pen(const QColor& color, double width) {
    QPen pen(color, width);
    pen.setCapStyle(Qt::SquareCap);
    return pen;
}

}  // namespace

void draw_flag(QPainter& p, const QRectF& rect, const QString& lang_code, double radius) {
    const double x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    // setClipPath replaces the painter's clip, so save and restore give the caller's own back.
    p.save();
    QPainterPath clip;
    clip.addRoundedRect(rect, radius, radius);
    p.setClipPath(clip);
    if (lang_code == QLatin1String("tr")) {
        p.fillRect(rect, QColor(QStringLiteral("#e30a17")));
        const QPointF c(x + 0.4 * w, y + 0.5 * h);
        const double outer = 0.32 * h;
        QPainterPath crescent;
        crescent.addEllipse(c, outer, outer);
        QPainterPath bite;
        // The crescent is a disc less a smaller one moved right. The cut reaches 0.08 + 0.256 =
        // 0.336 of h from the centre, past the disc's 0.32, so the shape opens on the right.
        bite.addEllipse(QPointF(c.x() + 0.08 * h, c.y()), 0.256 * h, 0.256 * h);
        QPainterPath star;
        const QPointF sc(c.x() + 0.98 * outer, c.y());
        const double star_outer = 0.125 * h, star_inner = star_outer * 0.382;
        // Ten points 36 degrees apart, outer and inner in turn, make five tips. At i = 8 the angle
        // is -108 + 288 = 180 degrees, so one tip points left, towards the crescent.
        for (int i = 0; i < 10; ++i) {
            const double a = qDegreesToRadians(-108.0 + 36.0 * i);
            const double r = (i % 2 == 0) ? star_outer : star_inner;
            const QPointF pt(sc.x() + r * std::cos(a), sc.y() + r * std::sin(a));
            if (i == 0)
                star.moveTo(pt);
            else
                star.lineTo(pt);
        }
        star.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawPath(crescent.subtracted(bite));
        p.drawPath(star);
    } else {
        // Codes other than "tr" get this flag too.
        p.fillRect(rect, QColor(QStringLiteral("#012169")));
        const QColor red(QStringLiteral("#c8102e"));
        auto diagonals = [&](const QPen& pen) {
            p.setPen(pen);
            p.drawLine(QPointF(x, y), QPointF(x + w, y + h));
            p.drawLine(QPointF(x + w, y), QPointF(x, y + h));
        };
        // Each red line goes over a wider white one, which leaves a white edge on both sides. For
        // h = 34 the cross is 9.52 white under 5.78 red, an edge of 1.87. The cross comes after
        // the diagonals to cover them in the middle.
        diagonals(square_pen(Qt::white, 0.22 * h));
        diagonals(square_pen(red, 0.085 * h));
        auto cross = [&](const QPen& pen) {
            p.setPen(pen);
            p.drawLine(QPointF(x + w / 2, y), QPointF(x + w / 2, y + h));
            p.drawLine(QPointF(x, y + h / 2), QPointF(x + w, y + h / 2));
        };
        cross(square_pen(Qt::white, 0.28 * h));
        cross(square_pen(red, 0.17 * h));
    }
    QLinearGradient sheen(0, y, 0, y + h);
    sheen.setColorAt(0, white(55));
    sheen.setColorAt(0.4, white(12));
    sheen.setColorAt(1, QColor(0, 0, 0, 30));
    p.setPen(Qt::NoPen);
    p.setBrush(sheen);
    p.drawRect(rect);
    // The border is drawn unclipped, or the clip's edge would cut into its smooth outer line.
    p.setClipping(false);
    p.setPen(QPen(white(75), 1));
    p.setBrush(Qt::NoBrush);
    // Half a pixel inwards puts the whole 1 pixel stroke inside the rectangle.
    p.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    p.restore();
}

// ---- language card ----------------------------------------------------------------------------

LanguageCardButton::LanguageCardButton(const QString& lang_code, const QString& title, const QString& subtitle,
                                       QWidget* parent)
    : QPushButton(parent), _lang_code(lang_code), _title_text(title), _sub_text(subtitle) {
    setFixedHeight(76);
    setCursor(Qt::PointingHandCursor);
    setFlat(true);
    setAttribute(Qt::WA_Hover);
    setAccessibleName(title);
    take_keys_like_a_dialog_button(this);  // Tab reaches it; Return or Space chooses it
}

void LanguageCardButton::set_selected(bool selected) {
    _is_selected = selected;
    update();
}

void LanguageCardButton::set_texts(const QString& title, const QString& subtitle) {
    _title_text = title;
    _sub_text = subtitle;
    setAccessibleName(title);
    update();
}

// paintEvent asks underMouse() instead of keeping a hover flag, so entering and leaving need no
// more than a repaint.
void LanguageCardButton::enterEvent(QEvent* event) {
    QPushButton::enterEvent(event);
    update();
}

void LanguageCardButton::leaveEvent(QEvent* event) {
    QPushButton::leaveEvent(event);
    update();
}

void LanguageCardButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const bool hovered = underMouse();
    // The inset leaves room for the outer half of the widest border, 0.75 of 1.5 pixels.
    const QRectF card = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    // Selection is tested first, so a selected card looks the same with the mouse over it.
    if (_is_selected) {
        p.setPen(QPen(QColor(241, 245, 249, 200), 1.5));
        p.setBrush(white(14));
    } else if (hovered) {
        p.setPen(QPen(white(24), 1));
        p.setBrush(white(10));
    } else {
        p.setPen(QPen(white(14), 1));
        p.setBrush(white(5));
    }
    p.drawRoundedRect(card, 14, 14);
    const double mid = height() / 2.0;
    // With the fixed height of 76, mid is 38 and the flag spans 21 to 55. It ends at x = 62, and
    // the texts begin 12 further on, at 74.
    draw_flag(p, QRectF(14, mid - 17, 48, 34), _lang_code, 7);

    p.setFont(settings_ui_font(11, QFont::Bold));
    p.setPen(Qt::white);
    // The title stops 42 before the right edge, clear of the mark, which begins at 35. The max
    // keeps a very narrow card from giving a negative width.
    p.drawText(QRectF(74, mid - 18, std::max(0.0, width() - 74.0 - 42), 20), Qt::AlignLeft | Qt::AlignVCenter,
               _title_text);
    p.setFont(settings_ui_font(9, QFont::Normal));
    p.setPen(QColor(_is_selected ? QStringLiteral("#f1f5f9") : QStringLiteral("#94a3b8")));
    p.drawText(QRectF(74, mid + 2, std::max(0.0, width() - 74.0 - 32), 18), Qt::AlignLeft | Qt::AlignVCenter,
               _sub_text);

    const QPointF mark(width() - 24.0, mid);
    if (_is_selected) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(QStringLiteral("#f1f5f9")));
        p.drawEllipse(mark, 11, 11);
        QPen pen(QColor(QStringLiteral("#07090e")), 2.2);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        const QPointF check[] = {mark + QPointF(-4.2, 0.2), mark + QPointF(-1.2, 3.4), mark + QPointF(4.4, -3.0)};
        p.drawPolyline(check, 3);
    } else {
        p.setPen(QPen(white(35), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(mark, 10, 10);
    }
    // Last, so that the ring lies on top of the card.
    if (hasFocus()) paint_focus_ring(p, card, 14);
}

// ---- subtitle preview ---------------------------------------------------------------------------

SubtitleLivePreview::SubtitleLivePreview(int font_size, const QString& color_hex, const QString& outline_style,
                                         QWidget* parent)
    : QWidget(parent), _font_size(font_size), _color_hex(color_hex), _outline_style(outline_style) {
    setFixedHeight(120);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// An empty optional leaves its value as it was, so a caller can change the size alone without
// knowing the colour or outline.
void SubtitleLivePreview::set_style(std::optional<int> font_size, std::optional<QString> color_hex,
                                    std::optional<QString> outline_style) {
    if (font_size) _font_size = *font_size;
    if (color_hex) _color_hex = *color_hex;
    if (outline_style) _outline_style = *outline_style;
    update();
}

// The sample is smaller than the real subtitle so that it fits the preview: 30 gives 17.4, cut to
// 17. Sizes up to 20 end at the minimum of 11, so they look alike here.
int SubtitleLivePreview::sample_point_size(int font_size) {
    return std::max(11, static_cast<int>(font_size * 0.58));
}

void SubtitleLivePreview::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const double w = width(), h = height();
    const QRectF panel = QRectF(rect()).adjusted(1, 1, -1, -1);
    QLinearGradient bg(0, 0, 0, h);
    bg.setColorAt(0, QColor(QStringLiteral("#1b212e")));
    bg.setColorAt(0.55, QColor(QStringLiteral("#12161f")));
    bg.setColorAt(1, QColor(QStringLiteral("#05070c")));
    p.setPen(QPen(white(24), 1));
    p.setBrush(bg);
    p.drawRoundedRect(panel, 12, 12);

    p.save();
    QPainterPath clip;
    clip.addRoundedRect(panel, 12, 12);
    // The glow is painted as a full rectangle, and this clip keeps it within the panel's round
    // corners. The restore lifts it before the texts are drawn.
    p.setClipPath(clip);
    QRadialGradient glow(QPointF(0.74 * w, 0.3 * h), 0.46 * w);
    glow.setColorAt(0, QColor(226, 232, 240, 75));
    glow.setColorAt(0.5, QColor(148, 163, 184, 30));
    glow.setColorAt(1, QColor(148, 163, 184, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawRect(panel);
    p.restore();

    QFont caption;
    caption.setFamilies({QStringLiteral("-apple-system"), QStringLiteral("BlinkMacSystemFont"),
                         QStringLiteral("Segoe UI"), QStringLiteral("Roboto")});
    caption.setPointSize(8);
    caption.setBold(true);
    p.setFont(caption);
    p.setPen(QColor(QStringLiteral("#64748b")));
    p.drawText(QRectF(16, 12, w - 32, 18), Qt::AlignLeft | Qt::AlignVCenter, t(QStringLiteral("settings_sub_preview_title")));
    p.setPen(QPen(white(14), 1));
    p.drawLine(QPointF(16, 32), QPointF(w - 16, 32));

    const QString sample = t(QStringLiteral("settings_sub_preview_sample"));
    QFont font(QStringLiteral("Arial"));
    font.setBold(true);
    font.setPointSize(sample_point_size(_font_size));
    const QFontMetricsF fm(font);
    const QRectF bounds = fm.boundingRect(sample);
    const double tw = bounds.width(), th = bounds.height();
    const double x = (w - tw) / 2.0;
    // This is the text's baseline, not its top: 94 for the fixed height of 120.
    const double y = h - 26;
    QPainterPath path;
    // The path starts from the same baseline point as the text drawn at the end, so outline and
    // letters line up.
    path.addText(QPointF(x, y), font, sample);
    if (_outline_style == QLatin1String("box")) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 185));
        // The box begins th - 2 above the baseline and ends 10 below it, which leaves room for
        // descenders, with 12 on each side.
        p.drawRoundedRect(QRectF(x - 12, y - th + 2, tw + 24, th + 8), 6, 6);
    } else if (_outline_style == QLatin1String("thick") || _outline_style == QLatin1String("thin")) {
        const bool thick = _outline_style == QLatin1String("thick");
        // The pen is centred on the letter's edge, so a width of 4 shows about 2 outside; the text
        // painted afterwards covers the inner half.
        QPen pen(QColor(0, 0, 0, thick ? 240 : 200), thick ? 4 : 2);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    } else {
        // Other style names get a soft shadow. Whole pixels are cut after adding 1.5, so it lies 1
        // or 2 to the right: x = 100.7 puts the text at 100 and the shadow at 102.
        p.setFont(font);
        p.setPen(QColor(0, 0, 0, 140));
        p.drawText(QPointF(static_cast<int>(x + 1.5), static_cast<int>(y + 1.5)), sample);
    }
    // Set again because the box and outline branches leave the caption's font on the painter.
    p.setFont(font);
    p.setPen(QColor(_color_hex));
    p.drawText(QPointF(static_cast<int>(x), static_cast<int>(y)), sample);
}

}  // namespace orvu
