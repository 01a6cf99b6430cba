#pragma once
// The login window plugged into the start-up chain: builds LoginWindow hidden
// and hands every login_success on to the chain.
#include "app/startup_chain.h"

namespace orvu {

class LoginWindow;

// Owns one LoginWindow for the chain.
class LoginWindowAdapter final : public LoginWindowStep {
public:
    explicit LoginWindowAdapter(LoginSuccessCallback on_login_success);
    ~LoginWindowAdapter() override;
    LoginWindowAdapter(const LoginWindowAdapter&) = delete;
    LoginWindowAdapter& operator=(const LoginWindowAdapter&) = delete;

    QWidget* window() override;
    void set_logging_in(bool on) override;
    void try_auto_login_async(std::function<void(bool ok)> on_done) override;

    LoginWindow* login_window() const { return _window; }

private:
    LoginWindow* _window = nullptr;
};

// The factory the chain takes (StartupChain::set_login_window_factory).
LoginWindowFactory make_login_window_factory();

}  // namespace orvu
