#pragma once
// When the player's bars fade: the 100 ms pointer poll's decision and the
// fade timings. No widget headers.
#include <QPoint>

namespace orvu {

constexpr int CONTROLS_POLL_MS = 100;
constexpr int CONTROLS_FADE_IN_MS = 350;
constexpr int CONTROLS_FADE_OUT_MS = 450;
constexpr double CONTROLS_SHOWN_OPACITY = 0.98;   // at or above: counts as fully shown
constexpr double CONTROLS_HIDDEN_OPACITY = 0.02;  // at or below: counts as gone
constexpr double DEFAULT_HUD_TIMEOUT_S = 3.0;

// What one poll sees.
struct AutoHideView {
    bool player_page = false;       // the player page is current
    QPoint pointer;                 // the pointer's screen position
    bool pointer_in_page = false;   // inside the player page's screen rectangle
    bool pointer_on_bar = false;    // over a visible header or control bar
    bool slider_dragging = false;   // the time line or the volume slider holds a drag
};

// The poll's memory: the last pointer position inside the page and the
// moment of the last activity (seconds of the injected clock).
struct AutoHideState {
    QPoint last_mouse_pos{-1, -1};
    double last_mouse_move_time = 0.0;
};

struct AutoHidePoll {
    bool wake = false;      // the pointer moved over the page: show the bars
    bool fade_out = false;  // the rest lasted longer than the timeout
};

// One poll: a move inside the page wakes; a pointer on a bar or a held drag
// counts as activity; rest longer than |timeout_s| fades out. Moves outside
// the page are neither.
AutoHidePoll autohide_poll(AutoHideState& state, const AutoHideView& view, double now, double timeout_s);

// The idle time from the setting (a real number of seconds); the default
// for anything that is not a positive number.
double hud_timeout_seconds(double stored);

}  // namespace orvu
