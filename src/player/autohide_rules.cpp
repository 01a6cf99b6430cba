/*
 * Turns one pointer sample into a wake or fade decision, with the caller's state carrying position
 * and activity time between polls.
 */
#include "player/autohide_rules.h"

#include <cmath>

namespace orvu {

AutoHidePoll autohide_poll(AutoHideState& state, const AutoHideView& view, double now, double timeout_s) {
    AutoHidePoll result;
    if (!view.player_page) return result;
    if (view.pointer_in_page && view.pointer != state.last_mouse_pos) {
        state.last_mouse_pos = view.pointer;
        state.last_mouse_move_time = now;
        result.wake = true;
    }
    if (view.pointer_on_bar || view.slider_dragging) state.last_mouse_move_time = now;
    // Strictly greater: at a timeout of 3.0, exactly 3.0 s of rest does not fade yet.
    if (now - state.last_mouse_move_time > timeout_s) result.fade_out = true;
    return result;
}

double hud_timeout_seconds(double stored) {
    if (!std::isfinite(stored) || stored <= 0.0) return DEFAULT_HUD_TIMEOUT_S;
    return stored;
}

}  // namespace orvu
