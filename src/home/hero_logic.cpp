/*
 * Stateless functions that turn a widget size, a fractional slide position and raw input numbers
 * into rectangles, hit results and decisions. The frame is computed first, slides and arrows are
 * placed from it, and index_at tests against slide_rect, so hits match the painted places. The
 * decide functions only say what to do; the caller carries it out and has to remember the time of
 * the last wheel step.
 */
#include "home/hero_logic.h"

#include "home/paint_kit.h"

#include <algorithm>
#include <cmath>

namespace orvu::hero {

QSize geometry_for_width(int width) {
    const Metrics m(width);
    return QSize(m.hero_w, m.hero_h);
}

int natural_height(int width) { return geometry_for_width(width).height() + 2 * V_PAD; }

QRectF frame_rect(int width, int height) {
    const QSize s = geometry_for_width(width);
    return QRectF((width - s.width()) / 2, (height - s.height()) / 2, s.width(), s.height());
}

// Slides sit one frame width plus SLIDE_GAP apart: at pos 1.25 in a 1000 px frame, slide 1 is
// shifted by -254.5 px.
QRectF slide_rect(const QRectF& frame, int i, double pos) {
    return frame.translated((i - pos) * (frame.width() + SLIDE_GAP), 0);
}

QRectF left_arrow_rect(const QRectF& frame) {
    return QRectF(frame.left() + ARROW_INSET, frame.center().y() - ARROW_BOX / 2.0, ARROW_BOX, ARROW_BOX);
}

QRectF right_arrow_rect(const QRectF& frame) {
    return QRectF(frame.right() - ARROW_INSET - ARROW_BOX, frame.center().y() - ARROW_BOX / 2.0, ARROW_BOX,
                  ARROW_BOX);
}

// Half a slide takes 240 ms, one slide 320 and two slides 380.
int move_duration_ms(double d) { return int(std::max(240.0, std::min(380.0, d * 320.0))); }

int index_at(const QRectF& frame, int count, double pos, const QPointF& point) {
    if (!frame.contains(point)) return -1;
    int best = -1;
    double best_d = 0;
    for (int i = 0; i < count; ++i) {
        const double d = std::abs(i - pos);
        if (d >= 1.0) continue;
        if (!slide_rect(frame, i, pos).contains(point)) continue;
        if (best < 0 || d < best_d) {
            best = i;
            best_d = d;
        }
    }
    return best;
}

Release decide_release(const ReleaseInput& in) {
    if (in.count <= 0) return Release::Nothing;
    // A drag to the left has a negative dx and brings the next slide. Travel above 8 and up to 60
    // px is neither a swipe nor a click.
    if (std::abs(in.dx) > SWIPE_PX) return in.dx < 0 ? Release::Next : Release::Prev;
    if (std::abs(in.dx) > CLICK_SLOP_PX) return Release::Nothing;
    if (in.arrows_shown) {
        if (in.on_left_arrow) return Release::Prev;
        if (in.on_right_arrow) return Release::Next;
    }
    if (in.button_pressed) return Release::Button;
    if (in.slide_under < 0) return Release::Nothing;
    return in.slide_under == in.current ? Release::OpenCurrent : Release::GoToSlide;
}

WheelDecision decide_wheel(int ax, int ay, double now_s, double last_step_s) {
    WheelDecision d;
    if (!(std::abs(ax) > std::abs(ay) && ax != 0)) return d;
    // Set before the throttle test, so turns that come too soon are still kept from the page.
    d.consumed = true;
    if (now_s - last_step_s < WHEEL_STEP_S) return d;
    d.step = ax > 0 ? -1 : +1;
    return d;
}

bool may_auto_advance(int count, bool pointer_over, bool visible, bool window_active) {
    return count >= 2 && !pointer_over && visible && window_active;
}

int auto_next_index(int index, int count) { return index + 1 < count ? index + 1 : 0; }

QVector<QRectF> dot_rects(int count, double pos, int width) {
    QVector<QRectF> out;
    if (count <= 0) return out;
    QVector<double> widths;
    double total = 0;
    // Between the first and the last slide the q values add up to 1, so the row keeps its width
    // during a move: 5 dots take 30 + 12 + 24 = 66 px.
    for (int i = 0; i < count; ++i) {
        const double q = std::max(0.0, 1.0 - std::abs(i - pos));
        widths << 6 + 12 * q;
        total += widths.last();
    }
    total += 6.0 * (count - 1);
    double x = (width - total) / 2.0;
    for (int i = 0; i < count; ++i) {
        out << QRectF(x, 7, widths[i], 6);
        x += widths[i] + 6;
    }
    return out;
}

int dot_alpha(int i, double pos) {
    const double q = std::max(0.0, 1.0 - std::abs(i - pos));
    return int(61 + 194 * q);
}

int dot_at(int count, double pos, int width, const QPointF& point) {
    const QVector<QRectF> rects = dot_rects(count, pos, width);
    // The grown rectangles of neighbours overlap by 2 px; the lower index wins there.
    for (int i = 0; i < rects.size(); ++i)
        if (rects[i].adjusted(-4, -8, 4, 8).contains(point)) return i;
    return -1;
}

QVector<QPair<int, double>> glow_layers(double pos, int n) {
    QVector<QPair<int, double>> out;
    if (n <= 0) return out;
    // Position 1.25 gives slide 1 the weight 0.75 and slide 2 the weight 0.25. The early return
    // for n <= 0 keeps the clamp bounds in order.
    const double p = std::clamp(pos, 0.0, double(n - 1));
    const int i = int(std::floor(p));
    const double f = p - i;
    if (1.0 - f > 0.001) out.append({i, 1.0 - f});
    if (f > 0.001 && i + 1 < n) out.append({i + 1, f});
    return out;
}

}  // namespace orvu::hero
