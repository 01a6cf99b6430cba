// MainWindow: the connection badge of the category panel, its popover and
// the connection test that the popover starts.
#include "mainwindow/main_window.h"

#include "core/api.h"
#include "core/background_task.h"
#include "mainwindow/connection_status.h"
#include "player/overlay_windows.h"

namespace orvu {

// Without an API client the badge reads online. The popover is refreshed only while visible, and
// qobject_cast passes a null pointer through as null, so this can run before one was ever opened.
void MainWindow::_sync_network_status() {
    if (network_status_badge)
        network_status_badge->set_status(api ? badge_mode_for(api->connection_state()) : QStringLiteral("online"));
    auto* flyout = qobject_cast<OfflineWarningFlyout*>(_network_flyout.data());
    if (flyout && flyout->isVisible()) flyout->update_info();
}

// Works as a toggle: a visible popover closes, otherwise a new one is built over the badge, so its
// content starts from the client's present state.
void MainWindow::_toggle_offline_banner() {
    auto* flyout = qobject_cast<OfflineWarningFlyout*>(_network_flyout.data());
    if (flyout && flyout->isVisible()) {
        flyout->smooth_close();
        return;
    }
    if (flyout) flyout->deleteLater();  // closed popovers are never shown again
    flyout = new OfflineWarningFlyout(api.get(), network_status_badge, this);
    connect(flyout, &OfflineWarningFlyout::retry_requested, this, &MainWindow::_on_banner_retry_connection);
    _network_flyout = flyout;
    flyout->show_animated();
}

void MainWindow::_on_banner_retry_connection() {
    // With no client there is nothing to test, so the failure is reported at once through the same
    // handler as a finished test.
    if (!api) {
        _on_connection_test_result(false, QStringLiteral("error"), QString());
        return;
    }
    // The task holds its own reference, so the client outlives the test even if the window drops
    // or replaces its own meanwhile.
    std::shared_ptr<XtreamAPI> client = api;
    auto* task = new BackgroundTask([client]() -> ordered_json {
        const ConnectionTestResult r = client->test_connection();
        ordered_json out = ordered_json::object();
        out["ok"] = r.ok;
        out["status"] = r.status.toStdString();
        out["message"] = r.message.toStdString();
        return out;
    });
    // With the window as context, the connection ends when the window is destroyed and the handler
    // runs on its thread, where widgets may be touched.
    connect(task->task_signals(), &TaskSignals::result, this, [this](const QVariant& v) {
        const ordered_json r = v.value<ordered_json>();
        // The type is checked first because value() throws on anything but an object; such a
        // result counts as failed, with empty status and message.
        const bool ok = r.is_object() && r.value("ok", false);
        const QString status = QString::fromStdString(r.is_object() ? r.value("status", std::string()) : std::string());
        const QString message =
            QString::fromStdString(r.is_object() ? r.value("message", std::string()) : std::string());
        _on_connection_test_result(ok, status, message);
    });
    connect(task->task_signals(), &TaskSignals::error, this,
            [this](const QString& text) { _on_connection_test_result(false, QStringLiteral("error"), text); });
    // Started last, once both handlers are connected, so a quick result is not missed.
    _start_task(task);
}

// The badge and popover are synced before the test result is set, so the general refresh does not
// come after the outcome.
void MainWindow::_on_connection_test_result(bool ok, const QString& status, const QString& message) {
    _sync_network_status();
    auto* flyout = qobject_cast<OfflineWarningFlyout*>(_network_flyout.data());
    if (flyout && flyout->isVisible()) flyout->set_test_result(ok, message);
    _player->show_toast(test_result_toast(ok, status, message));
    // Search mode fills the same category list with its own tabs, so a successful test there
    // reloads nothing.
    if (ok && (_mode == QLatin1String("vod") || _mode == QLatin1String("series") || _mode == QLatin1String("live"))) {
        _browser->load_categories();
        _browser->start_background_indexing(_mode);
    }
}

}  // namespace orvu
