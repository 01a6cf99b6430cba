/*
 * Draws the player's round buttons with QPainter at fixed pixel coordinates, with no image files.
 * The shared base holds the hover, tip and ring flags; events and setters change the state and
 * call update(), and the next paintEvent reads it and draws the whole button afresh. Painting goes
 * from back to front: disc, glyph, then the keyboard ring over both. The coordinates are written
 * for the size each constructor hands to the base, so size and drawing have to change together.
 */
#include "player/player_buttons.h"

#include "player/button_texts.h"
#include "ui/focus_ring.h"
#include "ui/glass_tooltip.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>

namespace orvu {

namespace {

QColor white(int alpha) { return QColor(255, 255, 255, alpha); }

// A round cap runs half the pen's width past the end of a stroke. The circular arrows pass FlatCap
// so that the arc's open end stops exactly at its angle.
QPen glyph_pen(const QColor& colour, double width, Qt::PenCapStyle cap = Qt::RoundCap) {
    return QPen(colour, width, Qt::SolidLine, cap, Qt::RoundJoin);
}

// Qt counts arc angles in sixteenths of a degree, positive counter-clockwise.
int arc16(double degrees) { return static_cast<int>(degrees * 16.0); }

// Saving and restoring the painter keeps the caller's pen and brush, so a glyph can mix filled
// parts with strokes. NoPen keeps the shape at its given size, without an outline widening it.
void fill_polygon(QPainter& p, const QColor& colour, std::initializer_list<QPointF> points) {
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(QPolygonF(QVector<QPointF>(points)));
    p.restore();
}

void fill_rounded(QPainter& p, const QColor& colour, const QRectF& rect, double radius) {
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(rect, radius, radius);
    p.restore();
}

// The pressed or hovered disc of the icon and skip buttons.
void draw_state_disc(QPainter& p, const QRectF& disc, bool pressed, bool hovered) {
    // Pressed wins over hovered in the alphas below. When a disc is drawn, its pen and brush stay
    // set on the painter, so callers set their own for the glyph afterwards.
    if (!pressed && !hovered) return;
    p.setPen(QPen(white(pressed ? 60 : 30), 1.0));
    p.setBrush(white(pressed ? 45 : 22));
    p.drawEllipse(disc);
}

// Shared by the skip seconds and the speed text. The negative spacing pulls the characters
// together so that a text such as "1.5x" takes less width inside the disc.
QFont small_bold_font() {
    QFont f(QStringLiteral("Segoe UI"));
    f.setPointSizeF(8);
    f.setBold(true);
    f.setLetterSpacing(QFont::AbsoluteSpacing, -0.4);
    return f;
}

}  // namespace

// ---- PlayerPaintedButton ------------------------------------------------------------------

PlayerPaintedButton::PlayerPaintedButton(int size, const QString& tip, QWidget* parent)
    : QPushButton(parent), _tip_text(tip) {
    setFixedSize(size, size);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setFlat(true);
}

void PlayerPaintedButton::enterEvent(QEvent* event) {
    QPushButton::enterEvent(event);
    // Set even when no tip may be shown; PremiumEpisodeNavButton combines it with isEnabled() when
    // it paints.
    _hovered = true;
    update();
    _show_tip();
}

// tip_allowed() is asked at every showing, so a changed text or enabled state counts from the next
// time on. The flag remembers that this button put up the shared tooltip.
void PlayerPaintedButton::_show_tip() {
    if (!tip_allowed()) return;
    _tip_shown = true;
    ModernGlassTooltip::show_tip(this, _tip_text, QStringLiteral("top"));
}

void PlayerPaintedButton::leaveEvent(QEvent* event) {
    QPushButton::leaveEvent(event);
    _hovered = false;
    update();
    // The flag still catches a tip whose text was emptied while it was up.
    if (_tip_shown || !_tip_text.isEmpty()) ModernGlassTooltip::hide_tip();
    _tip_shown = false;
}

void PlayerPaintedButton::set_keyboard_ring(bool on) {
    // Setting the same state again neither repaints nor shows the tip a second time.
    if (_ring == on) return;
    _ring = on;
    update();
    if (on)
        _show_tip();
    else
        hide_tip();
}

void PlayerPaintedButton::hide_tip() {
    // The tooltip is shared, so a button that has not shown its tip leaves alone one that another
    // button may have up.
    if (_tip_shown) ModernGlassTooltip::hide_tip();
    _tip_shown = false;
}

void PlayerPaintedButton::paint_keyboard_ring(QPainter& p) const {
    if (!_ring) return;
    // A circle round the button's disc, inside its square.
    const double inset = FOCUS_RING_WIDTH / 2.0;
    // Half the ring's width comes off each side. With a width of 2, for example, a 40 px button
    // gives a 38 px square, and the radius of 19 makes it a circle.
    const QRectF ring = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    paint_focus_ring(p, ring, ring.width() / 2.0);
}

// ---- PremiumIconButton --------------------------------------------------------------------

PremiumIconButton::PremiumIconButton(const QString& icon_type_, const QString& tooltip, QWidget* parent)
    : PlayerPaintedButton(40, tooltip, parent), _icon_type(icon_type_) {}

void PremiumIconButton::set_icon_type(const QString& kind) {
    _icon_type = kind;
    update();
}

// The tip is replaced whatever the icon type, while only the "speed" glyph reads the rate.
void PremiumIconButton::set_playback_rate(double rate) {
    _playback_rate = rate;
    set_tip_text(playback_rate_tip(rate));
    update();
}

void PremiumIconButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool pressed = isDown();
    const bool hovered = is_hovered();
    // The 37 px disc is centred on (20, 20); with half of its 1 px pen it spans 1 to 39 and is not
    // clipped by the 40 px square.
    draw_state_disc(p, QRectF(1.5, 1.5, 37, 37), pressed, hovered);
    const QColor colour((pressed || hovered) ? QStringLiteral("#ffffff") : QStringLiteral("#cbd5e1"));
    p.setBrush(Qt::NoBrush);
    p.setPen(glyph_pen(colour, 1.8));

