#pragma once
// The page's and the rails' scrolling rules without widgets: wheel steps,
// paging, card layout, arrow states and the click-versus-drag threshold.
#include <QPoint>
#include <QVector>

namespace orvu {

struct WheelStep {
    enum Kind { Ignore, Jump, Ease, HandToPage };
    Kind kind = Ignore;
    double delta = 0.0;  // scroll bar units (Jump: immediate, Ease: eased)
};

// Page: Ctrl passes the event on; a pixel delta (touchpad) jumps by minus its
// vertical part; else a vertical notch eases by -0.9 x dy (120 -> 108 px).
WheelStep page_wheel_step(bool ctrl, const QPoint& pixel_delta, const QPoint& angle_delta);
// Rail: Ctrl passes on; horizontal turns, or Shift, scroll the rail (a pixel
// delta at once, a notch eased by -1.2 x delta = 144 px); vertical turns go
// to the page.
WheelStep rail_wheel_step(bool ctrl, bool shift, const QPoint& pixel_delta, const QPoint& angle_delta);

// One arrow click: max(200, 82 % of the viewport).
int rail_page_step(int viewport_width);

// Card positions of a rail: the first card at margin - 8 (so its picture
// starts at the page margin), each next one after the previous card's width.
struct RailLayout {
    QVector<int> xs;
    int row_width = 0;
};
RailLayout rail_layout(const QVector<int>& card_widths, int margin, int rail_width);

struct ArrowState {
    bool shown = false;
    bool prev_active = false;
    bool next_active = false;
};
ArrowState rail_arrow_state(int value, int maximum);

// A card press turns into a drag once the pointer has moved more than 6 px
// horizontally; the vertical offset plays no part.
inline constexpr int CARD_DRAG_THRESHOLD = 6;
bool card_drag_started(const QPoint& press_global, const QPoint& now_global);

// Removal animation of a continue card at eased value v: the card's fade, and
// the x of a card that stood at x0 to its right.
double removal_fade(double v);
int removal_shift_x(int x0, int step, double v);

}  // namespace orvu
