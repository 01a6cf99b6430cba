#pragma once
// The home page's two catalogue feeds, run on its worker pool: the newest
// pure films (adult categories, series and episodes filtered out) and the
// current series, which share one fetched series list for 45 s. Plus the
// record shapes the page's cards carry, the showcase picks and the episode
// record a series card plays. No widgets; the feed calls block on the panel.
#include "catalogue/home_parsers.h"
#include "catalogue/home_rules.h"
#include "core/json_io.h"
#include "core/panel_records.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <vector>

namespace orvu {
class XtreamAPI;
}

namespace orvu::home {

inline constexpr double SERIES_FEED_SHARE_S = 45.0;  // how long one series list serves both feeds
inline constexpr int SERIES_FEED_ITEMS = 60;         // series records converted by the series feed

// Card records made from panel records.
ordered_json make_film_item(const ordered_json& record);
ordered_json make_series_item(const ordered_json& record);

// The series category treated as the current series, or none.
std::optional<ordered_json> pick_series_target(const ordered_json& categories);
// The rail title for a target (or none).
QString series_rail_title(const std::optional<ordered_json>& target);

struct FilmFeed {
    std::vector<ordered_json> items;  // newest first, at most VOD_POOL
    int dropped = 0;                  // adult, series and episode records dropped
};
// Filters |records| (the whole film list), sorts newest first (stable) and
// makes the first VOD_POOL film items. Each record is read through a small
// map of the keys the tests need; no tree of the whole list is built.
FilmFeed build_film_feed(const PanelList& records, const ordered_json& vod_categories,
                         const SeriesNameIndex& series_names);

struct SeriesFeed {
    QString title;
    std::vector<ordered_json> items;  // newest first, at most SERIES_FEED_ITEMS
};
// The series records with a `series_id`, newest first (stable), as the
// first SERIES_FEED_ITEMS series items. |base_names|, when given, receives
// the base_name of every non-empty series name (the film feed's cross-check).
SeriesFeed build_series_feed(const std::optional<ordered_json>& target, const PanelList& records,
                             QStringList* base_names = nullptr);

// The shared series list and the two feeds. Thread-safe; the feed calls run
// on pool threads and return plain records.
class HomeFeeds {
public:
    using Clock = std::function<double()>;  // monotonic seconds

    explicit HomeFeeds(Clock clock = {});
    HomeFeeds(const HomeFeeds&) = delete;
    HomeFeeds& operator=(const HomeFeeds&) = delete;

    struct SeriesList {
        std::optional<ordered_json> target;
        QStringList base_names;  // with a target: base_name of every series name
        SeriesFeed feed;         // the series feed made from the list
    };
    // Fetches (or reuses, for 45 s) the target category and its series; the
    // lock is held across the requests so the other feed waits and reuses.
    SeriesList series_feed(XtreamAPI& api);

    FilmFeed fetch_vod_items(XtreamAPI& api);
    SeriesFeed fetch_series_items(XtreamAPI& api);

private:
    struct Cached {
        double at = 0;
        SeriesList list;
    };
    Clock _clock;
    std::mutex _feed_lock;
    std::optional<Cached> _feed_cache;
};

// ---- showcase and rails ----------------------------------------------------------------

// min(HERO_COUNT, n) distinct films drawn uniformly from the first HERO_POOL,
// in the order drawn.
std::vector<ordered_json> pick_hero_items(const std::vector<ordered_json>& items, std::mt19937& rng);
// The feed's films that are not in the showcase, at most RAIL_MAX_ITEMS.
std::vector<ordered_json> films_rail_items(const std::vector<ordered_json>& items,
                                           const std::vector<ordered_json>& hero);

// ---- latest episode of a series card ----------------------------------------------------

// The episode record that a series card plays from its series' latest episode.
ordered_json make_latest_episode_item(const ordered_json& series_item, const SeriesLatestMeta& meta);

}  // namespace orvu::home
