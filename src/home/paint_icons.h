#pragma once
// Small vector icons, the picture placeholder, shadowed text and the badge
// ("chip") of the home page, all painted with antialiasing. Coordinates are
// the icon's centre unless told otherwise.
#include "home/paint_kit.h"

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QString>

class QPainter;

namespace orvu {

void paint_star(QPainter* p, double cx, double cy, double r, const QColor& colour);
// The theme's heart (make_apple_heart_path), |size| wide, centred at (cx, cy).
QPainterPath heart_path(double cx, double cy, double size);
void paint_heart(QPainter* p, double cx, double cy, double size, bool filled, const QColor& colour,
                 double width = 1.7);
void paint_clock(QPainter* p, double cx, double cy, double r, const QColor& colour, double width = 1.3);
void paint_play(QPainter* p, double cx, double cy, double size, const QColor& colour);
void paint_plus(QPainter* p, double cx, double cy, double size, const QColor& colour, double width = 2.0);
void paint_check(QPainter* p, double cx, double cy, double size, const QColor& colour, double width = 2.0);
void paint_close_x(QPainter* p, double cx, double cy, double size, const QColor& colour, double width = 1.8);
// |direction| "right" points right; anything else points left.
void paint_chevron(QPainter* p, double cx, double cy, double size, const QColor& colour, const QString& direction,
                   double width = 2.2);
// (x, y, w, h) is the badge's rectangle, not a centre.
void paint_hq_icon(QPainter* p, double x, double y, double w, double h, const QColor& colour);
// Gradient fill of |clip| plus a film symbol at the centre of |rect|.
void paint_placeholder(QPainter* p, const QRectF& rect, const QPainterPath& clip);
// The text in black at |shadow_alpha| 1.2 px lower, then in |colour| at the
// baseline (x, y), in the painter's font.
void draw_text_shadowed(QPainter* p, double x, double y, const QString& text, const QColor& colour = Qt::white,
                        int shadow_alpha = 150);

// Options of draw_chip; an invalid colour means "none", a negative radius
// means fully rounded (h / 2).
struct ChipStyle {
    QColor border;          // outline colour, none by default
    QString icon;           // "", "star", "clock" or "hq"
    QColor icon_colour;     // default per icon
    double radius = -1.0;
    double pad = 8.0;
    double border_width = 1.0;
    bool dry = false;       // measure only
    double max_w = 0.0;     // widest the badge may be (its text elided); 0: no limit
};

// Paints a badge of height |h| at (x, y) and returns its width, so badges can
// be laid side by side. With style.dry nothing is painted (|p| may be null).
// A badge wider than style.max_w is cut to it and its text elided.
double draw_chip(QPainter* p, double x, double y, double h, const QString& text, const QFont& font,
                 const QColor& fg, const QColor& bg, const ChipStyle& style = ChipStyle());

}  // namespace orvu
