#pragma once
// The home page's pure rules: its constants, the text and number functions
// that turn loosely typed panel values into card texts, and the test that
// keeps only pure films in the film feed (no series, episodes or adult
// categories). Every function depends only on its arguments (the adult test
// also asks the settings store) and may run on any thread; none throws on
// panel values: wrong types count as missing.
#include "core/json_io.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <initializer_list>

namespace orvu::home {

// ---- constants of the home page -----------------------------------------------------

inline constexpr int HERO_COUNT = 5;             // showcase films
inline constexpr int HERO_POOL = 20;             // newest films the showcase is drawn from
inline constexpr int HERO_ROTATE_MS = 7000;      // showcase auto-advance
inline constexpr int RAIL_MAX_ITEMS = 20;        // cards of the films and series rails
inline constexpr int CONTINUE_MAX_ITEMS = 15;    // continue-watching entries
inline constexpr int REFRESH_INTERVAL_S = 900;   // feed reload age
inline constexpr int META_CONCURRENCY = 4;       // job queue limit
inline constexpr int VOD_POOL = 160;             // films kept by the film feed
inline constexpr int VOD_DETAIL_CACHE_MAX = 60;  // film details kept for the pop-up
inline constexpr int WARMUP_TIMEOUT_MS = 15000;  // default readiness limit
inline constexpr int WARMUP_HERO_SLIDES = 2;     // showcase slides readiness waits for
inline constexpr double WARMUP_IMAGE_GRACE_S = 5.0;
inline constexpr double HERO_GLOW_PEAK = 0.62;
inline constexpr int HERO_GLOW_SPREAD_X = 32;
inline constexpr int HERO_GLOW_SPREAD_UP = 24;
inline constexpr int HERO_GLOW_SPREAD_DOWN = 130;
inline constexpr int CONTINUE_REMOVE_MS = 280;   // fade-out of a removed continue card

// The words that mark an adult category (compared on the lower-cased and on
// the Turkish-folded name).
const QStringList& ADULT_WORDS();

// ---- shared item-text functions under the home page's names ---------------------------

QString clean_img_url(const ordered_json& value);
QString clean_img_url(const QString& text);
QString pick_artwork(const ordered_json& record, const QStringList& keys);
QString format_rating(std::initializer_list<ordered_json> values);
QString normalize_text(const QString& text);

// ---- text and number functions ---------------------------------------------------------

// The value as text (null -> ""), "İ"/"I" -> "i", lower-cased, then
// ı→i ğ→g ü→u ş→s ö→o ç→c.
QString _norm_tr(const ordered_json& value);
QString _norm_tr(const QString& text);

// The value's trimmed text read as a decimal number (sign, fraction and
// exponent allowed), truncated toward zero; |fallback| for null or anything
// that is not a finite number.
qint64 _to_int(const ordered_json& value, qint64 fallback = 0);
qint64 _to_int(const QString& text, qint64 fallback = 0);

// A date as a panel sends it (a film's `added`, a series' `last_modified`,
// an episode's `added`), in Unix seconds: a number, or a text of one, as
// _to_int reads it; or a date text "yyyy-MM-dd", alone or with a time
// "HH:mm" or "HH:mm:ss" after a blank or a "T", read as local time. 0 for
// anything else and for a moment not after 1970.
qint64 _date_secs(const ordered_json& value);
qint64 _date_secs(const QString& value);  // the same for a text

// Local date "dd.MM.yyyy" of Unix seconds; "" when not positive or invalid.
QString _fmt_date(qint64 unix_seconds);

// The first usable value: trimmed text not empty and, lower-cased, none of
// "none", "null", "0", "0.0"; a list stands for its first truthy element.
QString _first(std::initializer_list<ordered_json> values);

// Four-digit year from the year text, else from "(dddd)" in the name, else "".
QString _year_of(const QString& name, const QString& year);
QString _year_of(const ordered_json& name, const ordered_json& year);

// The name with white space collapsed and " (year)" appended when the name
// holds no stand-alone 19dd/20dd.
QString _title_with_year(const QString& name, const QString& year);

// "4K UHD", "1080p FHD" or "720p HD" from the markers in the name.
QString _extract_quality(const QString& name);

// Up to three genres joined by " • ".
QString _clean_genre(const QString& text);

// Longest duration a panel is believed: a week. Longer or negative ones are
// no film's and show nothing.
inline constexpr qint64 MAX_DURATION_SECS = 7 * 24 * 3600;

// "1sa 52dk" / "45dk" from "01:52:03", seconds or (below 400) minutes; ""
// for a duration that is negative or beyond MAX_DURATION_SECS.
QString _fmt_duration(const QString& text);

// Comparison form of a title: folded, years in parentheses and everything
// other than a-z/0-9 made spaces, spaces collapsed.
QString base_name(const QString& name);

// Names from a text (split at , / ; | •) or a list, trimmed, without empty,
// "null"/"none"/"n/a" and case-insensitive repeats; at most |limit|.
QStringList _split_names(const ordered_json& value, int limit);

// ---- category and record tests ---------------------------------------------------------

// True for a name the settings store calls adult, or that contains one of
// ADULT_WORDS (lower-cased or Turkish-folded).
bool is_adult_category_name(const QString& name);

// Category id (text) -> name of the film categories whose name marks series.
QHash<QString, QString> series_like_vod_categories(const ordered_json& categories);

// Series names in base_name form, for the film feed's cross-check: equality
// and "begins with the name and a space" in O(log n).
class SeriesNameIndex {
public:
    SeriesNameIndex() = default;
    explicit SeriesNameIndex(const QStringList& base_names);
    bool empty() const { return _sorted.isEmpty(); }
    bool contains(const QString& name) const;
    // Some name begins with |prefix|.
    bool has_prefix(const QString& prefix) const;

private:
    QStringList _sorted;
};

// Why a film record is not a pure film ("" when it is): "stream_type",
// "type", "series_id", the name of a series key, "kategori", "ad_kalibi" or
// "dizi_adi".
QString vod_exclusion_reason(const ordered_json& record, const QHash<QString, QString>& series_like,
                             const SeriesNameIndex& series_names);

// The folded name looks like an episode ("s01e05", "2. sezon", "14. bolum"...).
bool looks_like_episode_name(const QString& folded_name);
// The raw name holds a year ("(2006)" or a stand-alone 19dd/20dd).
bool name_has_year(const QString& name);

// ---- small helpers shared by the home code ------------------------------------------------

// The map itself, or an empty map for anything else.
const ordered_json& as_map(const ordered_json& value);
// record[key] or null.
const ordered_json& field(const ordered_json& record, const char* key);
// Text of an id in its normal form (55, "55", 55.0 and " 55.0 " give "55"; null gives "").
QString id_text(const ordered_json& value);
// Null, "", 0, "0", false, an empty list or an empty map.
bool is_blank_value(const ordered_json& value);

}  // namespace orvu::home