    // A kind that matches no branch gets no glyph, only the disc and the ring.
    if (_icon_type == QLatin1String("subtitle")) {
        p.drawRoundedRect(QRectF(10, 13, 20, 14), 3, 3);
        p.drawLine(QPointF(14, 18), QPointF(20, 18));
        p.drawLine(QPointF(14, 22), QPointF(26, 22));
    } else if (_icon_type == QLatin1String("audio")) {
        // The headband is the upper half of a circle, from 3 o'clock counter-clockwise to 9
        // o'clock. It ends at (28, 19) and (12, 19), where the two straight sides take over.
        p.drawArc(QRectF(12, 11, 16, 16), 0, arc16(180));
        p.drawLine(QPointF(12, 19), QPointF(12, 25));
        p.drawLine(QPointF(28, 19), QPointF(28, 25));
        fill_rounded(p, colour, QRectF(10.5, 20, 3.5, 7), 1.5);
        fill_rounded(p, colour, QRectF(26, 20, 3.5, 7), 1.5);
    } else if (_icon_type == QLatin1String("fullscreen")) {
        // The middle point of each triple is the corner itself, here the outermost one, so the
        // four brackets point outwards.
        const QPointF corners[4][3] = {{{12, 18}, {12, 12}, {18, 12}},
                                       {{22, 12}, {28, 12}, {28, 18}},
                                       {{12, 22}, {12, 28}, {18, 28}},
                                       {{22, 28}, {28, 28}, {28, 22}}};
        for (const auto& c : corners) p.drawPolyline(c, 3);
    } else if (_icon_type == QLatin1String("exit_fullscreen")) {
        // Here the middle points lie nearest the centre, so the brackets point inwards.
        const QPointF corners[4][3] = {{{11, 16}, {16, 16}, {16, 11}},
                                       {{29, 16}, {24, 16}, {24, 11}},
                                       {{11, 24}, {16, 24}, {16, 29}},
                                       {{29, 24}, {24, 24}, {24, 29}}};
        for (const auto& c : corners) p.drawPolyline(c, 3);
    } else if (_icon_type == QLatin1String("restart")) {
        p.setPen(glyph_pen(colour, 2.4, Qt::FlatCap));
        // From 9 o'clock counter-clockwise through the bottom: 180 + 268 = 448, that is 88
        // degrees, just right of the top. The upper left quarter stays open, and the arrowhead,
        // from x 23 to its tip at 15.5, covers the arc's end.
        p.drawArc(QRectF(9, 9, 22, 22), arc16(180), arc16(268));
        fill_polygon(p, colour, {{15.5, 9}, {23, 4.25}, {23, 13.75}});
        fill_polygon(p, colour, {{17, 20.5}, {23.5, 17}, {23.5, 24}});
    } else if (_icon_type == QLatin1String("aspect_ratio")) {
        p.drawRoundedRect(QRectF(10, 13, 20, 14), 2.5, 2.5);
        p.drawLine(QPointF(14, 20), QPointF(26, 20));
        p.drawLine(QPointF(14, 17), QPointF(14, 23));
        p.drawLine(QPointF(26, 17), QPointF(26, 23));
    } else if (_icon_type == QLatin1String("speed")) {
        if (is_normal_playback_rate(_playback_rate)) {
            // From -30 to 210 degrees over the top, leaving a 120 degree gap at the bottom of the
            // gauge.
            p.drawArc(QRectF(11, 11, 18, 18), arc16(-30), arc16(240));
            p.drawLine(QPointF(20, 20), QPointF(24, 15));
            p.setBrush(colour);
            // The outline pen is still set, so the hub's radius is 1.5 plus half of 1.8, or 2.4.
            p.drawEllipse(QPointF(20, 20), 1.5, 1.5);
        } else {
            p.setFont(small_bold_font());
            p.setPen(colour);
            // Taking 1 px off the top moves the centre of the text down by half a pixel.
            p.drawText(QRectF(rect()).adjusted(0, 1, 0, 0), Qt::AlignCenter,
                       playback_rate_text(_playback_rate) + QLatin1Char('x'));
        }
    }
    paint_keyboard_ring(p);
}

