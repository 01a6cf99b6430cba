#pragma once
// Whether a compositing manager runs on the X11 display. Without one, the
// see-through parts of translucent windows (rounded corners, shadow margins,
// glass) show as black, so those windows draw an opaque form instead.
//
// A compositing manager owns the selection _NET_WM_CM_S<screen> of the
// screen it composites. The check asks for that owner on a display
// connection of our own; CompositorWatch asks again every few seconds and
// tells when the answer changes (a compositor started or stopped).
#include <QObject>
#include <QTimer>

#include <memory>
#include <optional>

namespace orvu {

class XConnection;

// One look: true when _NET_WM_CM_S<default screen> has an owner; false
// without a display.
bool compositing_manager_running();

class CompositorWatch final : public QObject {
    Q_OBJECT

public:
    static constexpr int POLL_MS = 2000;

    // The process-wide watch, made (and first asked) on first use; lives on
    // the thread that first asks (the GUI thread).
    static CompositorWatch& instance();

    bool active() const { return _forced ? *_forced : _active; }
    // Asks the display now (also what the timer runs); emits changed() when the answer differs.
    void refresh();
    void set_poll_interval(int ms);
    // Test seam: a fixed answer (nullopt: ask the display again).
    void force_for_tests(std::optional<bool> active);

Q_SIGNALS:
    void changed(bool active);

private:
    CompositorWatch();
    ~CompositorWatch() override;
    bool _query();

    std::unique_ptr<XConnection> _x;
    unsigned int _selection = 0;  // the _NET_WM_CM_S<screen> atom
    bool _active = false;
    std::optional<bool> _forced;
    QTimer _timer;
};

}  // namespace orvu
