#pragma once
// The showcase's rules without widgets: frame geometry, move durations,
// what a release, a wheel step or a timer tick does, the dots' layout and the
// glow layers of a position. The widget (HeroCarousel) only feeds events in.
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QVector>
#include <QPair>

namespace orvu {

namespace hero {

inline constexpr int V_PAD = 24;
inline constexpr int SLIDE_GAP = 18;
inline constexpr int HERO_ROTATE_MS = 7000;
inline constexpr int ARROW_BOX = 46;
inline constexpr int ARROW_INSET = 22;
inline constexpr int SWIPE_PX = 60;
inline constexpr int CLICK_SLOP_PX = 8;
inline constexpr double WHEEL_STEP_S = 0.3;

// Frame size for a widget width: (max(300, W - 64), clamp(int(cw / 3.6), 200, 420)).
QSize geometry_for_width(int width);
int natural_height(int width);
// The frame centred in a W x H widget.
QRectF frame_rect(int width, int height);
// Slide i at position p, in widget coordinates.
QRectF slide_rect(const QRectF& frame, int i, double pos);
// The two arrow squares, vertically centred on the frame.
QRectF left_arrow_rect(const QRectF& frame);
QRectF right_arrow_rect(const QRectF& frame);

// Duration of an animated move over |distance| slides.
int move_duration_ms(double distance);

// The slide under a point: among the slides within one slide of |pos| that
// hold it, the one nearest to the position; -1 outside the frame or none.
int index_at(const QRectF& frame, int count, double pos, const QPointF& point);

// What a left-button release on the showcase does.
enum class Release { Nothing, Next, Prev, Button, OpenCurrent, GoToSlide };
struct ReleaseInput {
    int count = 0;            // films
    double dx = 0;            // release x - press x
    bool arrows_shown = false;  // arrow visibility > 0.2
    bool on_left_arrow = false;
    bool on_right_arrow = false;
    bool button_pressed = false;  // a call-to-action button was pressed
    int slide_under = -1;     // index_at the release point
    int current = 0;          // _index
};
Release decide_release(const ReleaseInput& in);

// Horizontal wheel: +1 = prev, -1 = next, 0 = not a step (throttled, or the
// event is not horizontal). |consumed| tells whether the showcase keeps the
// event (horizontal turns) or hands it to the page.
struct WheelDecision {
    bool consumed = false;
    int step = 0;  // -1 prev, +1 next, 0 none
};
WheelDecision decide_wheel(int angle_x, int angle_y, double now_s, double last_step_s);

// Auto-advance guard at a tick.
bool may_auto_advance(int count, bool pointer_over, bool visible, bool window_active);
// The target of an automatic step: the next slide, or back to 0 after the last.
int auto_next_index(int index, int count);

// Dots: rectangles for |count| dots at position |pos| in a widget |width| wide.
QVector<QRectF> dot_rects(int count, double pos, int width);
int dot_alpha(int i, double pos);
// The first dot whose rectangle grown by 4 px sideways and 8 px up and down
// holds the point; -1 when none.
int dot_at(int count, double pos, int width, const QPointF& point);

// Films in view at a position and their weights (glow cross-fade).
QVector<QPair<int, double>> glow_layers(double pos, int count);

}  // namespace hero

}  // namespace orvu
