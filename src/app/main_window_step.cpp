/*
 * Lends one MainWindow to the start-up chain. The window's logout signal runs the chain's
 * callback, the reveal goes through a gate object that is a child of the window, and playback is
 * let go on its own at clean-up. Both are held by guarded pointers, so a window already destroyed
 * turns the later calls into no-ops.
 */
#include "app/main_window_step.h"

#include "core/api.h"
#include "ui/reveal_gate.h"
#include "mainwindow/main_window.h"

namespace orvu {

MainWindowAdapter::MainWindowAdapter(ProviderClient api, std::function<void()> on_logout_requested)
    : _window(new MainWindow(std::move(api))) {
    QObject::connect(_window.data(), &MainWindow::logout_requested, _window.data(),
                     [cb = std::move(on_logout_requested)] {
                         if (cb) cb();
                     });
}

// Deletes nothing if the window has gone already: the guarded pointer is null then.
MainWindowAdapter::~MainWindowAdapter() { delete _window.data(); }

QWidget* MainWindowAdapter::window() { return _window.data(); }

MainWindow* MainWindowAdapter::main_window() const { return _window.data(); }

MainWindowReveal* MainWindowAdapter::reveal() const { return _reveal.data(); }

void MainWindowAdapter::set_logging_out(bool on) {
    if (_window) _window->set_logging_out(on);
}

void MainWindowAdapter::start_reveal(QWidget* splash, QWidget* login_window, std::function<void(bool)> on_revealed) {
    if (!_window) return;
    // The gate lives and dies with its window.
    auto* gate = new MainWindowReveal(_window.data(), splash, login_window, MainWindowReveal::READY_TIMEOUT_MS,
                                      _window.data());
    _reveal = gate;
    // Connected before start(), so that a gate that reports at once is still heard.
    QObject::connect(gate, &MainWindowReveal::revealed, gate, [cb = std::move(on_revealed)](bool ok) {
        if (cb) cb(ok);
    });
    gate->start();
}

// Stop, save, release, in this order: the engine goes last. Each step has its own catch, so an
// error in one does not skip the next.
void MainWindowAdapter::release_playback() {
    if (!_window) return;
    try {
        _window->player()->stop_playback();  // the playing film's last position, queued on the file writer
    } catch (...) {
    }
    try {
        _window->save_pending_at_quit();  // what failed to save before; the clean-up flushes the writer
    } catch (...) {
    }
    try {
        _window->player()->release_engine();
    } catch (...) {
    }
}

MainWindowFactory make_main_window_factory() {
    return [](ProviderClient api, std::function<void()> on_logout_requested) -> std::unique_ptr<MainWindowStep> {
        return std::make_unique<MainWindowAdapter>(std::move(api), std::move(on_logout_requested));
    };
}

}  // namespace orvu
