// The painted glyphs of the settings window: the header gear, the navigation
// icons, the account avatar and the information-tile icons.
#include "settings/settings_controls.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace orvu {

namespace {

// Alpha runs from 0 to 255, so 12 is roughly 5 percent white; the frames below use such values as
// faint tints that let the background show through.
QColor white(int alpha) { return QColor(255, 255, 255, alpha); }

// Round caps and joins soften the ends and corners of strokes a pixel or two wide, and make lines
// that only touch at their end points look joined.
QPen round_pen(const QColor& color, double width) {
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// Widget y grows downward, so angles turn clockwise on screen, starting at the right: with centre
// (20, 20) and radius 10.5, 90 degrees gives (20, 30.5), below the centre.
QPointF polar(const QPointF& c, double radius, double degrees) {
    const double a = qDegreesToRadians(degrees);
    return {c.x() + radius * std::cos(a), c.y() + radius * std::sin(a)};
}

}  // namespace

// ---- header badge ---------------------------------------------------------------------------

SettingsHeaderBadge::SettingsHeaderBadge(QWidget* parent) : QWidget(parent) { setFixedSize(40, 40); }

void SettingsHeaderBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(white(24), 1));
    p.setBrush(white(12));
    // The rectangle is inset by 1 because the 1 px pen straddles its edge: the stroke reaches from
    // 0.5 to 39.5 and is not clipped by the 40 px widget.
    p.drawRoundedRect(QRectF(1, 1, 38, 38), 11, 11);
    const QPointF c(20, 20);
    const double inner = 7.8, outer = 10.5, step = 60.0;
    QPainterPath gear;
    // Each pass adds one tooth as four points, at -21, -12, +12 and +21 degrees around its centre
    // angle. Tooth 0 ends at 21 degrees and tooth 1 starts at 39, so the line joining them forms
    // the valley.
    for (int i = 0; i < 6; ++i) {
        const double a = i * step;
        const QPointF pts[] = {polar(c, inner, a - 0.35 * step), polar(c, outer, a - 0.2 * step),
                               polar(c, outer, a + 0.2 * step), polar(c, inner, a + 0.35 * step)};
        for (int k = 0; k < 4; ++k) {
            // Just the very first point may open the outline. A moveTo for each tooth would split
            // the gear into six separate shapes with no body between them.
            if (i == 0 && k == 0)
                gear.moveTo(pts[k]);
            else
                gear.lineTo(pts[k]);
        }
    }
    // Draws the last valley, from 321 degrees at the end of tooth 5 to tooth 0's start at -21,
    // which is 339.
    gear.closeSubpath();
    QPainterPath hole;
    hole.addEllipse(c, 3.4, 3.4);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // Subtracting the hole leaves the centre unpainted, so the badge's own tint shows there and no
    // background colour has to be matched.
    p.drawPath(gear.subtracted(hole));
}

// ---- navigation icons -------------------------------------------------------------------------