// ---- PremiumSkipButton ----------------------------------------------------------------------

PremiumSkipButton::PremiumSkipButton(int seconds_, bool is_forward_, QWidget* parent)
    : PlayerPaintedButton(42, skip_button_tip(seconds_, is_forward_), parent),
      _seconds(seconds_),
      _is_forward(is_forward_) {}

void PremiumSkipButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool pressed = isDown();
    const bool hovered = is_hovered();
    // 21 is the middle of the 42 px square; the offsets in this method are measured from it.
    draw_state_disc(p, QRectF(21 - 19.5, 21 - 19.5, 39, 39), pressed, hovered);
    const QColor colour((pressed || hovered) ? QStringLiteral("#ffffff") : QStringLiteral("#e2e8f0"));
    p.setBrush(Qt::NoBrush);
    p.setPen(glyph_pen(colour, 2.6, Qt::FlatCap));
    const QRectF circle(21 - 12, 21 - 12, 24, 24);
    if (_is_forward) {
        // A negative span runs clockwise: from 3 o'clock through the bottom to 92 degrees, just
        // left of the top, where the arrowhead hides the end.
        p.drawArc(circle, 0, arc16(-268));
        fill_polygon(p, colour, {{25.5, 9}, {17.5, 9 - 5.25}, {17.5, 9 + 5.25}});
    } else {
        p.drawArc(circle, arc16(180), arc16(268));
        // The mirror image of the forward head: each x is 42 minus its counterpart, as in 42 -
        // 25.5 = 16.5.
        fill_polygon(p, colour, {{16.5, 9}, {24.5, 9 - 5.25}, {24.5, 9 + 5.25}});
    }
    p.setFont(small_bold_font());
    p.setPen(colour);
    p.drawText(QRectF(21 - 15, 21 - 15 + 1.2, 30, 30), Qt::AlignCenter, QString::number(_seconds));
    paint_keyboard_ring(p);
}

