#pragma once
// The fading of the player's header and control bars: the 100 ms pointer
// poll, the wake that fades them in, the fade-out after the pointer has
// rested, and the blank cursor once they are gone. The window hands it the
// two bars, the two sliders, the page and a few questions it answers; the
// clock and the pointer position can be injected.
#include "player/autohide_rules.h"

#include <QObject>
#include <QPointer>
#include <functional>

class QPropertyAnimation;
class QWidget;

namespace orvu {

class ModernProgressBar;

class ControlsAutoHide final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ControlsAutoHide)

public:
    struct Parts {
        QWidget* window = nullptr;       // gets the arrow or blank cursor
        QWidget* page = nullptr;         // the player page
        QWidget* header_bar = nullptr;
        QWidget* control_bar = nullptr;
        ModernProgressBar* seek_bar = nullptr;
        ModernProgressBar* volume_bar = nullptr;
    };
    struct Hooks {
        std::function<bool()> player_page_current;
        std::function<bool()> engine_playing;
        std::function<void()> sync_overlays;  // place the bars over the page
        // The keyboard is on a button of the bars: they stay, as under the pointer.
        std::function<bool()> keyboard_on_bars;
        // The pointer moved over the page (the mouse takes over from the keyboard).
        std::function<void()> pointer_moved;
    };
    using Clock = std::function<double()>;        // seconds
    using PointerPos = std::function<QPoint()>;  // screen position

    ControlsAutoHide(const Parts& parts, Hooks hooks, QObject* parent = nullptr);

    // Test seams.
    void set_clock(Clock clock) { _clock = std::move(clock); }
    void set_pointer_source(PointerPos source) { _pointer = std::move(source); }
    // A fixed idle time instead of playback_ux.hud_timeout.
    void set_timeout_for_tests(double seconds) { _timeout_override = seconds; }

    // The animations of the two bars' window opacity.
    QPropertyAnimation* fade_anim() const { return _fade_anim; }
    QPropertyAnimation* header_anim() const { return _header_anim; }
    // The poll's memory (the pointer's last place, the last activity).
    const AutoHideState& state() const { return _state; }
    // The bars are shown (or fading in).
    bool controls_visible() const { return _is_controls_visible; }

    // The 100 ms pointer poll.
    void poll_global_mouse() { _poll_global_mouse(); }
    // Shows the bars (fading in) and counts as activity.
    void wake_player_controls() { _wake_player_controls(); }
    // Playback start: both bars at opacity 1, placed, shown and raised.
    void show_at_full_opacity();
    // Leaving the player: fades stopped, both bars and the bubble hidden.
    void hide_all();
    double now() const { return _clock(); }
    double timeout_seconds() const;

private:
    void _poll_global_mouse();
    void _wake_player_controls();
    void _fade_out_controls();
    void _on_fade_finished();
    bool _pointer_on_visible_bar(const QPoint& global) const;
    bool _slider_dragging() const;
    void _hide_bubbles();
    void _run(double to, int ms, int curve);

    QPointer<QWidget> _window;
    QPointer<QWidget> _page;
    QPointer<QWidget> _header;
    QPointer<QWidget> _controls;
    QPointer<ModernProgressBar> _seek_bar;
    QPointer<ModernProgressBar> _volume_bar;
    Hooks _hooks;
    Clock _clock;
    PointerPos _pointer;
    double _timeout_override = -1.0;
    QPropertyAnimation* _fade_anim = nullptr;
    QPropertyAnimation* _header_anim = nullptr;
    AutoHideState _state;
    bool _is_controls_visible = true;
};

}  // namespace orvu
