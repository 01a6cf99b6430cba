#pragma once
// home_cache.json: the latest-episode data of the series cards and the
// backdrop addresses of the continue-watching films, kept across program
// starts so that labels and backdrops show at once. GUI thread; save() takes
// the cache's lock while it trims and writes. No widget headers.
//
// The file is one JSON object on one line, `series` first:
//   {"series": {"<id>": {"label": ..., "episode_id": ..., "ext": ..., "added": 0,
//    "cover": ..., "backdrop": ..., "season": 0, "episode_num": 0}, ...},
//    "backdrops": {"vod:<id>": "<address>", ...}}
// (members separated by ", ", keys followed by ": "), at most MAX_SERIES
// series written from least to most recently set. It holds no credentials.
#include "catalogue/home_parsers.h"
#include "core/json_io.h"
#include "core/store_file.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <list>
#include <mutex>
#include <optional>
#include <utility>

namespace orvu {

class HomeCache final {
public:
    static constexpr int MAX_SERIES = 400;
    // A larger file is not read (it is kept aside at the next save).
    static constexpr qint64 MAX_FILE_BYTES = 16LL * 1024 * 1024;

    // Reads the file; a missing or unreadable one gives an empty cache. An
    // unreadable one (broken, too large, or no regular file: it is never
    // opened in a way that waits) is moved aside as "<path>.broken" right
    // before the next save writes a new file.
    explicit HomeCache(QString path);
    HomeCache(const HomeCache&) = delete;
    HomeCache& operator=(const HomeCache&) = delete;

    QString path() const { return _path; }

    std::optional<home::SeriesLatestMeta> get_series(const QString& series_id) const;
    // Stores |meta| as the most recently set entry.
    void set_series(const QString& series_id, const home::SeriesLatestMeta& meta);
    QString get_backdrop(const QString& key) const;
    // Only a non-empty address is stored.
    void set_backdrop(const QString& key, const QString& address);

    // Drops the oldest series beyond MAX_SERIES and writes the file through
    // "<path>.tmp"; the previous file stays whole when that fails.
    SaveResult save();

    int series_count() const { return int(_series.size()); }
    QStringList series_ids() const;  // least recently set first
    int backdrop_count() const { return _backdrop_order.size(); }

    // The file's text for the current content.
    QByteArray serialize() const;

private:
    const QString _path;
    void _load();

    mutable std::mutex _lock;
    StoreFileGuard _file_guard;
    using SeriesEntry = std::pair<QString, home::SeriesLatestMeta>;
    std::list<SeriesEntry> _series;
    QHash<QString, std::list<SeriesEntry>::iterator> _series_index;
    QStringList _backdrop_order;
    QHash<QString, QString> _backdrops;
};

// JSON text on one line with ", " between members and ": " after keys,
// non-ASCII kept.
QByteArray dump_json_spaced(const ordered_json& value);

}  // namespace orvu
