#pragma once
// Widget-free parts of the home page's actions: playing a series card's
// latest episode (resolving it first when unknown, one request per series),
// the film-details cache of the pop-up, and the opener through which a film
// card of the films rail opens the film. GUI thread; no widget headers.
#include "catalogue/home_parsers.h"
#include "core/json_io.h"

#include <QSet>
#include <QString>

#include <functional>
#include <list>
#include <optional>
#include <utility>

namespace orvu {

// Plays a series card's latest episode: at once when its data has been asked
// in this page's life, else after one background request per series (later
// clicks while it runs are ignored). Data known only from an earlier run (the
// home cache) may be stale: the series is asked first, and that data plays
// only when the request fails. An answer that arrives after the page was left
// plays nothing.
class LatestEpisodeResolver {
public:
    struct Hooks {
        std::function<home::SeriesLatestMeta(const QString& series_id)> meta_for;  // _series_meta_for
        std::function<void(const ordered_json& series_item, const QString& series_id)> start_request;  // get_series_info
        std::function<void(const ordered_json& episode)> launch;      // open_item_from_home, full screen
        std::function<void(const ordered_json& series)> open_series;  // the main window's series browser
        std::function<void(const QString& series_id, const home::SeriesInfoSummary&)> store_meta;  // _on_series_meta
        std::function<void()> push_busy;
        std::function<void()> pop_busy;
        std::function<bool()> page_visible;
        // The series' details have answered in this page's life (none: all known data is current).
        std::function<bool(const QString& series_id)> is_current;
    };

    explicit LatestEpisodeResolver(Hooks hooks) : _hooks(std::move(hooks)) {}

    void play(const ordered_json& series_item);
    void resolved(const ordered_json& series_item, const QString& series_id, const home::SeriesInfoSummary& summary);
    void failed(const ordered_json& series_item);

    bool resolving(const QString& series_id) const { return _resolving.contains(series_id); }
    int resolving_count() const { return _resolving.size(); }

private:
    void _launch(const ordered_json& series_item, const home::SeriesLatestMeta& meta);
    void _end_resolving(const QString& series_id);

    Hooks _hooks;
    QSet<QString> _resolving;
};

// Film details for the pop-up, at most VOD_DETAIL_CACHE_MAX, least recently
// used dropped first.
class VodDetailCache {
public:
    explicit VodDetailCache(int max_entries);
    // The details under |key| (they become the most recently used), or none.
    std::optional<home::VodDetail> take(const QString& key);
    void put(const QString& key, const home::VodDetail& detail);
    int size() const { return int(_entries.size()); }
    bool contains(const QString& key) const;

private:
    int _max;
    std::list<std::pair<QString, home::VodDetail>> _entries;  // least recently used first
};

// Opens a film of the films rail. The film pop-up implements it; until it
// exists the page opens the film through the main window's browse page.
class MovieOpener {
public:
    virtual ~MovieOpener() = default;
    virtual void open_movie(const ordered_json& film) = 0;
    // Closes an open pop-up; false when none was open.
    virtual bool close_movie(bool animated) {
        Q_UNUSED(animated);
        return false;
    }
};

}  // namespace orvu
