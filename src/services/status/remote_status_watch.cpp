/*
 * Runs the status fetch off the GUI thread, once at start-up and then repeatedly, and delivers
 * what it finds. StartupStatusCheck makes one fetch, turns it into a gate result and calls the
 * waiting callbacks; RemoteStatusWatcher polls on a timer and reports through signals. Both run
 * the fetch through _guarded() with a time limit and refresh the shared announcement cache. A
 * shutdown order ends the watcher's polling for good.
 */
#include "services/status/remote_status_watch.h"

#include "services/startup/detached_work.h"

#include <cstdio>

namespace orvu {

namespace {

// Slack over the fetch's own limit before the caller stops waiting for it.
constexpr int FETCH_LIMIT_SLACK_MS = 1000;

RemoteFetchFunction _default_fetch(RemoteFetchFunction fetch) {
    if (fetch)
        return fetch;
    return [] { return fetch_remote_status(); };
}

}  // namespace

// ---- StartupStatusCheck ----------------------------------------------------------------

namespace {

// The fetch as the worker runs it: any exception counts as no document.
std::function<RemoteDocument()> _guarded(RemoteFetchFunction fetch) {
    return [fetch = std::move(fetch)]() -> RemoteDocument {
        try {
            return fetch();
        } catch (...) {
            return std::nullopt;
        }
    };
}

}  // namespace

// By default 9400 + 1000 = 10400 ms, so the fetch can end by its own limits first.
int RemoteStatusWatcher::default_fetch_limit_ms() { return remote_fetch_limit_ms() + FETCH_LIMIT_SLACK_MS; }

StartupStatusCheck::StartupStatusCheck(QObject* parent, RemoteFetchFunction fetch)
    : QObject(parent),
      _fetch(_default_fetch(std::move(fetch))),
      _fetch_limit_ms(RemoteStatusWatcher::default_fetch_limit_ms()) {}

StartupStatusCheck* StartupStatusCheck::start() {
    if (_started)
        return this;
    _started = true;
    // A result and a passed limit both end in _on_done(), so waiting callbacks are answered even
    // when the fetch hangs.
    run_in_background_within(
        this, _fetch_limit_ms, _guarded(_fetch), [this](RemoteDocument document) { _on_done(document); },
        [this] { _on_done(std::nullopt); });
    return this;
}

void StartupStatusCheck::_on_done(const RemoteDocument& document) {
    // Caching is kept apart from the verdict: if it throws, the gate is still evaluated.
    try {
        remember_announcement(document);
    } catch (...) {
    }
    try {
        _result = evaluate_startup_status(document);
    } catch (...) {
        _result = evaluate_startup_status(std::nullopt);
    }
    // Set before the callbacks run, and the list is emptied first, so a callback that calls
    // when_done() gets a queued call instead of growing the list being walked.
    _finished = true;
    std::vector<Callback> waiting;
    waiting.swap(_waiting);
    for (const Callback& cb : waiting)
        _call(cb, _result.ok, _result.lock_data);
}

void StartupStatusCheck::_call(const Callback& callback, bool ok, const ordered_json& lock_data) {
    if (!callback)
        return;
    try {
        callback(ok, lock_data);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "[RemoteControl] açılış durumu geri çağrısı hata verdi: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "[RemoteControl] açılış durumu geri çağrısı hata verdi: unknown error\n");
    }
}

void StartupStatusCheck::when_done(Callback callback) {
    if (_finished) {
        // Queued so that the callback does not run inside when_done(); |this| as context drops the
        // call if the check is destroyed first.
        const StartGateResult result = _result;
        QTimer::singleShot(0, this, [callback = std::move(callback), result] {
            _call(callback, result.ok, result.lock_data);
        });
        return;
    }
    _waiting.push_back(std::move(callback));
    start();
}

// ---- RemoteStatusWatcher ---------------------------------------------------------------

RemoteStatusWatcher::RemoteStatusWatcher(int check_interval_sec, QObject* parent, RemoteFetchFunction fetch)
    : QObject(parent), _fetch(_default_fetch(std::move(fetch))) {
    _timer.setInterval(check_interval_sec * 1000);
    connect(&_timer, &QTimer::timeout, this, &RemoteStatusWatcher::check_now);
}

void RemoteStatusWatcher::set_intervals_for_tests(int first_check_ms, int interval_ms) {
    _first_check_ms = first_check_ms;
    _timer.setInterval(interval_ms);
}

void RemoteStatusWatcher::start() {
    QTimer::singleShot(_first_check_ms, this, &RemoteStatusWatcher::check_now);
    _timer.start();
}

void RemoteStatusWatcher::check_now() {
    if (_is_shutting_down || _inflight)
        return;
    _inflight = true;
    run_in_background_within(
        this, _fetch_limit_ms, _guarded(_fetch), [this](RemoteDocument document) { _on_fetched(document); },
        [this] { _inflight = false; });
}

void RemoteStatusWatcher::_on_fetched(const RemoteDocument& document) {
    // Cleared before the early returns; left set, it would make check_now() skip the polls that
    // follow.
    _inflight = false;
    if (_is_shutting_down)
        return;
    if (!document || !document->is_object() || document->empty())
        return;
    const RemoteControlData data = parse_remote_control_data(document);
    if (data.is_shutdown) {
        _is_shutting_down = true;
        _timer.stop();
        Q_EMIT shutdown_received(data.shutdown_info);
        return;
    }
    // The cache comes before the signal, so slots that read it see the new state. The signal
    // repeats on later polls even when nothing changed.
    remember_announcement(document);
    Q_EMIT announcement_state_changed(data.is_announcement, data.announcement);
}

}  // namespace orvu
