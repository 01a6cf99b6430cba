// PlaybackController: episode navigation. The neighbours of the playing
// episode come from the host's episode lists (all seasons in season order);
// a neighbour starts through the ordinary start, which keeps the return
// target of the stream before it.
#include "core/api.h"
#include "player/episode_nav.h"
#include "player/playback_controller.h"
#include "player/playback_items.h"

namespace orvu {

ordered_json PlaybackController::_get_adjacent_episode(int offset) const {
    return adjacent_episode(_host.current_active_item(), _host.current_episodes_data(), offset);
}

void PlaybackController::_update_player_episode_nav() {
    _host.show_episode_buttons(episode_nav_state(_host.current_active_item(), _host.current_episodes_data()));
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
    _start_playback(url, adjacent_episode_title(item));
    _host.wake_player_controls();
}

}  // namespace orvu
