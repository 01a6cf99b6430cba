/*
 * Settles whether playing a series card launches an episode at once or waits for a request, and
 * keeps film details in order of use. play() marks the series id and starts the request;
 * resolved() or failed() must follow to clear the mark, or later plays that need a request are
 * ignored. Each hook is optional and tested before its call.
 */
#include "home/home_actions.h"

#include "catalogue/home_feeds.h"
#include "catalogue/home_rules.h"

#include <cstdio>
#include <exception>

namespace orvu {

void LatestEpisodeResolver::play(const ordered_json& series_item) {
    const QString id = home::id_text(home::field(series_item, "id"));
    const home::SeriesLatestMeta meta = _hooks.meta_for ? _hooks.meta_for(id) : home::SeriesLatestMeta();
    if (!meta.episode_id.isEmpty() && (!_hooks.is_current || _hooks.is_current(id))) {
        _launch(series_item, meta);
        return;
    }
    if (_resolving.contains(id)) return;
    // Marked before start_request runs, so an answer delivered from inside that hook still finds
    // the id and ends the busy state.
    _resolving.insert(id);
    if (_hooks.push_busy) _hooks.push_busy();
    if (_hooks.start_request) _hooks.start_request(series_item, id);
}

void LatestEpisodeResolver::_end_resolving(const QString& id) {
    // remove() is true only for a marked id, so each push_busy gets one pop_busy and a repeated
    // answer pops nothing.
    if (!_resolving.remove(id)) return;
    if (_hooks.pop_busy) _hooks.pop_busy();
}

void LatestEpisodeResolver::resolved(const ordered_json& series_item, const QString& id,
                                     const home::SeriesInfoSummary& summary) {
    _end_resolving(home::id_text(home::field(series_item, "id")));
    // Stored before the visibility check, so an answer arriving after the page was left still
    // reaches the store.
    if (_hooks.store_meta) _hooks.store_meta(id, summary);
    if (_hooks.page_visible && !_hooks.page_visible()) return;
    const home::SeriesLatestMeta meta = _hooks.meta_for ? _hooks.meta_for(id) : home::SeriesLatestMeta();
    if (!meta.episode_id.isEmpty()) {
        _launch(series_item, meta);
        return;
    }
    if (_hooks.open_series) _hooks.open_series(series_item);
}

void LatestEpisodeResolver::failed(const ordered_json& series_item) {
    const QString id = home::id_text(home::field(series_item, "id"));
    _end_resolving(id);
    if (_hooks.page_visible && !_hooks.page_visible()) return;
    // The panel could not be asked: an episode known from an earlier run still plays.
    const home::SeriesLatestMeta known = _hooks.meta_for ? _hooks.meta_for(id) : home::SeriesLatestMeta();
    if (!known.episode_id.isEmpty()) {
        _launch(series_item, known);
        return;
    }
    try {
        if (_hooks.open_series) _hooks.open_series(series_item);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "[HomePage] açılamadı: %s\n", e.what());
    }
}

void LatestEpisodeResolver::_launch(const ordered_json& series_item, const home::SeriesLatestMeta& meta) {
    if (_hooks.launch) _hooks.launch(home::make_latest_episode_item(series_item, meta));
}

// With a limit of 0, put() would drop the entry it had just added.
VodDetailCache::VodDetailCache(int max_entries) : _max(max_entries > 0 ? max_entries : 1) {}

std::optional<home::VodDetail> VodDetailCache::take(const QString& key) {
    for (auto it = _entries.begin(); it != _entries.end(); ++it) {
        if (it->first != key) continue;
        // splice relinks the node at the end without copying it; the caller gets a copy.
        _entries.splice(_entries.end(), _entries, it);
        return _entries.back().second;
    }
    return std::nullopt;
}

bool VodDetailCache::contains(const QString& key) const {
    for (const auto& e : _entries)
        if (e.first == key) return true;
    return false;
}

void VodDetailCache::put(const QString& key, const home::VodDetail& detail) {
    for (auto it = _entries.begin(); it != _entries.end(); ++it)
        if (it->first == key) {
            _entries.erase(it);
            break;
        }
    // With a limit of 2: put A, put B, take A, put C drops B.
    _entries.emplace_back(key, detail);
    while (int(_entries.size()) > _max) _entries.pop_front();
}

}  // namespace orvu