// ---- PremiumEpisodeNavButton ------------------------------------------------------------------

PremiumEpisodeNavButton::PremiumEpisodeNavButton(bool is_next_, QWidget* parent)
    : PlayerPaintedButton(40, QString::fromUtf8(is_next_ ? "Sonraki Bölüm (N)" : "Önceki Bölüm (P)"), parent),
      _is_next(is_next_) {}

void PremiumEpisodeNavButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool enabled = isEnabled();
    // The hover flag can be set on a disabled button too, so it counts only while the button is
    // enabled. Qt repaints a widget when its enabled state changes, so no setter is needed for
    // that.
    const bool hovered = enabled && is_hovered();
    p.setPen(QPen(white(enabled ? (hovered ? 75 : 24) : 12), 1.2));
    p.setBrush(white(enabled ? (hovered ? 34 : 14) : 6));
    p.drawEllipse(QRectF(1.5, 1.5, 37, 37));
    const QColor colour = !enabled ? white(45) : QColor(hovered ? QStringLiteral("#ffffff") : QStringLiteral("#cbd5e1"));
    if (_is_next) {
        fill_polygon(p, colour, {{13.5, 13.5}, {23.5, 20}, {13.5, 26.5}});
        fill_rounded(p, colour, QRectF(25, 13.5, 2.5, 13), 1.2);
    } else {
        // Mirrors the next glyph about x = 20: the bar at 25 to 27.5 becomes 12.5 to 15.
        fill_rounded(p, colour, QRectF(12.5, 13.5, 2.5, 13), 1.2);
        fill_polygon(p, colour, {{26.5, 13.5}, {16.5, 20}, {26.5, 26.5}});
    }
    paint_keyboard_ring(p);
}

// ---- VectorPlayButton ------------------------------------------------------------------------

VectorPlayButton::VectorPlayButton(QWidget* parent) : PlayerPaintedButton(50, QString(), parent) {}

void VectorPlayButton::set_playing(bool playing) {
    _is_playing = playing;
    update();
}

void VectorPlayButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool hovered = is_hovered();
    if (hovered) {
        // Has to come before the disc, which is opaque and covers the middle. Only the rim outside
        // it shows, where the alpha falls from 40 at radius 20 to 0 at 25.
        QRadialGradient glow(QPointF(25, 25), 25);
        glow.setColorAt(0.0, QColor(203, 213, 225, 120));
        glow.setColorAt(0.8, QColor(203, 213, 225, 40));
        glow.setColorAt(1.0, QColor(203, 213, 225, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(QPointF(25, 25), 25, 25);
    }
    QLinearGradient fill(0, 0, 50, 50);
    fill.setColorAt(0.0, QColor(hovered ? "#f1f5f9" : "#94a3b8"));
    fill.setColorAt(0.5, QColor(hovered ? "#cbd5e1" : "#64748b"));
    fill.setColorAt(1.0, QColor(hovered ? "#64748b" : "#475569"));
    p.setBrush(fill);
    p.setPen(QPen(white(hovered ? 110 : 65), 1.4));
    p.drawEllipse(QRectF(3, 3, 44, 44));
    if (_is_playing) {
        // The two bars lie evenly about the centre: 19 and 31 are both 6 px from 25.
        fill_rounded(p, Qt::white, QRectF(19, 17, 3.8, 16), 1.8);
        fill_rounded(p, Qt::white, QRectF(27.2, 17, 3.8, 16), 1.8);
    } else {
        // The corners average to x = 25.3, so the triangle looks centred although its box lies to
        // the right.
        fill_polygon(p, Qt::white, {{21, 16}, {34, 25}, {21, 34}});
    }
    paint_keyboard_ring(p);
}

// ---- VectorBackButton -------------------------------------------------------------------------

VectorBackButton::VectorBackButton(QWidget* parent)
    : PlayerPaintedButton(38, QString::fromUtf8("Geri Dön (ESC)"), parent) {}

void VectorBackButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool hovered = is_hovered();
    p.setPen(QPen(white(hovered ? 75 : 32), 1.2));
    p.setBrush(white(hovered ? 48 : 20));
    p.drawEllipse(QRectF(1, 1, 36, 36));
    p.setBrush(Qt::NoBrush);
    p.setPen(glyph_pen(QColor(hovered ? QStringLiteral("#ffffff") : QStringLiteral("#e2e8f0")), 2.0));
    // The shaft stops half a pixel short of the tip at x = 14, so its round cap stays within the
    // caps of the two head strokes.
    p.drawLine(QPointF(23, 19), QPointF(14.5, 19));
    p.drawLine(QPointF(18.5, 15), QPointF(14, 19));
    p.drawLine(QPointF(18.5, 23), QPointF(14, 19));
    paint_keyboard_ring(p);
}

