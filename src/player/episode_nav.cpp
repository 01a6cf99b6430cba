/*
 * Joins a series' seasons into one running list and finds an episode's place in it, so that a step
 * past the last episode of one season lands on the first of the next. The searches all go through
 * flat_episode_sequence: adjacent_episode steps from the found place, episode_lists_belong looks
 * for an id, and episode_nav_state asks adjacent_episode for both sides. The sequence is built
 * anew on each call and nothing is kept in between.
 */
#include "player/episode_nav.h"

#include "core/id_form.h"
#include "player/playback_items.h"

namespace orvu {

namespace {

// An id field of an episode in its normal form, as ids are compared.
QString item_id_field(const ordered_json& item, const char* key) {
    // An empty result means there is no id to compare. Callers test for it first, otherwise two
    // episodes without ids would count as the same one.
    if (!item.is_object()) return QString();
    const auto it = item.find(key);
    return it == item.end() ? QString() : id_normal_form(*it);
}

}  // namespace

ordered_json flat_episode_sequence(const ordered_json& episodes_by_season) {
    ordered_json out = ordered_json::array();
    if (!episodes_by_season.is_object()) return out;
    for (const QString& key : sorted_season_keys(episodes_by_season)) {
        // The const operator[] can't add a key and needs one that exists, so the keys must come
        // from this same map.
        const ordered_json& season = episodes_by_season[key.toStdString()];
        if (season.is_array()) {
            for (const auto& ep : season)
                if (ep.is_object()) out.push_back(ep);
        } else if (season.is_object()) {
            // A season may also be a map of episodes. Its keys are dropped and the values follow
            // in stored order.
            for (auto it = season.begin(); it != season.end(); ++it)
                if (it->is_object()) out.push_back(*it);
        }
    }
    return out;
}

ordered_json adjacent_episode(const ordered_json& current, const ordered_json& episodes_by_season, int offset) {
    if (!current.is_object() || item_field_text(current, "type") != QLatin1String("episode")) return nullptr;
    const ordered_json seq = flat_episode_sequence(episodes_by_season);
    if (seq.empty()) return nullptr;
    const QString id = item_id_field(current, "id");
    long long pos = -1;
    if (!id.isEmpty()) {
        // The search stops at the first match, so of two entries with the same id the earlier one
        // gives the place.
        for (size_t i = 0; i < seq.size() && pos < 0; ++i)
            if (item_id_field(seq[i], "id") == id) pos = static_cast<long long>(i);
    }
    // Reached both when the episode has no id and when its id is not in the lists.
    if (pos < 0) {
        const QString season = item_field_text(current, "season");
        const QString number = item_field_text(current, "episode_num");
        for (size_t i = 0; i < seq.size() && pos < 0; ++i)
            if (item_field_text(seq[i], "season") == season && item_field_text(seq[i], "episode_num") == number)
                pos = static_cast<long long>(i);
    }
    if (pos < 0) return nullptr;
    // Signed, so that a step before the start shows as negative. With seasons of 3 and 2 episodes,
    // place 2 and offset +1 give 3, the second season's first episode; place 0 and offset -1 give
    // -1, which returns null.
    const long long target = pos + offset;
    if (target < 0 || target >= static_cast<long long>(seq.size())) return nullptr;
    return seq[static_cast<size_t>(target)];
}

bool episode_lists_belong(const ordered_json& episode, const QString& episode_series, const ordered_json& lists,
                          const QString& lists_series) {
    if (!lists.is_object() || lists.empty()) return false;
    // Two known series settle the answer alone: a matching episode id can't overrule different
    // series.
    if (!episode_series.isEmpty() && !lists_series.isEmpty())
        return id_normal_form(episode_series) == id_normal_form(lists_series);
    const QString id = item_id_field(episode, "id");
    if (id.isEmpty()) return false;
    for (const auto& e : flat_episode_sequence(lists))
        if (item_id_field(e, "id") == id) return true;
    return false;
}

EpisodeNavState episode_nav_state(const ordered_json& current, const ordered_json& episodes_by_season) {
    EpisodeNavState state;
    if (!current.is_object() || item_field_text(current, "type") != QLatin1String("episode")) return state;
    state.shown = true;
    const ordered_json prev = adjacent_episode(current, episodes_by_season, -1);
    const ordered_json next = adjacent_episode(current, episodes_by_season, +1);
    // The sequence holds maps only, so anything else here is the null that stands for no
    // neighbour.
    state.prev_enabled = prev.is_object();
    if (state.prev_enabled) {
        const QString name = item_field_text(prev, "name");
        state.prev_tip = name.isEmpty() ? QString::fromUtf8("Önceki Bölüm")
                                        : QString::fromUtf8("Önceki Bölüm (P): ") + name;
    } else {
        state.prev_tip = QString::fromUtf8("Önceki Bölüm Yok");
    }
    state.next_enabled = next.is_object();
    if (state.next_enabled) {
        const QString name = item_field_text(next, "name");
        state.next_tip = name.isEmpty() ? QString::fromUtf8("Sonraki Bölüm")
                                        : QString::fromUtf8("Sonraki Bölüm (N): ") + name;
    } else {
        state.next_tip = QString::fromUtf8("Sonraki Bölüm Yok");
    }
    return state;
}

QString adjacent_episode_title(const ordered_json& episode) {
    const QString full = item_field_text(episode, "full_title");
    if (!full.isEmpty()) return full;
    QString series = item_field_text(episode, "series_name");
    if (series.isEmpty()) series = QStringLiteral("Dizi");
    QString name = item_field_text(episode, "name");
    if (name.isEmpty()) name = QString::fromUtf8("Bölüm");
    return series + QStringLiteral(" - ") + name;
}

}  // namespace orvu
