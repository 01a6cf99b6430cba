#pragma once
// Seasons and episodes of a series, from the panel's get_series_info answer:
// the `episodes` value normalised from either of its forms, one list of
// EpisodeItem records per season (numbered, de-duplicated, titled), their
// durations and the season order shared by the episode view, the season
// dropdown and the player's episode navigation.
//
// Pure functions over JSON; no widget headers.
#include "core/episode_label.h"
#include "core/json_io.h"

#include <QString>
#include <QStringList>

namespace orvu {

// ---- season order -----------------------------------------------------------------

// A key made only of the digits 0-9 sorts by its number; every other key
// counts as 9999. Numbers too large to hold saturate.
long long season_order_value(const QString& key);
// |keys| in season order; equal values keep their given order.
QStringList sort_season_keys(const QStringList& keys);
// The keys of a season map (season key -> list) in season order.
QStringList season_keys_in_order(const ordered_json& seasons);

// ---- the `episodes` value -----------------------------------------------------------

// An object is taken as it is (season key -> list of episodes). A list puts
// each object element under the text of its `season` ("1" when missing or
// empty), and the object elements of a nested list the same way (one level);
// other elements are skipped. Anything else gives an empty object.
ordered_json normalize_episodes(const ordered_json& episodes);
// Number of seasons of a details answer (the keys of its normalised `episodes`).
int series_season_count(const ordered_json& reply);

// ---- one episode ------------------------------------------------------------------------

// The number an episode names for itself: an S..E.. code in the title, else
// "<n>. Bölüm" in the title, else a raw number of digits only; -1 when none
// of these applies (the caller derives one).
long long own_episode_number(const QString& title, const QString& raw_number);

// Length in seconds from the first non-empty of info `duration_secs`,
// episode `duration_secs`, info `duration`, episode `duration`: numbers in
// whole seconds, digit texts, "M:S" and "H:M:S"; anything else 0.
int episode_duration_secs(const ordered_json& info, const ordered_json& episode);
// One duration value as above (0 for null or unreadable).
int duration_value_secs(const ordered_json& value);

// ---- lists per season -------------------------------------------------------------------

// Season key (in season order) -> list of EpisodeItem records in ascending
// episode number, from a get_series_info answer and the series record whose
// details these are (`id` and `name` read; null for none).
//
// Numbering: an episode's own number (own_episode_number) wins; two episodes
// with the same own number keep the first unless only the later one has a
// sub-title. An episode without a number of its own takes the smallest number
// its season does not use yet, once all own numbers are known, so it never
// replaces or drops a numbered episode.
ordered_json build_episode_lists(const ordered_json& reply, const ordered_json& series);

// One EpisodeItem record: every key present, in the record's key order.
struct EpisodeContext {
    QString series_id;
    QString series_name;
    QString series_backdrop;  // the artwork of every card of the series when set
    // Cleans the titles (made for series_name); one is made per call when null.
    const EpisodeLabelCleaner* labels = nullptr;
};
ordered_json make_episode_item(const ordered_json& episode, const QString& season_key, long long number,
                               const EpisodeContext& context);

// Every season's list joined in season order (the player's previous/next walk).
ordered_json join_episode_lists(const ordered_json& lists);

}  // namespace orvu