// ---- VectorVolumeButton -----------------------------------------------------------------------

VectorVolumeButton::VectorVolumeButton(QWidget* parent) : PlayerPaintedButton(40, QString(), parent) {}

// Leaves the level alone, so unmuting brings back the waves of the level before.
void VectorVolumeButton::set_muted(bool muted) {
    _is_muted = muted;
    update();
}

void VectorVolumeButton::set_volume_level(double level) {
    _volume_level = level;
    // A level above 0.001 also clears an earlier set_muted(true), so a caller that sets both has
    // to set the level first.
    _is_muted = level <= 0.001;
    update();
}

// The bounds are strict: 0.8 gives 2 waves, 0.5 gives 1 and 0.05 gives 0. A level of 0.001 or less
// gives the cross even when the muted flag is off.
int VectorVolumeButton::wave_count() const {
    if (_is_muted || _volume_level <= 0.001) return -1;
    if (_volume_level > 0.5) return 2;
    return _volume_level > 0.05 ? 1 : 0;
}

void VectorVolumeButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool hovered = is_hovered();
    p.setPen(QPen(white(hovered ? 75 : 24), 1.2));
    p.setBrush(white(hovered ? 34 : 14));
    p.drawEllipse(QRectF(1.5, 1.5, 37, 37));
    const QColor colour(hovered ? QStringLiteral("#ffffff") : QStringLiteral("#cbd5e1"));
    fill_polygon(p, colour, {{12, 17}, {15, 17}, {20, 13}, {20, 27}, {15, 23}, {12, 23}});
    p.setBrush(Qt::NoBrush);
    const int waves = wave_count();
    if (waves < 0) {
        p.setPen(glyph_pen(QColor(hovered ? QStringLiteral("#f87171") : QStringLiteral("#ef4444")), 1.8));
        p.drawLine(QPointF(24, 17), QPointF(29, 23));
        p.drawLine(QPointF(29, 17), QPointF(24, 23));
        // This path returns early, so it has to paint the ring itself.
        paint_keyboard_ring(p);
        return;
    }
    p.setPen(glyph_pen(colour, 1.8));
    // Both arcs face right, from -45 to 45 degrees about x = 21.5; the inner one reaches x = 26.5
    // and the outer one 29.
    if (waves >= 1) p.drawArc(QRectF(16.5, 15, 10, 10), arc16(-45), arc16(90));
    if (waves >= 2) p.drawArc(QRectF(14, 11.5, 15, 15), arc16(-45), arc16(90));
    paint_keyboard_ring(p);
}

}  // namespace orvu
