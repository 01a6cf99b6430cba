/*
 * Turns a series' details answer into per-season lists of episode records. build_episode_lists
 * drives the path: it uses the episode map where it stands or regroups a list through
 * normalize_episodes, walks the season keys in order, takes a number from own_episode_number or
 * assigns a free one, and has make_episode_item write the record. Lookups go through text_of and
 * member, which turn a missing key or a non-object into an empty value, so callers test for
 * emptiness and not for shape. References and pointers into the caller's JSON are held while the
 * lists are built, so it must stay alive and unchanged until then. join_episode_lists flattens the
 * finished map.
 */
#include "catalogue/episode_model.h"

#include "core/item_text.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

namespace orvu {

namespace {

constexpr long long kOtherSeason = 9999;

// Digits to a number, saturating at |cap| (the texts can be any length).
long long digits_value(const QString& s, long long cap = std::numeric_limits<long long>::max()) {
    // Callers pass text already known to hold ASCII digits; another character would give a
    // meaningless d.
    long long v = 0;
    for (QChar c : s) {
        const int d = c.unicode() - '0';
        // Tested before multiplying, so v never overflows. With a cap of 2147483647 and v at
        // 214748364, a next digit 7 passes and gives exactly the cap, while 8 makes the limit
        // 214748363 and returns the cap.
        if (v > (cap - d) / 10) return cap;
        v = v * 10 + d;
    }
    return v;
}

QString text_of(const ordered_json& obj, const char* key) {
    if (!obj.is_object()) return QString();
    const auto it = obj.find(key);
    return it == obj.end() ? QString() : _value_text(*it);
}

const ordered_json& member(const ordered_json& obj, const char* key) {
    // One shared null stands in for every missing member, so a reference can be returned in both
    // cases. A found member belongs to obj, so the result must not outlive the object passed in.
    static const ordered_json null_value;
    if (!obj.is_object()) return null_value;
    const auto it = obj.find(key);
    return it == obj.end() ? null_value : *it;
}

// The episode objects of one season's value: a list's elements, or a map's
// values (some panels key a season's episodes by id).
std::vector<const ordered_json*> season_elements(const ordered_json& value) {
    // The pointers refer to elements inside value, with no copies made; changing or destroying
    // value invalidates them.
    std::vector<const ordered_json*> out;
    if (value.is_array() || value.is_object())
        for (const auto& el : value)
            if (el.is_object()) out.push_back(&el);
    return out;
}

void add_to_season(ordered_json& seasons, const ordered_json& episode) {
    QString season = text_of(episode, "season").trimmed();
    if (season.isEmpty()) season = QStringLiteral("1");
    // Indexing a new season key inserts a null, which the next line turns into an array before the
    // push. Seasons therefore appear in the order their first episode is met.
    ordered_json& list = seasons[season.toStdString()];
    if (!list.is_array()) list = ordered_json::array();
    list.push_back(episode);
}

bool is_empty_value(const ordered_json& v) {
    // A number 0 or a text "0" is not empty here, so it counts as a given duration and ends the
    // search in episode_duration_secs.
    if (v.is_null()) return true;
    if (v.is_string()) return QString::fromStdString(v.get<std::string>()).trimmed().isEmpty();
    return false;
}

int clamp_secs(long long v) { return static_cast<int>(std::min<long long>(std::max<long long>(v, 0), INT32_MAX)); }

}  // namespace

// ---- season order -----------------------------------------------------------------

long long season_order_value(const QString& key) {
    // Comparing by value puts "2" before "10", which text order would not. A key such as "Extras"
    // ranks 9999: after season 12, level with a season "9999" and before "10000".
    return all_ascii_digits(key) ? digits_value(key) : kOtherSeason;
}

QStringList sort_season_keys(const QStringList& keys) {
    std::vector<std::pair<long long, QString>> order;
    order.reserve(keys.size());
    for (const QString& k : keys) order.emplace_back(season_order_value(k), k);
    // Stability matters because different keys can share a value, such as "1" and "01" or two
    // non-numeric names; they keep the order they came in.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList out;
    for (const auto& p : order) out << p.second;
    return out;
}

QStringList season_keys_in_order(const ordered_json& seasons) {
    QStringList keys;
    if (seasons.is_object())
        for (auto it = seasons.begin(); it != seasons.end(); ++it) keys << QString::fromStdString(it.key());
    return sort_season_keys(keys);
}

// ---- the `episodes` value -----------------------------------------------------------

ordered_json normalize_episodes(const ordered_json& episodes) {
    if (episodes.is_object()) return episodes;
    ordered_json seasons = ordered_json::object();
    if (!episodes.is_array()) return seasons;
    for (const auto& el : episodes) {
        if (el.is_object()) {
            add_to_season(seasons, el);
        } else if (el.is_array()) {
            for (const auto& inner : el)
                if (inner.is_object()) add_to_season(seasons, inner);
        }
    }
    return seasons;
}

int series_season_count(const ordered_json& reply) {
    const ordered_json& episodes = member(reply, "episodes");
    // A map is counted directly, which spares the copy normalize_episodes would return. Keys count
    // even when their value holds no episodes.
    if (episodes.is_object()) return static_cast<int>(episodes.size());
    return static_cast<int>(normalize_episodes(episodes).size());
}

// ---- one episode ------------------------------------------------------------------------

long long own_episode_number(const QString& title, const QString& raw_number) {
    // Unicode properties make \b treat letters such as "ö" and "ü" as word characters. "S01E05"
    // gives 5; "S01E1234" does not match, since the word boundary must follow at most three
    // digits, and the later rules get their turn.
    static const QRegularExpression re_code(
        QStringLiteral("\\bS[0-9]{1,2}\\s*E([0-9]{1,3})\\b"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression re_bolum(
        QString::fromUtf8("\\b([0-9]+)\\.?\\s*B[öo]l[üu]m\\b"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    QRegularExpressionMatch m = re_code.match(title);
    if (m.hasMatch()) return digits_value(m.captured(1));
    m = re_bolum.match(title);
    if (m.hasMatch()) return digits_value(m.captured(1));
    // The title is tried before the panel's number, so "12. Bölüm" with a raw number 3 gives 12.
    // Zero is a valid result, which is why -1 marks "no number" and callers test for below 0.
    if (all_ascii_digits(raw_number)) return digits_value(raw_number);
    return -1;
}

int duration_value_secs(const ordered_json& value) {
    if (value.is_number_integer()) {
        // Unsigned values are cut to the 32-bit maximum before the cast, because one above the
        // signed 64-bit range could turn negative and then be clamped to 0.
        if (value.is_number_unsigned()) return clamp_secs(static_cast<long long>(std::min<unsigned long long>(
                                                 value.get<unsigned long long>(), INT32_MAX)));
        return clamp_secs(value.get<long long>());
    }
    if (value.is_number()) {
        const double d = value.get<double>();
        // NaN and infinities must be caught here, and large values on the next line, because
        // converting a double outside int's range is undefined behaviour. Fractions are dropped:
        // 59.9 gives 59.
        if (!std::isfinite(d) || d <= 0) return 0;
        return d >= INT32_MAX ? INT32_MAX : static_cast<int>(std::floor(d));
    }
    if (!value.is_string()) return 0;
    const QString s = QString::fromStdString(value.get<std::string>()).trimmed();
    if (all_ascii_digits(s)) return clamp_secs(digits_value(s, INT32_MAX));
    const QStringList parts = s.split(QLatin1Char(':'));
    if (parts.size() != 2 && parts.size() != 3) return 0;
    long long total = 0;
    for (const QString& part : parts) {
        if (!all_ascii_digits(part)) return 0;
        // Each part shifts the earlier ones up by 60: "1:02:03" runs 1, 62, 3723. Parts are not
        // limited to 59, so "90:00" gives 5400. Capping the total after every part keeps the next
        // multiplication well inside 64 bits.
        total = total * 60 + digits_value(part, INT32_MAX);
        if (total > INT32_MAX) return INT32_MAX;
    }
    return clamp_secs(total);
}

int episode_duration_secs(const ordered_json& info, const ordered_json& episode) {
    for (const ordered_json* v : {&member(info, "duration_secs"), &member(episode, "duration_secs"),
                                  &member(info, "duration"), &member(episode, "duration")}) {
        // The first non-empty value decides, even when it reads as 0; a later field is not
        // consulted then. With `duration_secs` "abc" and `duration` "45:00" in info, the result is
        // 0.
        if (!is_empty_value(*v)) return duration_value_secs(*v);
    }
    return 0;
}

ordered_json make_episode_item(const ordered_json& episode, const QString& season_key, long long number,
                               const EpisodeContext& context) {
    const QString num = QString::number(number);
    const QString title = text_of(episode, "title").trimmed();
    const EpisodeLabel label = context.labels ? context.labels->clean(num, title)
                                              : EpisodeLabelCleaner(context.series_name).clean(num, title);

    // For series "X", season "2", number 5 and sub-title "Y" the text becomes "X  •  2. Sezon 5.
    // Bölüm — Y"; an empty series name or sub-title drops out together with its separator.
    QString full = season_key + QStringLiteral(". Sezon ") + num + QStringLiteral(". Bölüm");
    if (!label.sub_title.isEmpty()) full += QStringLiteral(" — ") + label.sub_title;
    if (!context.series_name.isEmpty()) full = context.series_name + QStringLiteral("  •  ") + full;

    const ordered_json& info_value = member(episode, "info");
    // An info that is not an object becomes an empty one, so the artwork and duration lookups
    // below always receive an object.
    const ordered_json info = info_value.is_object() ? info_value : ordered_json::object();

    QString ext = text_of(episode, "container_extension").trimmed();
    if (ext.isEmpty()) ext = QStringLiteral("mp4");

    // Fallback order: the series backdrop, then the images in info, then those on the episode
    // itself. A set backdrop gives every episode of the series the same picture.
    QString artwork = context.series_backdrop;
    if (artwork.isEmpty()) artwork = _pick_artwork(info, {QStringLiteral("movie_image"), QStringLiteral("cover_big"),
                                                          QStringLiteral("cover")});
    if (artwork.isEmpty())
        artwork = _pick_artwork(episode, {QStringLiteral("movie_image"), QStringLiteral("cover_big"),
                                          QStringLiteral("cover"), QStringLiteral("stream_icon")});

    const QString plot = _first_text({member(info, "plot"), member(info, "description"), member(episode, "plot"),
                                      member(episode, "description")});
    const QString rating = _first_text({member(info, "rating"), member(episode, "rating")});

    ordered_json item = ordered_json::object();
    item["type"] = "episode";
    // The id keeps the JSON type the panel sent, or null when missing, unlike the season and
    // episode number, which are stored as text.
    item["id"] = member(episode, "id");
    item["name"] = label.label.toStdString();
    item["full_title"] = full.toStdString();
    item["series_name"] = context.series_name.toStdString();
    item["series_id"] = context.series_id.toStdString();
    item["season"] = season_key.toStdString();
    item["episode_num"] = num.toStdString();
    item["sub_title"] = label.sub_title.toStdString();
    item["ext"] = ext.toStdString();
    item["artwork_url"] = artwork.toStdString();
    item["duration_secs"] = episode_duration_secs(info, episode);
    item["plot"] = plot.toStdString();
    item["rating"] = rating.toStdString();
    item["_norm_name"] = _normalize_text(label.label).toStdString();
    return item;
}

// ---- lists per season -------------------------------------------------------------------

ordered_json build_episode_lists(const ordered_json& reply, const ordered_json& series) {
    ordered_json lists = ordered_json::object();
    // An object is read where it stands; only a list is regrouped (a copy).
    const ordered_json& episodes = member(reply, "episodes");
    // Declared outside the branch because seasons may refer to it for the rest of the function.
    ordered_json regrouped;
    if (!episodes.is_object()) regrouped = normalize_episodes(episodes);
    const ordered_json& seasons = episodes.is_object() ? episodes : regrouped;
    if (seasons.empty()) return lists;

    EpisodeContext context;
    context.series_id = text_of(series, "id");
    if (context.series_id.isEmpty()) context.series_id = text_of(series, "series_id");
    context.series_name = text_of(series, "name");
    context.series_backdrop =
        _pick_artwork(member(reply, "info"), {QStringLiteral("backdrop_path"), QStringLiteral("backdrop")});
    // Built once and shared by all episodes through the context. The context holds a plain pointer
    // to this local, so it must not be kept after the function returns.
    const EpisodeLabelCleaner labels(context.series_name);
    context.labels = &labels;

    for (const QString& season : season_keys_in_order(seasons)) {
        const ordered_json& value = *seasons.find(season.toStdString());
        // Keyed by episode number, so the map both detects duplicates and yields the records in
        // ascending order at the end.
        std::map<long long, ordered_json> kept;
        std::vector<const ordered_json*> unnumbered;
        for (const ordered_json* ep : season_elements(value)) {
            const long long n = own_episode_number(text_of(*ep, "title").trimmed(),
                                                   text_of(*ep, "episode_num").trimmed());
            if (n < 0) {
                // Set aside until the whole season has been read: giving out a number now could
                // take one that a later episode names for itself.
                unnumbered.push_back(ep);
                continue;
            }
            ordered_json item = make_episode_item(*ep, season, n, context);
            auto it = kept.find(n);
            if (it == kept.end()) {
                kept.emplace(n, std::move(item));
            } else if (it->second["sub_title"].get<std::string>().empty() &&
                       !item["sub_title"].get<std::string>().empty()) {
                it->second = std::move(item);
            }
        }
        // next carries over between episodes and the count test skips numbers in use. With 1, 2
        // and 4 taken, two unnumbered episodes get 3 and 5, in the order the panel listed them.
        long long next = 1;
        for (const ordered_json* ep : unnumbered) {
            while (kept.count(next)) ++next;
            kept.emplace(next, make_episode_item(*ep, season, next, context));
        }
        ordered_json list = ordered_json::array();
        for (auto& [n, item] : kept) list.push_back(std::move(item));
        // Written even when the list is empty, so a season without usable episodes still keeps its
        // key.
        lists[season.toStdString()] = std::move(list);
    }
    return lists;
}

ordered_json join_episode_lists(const ordered_json& lists) {
    ordered_json all = ordered_json::array();
    for (const QString& season : season_keys_in_order(lists)) {
        // Indexing a const object requires the key to exist; it does, since the keys were read
        // from lists itself. When lists is not an object there are no keys and the loop does not
        // run.
        const ordered_json& list = lists[season.toStdString()];
        if (!list.is_array()) continue;
        for (const auto& ep : list) all.push_back(ep);
    }
    return all;
}

}  // namespace orvu
