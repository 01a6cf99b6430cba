#pragma once
// The arithmetic of the player's slider (time line and volume) and of its
// value bubble, apart from the widget. No widget headers.
#include <QString>
#include <QtGlobal>

namespace orvu {

constexpr int SLIDER_MARGIN = 12;         // the track runs from x 12 to width - 12
constexpr int SLIDER_CENTRE_Y = 14;
constexpr int SLIDER_HEIGHT = 28;
constexpr int SLIDER_PRESS_SNAP_PX = 8;   // a press this close to the hover point takes the shown time
constexpr int SLIDER_SCRUB_PX = 10;       // a time-bar press scrubs once moved this far
constexpr double SLIDER_WHEEL_STEP = 0.05;
constexpr int BUBBLE_HEIGHT = 27;         // body 22 + 2 + 3
constexpr int BUBBLE_GAP = 3;             // between the bubble's lower edge and the bar
constexpr int BUBBLE_EDGE_MARGIN = 8;     // kept inside the control bar's window

double clamp_unit(double v);
// The drawn (and bubble) track length: max(10, width - 24).
double slider_track_length(int width);
// A pointer x as a value: (x - 12) / max(1, width - 24), clamped to 0..1.
double slider_ratio_for_x(double x, int width);
// The value after one wheel notch (vertical delta; 0 leaves it).
double slider_wheel_value(double value, int angle_delta_y);
// The drawn value after |value| is set: it jumps while dragging or for a
// change above 0.005, otherwise it eases 40 % of the way.
double slider_drawn_value(double drawn, double value, bool dragging);

// "%80": the percentage rounded to the nearest whole number, halves to even.
QString volume_bubble_text(double ratio);
// The time a time-bar ratio stands for: trunc(ratio x duration), formatted.
QString time_bubble_text(double ratio, qint64 duration_ms);
// The bubble body's width for a text advance: max(38, advance + 14).
int bubble_body_width(int text_advance);
// The bubble window's left edge: centred on the anchor, then kept 8 px
// inside the parent window [parent_left, parent_left + parent_width).
int bubble_window_x(int anchor_x, int window_width, int parent_left, int parent_width);
// The bubble window's top edge for an anchor at the bar's top edge.
int bubble_window_y(int anchor_y);

}  // namespace orvu
