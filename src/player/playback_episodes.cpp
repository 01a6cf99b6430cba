// PlaybackController: episode navigation. The neighbours of the playing
// episode come from its own series' episode lists (all seasons in season
// order), which the stream keeps from its start or takes once they arrive;
// until then there are none. A neighbour starts through the ordinary start,
// keeps the lists and the return target of the stream before it.
#include "core/api.h"
#include "core/id_form.h"
#include "core/watch_records.h"
#include "player/episode_nav.h"
#include "player/playback_controller.h"
#include "player/playback_items.h"

namespace orvu {

namespace {

const ordered_json& lists_of(const PlayingStream& stream) {
    static const ordered_json none = ordered_json::object();
    return stream.episodes ? *stream.episodes : none;
}

}  // namespace

ordered_json PlaybackController::_get_adjacent_episode(int offset) const {
    return adjacent_episode(_playing.item, lists_of(_playing), offset);
}

void PlaybackController::_adopt_host_episodes() {
    if (_playing.episodes_known || item_field_text(_playing.item, "type") != QLatin1String("episode")) return;
    const QString held_series = _host.current_series_id();
    std::shared_ptr<const ordered_json> held = _host.current_episodes_data();
    if (!held || !episode_lists_belong(_playing.item, _playing.series_id, *held, held_series)) return;
    _playing.episodes = std::move(held);
    _playing.episodes_known = true;
    if (_playing.series_id.isEmpty()) _playing.series_id = held_series;
}

bool PlaybackController::awaits_episodes_of(const QString& series_id) const {
    return !series_id.isEmpty() && !_playing.episodes_known && id_normal_form(_playing.series_id) == id_normal_form(series_id) &&
           item_field_text(_playing.item, "type") == QLatin1String("episode");
}

void PlaybackController::offer_series_episodes(const QString& series_id,
                                               std::shared_ptr<const ordered_json> episodes_by_season) {
    if (!awaits_episodes_of(series_id) || !episodes_by_season || !episodes_by_season->is_object() ||
        episodes_by_season->empty())
        return;
    _playing.episodes = std::move(episodes_by_season);
    _playing.episodes_known = true;
    if (_host.player_page_current()) _update_player_episode_nav();
}

void PlaybackController::_update_player_episode_nav() {
    _adopt_host_episodes();
    _player_state->set_episode_nav(episode_nav_state(_playing.item, lists_of(_playing)));
}

bool PlaybackController::play_next_episode() {
    const ordered_json next = _get_adjacent_episode(+1);
    if (!next.is_object()) return false;
    _play_adjacent_episode(next);
    return true;
}

bool PlaybackController::play_prev_episode() {
    const ordered_json prev = _get_adjacent_episode(-1);
    if (!prev.is_object()) return false;
    _play_adjacent_episode(prev);
    return true;
}

void PlaybackController::_play_adjacent_episode(const ordered_json& episode) {
    if (!episode.is_object()) return;
    ordered_json item = episode;
    // The lists hold episodes as the panel sent them; the player knows them
    // by their type.
    if (!item.contains("type")) item["type"] = "episode";
    _host.set_current_active_item(item);
    const QString season = item_field_text(item, "season");
    if (!season.isEmpty()) _host.set_active_season_quietly(season);
    const XtreamAPI* api = _host.api();
    if (!api) return;
    QString ext = item_field_text(item, "ext");
    if (ext.isEmpty()) ext = QStringLiteral("mp4");
    const QString url = api->get_series_episode_url(item_field_text(item, "id"), ext);
    if (url.isEmpty()) return;
    // The neighbour belongs to the series that plays: it keeps its lists.
    PlayingStream next = _playing;
    next.item = item;
    next.url = url;
    next.record_key = _record_key_for(url, item);
    _start_stream(std::move(next), adjacent_episode_title(item));
    _player_state->wake_controls();
}

}  // namespace orvu
