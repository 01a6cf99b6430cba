/*
 * Runs the start-up windows and background checks on the GUI thread and hands control back to the
 * chain through callbacks. An update check shows the splash, then feeds its result and the end of
 * the minimum splash time to one gate, which leads either to the update window or to the rest of
 * start-up. The status check and the status poll share one fetch function, which must be set
 * before they are created. Windows and workers are held through QPointer, so one that has been
 * deleted reads as null and is tested before use.
 */
#include "services/startup/orvu_startup_services.h"

#include "core/i18n.h"
#include "core/version.h"
#include "services/status/status_windows.h"
#include "services/update/update_dialog.h"
#include "services/startup/update_splash.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QTimer>

#include <cstdio>

namespace orvu {

OrvuStartupServices::OrvuStartupServices(QObject* parent) : QObject(parent) {
    // The default factory; set_update_window_factory replaces it, and the choice is read only when
    // an update window is about to open.
    _update_window_factory = [](const ordered_json& manifest, std::function<void()> proceed) -> QWidget* {
        return new UpdateDialog(manifest, std::move(proceed));
    };
}

OrvuStartupServices::~OrvuStartupServices() {
    // Windows without a parent are ours to delete; the QObjects are children.
    delete _splash.data();
    // A window that has already deleted itself left a null pointer here, and deleting null does
    // nothing.
    delete _dialog.data();
    delete _lock.data();
}

// The splash deletes itself on closing, which clears _splash. A splash still fading out when this
// runs is no longer tracked, but finishes closing by itself.
UpdateSplash* OrvuStartupServices::_new_splash() {
    auto* splash = new UpdateSplash;
    splash->setAttribute(Qt::WA_DeleteOnClose);
    _splash = splash;
    return splash;
}

// ---- update check -------------------------------------------------------------------------

void OrvuStartupServices::check_updates_and_run(Action proceed, bool hold_splash) {
    UpdateSplash* splash = _new_splash();
    splash->show();
    splash->start_fade_in();
    // Lets the splash paint before the check is set up.
    QCoreApplication::processEvents();

    _check = _update_check ? new UpdateCheckThread(_update_check, this) : new UpdateCheckThread(QString(), this);

    // The callbacks below can run after a fade, when this object may be gone, so each tests self
    // first.
    QPointer<OrvuStartupServices> self(this);
    auto on_update = [self, proceed](const ordered_json& manifest) {
        if (!self)
            return;
        // Holds its own copy of the manifest, because the window may open only after the splash
        // has faded, long after the signal's reference has ended.
        auto open_window = [self, proceed, manifest] {
            if (!self)
                return;
            QWidget* dialog = self->_update_window_factory(manifest, proceed);
            self->_dialog = dialog;
            if (!dialog)
                return;
            dialog->show();
            dialog->raise();
            dialog->activateWindow();
        };
        if (self->_splash)
            self->_splash->smooth_close(open_window);
        else
            open_window();
    };
    auto on_proceed = [self, proceed, hold_splash] {
        if (!self)
            return;
        // A held splash stays up and start-up goes on at once beneath it; otherwise start-up waits
        // until the splash has closed, or goes on directly when there is none.
        if (hold_splash) {
            if (self->_splash)
                self->_splash->set_status(t(QStringLiteral("startup_preparing")));
            if (proceed)
                proceed();
        } else if (self->_splash) {
            self->_splash->smooth_close([proceed] {
                if (proceed)
                    proceed();
            });
        } else if (proceed) {
            proceed();
        }
    };
    // Must exist before the timer and the thread start, since their handlers call it.
    _gate = std::make_unique<UpdateTransitionGate>(on_update, on_proceed);

    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(_splash_min_ms);
    _splash_min_timer = timer;
    connect(timer, &QTimer::timeout, this, [this] {
        if (_gate)
            _gate->on_min_elapsed();
    });

    connect(_check.data(), &UpdateCheckThread::update_found, this, [this](const ordered_json& manifest) {
        _gate->trigger(UpdateTransitionGate::Action::Update, manifest);
    });
    connect(_check.data(), &UpdateCheckThread::up_to_date, this,
            [this] { _gate->trigger(UpdateTransitionGate::Action::Proceed); });
    // A failed check counts as no update, so being offline does not stop start-up.
    connect(_check.data(), &UpdateCheckThread::check_failed, this, [this](const QString& message) {
        std::fprintf(stdout, "[Updater] Bilgi: %s\n", message.toUtf8().constData());
        std::fflush(stdout);
        _gate->trigger(UpdateTransitionGate::Action::Proceed);
    });
    timer->start();
    _check->start();
}

// ---- start gate ---------------------------------------------------------------------------

void OrvuStartupServices::start_status_check() {
    // The fetch function is taken when the check is built; setting another one later does not
    // change this check.
    if (!_status)
        _status = new StartupStatusCheck(this, _status_fetch);
    _status->start();
}

void OrvuStartupServices::when_status_done(StatusCallback done) {
    if (!_status)
        start_status_check();
    _status->when_done(std::move(done));
}

void OrvuStartupServices::show_maintenance_lock(const ordered_json& lock_data, Action on_closed) {
    // Lock data that is not an object becomes an empty one. The window has no parent, so the
    // destructor deletes it if it is still open.
    auto* dialog = new MaintenanceLockDialog(lock_data.is_object() ? lock_data : ordered_json::object());
    _lock = dialog;
    if (on_closed)
        connect(dialog, &QDialog::finished, this, [on_closed] { on_closed(); });
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

// ---- status poll --------------------------------------------------------------------------

void OrvuStartupServices::start_remote_controller() {
    // A second call keeps the running watcher, so its signals are not connected twice.
    if (_watcher)
        return;
    auto* watcher = new RemoteStatusWatcher(4, this, _status_fetch);
    // The intervals are set before start() so that they apply from the first poll.
    watcher->set_intervals_for_tests(_poll_first_ms, _poll_interval_ms);
    _watcher = watcher;
    connect(watcher, &RemoteStatusWatcher::shutdown_received, this, &OrvuStartupServices::_on_shutdown);
    connect(watcher, &RemoteStatusWatcher::announcement_state_changed, this, &OrvuStartupServices::_on_announcement);
    watcher->start();
}

void OrvuStartupServices::stop_remote_poll() {
    if (_watcher)
        _watcher->stop_polling();
}

void OrvuStartupServices::_on_shutdown(const ordered_json& info) {
    if (!_watcher)
        return;
    // A new shutdown notice replaces the countdown on screen: the old dialog is rejected before
    // the new one is registered, so two do not stack up.
    if (auto* previous = qobject_cast<QDialog*>(_watcher->active_dialog()))
        previous->reject();
    auto* dialog = new ShutdownCountdownDialog(info, QApplication::activeWindow());
    _watcher->set_active_dialog(dialog);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void OrvuStartupServices::_on_announcement(bool active, const ordered_json& info) {
    // Without a main window or a sink the state is dropped, not queued.
    if (!_main_win || !_announcement_sink)
        return;
    // An exception from the sink must not escape into Qt's signal delivery, so it ends here and
    // the poll goes on.
    try {
        _announcement_sink(active, info);
    } catch (...) {
    }
}

// ---- splash -------------------------------------------------------------------------------

bool OrvuStartupServices::splash_visible() const { return _splash && _splash->isVisible(); }

void OrvuStartupServices::fade_out_splash(Action then) {
    if (splash_visible()) {
        _splash->smooth_close(std::move(then));
        return;
    }
    if (then)
        then();
}

void OrvuStartupServices::close_splash_now() {
    if (_splash)
        _splash->close();
}

void OrvuStartupServices::acquire_splash() {
    // A splash that is already fading is still visible but cannot be kept, so a new one takes its
    // place.
    if (!splash_visible() || _splash->is_closing()) {
        UpdateSplash* splash = _new_splash();
        splash->set_status(t(QStringLiteral("startup_preparing")));
        splash->show();
        splash->start_fade_in();
        QCoreApplication::processEvents();
    }
    // Tested again because processEvents() may have let the splash close and delete itself.
    if (_splash)
        _splash->set_status(t(QStringLiteral("startup_preparing")));
    QCoreApplication::processEvents();
}

QWidget* OrvuStartupServices::splash_window() const { return _splash.data(); }

}  // namespace orvu
