#pragma once
// The one parked open: an item that another page asked to open while its
// browse mode was still loading. It is carried out when the mode's lists have
// arrived (or at the latest when its time limit runs out), and dropped by any
// later mode or page switch and by a newer parked open.
// No widget headers here; the timer is injectable.
#include "core/json_io.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace orvu {

inline constexpr int PENDING_OPEN_LIMIT_MS = 10000;

struct PendingOpen {
    ordered_json data;         // the item: ContentItem, EpisodeItem or ContinueItem record
    bool fullscreen = false;   // full screen right after a film or episode starts
    QString origin;            // "home", "favorites" or "history"
    QString mode;              // the browse mode the open waits for
};

// The browse mode an open goes to: "series" for an episode, else the type.
QString open_target_mode(const ordered_json& item);
// Item types each entry accepts.
bool home_open_accepts(const QString& type);     // vod, series, episode
bool library_open_accepts(const QString& type);  // vod, series, episode, live
// Any origin but "favorites" and "history" counts as "home".
QString normalize_open_origin(const QString& origin);
// The record's field |key| as text: a string as it is, a number or id in the
// normal form of ids; empty when the field is missing or null.
QString open_record_text(const ordered_json& record, const char* key);

class PendingOpenSlot final {
public:
    // Starts a single-shot timer of |ms| that calls |fire| (on the GUI thread).
    using SingleShot = std::function<void(int ms, std::function<void()> fire)>;
    // Called when the timer of a record that is still parked runs out.
    using Expired = std::function<void()>;

    enum class FlushResult { Nothing, Dropped, Waiting, Open };

    explicit PendingOpenSlot(SingleShot single_shot = {}, int limit_ms = PENDING_OPEN_LIMIT_MS);

    // Parks |open| (replacing an older one) and starts its timer; |expired|
    // runs only if this very record is still parked when the timer fires.
    void park(PendingOpen open, Expired expired);
    // A mode or page switch: the parked open is dropped.
    void clear();

    bool has_pending() const { return _pending.has_value(); }
    const std::optional<PendingOpen>& pending() const { return _pending; }

    // Carries out or drops the parked record for a window in |current_mode|
    // whose target mode is still loading when |load_pending|. On Open the slot
    // is emptied and the record handed to |out|.
    FlushResult flush(const QString& current_mode, bool force, bool load_pending, PendingOpen* out);

private:
    SingleShot _single_shot;
    int _limit_ms;
    std::optional<PendingOpen> _pending;
    std::uint64_t _serial = 0;  // identifies the parked record for its timer
    std::shared_ptr<char> _life = std::make_shared<char>(0);  // timers outliving the slot do nothing
};

}  // namespace orvu
