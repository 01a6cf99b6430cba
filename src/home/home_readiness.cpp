/*
 * Decides when the home page's first screen counts as ready and when its feeds may reload.
 * HomeReadiness takes a fresh FirstView from the probe for each test, and content_ready remembers
 * when the data was first ready, so that slow pictures delay the page only for the grace time.
 * when_ready answers through the event loop or queues the callback for _poll_ready, which answers
 * the waiters together. FeedRefreshPolicy stands apart: begin marks both feeds as running, and
 * both must be reported finished before it can succeed again.
 */
#include "home/home_readiness.h"

#include "catalogue/home_rules.h"
#include "core/monotonic_clock.h"


#include <algorithm>
#include <cstdio>
#include <exception>

namespace orvu {

// Rounds up so that the card cut off at the edge counts. Width 1280, card 150 and margin 32 give a
// step of 166 and room of 1248, so (1248 + 165) / 166 = 8. A step of zero or less would break the
// division and gives the maximum instead.
int visible_card_count(int page_width, int card_width, int margin) {
    const int step = card_width + 2 * CARD_PAD_X;
    if (step <= 0) return 14;
    const int room = std::max(page_width, 900) - margin;
    const int count = room <= 0 ? 0 : (room + step - 1) / step;
    return std::clamp(count, 3, 14);
}

bool first_view_data_ready(const FirstView& v) {
    if (!v.refresh_started || v.loading_vod || v.loading_series) return false;
    for (const FirstView::Slide& s : v.slides)
        if (!s.details_done) return false;
    for (bool loading : v.series_meta_loading)
        if (loading) return false;
    return true;
}

bool first_view_images_ready(const FirstView& v, const std::function<bool(const QString&)>& is_settled) {
    for (const FirstView::Slide& s : v.slides) {
        if (!s.details_done) return false;
        for (const QString& url : s.pictures)
            if (is_settled && !is_settled(url)) return false;
    }
    for (const std::vector<bool>* rail : {&v.continue_settled, &v.films_settled, &v.series_settled})
        for (bool settled : *rail)
            if (!settled) return false;
    return true;
}

HomeReadiness::HomeReadiness(Probe probe, Settled settled, QObject* parent)
    : QObject(parent), _probe(std::move(probe)), _settled(std::move(settled)), _grace_s(home::WARMUP_IMAGE_GRACE_S) {
    _ready_timer.setInterval(READY_POLL_MS);
    connect(&_ready_timer, &QTimer::timeout, this, &HomeReadiness::_poll_ready);
}

double HomeReadiness::_now() const { return _clock ? _clock() : double(monotonic_ms()) / 1000.0; }

bool HomeReadiness::data_ready() { return _probe && first_view_data_ready(_probe()); }

bool HomeReadiness::images_ready() { return _probe && first_view_images_ready(_probe(), _settled); }

bool HomeReadiness::content_ready() {
    if (!_probe) return false;
    const FirstView view = _probe();
    if (!first_view_data_ready(view)) return false;
    const double now = _now();
    // Set once and never cleared, so the grace runs from the first time the data was ready, even
    // if a later reload makes it unready for a while.
    if (!_data_ready_at) _data_ready_at = now;
    if (first_view_images_ready(view, _settled)) return true;
    return now - *_data_ready_at >= _grace_s;
}

void HomeReadiness::when_ready(std::function<void(bool)> callback, int timeout_ms) {
    if (!callback) return;
    if (content_ready()) {
        // The zero timer keeps the callback from running before when_ready returns, and drops it
        // if this object is destroyed first. Exceptions are caught because they must not escape
        // into the Qt event loop.
        QTimer::singleShot(0, this, [callback = std::move(callback)] {
            try {
                callback(true);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "[HomePage] hazır geri çağrısı hata verdi: %s\n", e.what());
            } catch (...) {
                std::fprintf(stderr, "[HomePage] hazır geri çağrısı hata verdi\n");
            }
        });
        return;
    }
    _ready_waiters.push_back(std::move(callback));
    const double deadline = _now() + double(std::max(0, timeout_ms)) / 1000.0;
    if (!_ready_timer.isActive()) {
        _ready_deadline = deadline;
        _ready_timer.start();
    } else {
        // Waiters share one deadline, the earliest: if one has 5 s left and another joins with 1
        // s, both are answered after about 1 s.
        _ready_deadline = std::min(_ready_deadline, deadline);
    }
}

void HomeReadiness::_poll_ready() {
    const bool ok = content_ready();
    if (!ok && _now() < _ready_deadline) return;
    _ready_timer.stop();
    std::vector<std::function<void(bool)>> waiters;
    // The list is emptied and the timer stopped before any call, so a callback may call when_ready
    // again; it then joins a new list and starts the timer afresh.
    waiters.swap(_ready_waiters);
    for (auto& cb : waiters) {
        try {
            cb(ok);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "[HomePage] hazır geri çağrısı hata verdi: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "[HomePage] hazır geri çağrısı hata verdi\n");
        }
    }
}

FeedRefreshPolicy::FeedRefreshPolicy(Clock clock)
    : _clock(clock ? std::move(clock) : Clock([] { return double(monotonic_ms()) / 1000.0; })) {}

bool FeedRefreshPolicy::begin(bool force) {
    const double now = _clock();
    const bool stale = now - _last_load > home::REFRESH_INTERVAL_S;
    if (_loaded_once && !force && !stale) return false;
    // Even a forced entry is refused while either feed is still running.
    if (_loading_vod || _loading_series) return false;
    _loaded_once = true;
    _refresh_started = true;
    _last_load = now;
    _loading_vod = true;
    _loading_series = true;
    return true;
}

void FeedRefreshPolicy::vod_finished(bool ok) {
    _loading_vod = false;
    // One failed feed is enough to make the next begin reload without waiting for the interval;
    // the other feed's success does not undo this.
    if (!ok) _loaded_once = false;
}

void FeedRefreshPolicy::series_finished(bool ok) {
    _loading_series = false;
    if (!ok) _loaded_once = false;
}

}  // namespace orvu
