#pragma once
// How far an item has been watched, read from the watch records (stream
// address or "item_" + id -> record). Pure; no widget headers.
#include "core/json_io.h"

#include <QString>
#include <functional>

namespace orvu {

// (ratio 0..1, position ms, duration ms, finished) of an item's watch record.
struct WatchProgress {
    double ratio = 0.0;
    qint64 position_ms = 0;
    qint64 duration_ms = 0;
    bool finished = false;
};

// The stream address of a film ("vod") or episode ("episode") by id and extension.
using StreamUrlFn = std::function<QString(const QString& type, const QString& id, const QString& ext)>;

// The item's progress; (0, 0, 0, false) for a non-map, another type, no id or
// no record. The record is found under the stream address, else under the
// first key containing "/" + id + "." or ending in "/" + id, else as the first
// record whose stream_id is the id.
WatchProgress compute_watch_progress(const ordered_json& item, const ordered_json& records,
                                     const StreamUrlFn& stream_url);

}  // namespace orvu
