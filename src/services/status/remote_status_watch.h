#pragma once
// The two QObjects of the status channel: the one start-up fetch that the
// start gate waits on, and the watcher that asks again while the program runs.
#include "services/status/remote_status.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <vector>

namespace orvu {

// What a fetch runs (on its own thread); fetch_remote_status() by default.
using RemoteFetchFunction = std::function<RemoteDocument()>;

class StartupStatusCheck final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StartupStatusCheck)

public:
    using Callback = std::function<void(bool ok, const ordered_json& lock_data)>;

    explicit StartupStatusCheck(QObject* parent = nullptr, RemoteFetchFunction fetch = {});
    // A fetch still out after this long counts as no document (the gate
    // fails closed); its late result is dropped.
    void set_fetch_limit_for_tests(int ms) { _fetch_limit_ms = ms; }

    // Starts the fetch on its first call only; returns this.
    StartupStatusCheck* start();
    // Calls |callback| exactly once on the GUI thread: on the next event-loop
    // turn when the result is in, else when the fetch ends.
    void when_done(Callback callback);

    bool finished() const { return _finished; }
    bool started() const { return _started; }

private:
    void _on_done(const RemoteDocument& document);
    static void _call(const Callback& callback, bool ok, const ordered_json& lock_data);

    RemoteFetchFunction _fetch;
    int _fetch_limit_ms;
    bool _started = false;
    bool _finished = false;
    StartGateResult _result;
    std::vector<Callback> _waiting;
};

class RemoteStatusWatcher final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RemoteStatusWatcher)

public:
    static constexpr int FIRST_CHECK_MS = 1000;
    // A fetch that has not come back this long after it began is given up:
    // the next tick polls again, and its late result is dropped.
    static int default_fetch_limit_ms();

    explicit RemoteStatusWatcher(int check_interval_sec = 4, QObject* parent = nullptr, RemoteFetchFunction fetch = {});
    // Test seam: intervals in ms.
    void set_intervals_for_tests(int first_check_ms, int interval_ms);
    void set_fetch_limit_for_tests(int ms) { _fetch_limit_ms = ms; }

    // One check after FIRST_CHECK_MS, and the repeating timer started now.
    void start();
    // Nothing while shutting down or while a fetch is in flight.
    void check_now();

    // The repeating poll stops (a later start() begins it again).
    void stop_polling() { _timer.stop(); }
    bool polling() const { return _timer.isActive(); }
    // A shutdown has been received: no more polls.
    bool shutting_down() const { return _is_shutting_down; }
    // The status window shown for the last shutdown or lock (kept by the
    // start-up services, which replace it with the next one).
    QObject* active_dialog() const { return _active_dialog.data(); }
    void set_active_dialog(QObject* dialog) { _active_dialog = dialog; }
    bool inflight() const { return _inflight; }

Q_SIGNALS:
    void shutdown_received(const orvu::ordered_json& info);
    void announcement_state_changed(bool active, const orvu::ordered_json& info);

private:
    void _on_fetched(const RemoteDocument& document);

    QTimer _timer;
    bool _is_shutting_down = false;
    QPointer<QObject> _active_dialog;

    RemoteFetchFunction _fetch;
    bool _inflight = false;
    int _first_check_ms = FIRST_CHECK_MS;
    int _fetch_limit_ms = default_fetch_limit_ms();
};

}  // namespace orvu
