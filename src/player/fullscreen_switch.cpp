/*
 * Switches a window into full screen and back, remembering whether it was maximised. Both
 * directions end in _after_change, which calls the wake callback at once and the resync callback
 * 60 ms later.
 */
#include "player/fullscreen_switch.h"

#include "player/control_bar.h"
#include "player/player_buttons.h"

#include <QTimer>
#include <QWidget>

namespace orvu {

FullscreenSwitch::FullscreenSwitch(QWidget* window, std::function<void()> wake, std::function<void()> resync)
    : _window(window), _wake(std::move(wake)), _resync(std::move(resync)) {}

void FullscreenSwitch::set_button(PremiumIconButton* button) { _button = button; }

bool FullscreenSwitch::is_fullscreen() const { return (_window && _window->isFullScreen()) || _fullscreen_active; }

void FullscreenSwitch::toggle_fullscreen() {
    if (!_window) return;
    if (is_fullscreen()) {
        exit_fullscreen();
        return;
    }
    // Must be read before showFullScreen, which clears the maximised state.
    _was_maximized_before_fs = _window->isMaximized();
    _fullscreen_active = true;
    _window->showFullScreen();
    set_fullscreen_button_state(_button, true);
    _after_change();
}

void FullscreenSwitch::exit_fullscreen() {
    if (!_window || !is_fullscreen()) return;
    _fullscreen_active = false;
    if (_was_maximized_before_fs)
        _window->showMaximized();
    else
        _window->showNormal();
    set_fullscreen_button_state(_button, false);
    _after_change();
}

void FullscreenSwitch::_after_change() {
    if (_wake) _wake();
    if (!_resync) return;
    // The timer gets its own copy of the callback, so it does not depend on this object still
    // existing. With the window as context, the call is dropped if the window is destroyed first.
    std::function<void()> resync = _resync;
    QTimer::singleShot(RESYNC_DELAY_MS, _window.data(), [resync] { resync(); });
}

}  // namespace orvu
