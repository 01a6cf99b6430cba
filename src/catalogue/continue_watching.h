#pragma once
// The continue-watching rail's rules: which watch records become entries
// (joined with the film and series history), their order, cap, card titles
// and pictures, and the signature that tells whether the rail must be rebuilt.
// No widgets; works on copies of the watch records.
#include "core/json_io.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace orvu::home {

// Entries (ContinueItem records, not yet decorated) from a copy of the watch
// records and the history of "vod" and "series" (newest first), most
// recently updated first, at most CONTINUE_MAX_ITEMS.
std::vector<ordered_json> collect_continue(const ordered_json& watch_history,
                                           const std::vector<ordered_json>& vod_history,
                                           const std::vector<ordered_json>& series_history);

// Where a continue entry can find a better picture than its own.
struct ContinueImageSources {
    // The home cache's backdrop under a key ("vod:" + id), or "".
    std::function<QString(const QString& key)> cached_backdrop;
    // The backdrop of the series rail's series whose folded name is given, or "".
    std::function<QString(const QString& folded_series_name)> series_backdrop;
};

// The card title of an entry.
QString continue_display(const ordered_json& entry);
// The card picture of an entry.
QString continue_image(const ordered_json& entry, const ContinueImageSources& sources);
// Sets `_display` and `_image_url`.
void decorate_continue(ordered_json& entry, const ContinueImageSources& sources);

// (type, id, progress to two decimals) of each entry, in order.
QStringList continue_signature(const std::vector<ordered_json>& entries);
QString continue_signature_part(const ordered_json& entry);

}  // namespace orvu::home
