/*
 * Lends one LoginWindow to the start-up chain: its sign-in signal is passed on to the chain's
 * callback, and the chain's requests go straight to the window. The adapter deletes the window in
 * its destructor.
 */
#include "app/login_step.h"

#include "core/api.h"
#include "login/login_window.h"

namespace orvu {

LoginWindowAdapter::LoginWindowAdapter(LoginSuccessCallback on_login_success) : _window(new LoginWindow()) {
    // The window is its own context object, so the connection ends with it and the stored callback
    // is freed then.
    QObject::connect(_window, &LoginWindow::login_success, _window,
                     [cb = std::move(on_login_success)](std::shared_ptr<XtreamAPI> api, const QVariantMap& config) {
                         if (cb)
                             cb(std::move(api), config);
                     });
}

LoginWindowAdapter::~LoginWindowAdapter() {
    delete _window;
}

QWidget* LoginWindowAdapter::window() {
    return _window;
}

void LoginWindowAdapter::set_logging_in(bool on) {
    _window->set_logging_in(on);
}

void LoginWindowAdapter::try_auto_login_async(std::function<void(bool ok)> on_done) {
    _window->try_auto_login_async(std::move(on_done));
}

LoginWindowFactory make_login_window_factory() {
    return [](LoginSuccessCallback on_login_success) -> std::unique_ptr<LoginWindowStep> {
        return std::make_unique<LoginWindowAdapter>(std::move(on_login_success));
    };
}

}  // namespace orvu
