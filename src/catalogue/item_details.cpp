/*
 * Turns a panel's loosely typed JSON records into the display texts, numbers and picture addresses
 * of ItemDetails. item_details builds the base record from a list entry; film_details and
 * series_details start from it and overwrite fields from the details answer.
 * complete_series_answer edits a series reply in place, so it has to run before series_details for
 * its texts to be shown. Lookups go through member and object_of, which answer absent data with
 * shared static values, so callers chain fallbacks without presence checks.
 */
#include "catalogue/item_details.h"

#include "catalogue/episode_model.h"
#include "core/api.h"
#include "core/id_form.h"
#include "core/item_text.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace orvu {

namespace {

// Returns a reference, either into |obj| or to a static null, so |obj| must outlive the use of the
// result. A null or non-object |obj| reads as having no keys, which lets callers pass a failed
// answer or a default series.
const ordered_json& member(const ordered_json& obj, const char* key) {
    static const ordered_json null_value;
    if (!obj.is_object()) return null_value;
    const auto it = obj.find(key);
    return it == obj.end() ? null_value : *it;
}

// The object under |key|, or an empty object; read in place, never copied.
const ordered_json& object_of(const ordered_json& obj, const char* key) {
    static const ordered_json empty_object = ordered_json::object();
    const ordered_json& v = member(obj, key);
    return v.is_object() ? v : empty_object;
}

// _pick_artwork chooses one address from |keys|, and the web test is applied to that choice alone.
// When it fails the result is "", which callers take as the cue to try their next source.
QString first_web(const ordered_json& record, const QStringList& keys) {
    const QString url = _pick_artwork(record, keys);
    return is_web_address(url) ? url : QString();
}

const QStringList kBackdropKeys = {QStringLiteral("backdrop_path"), QStringLiteral("backdrop")};

// A film's ("vod") or series' backdrop and cover from its details.
QString reply_backdrop(bool film, const ordered_json& reply) {
    QString url = first_web(object_of(reply, "info"), kBackdropKeys);
    // Films alone have a second source; a series without a backdrop in `info` gets "".
    if (url.isEmpty() && film) url = first_web(object_of(reply, "movie_data"), kBackdropKeys);
    return url;
}

// All keys are tried in `info` before `movie_data` is looked at, so a film's `stream_icon` in
// `info` wins over a `cover_big` in `movie_data`.
QString reply_cover(bool film, const ordered_json& reply) {
    const ordered_json& info = object_of(reply, "info");
    if (film) {
        const QStringList keys = {QStringLiteral("cover_big"), QStringLiteral("movie_image"), QStringLiteral("cover"),
                                  QStringLiteral("stream_icon")};
        QString url = first_web(info, keys);
        if (url.isEmpty()) url = first_web(object_of(reply, "movie_data"), keys);
        return url;
    }
    return first_web(info, {QStringLiteral("cover_big"), QStringLiteral("cover"), QStringLiteral("stream_icon")});
}

// The identity for the stores: `id`, else `stream_id`, else `series_id`.
QString identity_of(const ordered_json& item) {
    for (const char* key : {"id", "stream_id", "series_id"}) {
        // The normal form decides, not mere presence: an `id` that normalises to nothing lets
        // `stream_id` have its turn.
        const QString v = id_normal_form(member(item, key));
        if (!v.isEmpty()) return v;
    }
    return QString();
}

// Takes seconds as a number or as text and gives whole minutes, with 0 meaning unknown. Other JSON
// types leave |secs| at 0 and end as unknown too.
long long episode_minutes(const ordered_json& episode) {
    const ordered_json& secs_value = member(episode, "duration_secs");
    long long secs = 0;
    if (secs_value.is_number()) {
        // Bounded before the conversion: a panel's 1e308 shows no length.
        const double d = secs_value.get<double>();
        // Casting NaN, infinity or an out-of-range double to an integer is undefined behaviour, so
        // these tests must stay ahead of the cast.
        if (std::isfinite(d) && d > 0 && d <= 1e12) secs = static_cast<long long>(d);
    } else if (secs_value.is_string()) {
        // toLongLong gives 0 for text that is not a plain integer, so "01:30:00" counts as unknown
        // while " 90 " gives 90 seconds.
        secs = QString::fromStdString(secs_value.get<std::string>()).trimmed().toLongLong();
    }
    if (secs <= 0) return 0;
    // Division rounds down: 6420 seconds give 107 minutes and 119 give 1. The floor of 1 keeps a
    // 45-second episode apart from the 0 of an unknown length.
    return std::max<long long>(1, secs / 60);
}

// Blank strings and empty arrays or objects count as nothing. Numbers and booleans count as text
// whatever their value, so a `rating` of 0 is not replaced from the list.
bool gives_text(const ordered_json& value) {
    if (value.is_null()) return false;
    if (value.is_string()) return !QString::fromStdString(value.get<std::string>()).trimmed().isEmpty();
    return !(value.is_array() || value.is_object()) || !value.empty();
}

// A series answer's `info` with what it lacks (none at all, or empty texts)
// taken from |item| (the series list's record) and then |series|.
ordered_json series_info_or_list(const ordered_json& info, const ordered_json& item, const ordered_json& series) {
    // Works on a copy, so the caller's answer is untouched and keys outside the list below, such
    // as covers, pass through unchanged.
    ordered_json out = info.is_object() ? info : ordered_json::object();
    static const char* const keys[] = {"plot",    "description", "genre",     "cast",     "actors",  "director",
                                       "releaseDate", "releasedate", "release_date", "year", "rating", "rating_5based"};
    for (const char* key : keys) {
        // Each key is settled on its own: with `info` holding a blank `plot` and a `genre` of
        // "Drama", the plot comes from |item| and the genre stays.
        if (gives_text(member(out, key))) continue;
        // operator[] on a const object requires the key to exist; gives_text returning true proves
        // that it does, for |item| here and |series| below.
        if (gives_text(member(item, key))) out[key] = item[key];
        else if (gives_text(member(series, key))) out[key] = series[key];
    }
    return out;
}

// The texts a series' details show, under each name a panel gives them.
const char* const kSeriesTextKeys[] = {"plot",     "description", "overview",     "summary",     "genre",
                                       "cast",     "actors",      "starring",     "director",    "directors",
                                       "creator",  "writer",      "releaseDate",  "release_date", "releasedate"};

}  // namespace

