#pragma once
// The program's one dark look: palette, page metrics, the style sheets every
// window sets on itself, the hero text column and its shade, the dark title
// bar of the main window and the heart outline of every favourite control.
#include <QColor>
#include <QLinearGradient>
#include <QPainterPath>
#include <QString>
#include <QVector>
#include <QtGlobal>
#include <functional>
#include <utility>

class QWidget;

namespace orvu {

// Palette.
inline constexpr const char APP_BG[] = "#0a0c10";                      // rgb(10, 12, 16)
inline constexpr const char APP_BORDER[] = "rgba(255, 255, 255, 0.05)";  // hairlines

// Page metrics (device pixels).
inline constexpr int PAGE_PAD_TOP = 32;      // top inner margin of the top bar
inline constexpr int PAGE_PAD_X = 32;        // horizontal page padding
inline constexpr int PAGE_TITLE_H = 30;      // page title label height
inline constexpr int PAGE_TOP_BAR_H = 64;    // top bar height
inline constexpr int PAGE_CONTENT_TOP = 94;  // top inner margin of the category panel

// Application style sheet (placeholders filled with APP_BG / APP_BORDER at load).
extern const QString DARK_STYLESHEET;
// Context menus of the cards.
extern const QString CARD_MENU_QSS;
// The settings window's subtitle-language and audio-language boxes.
extern const QString COMBO_DARK_STYLE;

// APP_BG with the integer part of |alpha| clamped to 0..255.
QColor app_bg_color(double alpha = 255);

// Maximum width of the hero's text column for a hero |w| pixels wide.
int hero_text_column_width(double w, bool is_portrait = false);
// Right edge of that column, measured from the hero's left edge.
int hero_text_column_right(double w, bool is_portrait = false);

// (position 0..1, alpha 0..255) stops of the shade behind the hero text.
using ShadeStop = std::pair<double, int>;
QVector<ShadeStop> hero_shade_stops(double w, bool is_portrait = false);
// Horizontal gradient from x = 0 to x = w built from those stops.
QLinearGradient make_hero_text_shade(double w, bool is_portrait = false);

// The heart outline around (cx, cy); 1.1 * size wide, from 0.4 * size above
// the centre to its tip 0.5 * size below it.
QPainterPath make_apple_heart_path(double cx, double cy, double size = 18);
QPainterPath make_heart_path(double cx, double cy, double size = 18);
QPainterPath make_plump_heart_path(double cx, double cy, double size = 18);

// "#RRGGBB" -> COLORREF (blue * 65536 + green * 256 + red); 0 for a bad text.
quint32 colorref_from_hex(const QString& hex);

// Gives |window| a dark title bar whose caption and text take the given
// colours (#RRGGBB). Does nothing where the window system has no such call.
void apply_windows_dark_titlebar(QWidget* window, const QString& bg_color_hex = QString::fromLatin1(APP_BG),
                                 const QString& text_color_hex = QStringLiteral("#ffffff"));

// Test seam: routes the title bar attribute calls of apply_windows_dark_titlebar
// to |setter| (native window id, attribute, 4-byte value -> 0 on success) as if
// the platform supported them; an empty function restores the platform layer.
using WindowAttributeSetter = std::function<long(quintptr, int, quint32)>;
void set_window_attribute_setter_for_tests(WindowAttributeSetter setter);

}  // namespace orvu
