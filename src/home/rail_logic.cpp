/*
 * Pure arithmetic for scrolling, card placement and the removal animation. The functions keep no
 * state: each result follows from the arguments and fixed constants, and the widgets apply it.
 */
#include "home/rail_logic.h"

#include "home/paint_kit.h"

#include <algorithm>
#include <cstdlib>

namespace orvu {

WheelStep page_wheel_step(bool ctrl, const QPoint& pixel_delta, const QPoint& angle_delta) {
    if (ctrl) return {WheelStep::Ignore, 0.0};
    if (!pixel_delta.isNull()) return {WheelStep::Jump, double(-pixel_delta.y())};
    if (angle_delta.y() != 0) return {WheelStep::Ease, -0.9 * angle_delta.y()};
    return {WheelStep::Jump, 0.0};
}

WheelStep rail_wheel_step(bool ctrl, bool shift, const QPoint& pixel_delta, const QPoint& angle_delta) {
    if (ctrl) return {WheelStep::Ignore, 0.0};
    const int ax = angle_delta.x();
    const int ay = angle_delta.y();
    const bool horizontal = std::abs(ax) > std::abs(ay) || shift;
    if (!horizontal) return {WheelStep::HandToPage, 0.0};
    // Shift with a plain vertical notch has ax 0 and ay 120, so the vertical turn drives the rail:
    // -144.
    const int delta = std::abs(ax) >= std::abs(ay) ? ax : ay;
    if (pixel_delta.x() != 0) return {WheelStep::Jump, double(-pixel_delta.x())};
    return {WheelStep::Ease, -1.2 * delta};
}

int rail_page_step(int viewport_width) { return std::max(200, int(viewport_width * 0.82)); }

RailLayout rail_layout(const QVector<int>& card_widths, int margin, int rail_width) {
    RailLayout out;
    int x = margin - 8;
    for (int w : card_widths) {
        out.xs << x;
        x += w;
    }
    // With margin 48 and two 200 px cards, the cards stand at 40 and 240 and the row is 480 wide,
    // or the rail's width if greater.
    out.row_width = std::max(x + margin - 8, rail_width);
    return out;
}

ArrowState rail_arrow_state(int value, int maximum) {
    ArrowState s;
    s.shown = maximum > 0;
    s.prev_active = value > 0;
    s.next_active = value < maximum;
    return s;
}

bool card_drag_started(const QPoint& press_global, const QPoint& now_global) {
    return std::abs(now_global.x() - press_global.x()) > CARD_DRAG_THRESHOLD;
}

// Reaches 0 at v of about 0.56, so the card is gone well before its neighbours stop sliding.
double removal_fade(double v) { return 1.0 - std::min(1.0, 1.8 * v); }

int removal_shift_x(int x0, int step, double v) { return round_half_even(x0 - step * v); }

}  // namespace orvu