bool details_answer_worth_keeping(const ordered_json& reply) {
    return (reply.is_object() || reply.is_array()) && !reply.empty();
}

// A case-sensitive prefix test that covers http and https; relative paths and the empty string
// fail it.
bool is_web_address(const QString& url) { return url.startsWith(QLatin1String("http")); }

// Fills the fields common to all types first, then branches on `type`. Episodes and channels
// return early with year and genre empty; any other type, including a missing one, takes the film
// and series path at the end.
ItemDetails item_details(const ordered_json& item, const ordered_json& series) {
    ItemDetails d;
    d.type = item_type_of(item);
    d.id = details_id_of(item);
    d.id_text = record_field_text(item, "id").trimmed();
    d.identity = identity_of(item);
    d.title = record_field_text(item, "name").trimmed();
    if (d.title.isEmpty()) d.title = QStringLiteral("İçerik");
    d.rating = record_field_text(item, "rating");

    const QString artwork = record_field_text(item, "artwork_url").trimmed();
    d.list_poster = is_web_address(artwork) ? artwork : QString();
    d.list_backdrop =
        first_web(item, {QStringLiteral("backdrop_url"), QStringLiteral("backdrop_path"), QStringLiteral("backdrop")});
    // film_details and series_details replace this poster with the answer's cover, so list_poster
    // is kept separately for them to fall back on.
    d.poster = d.list_poster;

    if (d.type == QLatin1String("episode")) {
        d.series_name = record_field_text(item, "series_name").trimmed();
        d.season = record_field_text(item, "season").trimmed();
        d.episode_num = record_field_text(item, "episode_num").trimmed();
        d.minutes = episode_minutes(item);
        // |series| may be the default null value; the plot is then empty and the fixed text is
        // left as the last resort.
        const QString series_plot = _first_text({member(series, "plot")});
        d.plot = _first_text({member(item, "plot"), member(item, "sub_title"), series_plot.toStdString()},
                             QStringLiteral("Bölüm detayı bulunmuyor."));
        return d;
    }
    if (d.type == QLatin1String("live")) {
        d.category_name = record_field_text(item, "category_name").trimmed();
        d.category_id = record_field_text(item, "category_id").trimmed();
        return d;
    }
    d.year = _extract_year({member(item, "year"), member(item, "releasedate")});
    d.genre = _first_text({member(item, "genre")});
    d.plot = _first_text({member(item, "plot"), member(item, "description")});
    return d;
}

