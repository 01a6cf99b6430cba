#pragma once
// The real services behind the start-up chain: the splash, the update check
// with its 1400 ms hold, the start-up status gate with its lock window, and
// the status poll with its countdown window and announcements.
#include "services/status/remote_status_watch.h"
#include "services/startup/startup_services.h"
#include "services/update/update_check.h"
#include "services/update/update_gate.h"
#include "services/startup/update_splash.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

#include <QDialog>
#include <QTimer>

namespace orvu {



class OrvuStartupServices final : public QObject, public StartupServices {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OrvuStartupServices)

public:
    static constexpr int SPLASH_MIN_MS = 1400;

    // Builds the update window for an offered update; |proceed| continues
    // start-up (at most once). The default builds UpdateDialog.
    using UpdateWindowFactory = std::function<QWidget*(const ordered_json& manifest, std::function<void()> proceed)>;
    // Where announcement states go (the main window's set_announcement_state).
    using AnnouncementSink = std::function<void(bool active, const ordered_json& info)>;

    explicit OrvuStartupServices(QObject* parent = nullptr);
    ~OrvuStartupServices() override;

    // ---- wiring and test seams ----
    void set_announcement_sink(AnnouncementSink sink) { _announcement_sink = std::move(sink); }
    void set_update_window_factory(UpdateWindowFactory factory) { _update_window_factory = std::move(factory); }
    void set_update_check_function(UpdateCheckThread::CheckFunction check) { _update_check = std::move(check); }
    void set_status_fetch_function(RemoteFetchFunction fetch) { _status_fetch = std::move(fetch); }
    void set_splash_min_ms(int ms) { _splash_min_ms = ms; }
    void set_poll_intervals_for_tests(int first_ms, int interval_ms) {
        _poll_first_ms = first_ms;
        _poll_interval_ms = interval_ms;
    }

    // ---- StartupServices ----
    void check_updates_and_run(Action proceed, bool hold_splash) override;
    void start_status_check() override;
    void when_status_done(StatusCallback done) override;
    void show_maintenance_lock(const ordered_json& lock_data, Action on_closed) override;
    void start_remote_controller() override;
    void stop_remote_poll() override;
    void set_main_window(QWidget* main_window) override { _main_win = main_window; }
    bool splash_visible() const override;
    void fade_out_splash(Action then) override;
    void close_splash_now() override;
    void acquire_splash() override;
    QWidget* splash_window() const override;
    // The account steps are the interface's own (the maker account over the data directory).

    // ---- what the application object keeps ----
    UpdateSplash* update_splash() const { return _splash.data(); }
    UpdateCheckThread* update_thread() const { return _check.data(); }
    QWidget* update_dialog() const { return _dialog.data(); }
    StartupStatusCheck* startup_status() const { return _status.data(); }
    QDialog* maintenance_dialog() const { return _lock.data(); }
    RemoteStatusWatcher* remote_watcher() const { return _watcher.data(); }
    const UpdateTransitionGate* update_gate() const { return _gate.get(); }

private:
    UpdateSplash* _new_splash();
    void _on_shutdown(const ordered_json& info);
    void _on_announcement(bool active, const ordered_json& info);

    QPointer<UpdateSplash> _splash;
    QPointer<UpdateCheckThread> _check;
    QPointer<QTimer> _splash_min_timer;
    QPointer<QWidget> _dialog;
    QPointer<StartupStatusCheck> _status;
    QPointer<QDialog> _lock;
    QPointer<RemoteStatusWatcher> _watcher;
    QPointer<QWidget> _main_win;
    std::unique_ptr<UpdateTransitionGate> _gate;

    AnnouncementSink _announcement_sink;
    UpdateWindowFactory _update_window_factory;
    UpdateCheckThread::CheckFunction _update_check;
    RemoteFetchFunction _status_fetch;
    int _splash_min_ms = SPLASH_MIN_MS;
    int _poll_first_ms = RemoteStatusWatcher::FIRST_CHECK_MS;
    int _poll_interval_ms = 4000;
};

}  // namespace orvu
