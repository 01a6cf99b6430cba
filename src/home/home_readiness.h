#pragma once
// The home page's side of the first-view handshake: when the first screen
// counts as ready (both feeds answered, the first showcase slides carry their
// details, the first series cards their episode labels, the first screen's
// pictures present or 5 s since the data was ready), and the waiters of
// when_ready, answered by a 40 ms poll at readiness or at the earliest
// deadline. GUI thread; no widget headers. The page describes its widgets
// through FirstView; the clock is injectable.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <optional>
#include <vector>

namespace orvu {

inline constexpr int READY_POLL_MS = 40;
inline constexpr int CARD_PAD_X = 8;  // CardBase's horizontal padding

// Cards of a rail on the first screen (the one cut off at the right edge
// included): ceil((max(page width, 900) - margin) / (card width + 16)), 3..14.
int visible_card_count(int page_width, int card_width, int margin = 32);

// What the readiness tests read of the page.
struct FirstView {
    bool refresh_started = false;
    bool loading_vod = false;
    bool loading_series = false;
    struct Slide {
        bool details_done = false;
        QStringList pictures;  // item backdrop and artwork, details backdrop and poster
    };
    std::vector<Slide> slides;                // the first min(2, count) slides
    std::vector<bool> series_meta_loading;    // the first visible series cards
    std::vector<bool> continue_settled;       // the first visible cards of each rail
    std::vector<bool> films_settled;
    std::vector<bool> series_settled;
};

bool first_view_data_ready(const FirstView& view);
bool first_view_images_ready(const FirstView& view, const std::function<bool(const QString&)>& is_settled);

class HomeReadiness final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HomeReadiness)

public:
    using Clock = std::function<double()>;  // monotonic seconds
    using Probe = std::function<FirstView()>;
    using Settled = std::function<bool(const QString&)>;

    HomeReadiness(Probe probe, Settled settled, QObject* parent = nullptr);

    // Calls |callback| exactly once on the GUI thread, never before this
    // returns: true when the content is ready, false at the earliest deadline
    // of the waiting callers.
    void when_ready(std::function<void(bool)> callback, int timeout_ms);

    // Data ready, and then images ready or the grace passed since the data
    // was first found ready.
    bool content_ready();
    bool data_ready();
    bool images_ready();

    // One poll of the ready timer now (the timer's own step).
    void poll_ready_for_tests() { _poll_ready(); }

    bool polling() const { return _ready_timer.isActive(); }
    int waiting() const { return int(_ready_waiters.size()); }
    std::optional<double> data_ready_at() const { return _data_ready_at; }

    void set_clock_for_tests(Clock clock) { _clock = std::move(clock); }
    void set_grace_for_tests(double seconds) { _grace_s = seconds; }

private:
    void _poll_ready();

    double _now() const;

    Probe _probe;
    Settled _settled;
    Clock _clock;
    double _grace_s;
    std::vector<std::function<void(bool)>> _ready_waiters;
    double _ready_deadline = 0;
    QTimer _ready_timer;
    std::optional<double> _data_ready_at;
};

// The feeds' refresh policy: reload on entry when never loaded, forced, or
// older than REFRESH_INTERVAL_S; never while a feed runs. Ages are measured
// on a monotonic clock, so a change of the system time neither forces nor
// suppresses a reload.
class FeedRefreshPolicy {
public:
    using Clock = std::function<double()>;  // monotonic seconds

    explicit FeedRefreshPolicy(Clock clock = {});

    // Whether an entry starts the feeds now; when it does, the state moves
    // to "both feeds running".
    bool begin(bool force);
    void vod_finished(bool ok);
    void series_finished(bool ok);

    bool loaded_once() const { return _loaded_once; }
    bool refresh_started() const { return _refresh_started; }
    bool loading_vod() const { return _loading_vod; }
    bool loading_series() const { return _loading_series; }
    double last_load() const { return _last_load; }

private:
    Clock _clock;
    bool _loaded_once = false;
    bool _loading_vod = false;
    bool _loading_series = false;
    bool _refresh_started = false;
    double _last_load = 0;
};

}  // namespace orvu