// Year, genre and plot from the list are replaced even when the answer has none; of the fields set
// here, the poster is the one that falls back to the list. A null |reply| still works, since both
// objects below then read as empty.
ItemDetails film_details(const ordered_json& item, const ordered_json& reply) {
    ItemDetails d = item_details(item);
    d.has_details = true;
    const ordered_json& info = object_of(reply, "info");
    const ordered_json& movie_data = object_of(reply, "movie_data");
    // The day the provider added the film (movie_data `added`) is no year of the film's.
    d.year = _extract_year({member(info, "releasedate"), member(info, "year")});
    d.duration = _format_duration({member(info, "duration"), member(info, "duration_secs")});
    d.genre = _first_text({member(info, "genre"), member(movie_data, "genre")});
    // _first_text picks a single source, so names from different fields are not merged;
    // _clean_credits then applies the limit to that one text.
    d.cast = _clean_credits(_first_text({member(info, "cast"), member(info, "actors"), member(movie_data, "cast"),
                                         member(movie_data, "actors"), member(info, "starring")}),
                            DETAILS_CAST_MAX);
    d.director = _clean_credits(_first_text({member(info, "director"), member(movie_data, "director"),
                                             member(info, "directors"), member(info, "creator"),
                                             member(info, "writer")}),
                                DETAILS_DIRECTOR_MAX);
    d.plot = _first_text({member(info, "plot"), member(info, "description"), member(info, "overview"),
                          member(info, "summary"), member(movie_data, "plot")},
                         QStringLiteral("Konu bilgisi bulunmuyor."));
    d.backdrop = reply_backdrop(true, reply);
    d.poster = reply_cover(true, reply);
    if (d.poster.isEmpty()) d.poster = d.list_poster;
    return d;
}

// Texts come from `info` after the gaps are filled from |item| and |series|, while season count,
// backdrop and cover are read from |reply| itself.
ItemDetails series_details(const ordered_json& item, const ordered_json& reply, const ordered_json& series) {
    ItemDetails d = item_details(item);
    d.has_details = true;
    // Held by value because the merge returns a new object; the references member() returns below
    // point into it.
    const ordered_json info = series_info_or_list(object_of(reply, "info"), item, series);
    d.year = _extract_year({member(info, "releaseDate"), member(info, "year"), member(info, "release_date"),
                            member(info, "releasedate")});
    d.duration.clear();
    d.season_count = series_season_count(reply);
    d.genre = _first_text({member(info, "genre")});
    d.cast = _clean_credits(_first_text({member(info, "cast"), member(info, "actors"), member(info, "starring")}),
                            DETAILS_CAST_MAX);
    d.director = _clean_credits(_first_text({member(info, "director"), member(info, "directors"),
                                             member(info, "creator"), member(info, "writer")}),
                                DETAILS_DIRECTOR_MAX);
    const QString series_plot = _first_text({member(series, "plot")});
    d.plot = _first_text({member(info, "plot"), member(info, "description"), member(info, "overview"),
                          member(info, "summary"), series_plot.toStdString()},
                         QStringLiteral("Konu bilgisi bulunmuyor."));
    d.backdrop = reply_backdrop(false, reply);
    d.poster = reply_cover(false, reply);
    if (d.poster.isEmpty()) d.poster = d.list_poster;
    return d;
}

