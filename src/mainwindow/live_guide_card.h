#pragma once
// The live now/next guide card of a channel in the details pane: the tag
// and time pills, the programme on now with its progress, and the line of
// the one after it. Replies are reused for 300 s per channel; a request
// token keeps late replies of channels left behind off the card. While it is
// shown the card follows the guide's clock from the listing it holds: the
// progress moves, and when a programme ends the next one is on air.
#include "core/bounded_map.h"
#include "core/json_io.h"

#include <QFrame>
#include <QString>
#include <map>
#include <memory>
#include <utility>

class QLabel;
class QTimer;

namespace orvu {

class EpgProgressWidget;
class TaskRunner;
class XtreamAPI;
struct EpgCardState;

class LiveGuideCard final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LiveGuideCard)

public:
    // Channels whose guide answer is kept at most.
    static constexpr size_t EPG_CACHE_MAX = 120;
    // Built hidden. Requests start through |tasks| on |api| (none without one).
    LiveGuideCard(TaskRunner& tasks, std::shared_ptr<XtreamAPI> api, QWidget* parent = nullptr);

    // The waiting state, and the card shown.
    void show_epg_waiting_state();
    // The guide of channel |stream_id| on the card: a reply of the last 300 s
    // at once, else asked for; only the channel asked for last reaches the card.
    void fetch_live_epg(const QString& stream_id);
    // Replies still under way are dropped (another page or item came), and
    // so is the listing the card follows.
    void drop_pending_replies();
    void retranslate();
    // How often the card reads the clock again while shown (ms).
    static constexpr int CLOCK_STEP_MS = 5000;
    void set_clock_step_for_tests(int ms);

    // ---- read by tests ----
    QLabel* now_title() const { return _now_title; }
    QLabel* tag_label() const { return _tag_label; }
    QLabel* next_title() const { return _next_title; }
    QLabel* time_label() const { return _time_label; }
    QFrame* next_row() const { return _sub_container; }
    EpgProgressWidget* progress_bar() const { return _prog_bar; }
    int request_token() const { return _epg_request_token; }
    size_t kept_replies() const { return _epg_cache.size(); }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // The held listing read again at the guide's clock.
    void follow_clock();
    void follow_clock_now();  // also while hidden (the first fill)
    void _on_epg_fetched(int token, const QString& stream_id, const ordered_json& reply);
    void _apply_epg_data(const ordered_json& reply, int token);
    void show_state(const EpgCardState& s);

    TaskRunner& _tasks;
    std::shared_ptr<XtreamAPI> _api;
    int _epg_request_token = 0;
    // channel -> (time, reply), the oldest dropped past EPG_CACHE_MAX
    BoundedMap<QString, std::pair<double, ordered_json>> _epg_cache{EPG_CACHE_MAX};
    ordered_json _shown_reply;  // the listing on the card (null: none)
    QTimer* _clock = nullptr;

    QLabel* _icon_label = nullptr;
    QLabel* _tag_label = nullptr;
    QLabel* _time_label = nullptr;
    QLabel* _now_title = nullptr;
    EpgProgressWidget* _prog_bar = nullptr;
    QFrame* _sub_container = nullptr;
    QLabel* _sub_icon = nullptr;
    QLabel* _next_title = nullptr;
};

}  // namespace orvu
