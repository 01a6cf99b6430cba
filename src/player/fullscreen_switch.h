#pragma once
// The main window's full-screen switch for the player: into full screen and
// back to maximised or normal as the window was, with the full-screen
// button's icon and tip following, the bars woken and placed again once the
// window manager has applied the change.
#include <QPointer>
#include <functional>

class QWidget;

namespace orvu {

class PremiumIconButton;

class FullscreenSwitch final {
public:
    static constexpr int RESYNC_DELAY_MS = 60;

    FullscreenSwitch(QWidget* window, std::function<void()> wake, std::function<void()> resync_overlays);

    void set_button(PremiumIconButton* button);
    // The window's own full-screen state, or this switch's flag.
    bool is_fullscreen() const;
    void toggle_fullscreen();
    // Only when in full screen.
    void exit_fullscreen();

private:
    void _after_change();

    bool _fullscreen_active = false;
    bool _was_maximized_before_fs = false;

    QPointer<QWidget> _window;
    QPointer<PremiumIconButton> _button;
    std::function<void()> _wake;
    std::function<void()> _resync;
};

}  // namespace orvu
