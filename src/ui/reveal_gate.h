#pragma once
// The reveal gate: keeps a freshly built main window laid out off screen while
// its home page prepares its first view, then fades the splash out and the
// window in, closes the login window and lets closing the last window quit.
#include <QObject>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace orvu {

// What the gate needs of the home page.
class RevealReadyPage {
public:
    virtual ~RevealReadyPage() = default;
    // Calls |callback| exactly once on the GUI thread: true when the first view
    // is ready, false once |timeout_ms| has passed first.
    virtual void when_ready(std::function<void(bool)> callback, int timeout_ms) = 0;
    // Puts the page back on its first view just before it is revealed.
    virtual void prepare_reveal() = 0;
};

// Implemented by a main window that has a home page to wait for.
class RevealHost {
public:
    virtual ~RevealHost() = default;
    // The home page, or null when the window has none.
    virtual RevealReadyPage* reveal_ready_page() = 0;
};

// Implemented by a splash that can fade itself out.
class RevealSplash {
public:
    virtual ~RevealSplash() = default;
    // Fades out, closes, then runs |done|.
    virtual void smooth_close(std::function<void()> done) = 0;
};

class MainWindowReveal final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainWindowReveal)

public:
    static constexpr int READY_TIMEOUT_MS = 15000;
    static constexpr int WATCHDOG_EXTRA_MS = 2500;
    static constexpr int MIN_HOLD_MS = 700;
    static constexpr int FADE_IN_MS = 260;

    // |parent| null means the application object.
    MainWindowReveal(QWidget* main_window, QWidget* splash, QWidget* login_window,
                     int timeout_ms = READY_TIMEOUT_MS, QObject* parent = nullptr);
    ~MainWindowReveal() override;

    // Begins the wait; called once.
    void start();

    bool is_done() const { return _done; }
    bool is_offscreen() const { return _offscreen; }
    int timeout_ms() const { return _timeout_ms; }
    int watchdog_interval() const { return _watchdog.interval(); }
    bool watchdog_active() const { return _watchdog.isActive(); }

    // Test seams. The clock answers monotonic milliseconds; the deferral runs
    // a function after a delay in ms (default: a single-shot timer of the gate).
    struct Timing {
        int min_hold_ms = MIN_HOLD_MS;
        int watchdog_extra_ms = WATCHDOG_EXTRA_MS;
        int fade_in_ms = FADE_IN_MS;
    };
    void set_timing_for_tests(const Timing& timing) { _timing = timing; }
    void set_clock_for_tests(std::function<qint64()> clock) { _clock = std::move(clock); }
    void set_deferral_for_tests(std::function<void(int, std::function<void()>)> defer) { _defer = std::move(defer); }

Q_SIGNALS:
    // Once, after the fade-in: true when the home page reported ready.
    void revealed(bool ok);

private:
    void _begin_offscreen();
    void _reveal(bool ok);
    void _show_main(bool ok);
    void _finish(bool ok);
    RevealReadyPage* _home_page() const;
    bool _splash_visible() const;
    qint64 _now_ms() const;
    void _later(int ms, std::function<void()> fn);

    QPointer<QWidget> _main_window;
    QPointer<QWidget> _splash;
    QPointer<QWidget> _login_window;
    int _timeout_ms;
    bool _done = false;
    bool _offscreen = false;
    qint64 _started_at = 0;
    QTimer _watchdog;
    QPointer<QPropertyAnimation> _anim;
    Timing _timing;
    std::function<qint64()> _clock;
    std::function<void(int, std::function<void()>)> _defer;
};

}  // namespace orvu
