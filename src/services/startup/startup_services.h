#pragma once
// What the start-up chain asks of the update, remote status and account
// services: the splash, the update check, the start-up status gate and lock
// window, the status poll, the account dialog and the account pull.
//
// The chain holds one StartupServices and calls it on the GUI thread only.
// PassThroughStartupServices stands in until those services are built: no
// splash, no update, the status gate always lets start-up go on, signed out.
#include "core/json_io.h"

#include <QString>
#include <functional>

class QWidget;

namespace orvu {

class StartupServices {
public:
    using Action = std::function<void()>;
    // (ok, lock data): ok false comes with the texts the lock window shows.
    using StatusCallback = std::function<void(bool ok, const ordered_json& lock_data)>;

    virtual ~StartupServices() = default;

    // ---- update check (check_updates_and_run) ----
    // Shows the splash and checks for an update; returns at once. Calls
    // |proceed| on the GUI thread, at most once, when start-up is to go on
    // (no update, a failed check, or the update window postponed or closed);
    // with |hold_splash| the splash stays up with the "startup_preparing" text.
    virtual void check_updates_and_run(Action proceed, bool hold_splash) = 0;

    // ---- start-up status gate (StartupStatusCheck) ----
    // Starts the one background fetch of the status document; later calls do nothing.
    virtual void start_status_check() = 0;
    // Calls |done| exactly once on the GUI thread (never before this returns),
    // starting the fetch when it had not been started.
    virtual void when_status_done(StatusCallback done) = 0;
    // Shows the application-modal lock window without blocking; |on_closed|
    // runs when it closes.
    virtual void show_maintenance_lock(const ordered_json& lock_data, Action on_closed) = 0;

    // ---- remote status poll (start_remote_controller) ----
    virtual void start_remote_controller() = 0;
    // Stops the poll timer (clean-up); nothing when the poll never started.
    virtual void stop_remote_poll() = 0;
    // The chain's current main window changed (null when none): the status
    // channel shows announcements there.
    virtual void set_main_window(QWidget* main_window) { (void)main_window; }

    // ---- splash (UpdateSplash) ----
    // A splash that was destroyed counts as not visible.
    virtual bool splash_visible() const = 0;
    // Fades the visible splash out and runs |then| once it has closed; with no
    // visible splash |then| runs at once.
    virtual void fade_out_splash(Action then) = 0;
    // Closes the splash at once, without a fade; errors ignored.
    virtual void close_splash_now() = 0;
    // Keeps the visible splash, or shows a new one fading in, with the
    // "startup_preparing" text; lets pending events run so that it paints.
    virtual void acquire_splash() = 0;
    // The current splash window for the reveal gate, null when there is none.
    virtual QWidget* splash_window() const = 0;

    // ---- maker account (OrvuAccount, OrvuAccountDialog, OrvuSync) ----
    // The defaults below are the real account steps over the data directory;
    // they serve every implementation of this interface.
    // False while there is no account service: the chain passes over the
    // account step and the pull without a word.
    virtual bool account_service_enabled() const { return true; }
    // Whether a fresh OrvuAccount over the data directory holds a token.
    // May throw std::exception.
    virtual bool account_signed_in();
    // Runs the modal account dialog (no parent, dark title bar, on top) and
    // returns when it has closed. May throw std::exception.
    virtual void run_account_dialog();
    // Pulls the account's profiles, favourites and history into their files
    // (OrvuSync::bootstrap over a fresh OrvuAccount), on the calling thread.
    // May throw std::exception.
    virtual void bootstrap_account_data();
};

// Until the services exist: no splash, no update, status always ok, signed out.
class PassThroughStartupServices : public StartupServices {
public:
    void check_updates_and_run(Action proceed, bool hold_splash) override;
    void start_status_check() override {}
    void when_status_done(StatusCallback done) override;
    void show_maintenance_lock(const ordered_json& lock_data, Action on_closed) override;
    void start_remote_controller() override {}
    void stop_remote_poll() override {}
    bool splash_visible() const override { return false; }
    void fade_out_splash(Action then) override;
    void close_splash_now() override {}
    void acquire_splash() override {}
    QWidget* splash_window() const override { return nullptr; }
    bool account_service_enabled() const override { return false; }
    bool account_signed_in() override { return false; }
    void run_account_dialog() override {}
    void bootstrap_account_data() override {}
};

}  // namespace orvu