QString item_type_of(const ordered_json& item) { return record_field_text(item, "type"); }

QString details_id_of(const ordered_json& item) { return id_normal_form(member(item, "id")); }

// The checks that need no request come first, so the list is fetched just when the answer and
// |series| both lack texts and there is a category and an id to search with. |reply| changes on a
// match alone, yet true is also returned when the fetch fails or finds no match, as it reports the
// request and not its success.
bool complete_series_answer(XtreamAPI& api, const ordered_json& series, ordered_json& reply) {
    if (!reply.is_object() || reply.empty()) return false;  // failed: asked again next time
    const ordered_json& info = object_of(reply, "info");
    // The answer or the record in hand gives a text: nothing to ask.
    for (const char* key : kSeriesTextKeys)
        if (gives_text(member(info, key)) || gives_text(member(series, key))) return false;
    const QString category = record_field_text(series, "category_id").trimmed();
    const QString id = series_ref(series).key_id;
    // An empty id must stop here, or it would equal that of a list record whose `series_id` also
    // normalises to nothing.
    if (category.isEmpty() || id.isEmpty()) return false;
    const ItemFetch fetch = api.fetch_series(category);
    if (!fetch.items) return true;
    for (const PanelRecord record : *fetch.items) {
        // Both ids are compared in normal form, as |id| came from series_ref.
        if (!record.is_object() || id_normal_form(record.value("series_id")) != id) continue;
        ordered_json texts = ordered_json::object();
        for (const char* key : kSeriesTextKeys) {
            ordered_json value = record.value(key);
            if (gives_text(value)) texts[key] = std::move(value);
        }
        // |info| may refer into |reply|. The merge builds a separate object before the assignment
        // replaces the old one, and covers already in the answer survive because the merge starts
        // from a copy of |info|.
        reply["info"] = series_info_or_list(info, texts, ordered_json());
        break;
    }
    return true;
}

// key_id is for comparing and id_text for showing or sending as written. Each falls back to
// `series_id` by its own emptiness test, and neither id_text nor name is trimmed here.
SeriesRef series_ref(const ordered_json& series) {
    SeriesRef r;
    r.key_id = id_normal_form(member(series, "id"));
    if (r.key_id.isEmpty()) r.key_id = id_normal_form(member(series, "series_id"));
    r.id_text = record_field_text(series, "id");
    if (r.id_text.isEmpty()) r.id_text = record_field_text(series, "series_id");
    r.name = record_field_text(series, "name");
    return r;
}

// The id comes from the caller, not from the episode, and is stored as a string. No `category_id`
// is set, so complete_series_answer has no list to ask for with this record.
ordered_json series_of_episode(const ordered_json& episode, const QString& series_id) {
    ordered_json series = ordered_json::object();
    series["type"] = "series";
    series["id"] = series_id.toStdString();
    series["name"] = record_field_text(episode, "series_name").toStdString();
    return series;
}

// Both texts are passed on as read, without the trimming and web address test that item_details
// applies.
CardTexts card_texts(const ordered_json& record) { return {record_field_text(record, "name"), record_field_text(record, "artwork_url")}; }

// The first match wins. The record's id is trimmed but |id| is not, so callers pass it trimmed, as
// ItemDetails::category_id is: a record's " 12 " matches "12", while an |id| of " 12 " matches
// nothing.
QString category_name_in(const ordered_json& categories, const QString& id) {
    if (!categories.is_array()) return QString();
    for (const auto& cat : categories)
        if (record_field_text(cat, "category_id").trimmed() == id) return record_field_text(cat, "category_name");
    return QString();
}

}  // namespace orvu
