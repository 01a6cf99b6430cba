#pragma once
// Item-text functions: they turn the loosely typed fields of panel records
// (missing, null, the text "null", numbers, lists, texts in several formats)
// into display texts, search keys, image addresses, guide titles, episode
// labels and channel-name parts, plus the orders of the sort box.
// All of them are pure, keep no state and never throw on panel values.
// No widget or Gui headers here: plot eliding, which measures fonts, lives
// in ui/text_fit.h and ui/widget_helpers.h.
#include "core/json_io.h"

#include <QString>

#include <string>
#include <string_view>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

namespace orvu {

// ---- plain texts -----------------------------------------------------------

// Text form of one value: null -> "", string as is, integers in decimal,
// other numbers in their shortest form ("7.5", "8.0"), booleans "true"/"false",
// lists and maps as compact JSON.
QString _value_text(const ordered_json& value);

// _value_text of |record|'s field |key|; "" when |record| is not a map or the
// field is missing or null.
QString record_field_text(const ordered_json& record, const char* key);

// The trimmed text, or "" when not usable (null, empty, "null", "none", "false"
// in any letter case).
QString _sanitize_text(const ordered_json& value);
QString _sanitize_text(const QString& text);
inline QString _sanitize_text(const char* text) { return _sanitize_text(QString::fromUtf8(text)); }

// The first usable text; a list counts as the usable texts of its elements
// joined with ", ".
QString _first_text(std::initializer_list<ordered_json> values, const QString& fallback = QString());

// The first four-digit year at the start of a value ("2019-05-01" -> "2019").
QString _extract_year(std::initializer_list<ordered_json> values);

// Largest number a panel's rating can mean (panels rate out of 5, 10 or 100).
inline constexpr double MAX_RATING_VALUE = 100.0;
// A rating number is one from 0 to MAX_RATING_VALUE; anything else is no rating.
inline bool _is_rating_value(double v) { return v >= 0.0 && v <= MAX_RATING_VALUE; }

// Rating with one decimal ("8,16" -> "8.2"), or the text with commas made
// points ("N/A"), or "" (also for a number that is no rating: "1e308", "-3").
QString _format_rating(std::initializer_list<ordered_json> values);

// Duration: "01:45:00" as is, seconds as "1sa 30dk" / "45dk", else the text.
QString _format_duration(std::initializer_list<ordered_json> values);

// "MM:SS" or "HH:MM:SS"; "00:00" for missing, zero, negative or non-finite.
QString _format_time_ms(qint64 ms);
QString _format_time_ms(const ordered_json& ms);

// Names split at , / ; |, de-duplicated (case-insensitive), one-letter parts
// dropped; more than max_names give the first ones followed by "...".
QString _clean_credits(const ordered_json& value, int max_names = 7);
QString _clean_credits(const QString& text, int max_names = 7);
inline QString _clean_credits(const char* text, int max_names = 7) {
    return _clean_credits(QString::fromUtf8(text), max_names);
}

// Whether |s| is one or more ASCII digits and nothing else.
bool all_ascii_digits(const QString& s);

// ---- search key -------------------------------------------------------------

// The search key of a name; a query is folded the same way and looked for
// in the keys as a substring. Turkish letters folded (ı İ I -> i, ğ -> g,
// ü -> u, ş -> s, ö -> o, ç -> c); "_" read as a space, ’ ‘ ´ as ', “ ” as ",
// – — as -; then NFKD; the accents of Latin, Greek (and Coptic), Cyrillic,
// Arabic and Hebrew letters dropped (marks that belong to letters of other scripts
// stay, composed again); letters and digits of every script case-folded,
// ASCII signs kept, other signs, symbols and control characters dropped;
// white space of any kind as one space, none at the ends.
// "İstanbul Şehri" -> "istanbul sehri", "FR - FRANCE_2" -> "fr - france 2",
// "Dolan’s  Cadillac" -> "dolan's cadillac", "Россия 24" -> "россия 24".
QString _normalize_text(const QString& text);
QString _normalize_text(const ordered_json& value);
inline QString _normalize_text(const char* text) { return _normalize_text(QString::fromUtf8(text)); }
// _normalize_text of the text written as |utf8|, appended to |out| in UTF-8,
// when that text is valid UTF-8 of at most |max_chars| characters, all below
// U+0300 (ASCII and Latin letters with marks: most names); otherwise false,
// with |out| as it was.
bool normalize_latin_utf8(std::string_view utf8, size_t max_chars, std::string& out);

// ---- image addresses ---------------------------------------------------------

// The film database's image service and the public image-resizing proxy.
extern const char* const TMDB_IMAGE_BASE;   // "https://image.tmdb.org"
extern const char* const IMAGE_PROXY_BASE;  // proxy base address with path "/"
extern const char* const IMAGE_PROXY_HOST;

// The proxy address for |target|: IMAGE_PROXY_BASE + "?url=" + target, where
// only the characters that would end or split the query value (space, "&",
// "#", "+", control characters) are percent-encoded.
QString _image_proxy_url(const QString& target);

// Completes bare film-database paths and routes film-database images through
// the proxy; any other address is returned unchanged. Idempotent.
QString _clean_img_url(const ordered_json& value);
QString _clean_img_url(const QString& text);
inline QString _clean_img_url(const char* text) { return _clean_img_url(QString::fromUtf8(text)); }

// First usable image address among |keys| of |record| ("" for a non-map).
QString _pick_artwork(const ordered_json& record, const QStringList& keys);

// ---- guide titles, episodes, channels ---------------------------------------

// Strict Base64 + UTF-8 decoding of a guide title; the trimmed input when it
// is not Base64 or decodes to nothing.
QString _decode_epg_title(const ordered_json& value);
QString _decode_epg_title(const QString& text);
inline QString _decode_epg_title(const char* text) { return _decode_epg_title(QString::fromUtf8(text)); }

struct EpisodeLabel {
    QString label;      // "3. Bölüm — Dönüş", "3. Bölüm", "Bölüm — Pilot"
    QString sub_title;  // the cleaned title, or ""
};

// Card label and sub-title of an episode from its raw title. The season is
// accepted and not used.
EpisodeLabel _clean_episode_label(const QString& series_name, const ordered_json& season_num,
                                  const ordered_json& episode_num, const QString& raw_title);

struct ChannelNameParts {
    QString country_tag;    // "TR", or ""
    QString flag_label;     // same text as the tag
    QString clean_name;
    QString quality_label;  // "4K • UHD", "FHD • 1080P", "HD • 720P" or "SD"
};

ChannelNameParts parse_channel_name(const QString& name);
ChannelNameParts parse_channel_name(const ordered_json& name);
inline ChannelNameParts parse_channel_name(const char* name) { return parse_channel_name(QString::fromUtf8(name)); }

// ---- sorting -------------------------------------------------------------------

// A rating as a finite number >= 0, or -1.0 when there is none.
double _parse_rating_float(const ordered_json& value);
// The first 19xx/20xx year standing as a whole word, or 0.
int _parse_year_int(const ordered_json& value);

// The seven orders of the sort box; any other word keeps the given order.
// Stable: equal keys keep their given order, also in the descending modes.
std::vector<ordered_json> sort_stream_items(const std::vector<ordered_json>& items, const QString& mode);
// Same for a JSON array (anything else is returned unchanged).
ordered_json sort_stream_items(const ordered_json& items, const QString& mode);
// The order alone: result[i] is the index in |items| of the i-th item. Large
// lists (a whole catalogue) sort faster this way than by copying records; the
// pointer form serves callers that keep their records elsewhere (null = {}).
std::vector<int> sort_stream_indices(const std::vector<ordered_json>& items, const QString& mode);
std::vector<int> sort_stream_indices(const std::vector<const ordered_json*>& items, const QString& mode);

// What the sort box's orders compare of one item: the normalised name, the
// rating (-1.0 when none) and the year (0 when none).
struct SortKey {
    QString name;
    double rating = -1.0;
    int year = 0;
};
// Builds the key of item |index|; the rating and the year are only read when
// the order needs them.
using SortKeyOf = std::function<SortKey(size_t index, bool want_rating, bool want_year)>;
// The orders and tie-breaks of sort_stream_items over |count| items whose keys
// |key_at| gives: result[i] is the index of the i-th item. Any word other than
// the six ordering ones keeps the given order (key_at is then not called).
std::vector<int> stable_sort_order(size_t count, const QString& mode, const SortKeyOf& key_at);

}  // namespace orvu
