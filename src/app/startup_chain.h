#pragma once
// The start-up chain: from the update check and the start-up status gate,
// through the maker-account step and the provider sign-in, to the main window
// and its reveal; and the logout hand-over back to the login window.
//
// Every step runs on the GUI thread and moves on from the callback of the one
// before. The subsystems it drives come in through three plug points:
//   - StartupServices (services/startup/startup_services.h): splash, update check,
//     status gate, remote poll, account dialog and account pull;
//   - a LoginWindowFactory building the login window (LoginWindowStep);
//   - a MainWindowFactory building the main window and its reveal (MainWindowStep).
// Without a login window factory the chain ends in a plain window titled
// APP_NAME; without a main window factory a sign-in leads to such a window.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <memory>

#include "core/json_io.h"

namespace orvu {

class StartupServices;
class XtreamAPI;

using ProviderClient = std::shared_ptr<XtreamAPI>;

// What the chain needs of the login window (LoginWindow).
class LoginWindowStep {
public:
    virtual ~LoginWindowStep() = default;
    // The window; built hidden. The step owns it.
    virtual QWidget* window() = 0;
    // The window's logging-in flag: while false, closing it quits.
    virtual void set_logging_in(bool on) = 0;
    // Automatic sign-in in the background; |on_done| gets the outcome on the
    // GUI thread, after the login-success callback on success.
    virtual void try_auto_login_async(std::function<void(bool ok)> on_done) = 0;
};

// Called for every successful sign-in (login_success), automatic or manual.
using LoginSuccessCallback = std::function<void(ProviderClient api, const QVariantMap& config)>;
// Builds the login window, hidden, wired to call |on_login_success|.
using LoginWindowFactory = std::function<std::unique_ptr<LoginWindowStep>(LoginSuccessCallback on_login_success)>;

// What the chain needs of a main window (MainWindow) and its reveal gate.
class MainWindowStep {
public:
    virtual ~MainWindowStep() = default;
    // The window; the step owns it.
    virtual QWidget* window() = 0;
    // The window's logging-out state (MainWindow::set_logging_out): while on, closing it does not quit.
    virtual void set_logging_out(bool on) = 0;
    // Builds the reveal gate (MainWindowReveal over the window, |splash| and
    // |login_window|, default time-out) and starts it; |on_revealed| gets
    // whether the home page was ready, once the window has faded in.
    virtual void start_reveal(QWidget* splash, QWidget* login_window, std::function<void(bool ready)> on_revealed) = 0;
    // Clean-up: stops playback (_stop_playback), then silences, stops and
    // releases the libVLC player and releases the libVLC instance; every
    // error ignored.
    virtual void release_playback() = 0;
};

// Builds the main window for a signed-in client; |on_logout_requested| is to
// be connected to its logout_requested. May throw std::exception: the chain
// then shows the login window with an error box.
using MainWindowFactory =
    std::function<std::unique_ptr<MainWindowStep>(ProviderClient api, std::function<void()> on_logout_requested)>;

class StartupChain final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StartupChain)

public:
    explicit StartupChain(StartupServices& services, QObject* parent = nullptr);
    ~StartupChain() override;

    void set_login_window_factory(LoginWindowFactory factory) { _login_factory = std::move(factory); }
    void set_main_window_factory(MainWindowFactory factory) { _main_factory = std::move(factory); }
    // An explicit quit (the lock window's close); default QCoreApplication::quit.
    void set_quit_function(std::function<void()> quit) { _quit = std::move(quit); }

    // Steps 10 and 11 of the application set-up: starts the update check with
    // start_app as its proceed callback, then the start-up status fetch.
    void begin();

    // The chain's steps, in order (public so that services and tests can drive them).
    void start_app();
    void on_status(bool ok, const ordered_json& lock_data);
    void continue_start();
    void on_login_success(ProviderClient api, const QVariantMap& config);
    void after_auto_login(bool ok);
    void on_logout();

    // Runs |action| after the visible splash has faded out, or at once.
    void close_splash_then(std::function<void()> action);

    // Clean-up steps 3 and 4: stops the status poll and releases playback.
    void release_for_cleanup();

    bool start_app_done() const { return _start_app_done; }
    QWidget* login_window() const;
    QWidget* main_window() const;
    // The plain window shown while no login or main window is plugged in.
    QWidget* placeholder_window() const { return _placeholder.data(); }

Q_SIGNALS:
    // The main window has faded in (ready: the home page was ready in time).
    void main_window_revealed(bool ready);

private:
    void _ask_orvu_account();
    void _bootstrap_orvu_data();
    void _open_login();
    void _show_login();
    void _show_placeholder();
    void _main_window_failed(const QString& trace, const QString& message);
    void _apply_dark_title_bar(QWidget* window);

    StartupServices& _services;
    LoginWindowFactory _login_factory;
    MainWindowFactory _main_factory;
    std::function<void()> _quit;

    bool _start_app_done = false;
    // A main window is being built or stands for the current sign-in: a
    // further login_success (a second queued click) builds nothing.
    bool _main_window_live = false;
    std::unique_ptr<LoginWindowStep> _login_win;
    std::unique_ptr<MainWindowStep> _main_win;
    QPointer<QWidget> _placeholder;
};

// The plain window titled APP_NAME that stands for a missing login or main window.
QWidget* make_placeholder_window();

}  // namespace orvu
