#pragma once
// What the details pane and the season view show of an item: one record per
// film, series, episode or channel, made once from the list's record (and,
// for films and series, the panel's details answer), every text already
// cleaned. The widgets render the record; none of them reads the panel's
// records themselves.
//
// No widget headers here.
#include "core/json_io.h"

#include <QString>

namespace orvu {

class XtreamAPI;

struct ItemDetails {
    QString type;       // "vod", "series", "episode", "live", or what the record says
    QString id;         // normal form of `id` (the key of the kept details answers)
    QString id_text;    // `id` as the record writes it, trimmed (the channel's guide is asked with it)
    QString identity;   // for hearts and stores: `id`, else `stream_id`, else `series_id`
    QString title;      // the name, trimmed; "İçerik" when the record has none
    QString rating;     // the record's `rating` as text
    bool has_details = false;  // a details answer went into the record (perhaps an empty one)

    QString year;
    QString duration;   // a film's length ("1 sa 47 dk")
    QString genre;
    int season_count = 0;  // a series' seasons in its answer
    QString plot;       // "" before details when the list gave none
    QString cast;       // names, cleaned and cut (at most DETAILS_CAST_MAX)
    QString director;   // at most DETAILS_DIRECTOR_MAX

    // Pictures (web addresses or "").
    QString poster;         // the details' cover, else the list's poster
    QString backdrop;       // the details' backdrop
    QString list_poster;    // the list record's own poster (`artwork_url`)
    QString list_backdrop;  // the list record's own backdrop

    // An episode.
    QString series_name, season, episode_num;
    long long minutes = 0;  // length in whole minutes (at least 1 when known), 0 when unknown

    // A channel.
    QString category_name, category_id;
};

inline constexpr int DETAILS_CAST_MAX = 8;
inline constexpr int DETAILS_DIRECTOR_MAX = 4;

// Whether an address may be fetched here: it begins with "http".
bool is_web_address(const QString& url);

// A film's or series' details answer worth keeping for the next click: a
// non-empty object or array (an empty or failed answer is asked for again).
bool details_answer_worth_keeping(const ordered_json& reply);

// The record of |item| before any details: a film's or series' year, genre
// and plot as the list gave them, a channel's category, an episode's
// season, number, length and plot (its `plot`, else `sub_title`, else
// |series|' plot, else "Bölüm detayı bulunmuyor.").
ItemDetails item_details(const ordered_json& item, const ordered_json& series = ordered_json());
// A film with its `get_vod_info` answer: year from `releasedate` or `year`
// (no year when neither gives one), length, genre, credits and plot
// ("Konu bilgisi bulunmuyor." when none) of `info`, then `movie_data`.
ItemDetails film_details(const ordered_json& item, const ordered_json& reply);
// A series with its `get_series_info` answer. What `info` lacks (no `info`
// at all, or empty texts) is what the series' list record gave: |item|, then
// |series| (the season view's series).
ItemDetails series_details(const ordered_json& item, const ordered_json& reply, const ordered_json& series);

// The `type` of an item record as text.
QString item_type_of(const ordered_json& item);
// Its `id` in normal form (as ItemDetails::id).
QString details_id_of(const ordered_json& item);

// A series answer that gives no text for the details (no `info`, or none of
// its plot, genre, cast, director and release date) takes them from the
// record the panel's series list gives for the series: the list of
// |series|' category is asked of |api| (the list record the card came from
// keeps only what a card shows). A failed answer, a record that gives a
// text itself (the home page's), a series without a category (a search
// result) or a list without the series change nothing.
// Returns whether the list was asked for.
bool complete_series_answer(XtreamAPI& api, const ordered_json& series, ordered_json& reply);

// The id and title of a series record.
struct SeriesRef {
    QString key_id;   // normal form of `id`, else of `series_id`
    QString id_text;  // `id` as written, else `series_id`
    QString name;     // `name` as written
};
SeriesRef series_ref(const ordered_json& series);
// The series record an episode of |series_id| belongs to, as the season view
// keeps one: type, id and the episode's `series_name`.
ordered_json series_of_episode(const ordered_json& episode, const QString& series_id);

// A card's title and picture address, as its record holds them.
struct CardTexts {
    QString name;
    QString artwork_url;
};
CardTexts card_texts(const ordered_json& record);

// The name of the category |id| in a panel's category records ("" when none).
QString category_name_in(const ordered_json& categories, const QString& id);

}  // namespace orvu
