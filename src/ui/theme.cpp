// Colours, hero column geometry, heart outline and the dark title bar.
#include "ui/theme.h"

#include "platform/window_chrome.h"

#include <QWidget>
#include <algorithm>
#include <cmath>

namespace orvu {

// The alpha is on the 0 to 255 scale, truncated and clamped; NaN is caught first because casting
// it to int is undefined.
QColor app_bg_color(double alpha) {
    QColor color(10, 12, 16);
    const int a = std::isnan(alpha) ? 0 : static_cast<int>(std::clamp(std::trunc(alpha), 0.0, 255.0));
    color.setAlpha(a);
    return color;
}

namespace {

// Integer part of a width; NaN counts as 0, huge values are bounded.
int whole_width(double w) {
    if (std::isnan(w)) return 0;
    // The bound keeps the cast within int and leaves room for the padding and margin sums made on
    // the result.
    return static_cast<int>(std::clamp(std::trunc(w), -1.0e8, 1.0e8));
}

}  // namespace

// Landscape takes 60% of the width, portrait the width less 410, both held between 640 and 1120. A
// width of 1500 gives 900 or 1090; a landscape width of 1000 gives 600, raised to 640.
int hero_text_column_width(double w, bool is_portrait) {
    const int iw = whole_width(w);
    const int wanted = is_portrait ? iw - 410 : whole_width(0.6 * w);
    return std::min(1120, std::max(640, wanted));
}

int hero_text_column_right(double w, bool is_portrait) {
    return PAGE_PAD_X + hero_text_column_width(w, is_portrait);
}

QVector<ShadeStop> hero_shade_stops(double w, bool is_portrait) {
    const int iw = std::max(1, whole_width(w));
    // The text column's right edge as a fraction of the width. The 640 minimum can push it past 1
    // in a narrow window, so the cap leaves at least 0.04 for the fade.
    const double e = std::min(0.96, static_cast<double>(hero_text_column_right(iw, is_portrait)) / iw);
    const double end = std::min(1.0, e + 0.32);
    const double s = end - e;
    // Nearly opaque behind the text, then fading out after it. With e at 0.5 the stops fall at 0,
    // 0.275, 0.5, 0.5992, 0.7208 and 0.82.
    return {
        {0.0, 255}, {0.55 * e, 248}, {e, 205}, {e + 0.31 * s, 120}, {e + 0.69 * s, 40}, {end, 0},
    };
}

QLinearGradient make_hero_text_shade(double w, bool is_portrait) {
    const int iw = std::max(1, whole_width(w));
    QLinearGradient gradient(0, 0, iw, 0);
    for (const ShadeStop& stop : hero_shade_stops(iw, is_portrait)) {
        gradient.setColorAt(std::clamp(stop.first, 0.0, 1.0), app_bg_color(stop.second));
    }
    return gradient;
}

// The outline is drawn on a grid for size 20 and scaled from there. It spans -11 to 11 across and
// -8 to 10 down, so size 20 gives a heart 22 wide and 18 high, reaching further below cy than
// above it.
QPainterPath make_apple_heart_path(double cx, double cy, double size) {
    const double s = size / 20.0;
    auto pt = [&](double x, double y) { return QPointF(cx + x * s, cy + y * s); };
    QPainterPath path;
    path.moveTo(pt(0, -3.4));
    path.cubicTo(pt(-1.2, -5.8), pt(-3.6, -8.0), pt(-6.6, -8.0));
    path.cubicTo(pt(-9.8, -8.0), pt(-11.0, -4.8), pt(-11.0, -2.0));
    path.cubicTo(pt(-11.0, 2.2), pt(-6.4, 6.2), pt(0, 10.0));
    path.cubicTo(pt(6.4, 6.2), pt(11.0, 2.2), pt(11.0, -2.0));
    path.cubicTo(pt(11.0, -4.8), pt(9.8, -8.0), pt(6.6, -8.0));
    path.cubicTo(pt(3.6, -8.0), pt(1.2, -5.8), pt(0, -3.4));
    path.closeSubpath();
    return path;
}

QPainterPath make_heart_path(double cx, double cy, double size) { return make_apple_heart_path(cx, cy, size); }

QPainterPath make_plump_heart_path(double cx, double cy, double size) {
    return make_apple_heart_path(cx, cy, size);
}

// Swaps #rrggbb into the blue-green-red order of a Windows COLORREF: "#141a29" becomes 0x00291a14.
// A wrong length, a missing # or unreadable digits give 0, which is black.
quint32 colorref_from_hex(const QString& hex) {
    const QString text = hex.trimmed();
    if (text.size() != 7 || !text.startsWith(QLatin1Char('#'))) return 0;
    bool ok = false;
    const uint rgb = text.midRef(1).toUInt(&ok, 16);
    if (!ok) return 0;
    const quint32 red = (rgb >> 16) & 0xFF;
    const quint32 green = (rgb >> 8) & 0xFF;
    const quint32 blue = rgb & 0xFF;
    return blue * 65536u + green * 256u + red;
}

namespace {

// Holds one setter for the whole process, empty until a test installs one; installing an empty one
// brings the real call back.
WindowAttributeSetter& test_setter() {
    static WindowAttributeSetter setter;
    return setter;
}

}  // namespace

void set_window_attribute_setter_for_tests(WindowAttributeSetter setter) { test_setter() = std::move(setter); }

void apply_windows_dark_titlebar(QWidget* window, const QString& bg_color_hex, const QString& text_color_hex) {
    const WindowAttributeSetter& fake = test_setter();
    // An installed setter skips the platform check, so the calls can be observed on any system.
    if (!fake && !window_chrome_supported()) return;
    if (window == nullptr) return;
    const WindowAttributeSetter set_attribute =
        fake ? fake : WindowAttributeSetter([](quintptr handle, int attribute, quint32 value) {
            return set_window_chrome_attribute(handle, attribute, value);
        });
    // winId() creates the native window if there is none yet, so this call can have that side
    // effect.
    const quintptr handle = static_cast<quintptr>(window->winId());
    if (handle == 0) return;
    // A nonzero result counts as failure, and only then is the older attribute tried.
    if (set_attribute(handle, WINDOW_ATTR_DARK_MODE, 1) != 0) {
        set_attribute(handle, WINDOW_ATTR_DARK_MODE_OLD, 1);
    }
    // Windows versions without the colour attributes keep the plain dark bar.
    set_attribute(handle, WINDOW_ATTR_CAPTION_COLOR, colorref_from_hex(bg_color_hex));
    set_attribute(handle, WINDOW_ATTR_TEXT_COLOR, colorref_from_hex(text_color_hex));
    set_attribute(handle, WINDOW_ATTR_BORDER_COLOR, colorref_from_hex(QStringLiteral("#141a29")));
}

}  // namespace orvu