void paint_nav_icon(QPainter& p, const QString& type, const QPointF& c, const QColor& color) {
    // The translation, pen and brush set below must not leak into the caller's later drawing, so
    // the state is saved here and restored after the last branch. All coordinates in between are
    // relative to |c|. An unknown |type| draws nothing, and antialiasing is left as the caller set
    // it.
    p.save();
    p.translate(c);
    p.setPen(round_pen(color, 1.8));
    // Clears whatever brush the caller had, which would otherwise fill the closed outlines.
    p.setBrush(Qt::NoBrush);
    if (type == QLatin1String("general")) {
        p.drawEllipse(QPointF(0, 0), 7.5, 7.5);
        p.drawLine(QPointF(-7.5, 0), QPointF(7.5, 0));
        p.drawEllipse(QRectF(-3.8, -7.5, 7.6, 15));
    } else if (type == QLatin1String("subtitles")) {
        p.drawRoundedRect(QRectF(-7.5, -5.5, 15, 11), 2.2, 2.2);
        p.drawLine(QPointF(-4.5, -1.2), QPointF(4.5, -1.2));
        p.drawLine(QPointF(-4.5, 2.4), QPointF(1.5, 2.4));
    } else if (type == QLatin1String("audio")) {
        const QPointF speaker[] = {{-6.5, -2.5}, {-3.2, -2.5}, {1, -5.5}, {1, 5.5}, {-3.2, 2.5}, {-6.5, 2.5}};
        p.drawPolygon(speaker, 6);
        // drawArc counts in sixteenths of a degree, counter-clockwise from the right. Starting at
        // -60 and spanning 120 gives a wave that bulges away from the speaker.
        p.drawArc(QRectF(2, -4.5, 5, 9), -60 * 16, 120 * 16);
    } else if (type == QLatin1String("player")) {
        p.drawRoundedRect(QRectF(-7.5, -6, 15, 9.8), 2, 2);
        p.drawLine(QPointF(0, 3.8), QPointF(0, 6.2));
        p.drawLine(QPointF(-3.8, 6.2), QPointF(3.8, 6.2));
    } else if (type == QLatin1String("playback")) {
        p.drawEllipse(QPointF(0, 0), 7.2, 7.2);
        const QPointF tri[] = {{-1.8, -3.2}, {3.4, 0}, {-1.8, 3.2}};
        // Set after the ring is drawn, so that only the triangle is filled.
        p.setBrush(color);
        p.drawPolygon(tri, 3);
    } else if (type == QLatin1String("parental")) {
        QPainterPath shackle;
        shackle.moveTo(-3.5, -1);
        shackle.lineTo(-3.5, -4.2);
        // Unlike drawArc, arcTo takes whole degrees. It starts at the left (180) and sweeps
        // clockwise over the top. The rectangle's centre lies at y -4.2, exactly where the left
        // leg ended, so the arc joins without a kink.
        shackle.arcTo(QRectF(-3.5, -7.2, 7, 6), 180, -180);
        shackle.lineTo(3.5, -1);
        p.drawPath(shackle);
        p.drawRoundedRect(QRectF(-5.5, -1, 11, 8.5), 2, 2);
        p.drawEllipse(QPointF(0, 3), 1.2, 1.2);
    } else if (type == QLatin1String("account")) {
        p.drawEllipse(QPointF(0, -4.5), 3.6, 3.6);
        QPainterPath body;
        body.moveTo(-6.8, 7.5);
        body.quadTo(-6.8, 1.5, 0, 1.5);
        body.quadTo(6.8, 1.5, 6.8, 7.5);
        p.drawPath(body);
    } else if (type == QLatin1String("cache")) {
        for (double y : {-7.0, -1.5, 4.0}) p.drawRoundedRect(QRectF(-7, y, 14, 4), 2, 2);
    } else if (type == QLatin1String("about")) {
        p.drawEllipse(QPointF(0, 0), 7.5, 7.5);
        p.drawLine(QPointF(0, -0.8), QPointF(0, 4));
        // The dot is filled without an outline; the 1.8 pen would widen its radius from 1.15 to
        // 2.05.
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QPointF(0, -3.6), 1.15, 1.15);
    } else if (type == QLatin1String("logout")) {
        const QPointF door[] = {{2, -6.5}, {-5.5, -6.5}, {-5.5, 6.5}, {2, 6.5}};
        p.drawPolyline(door, 4);
        p.drawLine(QPointF(-1, 0), QPointF(6.5, 0));
        const QPointF head[] = {{3.5, -3.5}, {7, 0}, {3.5, 3.5}};
        p.drawPolyline(head, 3);
    }
    p.restore();
}

// ---- profile avatar ---------------------------------------------------------------------------

ModernProfileAvatar::ModernProfileAvatar(QWidget* parent) : QWidget(parent) { setFixedSize(52, 52); }

void ModernProfileAvatar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(0, 0, 50, 50);
    bg.setColorAt(0, QColor(20, 28, 44));
    bg.setColorAt(1, QColor(9, 13, 20));
    p.setPen(QPen(white(22), 1.2));
    p.setBrush(bg);
    p.drawRoundedRect(QRectF(1, 1, 50, 50), 15, 15);
    p.setPen(QPen(QColor(241, 245, 249, 55), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(1.5, 1.5, 49, 49), 14.5, 14.5);

    // The gradient runs down the widget, not down each shape, so head and shoulders share one
    // light-to-dark fade. Above y 14 and below 40 the end colours simply continue.
    QLinearGradient person(0, 14, 0, 40);
    person.setColorAt(0, QColor(QStringLiteral("#f1f5f9")));
    person.setColorAt(1, QColor(QStringLiteral("#94a3b8")));
    QPainterPath glyph;
    glyph.addEllipse(QPointF(26, 19.5), 6.5, 6.5);
    QPainterPath body;
    body.moveTo(14, 38);
    body.quadTo(15.5, 29, 26, 29);
    body.quadTo(36.5, 29, 38, 38);
    body.closeSubpath();
    // The head ends at y 26 and the shoulders start at 29. They must not overlap: the path's
    // default odd-even fill would leave a shared area empty.
    glyph.addPath(body);
    p.setPen(Qt::NoPen);
    p.setBrush(person);
    p.drawPath(glyph);

    // The dark 2.2 pen straddles the circle's edge, so the green shows to a radius of 3.4 and the
    // dark rim reaches 5.6, which separates the dot from the avatar behind it.
    p.setPen(QPen(QColor(QStringLiteral("#07090e")), 2.2));
    p.setBrush(QColor(QStringLiteral("#10b981")));
    p.drawEllipse(QPointF(42, 42), 4.5, 4.5);
}

// ---- tile icon ----------------------------------------------------------------------------------

ModernSpecIcon::ModernSpecIcon(const QString& icon_type, QWidget* parent) : QWidget(parent), _icon_type(icon_type) {
    setFixedSize(32, 32);
}

