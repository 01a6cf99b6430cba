/*
 * Takes a main window from hidden layout to a visible fade-in, in the order start, _reveal,
 * _show_main, _finish. The page's callback and the watchdog both lead to _reveal, where _done lets
 * only one of them through. The windows are held by QPointer, because they may be destroyed while
 * the gate waits.
 */
#include "ui/reveal_gate.h"

#include "core/monotonic_clock.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEasingCurve>

namespace orvu {

MainWindowReveal::MainWindowReveal(QWidget* main_window, QWidget* splash, QWidget* login_window, int timeout_ms,
                                   QObject* parent)
    : QObject(parent ? parent : QCoreApplication::instance()),
      _main_window(main_window),
      _splash(splash),
      _login_window(login_window),
      _timeout_ms(timeout_ms) {
    _watchdog.setSingleShot(true);
    connect(&_watchdog, &QTimer::timeout, this, [this] { _reveal(false); });
}

MainWindowReveal::~MainWindowReveal() = default;

qint64 MainWindowReveal::_now_ms() const { return _clock ? _clock() : monotonic_ms(); }

void MainWindowReveal::_later(int ms, std::function<void()> fn) {
    if (_defer) {
        // Gives an injected deferral the same protection that the context object gives the timer
        // below: nothing runs once the gate is gone.
        QPointer<MainWindowReveal> self(this);
        _defer(ms, [self, fn] {
            if (self) fn();
        });
        return;
    }
    QTimer::singleShot(ms, this, std::move(fn));
}

RevealReadyPage* MainWindowReveal::_home_page() const {
    auto* host = dynamic_cast<RevealHost*>(_main_window.data());
    return host ? host->reveal_ready_page() : nullptr;
}

bool MainWindowReveal::_splash_visible() const { return _splash && _splash->isVisible(); }

void MainWindowReveal::start() {
    // Set before anything can call _reveal, which measures the minimum hold from it.
    _started_at = _now_ms();
    _begin_offscreen();
    if (_login_window) _login_window->hide();
    // With the defaults this is 15000 + 2500 = 17500 ms, so the page's own timeout reports first
    // and the watchdog acts only if no callback came.
    _watchdog.start(_timeout_ms + _timing.watchdog_extra_ms);

    QPointer<MainWindowReveal> self(this);
    if (RevealReadyPage* page = _home_page()) {
        page->when_ready(
            [self](bool ok) {
                if (self) self->_reveal(ok);
            },
            _timeout_ms);
    } else {
        _later(0, [this] { _reveal(true); });
    }
}

void MainWindowReveal::_begin_offscreen() {
    QWidget* w = _main_window.data();
    if (!w) return;
    // Laid out at its real size and reported visible, but never mapped: no
    // taskbar entry and no invisible window that swallows clicks.
    w->setAttribute(Qt::WA_DontShowOnScreen, true);
    w->show();
    if (w->isVisible()) {
        _offscreen = true;
    } else {
        w->setAttribute(Qt::WA_DontShowOnScreen, false);
        _offscreen = false;
    }
}

void MainWindowReveal::_reveal(bool ok) {
    if (_done) return;
    const qint64 elapsed = _now_ms() - _started_at;
    const qint64 wait = _timing.min_hold_ms - elapsed;
    if (wait > 0) {
        // A page ready after 200 ms with a hold of 700 comes back here 500 ms later. _done stays
        // false meanwhile, so another call may still get through first.
        _later(static_cast<int>(wait), [this, ok] { _reveal(ok); });
        return;
    }
    // Set before the splash starts to fade, since a late callback during the fade would otherwise
    // begin a second reveal.
    _done = true;
    _watchdog.stop();
    if (RevealReadyPage* page = _home_page()) page->prepare_reveal();

    if (_splash_visible()) {
        QPointer<MainWindowReveal> self(this);
        auto after = [self, ok] {
            if (self) self->_show_main(ok);
        };
        if (auto* fading = dynamic_cast<RevealSplash*>(_splash.data())) {
            fading->smooth_close(after);
        } else {
            _splash->close();
            after();
        }
    } else {
        _show_main(ok);
    }
}

void MainWindowReveal::_show_main(bool ok) {
    QWidget* w = _main_window.data();
    if (!w) {
        _finish(ok);
        return;
    }
    if (_offscreen) {
        // The attribute counts only when a window is shown, so the window has to be hidden before
        // the real show below.
        w->hide();
        w->setAttribute(Qt::WA_DontShowOnScreen, false);
        _offscreen = false;
    }
    // Transparent before it is shown, so that it does not flash up at full strength ahead of the
    // fade.
    w->setWindowOpacity(0.0);
    w->show();
    w->raise();
    w->activateWindow();
    if (!w->isVisible()) {
        w->setWindowOpacity(1.0);
        w->show();
        w->raise();
        w->activateWindow();
    }

    auto* anim = new QPropertyAnimation(w, "windowOpacity", this);
    anim->setDuration(_timing.fade_in_ms);
    anim->setStartValue(0.0);
    anim->setEndValue(1.0);
    anim->setEasingCurve(QEasingCurve::OutCubic);
    _anim = anim;
    connect(anim, &QPropertyAnimation::finished, this, [this, anim, ok] {
        // Deleted later because this runs inside the animation's own signal.
        anim->deleteLater();
        _finish(ok);
    });
    anim->start();
}

void MainWindowReveal::_finish(bool ok) {
    if (QWidget* w = _main_window.data()) w->setWindowOpacity(1.0);
    if (_login_window) _login_window->close();
    if (QWidget* w = _main_window.data()) {
        w->raise();
        w->activateWindow();
    }
    QApplication::setQuitOnLastWindowClosed(true);
    Q_EMIT revealed(ok);
}

}  // namespace orvu
