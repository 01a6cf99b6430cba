#pragma once
// Parsers for the home page: the panel's series-details and film-details
// replies become the small records that the series cards, the showcase and
// the film pop-up show. Each accepts any value as the reply (a reply, `info`,
// `movie_data` or episode `info` that is not a map counts as an empty map)
// and never throws on panel data.
#include "core/json_io.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace orvu::home {

// One panel episode.
struct NormalisedEpisode {
    QString id;                       // episode stream id, "" when none
    QString title;                    // "" when none
    qint64 season = 1;                // >= 1
    qint64 episode_num = 0;           // 0 when not given
    QString ext = QStringLiteral("mp4");
    qint64 added = 0;                 // Unix seconds, 0 when not given
    QString image;                    // "" when none
};

// The latest episode of a series plus the series' pictures.
struct SeriesInfoSummary {
    QString label;
    QString episode_id;
    QString ext = QStringLiteral("mp4");
    qint64 added = 0;
    QString title;
    qint64 season = 0;
    qint64 episode_num = 0;
    QString cover;
    QString backdrop;
    int count = 0;
};

// What the showcase shows of a film.
struct VodInfoSummary {
    QString plot;
    QString genre;  // up to three genres joined by " • "
    QString backdrop;
    QString poster;
    QString rating;
    QString year;
    QString duration;
};

// What the film pop-up shows: texts and picture addresses only.
struct VodDetail {
    bool ok = false;  // the reply held a non-empty `info` or `movie_data`
    QString plot;
    QStringList genres;  // at most 3
    QString director;
    QString cast;
    QString duration;
    QString year;  // four digits or ""
    QString rating;
    QString backdrop;
    QString poster;
};

// The latest episode of one series as the page keeps it in memory and in
// home_cache.json (every member is always written).
struct SeriesLatestMeta {
    QString label;
    QString episode_id;
    QString ext = QStringLiteral("mp4");
    qint64 added = 0;
    QString cover;
    QString backdrop;
    qint64 season = 0;
    qint64 episode_num = 0;

    static SeriesLatestMeta from_summary(const SeriesInfoSummary& s);
    // Members of a map; wrong types count as missing.
    static SeriesLatestMeta from_json(const ordered_json& value);
    ordered_json to_json() const;
    // Worth keeping: it has a label, a cover or a backdrop.
    bool worth_storing() const { return !label.isEmpty() || !cover.isEmpty() || !backdrop.isEmpty(); }
    bool operator==(const SeriesLatestMeta& o) const;
};

// (season key, episode) pairs of the reply's `episodes` (a map of lists or
// maps, or a list of lists or maps).
std::vector<std::pair<QString, ordered_json>> _flatten_episodes(const ordered_json& reply);
// Null when |episode| is not a map.
std::optional<NormalisedEpisode> _norm_episode(const QString& season_key, const ordered_json& episode);
// -1 when a is older, 1 when newer, 0 when they rate equal.
int _compare_episodes(const NormalisedEpisode& a, const NormalisedEpisode& b);
// "3. Sezon 1. Bölüm", "18. Bölüm", "1. Sezon" or "".
QString _episode_label(const NormalisedEpisode& episode);

SeriesInfoSummary parse_series_info(const ordered_json& reply);
VodInfoSummary parse_vod_info(const ordered_json& reply);
VodDetail parse_vod_detail(const ordered_json& reply);

}  // namespace orvu::home
