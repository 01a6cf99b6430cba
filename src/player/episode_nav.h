#pragma once
// Episode navigation over one series' episode lists (season key -> episodes
// in order):
// the flat sequence across seasons, an episode's neighbours, the nav
// buttons' state and the title of a neighbour's stream. Pure; no widget
// headers.
#include "core/json_io.h"

#include <QString>

namespace orvu {

// Every season in season order (digit keys by number, other keys last, ties
// in stored order), each season's list appended whole. Entries that are not
// maps are skipped.
ordered_json flat_episode_sequence(const ordered_json& episodes_by_season);

// The episode |offset| places from |current| in the flat sequence; null when
// |current| is not an episode, the lists are empty, it is not found (by id,
// else by season and episode number, both as text) or the neighbour lies
// outside the sequence.
ordered_json adjacent_episode(const ordered_json& current, const ordered_json& episodes_by_season, int offset);

// Whether |lists|, held for the series |lists_series| ("" when unknown), are
// the own lists of |episode|, an episode of |episode_series| ("" when
// unknown): with both series known they must be the same; otherwise the
// episode must be among the lists by its id. Empty lists never are.
bool episode_lists_belong(const ordered_json& episode, const QString& episode_series, const ordered_json& lists,
                          const QString& lists_series);

// What the previous and next episode buttons show.
struct EpisodeNavState {
    bool shown = false;  // false: both buttons hidden (not an episode)
    bool prev_enabled = false;
    QString prev_tip;
    bool next_enabled = false;
    QString next_tip;
};
EpisodeNavState episode_nav_state(const ordered_json& current, const ordered_json& episodes_by_season);

// The header title of a neighbour: `full_title`, else `series_name` (else
// "Dizi"), " - " and `name` (else "Bölüm").
QString adjacent_episode_title(const ordered_json& episode);

}  // namespace orvu
