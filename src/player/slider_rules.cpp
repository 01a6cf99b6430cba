/*
 * Holds the slider's and bubble's arithmetic as functions without state, so that painting and
 * pointer handling share one set of limits.
 */
#include "player/slider_rules.h"

#include "core/item_text.h"

#include <algorithm>
#include <cmath>

namespace orvu {

double clamp_unit(double v) {
    if (!(v >= 0.0)) return 0.0;  // also NaN
    return std::min(1.0, v);
}

// Agrees with the divisor below from width 34 upwards; a narrower bar still gets 10 px to draw.
double slider_track_length(int width) { return std::max(10, width - 2 * SLIDER_MARGIN); }

double slider_ratio_for_x(double x, int width) {
    return clamp_unit((x - SLIDER_MARGIN) / std::max(1, width - 2 * SLIDER_MARGIN));
}

double slider_wheel_value(double value, int angle_delta_y) {
    if (angle_delta_y == 0) return value;
    return clamp_unit(value + (angle_delta_y > 0 ? SLIDER_WHEEL_STEP : -SLIDER_WHEEL_STEP));
}

double slider_drawn_value(double drawn, double value, bool dragging) {
    // From 0.50 to 0.52 jumps; from 0.500 to 0.504 draws 0.5016.
    if (dragging || std::fabs(value - drawn) > 0.005) return value;
    return drawn + (value - drawn) * 0.4;
}

QString volume_bubble_text(double ratio) {
    // nearbyint follows the default rounding mode: to nearest, halves to even.
    return QLatin1Char('%') + QString::number(static_cast<int>(std::nearbyint(clamp_unit(ratio) * 100.0)));
}

QString time_bubble_text(double ratio, qint64 duration_ms) {
    return _format_time_ms(static_cast<qint64>(std::trunc(clamp_unit(ratio) * static_cast<double>(duration_ms))));
}

int bubble_body_width(int text_advance) { return std::max(38, text_advance + 14); }

int bubble_window_x(int anchor_x, int window_width, int parent_left, int parent_width) {
    const int x = static_cast<int>(anchor_x - window_width / 2.0);  // truncated toward zero
    // The left limit is applied last and wins if the parent is too narrow. With a parent at 0,
    // 1010 wide, a 60 px bubble anchored at 1000 moves from 970 to 942.
    return std::max(parent_left + BUBBLE_EDGE_MARGIN,
                    std::min(parent_left + parent_width - window_width - BUBBLE_EDGE_MARGIN, x));
}

int bubble_window_y(int anchor_y) { return anchor_y - BUBBLE_HEIGHT - BUBBLE_GAP; }

}  // namespace orvu
