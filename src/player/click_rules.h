#pragma once
// The mouse rules of the video page as a small state machine: a single left
// click toggles play once the double-click interval has passed, a double click
// toggles full screen (undoing a single click that fired just before it), a
// drag is no click, and any press or move wakes the controls. The page feeds
// it events with clock readings and carries out the returned actions.
// No widget headers.
#include <QPoint>
#include <Qt>
#include <optional>

namespace orvu {

class VideoClickRules {
public:
    static constexpr int CLICK_DELAY_MS = 320;       // single click fires after this
    static constexpr double AFTER_DOUBLE_S = 0.4;    // presses and releases ignored after a double click
    static constexpr double DOUBLE_REPEAT_S = 0.25;  // a second double-click report is ignored
    static constexpr double UNDO_WINDOW_S = 0.55;    // a single click this recent is undone by a double click
    static constexpr int DRAG_PX = 8;                // Manhattan distance that makes a press a drag

    struct Actions {
        bool wake = false;               // wake the player controls
        bool start_timer = false;        // (re)start the single-click timer
        bool stop_timer = false;         // stop the single-click timer
        int toggle_play = 0;             // how many times to toggle play
        bool toggle_fullscreen = false;
        bool accept = false;             // the event is consumed
    };

    Actions press(Qt::MouseButton button, const QPoint& pos, double now);
    Actions move(const QPoint& pos, double now);
    Actions release(Qt::MouseButton button, double now);
    Actions double_click(Qt::MouseButton button, double now);
    // The single-click timer fired.
    Actions timer_fired(double now);

    double dbl_click_time() const { return _dbl_click_time; }
    double last_single_click_time() const { return _last_single_click_time; }
    bool press_pending() const { return _press_pos.has_value(); }
    bool is_drag() const { return _is_drag; }

private:
    double _dbl_click_time = 0.0;
    double _last_single_click_time = 0.0;
    std::optional<QPoint> _press_pos;
    bool _is_drag = false;
};

}  // namespace orvu
