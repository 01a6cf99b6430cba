#pragma once
// The finished card picture of every card grid: artwork cropped or fitted to
// the card, shades, rating chip, title and border inside a rounded rectangle,
// plus the painters the grid's overlays share (heart button, rating chip,
// star) and the gradient placeholders. Gui only, no widgets; GUI thread,
// but for compose_card_image.
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainterPath>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

class QPainter;

namespace orvu {

// Shared with the card painter's hit tests.
inline constexpr int CARD_BADGE_INSET = 8;   // chip, heart and remove badge from the card's edges
inline constexpr int CARD_HEART_D = 28;      // diameter of the heart button and the remove badge
inline constexpr int CARD_CHIP_H = 24;       // height of the rating chip
inline constexpr int CARD_CHIP_PAD = 8;      // inner padding at both ends of the chip
inline constexpr int CARD_DARK_ALPHA = 166;  // alpha of the dark fills of chip, heart and badge

// The tier of a usable rating and its colours; rating_str has one decimal.
struct RatingBadgeSpec {
    QString tier;  // "gold", "emerald", "sapphire", "slate"
    QColor base_col;
    QColor bg_start;
    QColor bg_end;
    QColor border;
    QColor star_color;
    QColor text_color;
    QString rating_str;
};

// None for a missing, unreadable or not positive rating (also "0", "0.0", "").
// Accepts text ("8.5/10", "7,8", "★ 9"), numbers or an invalid QVariant.
std::optional<RatingBadgeSpec> get_rating_badge_spec(const QVariant& rating);
inline std::optional<RatingBadgeSpec> get_rating_badge_spec(const QString& rating) {
    return get_rating_badge_spec(QVariant(rating));
}

// Closed five-pointed star, first corner straight above the centre.
// An inner radius below 0 means 0.42 x outer.
QPainterPath create_vector_star_path(double cx, double cy, double outer_r, double inner_r = -1);

// Width of the card rating chip for |rating_str| (34 + text advance).
int card_rating_badge_width(const QString& rating_str);

// The dark rating chip with its top-left corner at (x, y); nothing without a spec.
// A chip wider than |max_w| (when above 0) is cut to it and its text elided.
void draw_card_rating_badge(QPainter* p, double x, double y, const QVariant& rating, double max_w = 0);

// The round heart button centred on (cx, cy).
void draw_card_heart_button(QPainter* p, double cx, double cy, bool is_fav, bool hover = false,
                            double scale = 1.0, int glow_alpha = 0);

// The kind's gradient placeholder of |size|, made once and shared.
QPixmap get_static_placeholder(const QSize& size, const QString& item_type);
// Test seam: number of cached placeholders.
int static_placeholder_count();

// The card title's lines: fit_lines (ui/text_fit.h) in |font| at the width
// limit truncated to whole pixels: at most |line_limit| lines, each fitting
// the limit, a cut one ending in "…".
QStringList _wrap_and_elide_lines(const QFont& font, const QString& text, double width_limit,
                                  int line_limit = 2);

// The pixel ratio card pictures are made at: the application's (its
// screens' highest), at least 1.
double card_pixel_ratio();
// Test seam: card pictures at |ratio| (0: the application's again).
void set_card_pixel_ratio_for_tests(double ratio);

// The finished card picture of |size| (logical pixels) for |item_type|
// ("episode", "live", anything else: poster), made at card_pixel_ratio().
// |artwork| may be null or empty (kind's glyph card).
QPixmap compose_unified_pixmap(const QPixmap& artwork, const QSize& size, const QString& title,
                               const QString& rating, const QString& item_type);
// The same card as an image made at |dpr| (below 1: 1). Touches nothing
// shared: safe on a worker thread, where the loader composes its cards.
QImage compose_card_image(const QImage& artwork, const QSize& size, const QString& title, const QString& rating,
                          const QString& item_type, double dpr);
// The card compose_unified_pixmap makes over the kind's placeholder
// (get_static_placeholder as the artwork), and the one it makes without
// artwork, quickly: what lies under the texts is painted once per size,
// kind and pixel ratio and kept.
QPixmap compose_card_over_placeholder(const QSize& size, const QString& title, const QString& rating,
                                      const QString& item_type);
QPixmap compose_card_without_artwork(const QSize& size, const QString& title, const QString& rating,
                                     const QString& item_type);

// Font of painted card texts: "Segoe UI" (substituted where missing).
QFont card_font(double size, bool pixel_size, int weight);

}  // namespace orvu