// The frame is painted for every type; an unknown |_icon_type| leaves it empty. Each branch starts
// with a white 1.5 outline pen and no brush, and the solid shapes replace both for themselves.
void ModernSpecIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(white(20), 1));
    p.setBrush(white(10));
    p.drawRoundedRect(QRectF(1, 1, 30, 30), 9, 9);
    const QPen pen = round_pen(Qt::white, 1.5);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const QString& t = _icon_type;
    if (t == QLatin1String("engine")) {
        const QPointF bolt[] = {{17, 6}, {10, 16}, {15.5, 16}, {14.5, 26}, {22, 14.5}, {16.5, 14.5}};
        p.setPen(round_pen(Qt::white, 0.8));
        p.setBrush(white(220));
        p.drawPolygon(bolt, 6);
    } else if (t == QLatin1String("protocol")) {
        p.drawEllipse(QRectF(6.5, 6.5, 19, 19));
        p.drawLine(QPointF(6.5, 16), QPointF(25.5, 16));
        p.drawEllipse(QRectF(11.5, 6.5, 9, 19));
    } else if (t == QLatin1String("latency")) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        const double xs[] = {8, 12.6, 17.2, 21.8};
        const double hs[] = {5, 8.5, 12, 15.5};
        // The bars share the baseline y 25 and grow upward, so the top is 25 minus the height: 20
        // for the first bar and 9.5 for the last. The radius 1.4 is half the width, which rounds
        // the ends fully.
        for (int i = 0; i < 4; ++i) p.drawRoundedRect(QRectF(xs[i], 25 - hs[i], 2.8, hs[i]), 1.4, 1.4);
    } else if (t == QLatin1String("rocket")) {
        QPainterPath body;
        body.moveTo(16, 5.5);
        body.quadTo(22.5, 9.5, 21.5, 18);
        body.lineTo(24.5, 21);
        body.lineTo(21.5, 21);
        body.lineTo(19, 19.5);
        body.lineTo(13, 19.5);
        body.lineTo(10.5, 21);
        body.lineTo(7.5, 21);
        body.lineTo(10.5, 18);
        // The left side mirrors the right around x 16 and ends at the starting point; a change to
        // one side needs the same change on the other.
        body.quadTo(9.5, 9.5, 16, 5.5);
        body.closeSubpath();
        p.setPen(round_pen(Qt::white, 0.8));
        p.setBrush(white(220));
        p.drawPath(body);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(QStringLiteral("#07090e")));
        p.drawEllipse(QPointF(16, 13), 2, 2);
    } else if (t == QLatin1String("calendar")) {
        p.drawRoundedRect(QRectF(6, 8, 20, 16), 3, 3);
        p.drawLine(QPointF(6, 13.5), QPointF(26, 13.5));
        p.drawLine(QPointF(10.5, 5.5), QPointF(10.5, 9));
        p.drawLine(QPointF(21.5, 5.5), QPointF(21.5, 9));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(16, 18.5), 1.8, 1.8);
    } else if (t == QLatin1String("devices")) {
        p.drawRoundedRect(QRectF(5.5, 7.5, 14, 10), 1.5, 1.5);
        p.drawLine(QPointF(12.5, 17.5), QPointF(12.5, 20.5));
        p.drawLine(QPointF(9.5, 20.5), QPointF(15.5, 20.5));
        // The opaque fill hides the part of the monitor under the second device: the monitor
        // reaches x 19.5 and this one starts at 18. It must therefore be drawn after the monitor.
        p.setBrush(QColor(QStringLiteral("#07090e")));
        p.drawRoundedRect(QRectF(18, 11.5, 8, 13), 1.5, 1.5);
        p.drawLine(QPointF(21, 21.5), QPointF(23, 21.5));
    } else if (t == QLatin1String("server")) {
        p.drawRoundedRect(QRectF(5.5, 7.5, 21, 7), 2, 2);
        p.drawRoundedRect(QRectF(5.5, 17.5, 21, 7), 2, 2);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(9, 11), 1.6, 1.6);
        p.drawEllipse(QPointF(9, 21), 1.6, 1.6);
    } else if (t == QLatin1String("shield")) {
        QPainterPath shield;
        shield.moveTo(7.5, 7.5);
        shield.lineTo(24.5, 7.5);
        shield.quadTo(24.5, 17, 16, 24.5);
        shield.quadTo(7.5, 17, 7.5, 7.5);
        p.drawPath(shield);
        const QPointF check[] = {{11.5, 15}, {14.5, 18}, {20.5, 12}};
        p.drawPolyline(check, 3);
    } else if (t == QLatin1String("storage")) {
        // The rows are 7 high and 7 apart, so neighbours share an edge. The dots below sit at each
        // row's top plus 3.5, its middle; move both lists together.
        for (double y : {6.0, 13.0, 20.0}) p.drawRoundedRect(QRectF(6, y, 20, 7), 3, 3);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(QStringLiteral("#34d399")));
        for (double y : {9.5, 16.5, 23.5}) p.drawEllipse(QPointF(22, y), 1.4, 1.4);
    }
}

}  // namespace orvu
