/*
 * Turns left-button events into action flags, using only the press position, a drag flag and two
 * earlier click times. A release that was no drag starts the timer, and its firing toggles play; a
 * double click stops that timer or reverts the toggle. Clock readings must share one time base.
 */
#include "player/click_rules.h"

#include <cstdlib>

namespace orvu {

VideoClickRules::Actions VideoClickRules::press(Qt::MouseButton button, const QPoint& pos, double now) {
    Actions a;
    a.wake = true;
    if (button != Qt::LeftButton) return a;
    if (now - _dbl_click_time < AFTER_DOUBLE_S) {
        a.accept = true;
        return a;
    }
    _press_pos = pos;
    _is_drag = false;
    return a;
}

VideoClickRules::Actions VideoClickRules::move(const QPoint& pos, double) {
    Actions a;
    a.wake = true;
    if (_press_pos && (std::abs(pos.x() - _press_pos->x()) + std::abs(pos.y() - _press_pos->y())) > DRAG_PX) {
        _is_drag = true;
        a.stop_timer = true;
    }
    return a;
}

VideoClickRules::Actions VideoClickRules::release(Qt::MouseButton button, double now) {
    Actions a;
    if (button != Qt::LeftButton) return a;
    a.accept = true;
    // The release that ends a double click comes here; without this exit it would start the timer
    // and toggle play again.
    if (now - _dbl_click_time < AFTER_DOUBLE_S) {
        _press_pos.reset();
        _is_drag = false;
        return a;
    }
    if (!_is_drag) a.start_timer = true;
    _press_pos.reset();
    _is_drag = false;
    return a;
}

VideoClickRules::Actions VideoClickRules::timer_fired(double now) {
    Actions a;
    _last_single_click_time = now;
    a.toggle_play = 1;
    return a;
}

VideoClickRules::Actions VideoClickRules::double_click(Qt::MouseButton button, double now) {
    Actions a;
    if (button != Qt::LeftButton) return a;
    a.accept = true;
    if (now - _dbl_click_time < DOUBLE_REPEAT_S) return a;
    _dbl_click_time = now;
    a.stop_timer = true;
    // Single click fired at 10.0, double click at 10.3: 0.3 < 0.55, so play toggles back.
    if (now - _last_single_click_time < UNDO_WINDOW_S) {
        _last_single_click_time = 0.0;
        a.toggle_play = 1;
    }
    a.toggle_fullscreen = true;
    return a;
}

}  // namespace orvu
