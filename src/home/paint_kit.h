#pragma once
// The home page's paint kit: design tokens, fonts, card and showcase sizes for
// a content width, path and picture primitives. Everything on the home page
// and in the film pop-up is painted by hand from these pieces.
//
// GUI thread only: the font and shadow caches are unsynchronised.
#include <QBrush>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QPen>
#include <QPixmap>
#include <QRectF>
#include <QStringList>

namespace orvu {

// Design tokens (colours; radii in px).
struct Theme {
    static const QColor BG;           // page canvas
    static const QColor SURFACE;      // card body under the picture
    static const QColor SURFACE_HI;   // placeholder gradient start
    static const QColor ACCENT;       // progress bar, primary button, glow fallback
    static const QColor ACCENT_TEXT;  // episode capsule text
    static const QColor TEXT;         // rail titles
    static const QColor GOLD;         // rating star of the film cards
    static const QColor STAR_YELLOW;  // rating star of the showcase
    static const QColor HEART_RED;    // filled favourite heart
    static const QColor SKY;          // quality badge (HD)
    static const QColor AMBER;        // quality badge (4K)
    static const QColor BLUE_SOFT;    // clock icon, genre line, check mark
    static const QColor BLUE_PALE;    // date badge text, "listed" button text
    static constexpr int RADIUS_CARD = 14;
    static constexpr int RADIUS_HERO = 20;
    static constexpr int RADIUS_CONTINUE = 12;
    // Font families, most wanted first.
    static const QStringList& FAMILIES();
};

// Card and showcase sizes for the home page's content width.
struct Metrics {
    explicit Metrics(int content_width = 1200);

    int width = 1200;
    int poster_w = 168;
    int poster_h = 252;
    int cont_w = 292;
    int cont_h = 164;
    int title_px = 20;
    int margin = 32;
    int hero_w = 1136;
    int hero_h = 315;

    bool operator==(const Metrics& o) const;
    bool operator!=(const Metrics& o) const { return !(*this == o); }
};

// Episode capsule constants.
inline constexpr int EP_PILL_FONT_PX = 11;
inline constexpr int EP_PILL_FONT_MIN_PX = 10;
inline constexpr int EP_PILL_PAD_X = 8;
inline constexpr int EP_PILL_PAD_Y = 3;
inline constexpr int EP_PILL_BORDER = 1;

// Nearest integer, halves to even (2.5 -> 2, 3.5 -> 4).
int round_half_even(double v);

// ---- colours and fonts ----------------------------------------------------

QColor rgba_colour(int r, int g, int b, int a = 255);
// A copy of |c| with alpha |a| truncated to an integer and clamped to 0..255.
QColor with_alpha(const QColor& c, double a);

// The family list, pixel size max(6, px rounded half to even), the weight,
// antialiasing preferred, absolute letter spacing when not 0.
QFont make_font(double px, int weight = QFont::Normal, double letter_spacing = 0.0);
// make_font kept per (px to one decimal, weight, spacing); never emptied.
const QFont& font_cached(double px, int weight = QFont::Normal, double spacing = 0.0);

// ---- paths and pictures ---------------------------------------------------

QPainterPath rr_path(const QRectF& rect, double radius);
QPainterPath rect_path(const QRectF& rect);

// |picture| scaled to cover w x h (device pixels: w and h times |ratio|)
// without distortion and cropped: centred horizontally, the excess height cut
// at |anchor_y| (0 keeps the top, 0.5 the middle). Null for a null picture.
QPixmap scaled_cover(const QPixmap& picture, double w, double h, double ratio = 1.0, double anchor_y = 0.5);
QImage scaled_cover(const QImage& picture, double w, double h, double ratio = 1.0, double anchor_y = 0.5);
// A brush that paints |cover|, a picture in device pixels (|ratio| of them a
// logical pixel), with its top-left corner at |at|.
QBrush cover_brush(const QPixmap& cover, const QPointF& at, double ratio);

// A blurred opaque black rounded rectangle on a (w + 2 blur) x (h + 2 blur)
// pixmap, drawn small and scaled up. Cached per (w, h, radius, blur); the
// cache is emptied whole when a new entry would make it hold more than 24.
QPixmap soft_shadow(double w, double h, double radius, double blur);
int soft_shadow_cache_size();

// A solid pen with round caps and joins unless told otherwise.
QPen make_pen(const QColor& colour, double width, Qt::PenCapStyle cap = Qt::RoundCap,
          Qt::PenJoinStyle join = Qt::RoundJoin);

}  // namespace orvu
