/*
 * Builds the home page's film and series feeds from blocking panel calls, and makes the records
 * behind its cards, showcase and episode playback. Both feed builders work in two passes: they
 * date every usable record through a small subset of keys, sort, then convert just the newest ones
 * in full. HomeFeeds keeps the last series result behind a mutex, and the film feed uses its names
 * to recognise series among the films. pick_hero_items has to run before films_rail_items, which
 * leaves the showcase films out of the rail.
 */
#include "catalogue/home_feeds.h"

#include "catalogue/home_rules.h"
#include "core/item_text.h"
#include "core/api.h"
#include "core/monotonic_clock.h"
#include "platform/memory.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cstdio>

namespace orvu::home {

namespace {

// The default clock of HomeFeeds, in seconds because it is compared with SERIES_FEED_SHARE_S.
double monotonic_seconds() { return double(monotonic_ms()) / 1000.0; }

// A string of blanks is not empty here, so " " does not lead to the fallback key in with_fallback.
bool empty_text_or_null(const ordered_json& v) {
    return v.is_null() || (v.is_string() && v.get_ref<const std::string&>().empty());
}

// `key` of |record|, or of |fallback_key| when |key| is missing, null or "".
const ordered_json& with_fallback(const ordered_json& record, const char* key, const char* fallback_key) {
    // The result is a reference and not a copy, so |record| must outlive its use.
    const ordered_json& v = field(record, key);
    return empty_text_or_null(v) ? field(record, fallback_key) : v;
}

// Blank text gives the fallback; other text is returned with its outer blanks kept.
QString text_or(const ordered_json& v, const char* fallback) {
    const QString t = _value_text(v);
    return t.trimmed().isEmpty() ? QString::fromUtf8(fallback) : t;
}

std::string s(const QString& q) { return q.toStdString(); }

// Whether |key| of a compact record is missing, null or "".
bool blank_field(const PanelRecord& r, std::string_view key) {
    // An empty JSON string is two characters long, its quotes, so the test needs no parsing of the
    // value.
    const FieldType t = r.type(key);
    return t == FieldType::Missing || t == FieldType::Null || (t == FieldType::String && r.json_text(key).size() == 2);
}

// The keys the film feed's tests read; each record is looked at through a
// small map of these alone, never as a whole parsed list.
const std::vector<std::string_view>& film_test_keys() {
    // vod_exclusion_reason sees a record through this subset alone. A test that reads another key
    // needs it listed here, or the field looks missing.
    static const std::vector<std::string_view> keys = {
        "stream_id", "name", "category_id", "stream_type", "type", "series_id", "seasons", "episodes",
        "season", "season_number", "episode_num", "episode", "added", "added_at"};
    return keys;
}

const std::vector<std::string_view>& series_sort_keys() {
    static const std::vector<std::string_view> keys = {"name", "last_modified", "added"};
    return keys;
}

// (sort value, record index) pairs sorted largest first, stable.
void newest_first(std::vector<std::pair<qint64, std::uint32_t>>& keyed) {
    // Only the dates are compared, so records with the same date stay in the panel's order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
}

}  // namespace

// ---- card records ------------------------------------------------------------------------

ordered_json make_film_item(const ordered_json& r) {
    ordered_json item = ordered_json::object();
    item["type"] = "vod";
    // The id keeps its JSON type, number or string; comparisons such as the one in
    // films_rail_items go through id_text.
    item["id"] = field(r, "stream_id");
    item["name"] = s(text_or(field(r, "name"), "Film"));
    item["ext"] = s(text_or(field(r, "container_extension"), "mp4"));
    item["artwork_url"] = s(pick_artwork(r, {QStringLiteral("stream_icon"), QStringLiteral("cover_big"),
                                             QStringLiteral("cover"), QStringLiteral("movie_image")}));
    item["backdrop_url"] = s(pick_artwork(r, {QStringLiteral("backdrop_path"), QStringLiteral("backdrop")}));
    item["rating"] = s(format_rating({field(r, "rating")}));
    item["year"] = s(_year_of(field(r, "name"), field(r, "year")));
    item["plot"] = s(_first({field(r, "plot"), field(r, "description")}));
    item["category_id"] = field(r, "category_id");
    // The same date rule as the sort in build_film_feed, so the date on the card agrees with its
    // place in the feed.
    item["_added"] = _date_secs(with_fallback(r, "added", "added_at"));
    return item;
}

ordered_json make_series_item(const ordered_json& r) {
    ordered_json item = ordered_json::object();
    item["type"] = "series";
    item["id"] = field(r, "series_id");
    item["name"] = s(text_or(field(r, "name"), "Dizi"));
    item["artwork_url"] =
        s(pick_artwork(r, {QStringLiteral("cover"), QStringLiteral("cover_big"), QStringLiteral("stream_icon")}));
    item["backdrop_url"] = s(pick_artwork(r, {QStringLiteral("backdrop_path"), QStringLiteral("backdrop")}));
    item["rating"] = s(format_rating({field(r, "rating")}));
    item["year"] = s(_year_of(_value_text(field(r, "name")),
                              _first({field(r, "year"), field(r, "releaseDate"), field(r, "release_date")})));
    item["category_id"] = field(r, "category_id");
    // The same date rule as in build_series_feed: "last_modified" first, then "added".
    item["_modified"] = _date_secs(with_fallback(r, "last_modified", "added"));
    return item;
}

// ---- series target ---------------------------------------------------------------------------

std::optional<ordered_json> pick_series_target(const ordered_json& categories) {
    // The first matching category in the panel's order wins; a reply that is not an array gives
    // none.
    if (!categories.is_array()) return std::nullopt;
    for (const ordered_json& cat : categories) {
        if (!cat.is_object()) continue;
        const QString folded = _norm_tr(field(cat, "category_name"));
        // The words looked for are lower case without Turkish letters, the form _norm_tr has to
        // deliver. "guncel" needs "dizi" or "bolum" beside it, while "son bolum" or "yeni bolum"
        // is enough alone.
        const bool current = folded.contains(QLatin1String("guncel")) &&
                             (folded.contains(QLatin1String("dizi")) || folded.contains(QLatin1String("bolum")));
        if (current || folded.contains(QLatin1String("son bolum")) || folded.contains(QLatin1String("yeni bolum")))
            return cat;
    }
    return std::nullopt;
}

QString series_rail_title(const std::optional<ordered_json>& target) {
    const QString fallback = QStringLiteral("Son Eklenen Diziler");
    if (!target) return fallback;
    const QString name = _value_text(field(*target, "category_name")).trimmed();
    if (name.isEmpty()) return fallback;
    const QString folded = _norm_tr(name);
    // Only a name with all three words gets the fixed title; one with just "guncel" and "dizi" is
    // shown as the panel wrote it.
    if (folded.contains(QLatin1String("guncel")) && folded.contains(QLatin1String("dizi")) &&
        folded.contains(QLatin1String("bolum")))
        return QString::fromUtf8("Güncel Diziler · Tüm Bölümler");
    return name;
}

// ---- feeds -----------------------------------------------------------------------------------

FilmFeed build_film_feed(const PanelList& records, const ordered_json& vod_categories,
                         const SeriesNameIndex& series_names) {
    const QHash<QString, QString> series_like = series_like_vod_categories(vod_categories);
    // Ids of the categories whose name counts as adult. When the category reply is no array the
    // set stays empty, and no record is dropped on this ground.
    QSet<QString> adult;
    if (vod_categories.is_array())
        for (const ordered_json& cat : vod_categories)
            if (cat.is_object() && is_adult_category_name(_value_text(field(cat, "category_name"))))
                adult.insert(id_text(field(cat, "category_id")));

    FilmFeed feed;
    std::vector<std::pair<qint64, std::uint32_t>> kept;  // (date, record index)
    QSet<QString> seen;  // a film listed twice (two categories) counts once: its first listing
    for (size_t i = 0; i < records.size(); ++i) {
        const PanelRecord rec = records[i];
        // Records without a usable id are passed over before the tests and do not count as
        // dropped.
        if (!rec.is_object() || blank_field(rec, "stream_id")) continue;
        const ordered_json r = rec.subset(film_test_keys());
        const QString id = id_text(field(r, "stream_id"));
        if (seen.contains(id)) continue;
        // The id is marked before the tests, so |dropped| counts an id once however many
        // categories list it.
        seen.insert(id);
        const QString cat = _value_text(field(r, "category_id")).trimmed();
        if ((!cat.isEmpty() && adult.contains(cat)) || !vod_exclusion_reason(r, series_like, series_names).isEmpty()) {
            ++feed.dropped;
            continue;
        }
        kept.emplace_back(_date_secs(with_fallback(r, "added", "added_at")), std::uint32_t(i));
    }
    newest_first(kept);
    // The cut comes after the sort, so it keeps the newest of the whole list. Only these records
    // are then parsed in full, which keeps memory low on a long list.
    const size_t n = std::min<size_t>(kept.size(), size_t(VOD_POOL));
    feed.items.reserve(n);
    for (size_t i = 0; i < n; ++i) feed.items.push_back(make_film_item(records[kept[i].second].to_json()));
    return feed;
}

SeriesFeed build_series_feed(const std::optional<ordered_json>& target, const PanelList& records,
                             QStringList* base_names) {
    SeriesFeed feed;
    feed.title = series_rail_title(target);
    std::vector<std::pair<qint64, std::uint32_t>> keyed;  // (date, record index)
    for (size_t i = 0; i < records.size(); ++i) {
        const PanelRecord rec = records[i];
        if (!rec.is_object() || blank_field(rec, "series_id")) continue;
        const ordered_json r = rec.subset(series_sort_keys());
        // The record is keyed before its name is looked at, so a series without a name still
        // reaches the feed.
        keyed.emplace_back(_date_secs(with_fallback(r, "last_modified", "added")), std::uint32_t(i));
        if (!base_names) continue;
        const QString name = _value_text(field(r, "name"));
        if (name.trimmed().isEmpty()) continue;
        // Names are gathered from the whole list, not just from the SERIES_FEED_ITEMS records
        // converted below, because a film entry can belong to any series.
        const QString b = base_name(name);
        if (!b.isEmpty()) *base_names << b;
    }
    newest_first(keyed);
    const size_t n = std::min<size_t>(keyed.size(), size_t(SERIES_FEED_ITEMS));
    for (size_t i = 0; i < n; ++i) feed.items.push_back(make_series_item(records[keyed[i].second].to_json()));
    return feed;
}

// An empty function selects monotonic_seconds. A clock passed in must also count in seconds, or
// the sharing time is wrong.
HomeFeeds::HomeFeeds(Clock clock) : _clock(clock ? std::move(clock) : Clock(monotonic_seconds)) {}

HomeFeeds::SeriesList HomeFeeds::series_feed(XtreamAPI& api) {
    std::lock_guard<std::mutex> guard(_feed_lock);
    // The time is read after the lock is taken, so a thread that waited sees the present age. If
    // the other feed's requests took 5 s, the age is about 5, below 45, and the new list is
    // reused.
    const double now = _clock();
    if (_feed_cache && now - _feed_cache->at < SERIES_FEED_SHARE_S) return _feed_cache->list;

    std::optional<ordered_json> target;
    try {
        target = pick_series_target(api.get_series_categories());
    } catch (...) {
        // Without categories there is no target, and the feed falls back to the full series list.
        target.reset();
    }
    const QString target_id = target ? id_text(field(*target, "category_id")) : QString();
    // Only what the two feeds read is kept: the rail's records and, with a
    // target, the series names; the list itself goes with this call.
    Cached cached;
    // The age counts from before the list request, so the time the request takes is part of the 45
    // s.
    cached.at = now;
    cached.list.target = target;
    {
        // A target without an id also fetches the full list, but still gives the rail its title.
        // If this request throws, the cache stays as it was and the next call tries again.
        const ItemFetch answer = target_id.isEmpty() ? api.fetch_series() : api.fetch_series(target_id);
        cached.list.feed = build_series_feed(target, *answer.items, target ? &cached.list.base_names : nullptr);
    }
    // The braces above end the life of |answer| first, so this holder's share of the fetched list
    // is gone before free memory is handed back.
    release_free_memory();
    _feed_cache = cached;
    return cached.list;
}

FilmFeed HomeFeeds::fetch_vod_items(XtreamAPI& api) {
    // This request stands outside the try blocks: without the film list there is no feed, so its
    // failure goes to the caller. Failed category or series requests only weaken the filtering.
    ItemFetch records = api.fetch_vod_streams();
    ordered_json categories = ordered_json::array();
    try {
        categories = api.get_vod_categories();
    } catch (...) {
        categories = ordered_json::array();
    }
    QStringList names;
    try {
        const SeriesList list = series_feed(api);
        if (list.target) names = list.base_names;
    } catch (...) {
        names.clear();
    }
    FilmFeed feed = build_film_feed(*records.items, categories, SeriesNameIndex(names));
    // Drops this function's hold on the list before memory is released; the feed has its own
    // converted records and does not need it.
    records = ItemFetch();
    release_free_memory();  // the whole film list is gone
    if (feed.dropped > 0)
        std::fprintf(stderr, "[HomePage] film listesinden ayıklanan dizi/bölüm/yetişkin kaydı: %d\n", feed.dropped);
    return feed;
}

// Uses the same cached result as the film feed, but here a failed series request reaches the
// caller.
SeriesFeed HomeFeeds::fetch_series_items(XtreamAPI& api) { return series_feed(api).feed; }

// ---- showcase and rails ----------------------------------------------------------------------

std::vector<ordered_json> pick_hero_items(const std::vector<ordered_json>& items, std::mt19937& rng) {
    std::vector<ordered_json> pool(items.begin(), items.begin() + std::min<size_t>(items.size(), HERO_POOL));
    const size_t k = std::min<size_t>(pool.size(), HERO_COUNT);
    // A partial shuffle: step i swaps in a film from position i or later, so no position is drawn
    // twice. From A, B, C the first draw covers all three and the second only the two left. With
    // no films k is 0, and pool.size() - 1 is never computed on an empty pool.
    for (size_t i = 0; i < k; ++i) {
        std::uniform_int_distribution<size_t> pick(i, pool.size() - 1);
        std::swap(pool[i], pool[pick(rng)]);
    }
    pool.resize(k);
    return pool;
}

std::vector<ordered_json> films_rail_items(const std::vector<ordered_json>& items,
                                           const std::vector<ordered_json>& hero) {
    QSet<QString> hero_ids;
    for (const ordered_json& h : hero) hero_ids.insert(id_text(field(h, "id")));
    std::vector<ordered_json> out;
    for (const ordered_json& it : items) {
        // The limit counts films already kept, so skipped showcase films take no place in the
        // rail.
        if (int(out.size()) >= RAIL_MAX_ITEMS) break;
        if (hero_ids.contains(id_text(field(it, "id")))) continue;
        out.push_back(it);
    }
    return out;
}

// ---- latest episode ----------------------------------------------------------------------------

ordered_json make_latest_episode_item(const ordered_json& series_item, const SeriesLatestMeta& meta) {
    const QString label = meta.label.trimmed();
    qint64 season = meta.season;
    qint64 episode = meta.episode_num;
    // The label is read only when both numbers are missing; one known number leaves the other as
    // it is. "2. Sezon 5. Bölüm" gives season 2 and episode 5, "7. Bölüm" gives episode 7 alone,
    // and "3. Sezon" matches neither pattern.
    if (season == 0 && episode == 0) {
        static const QRegularExpression both(QStringLiteral("(\\d+)\\s*\\.\\s*Sezon\\s*(\\d+)\\s*\\.\\s*B"));
        static const QRegularExpression only(QStringLiteral("(\\d+)\\s*\\.\\s*B"));
        QRegularExpressionMatch m = both.match(label);
        if (m.hasMatch()) {
            season = m.captured(1).toLongLong();
            episode = m.captured(2).toLongLong();
        } else if ((m = only.match(label)).hasMatch()) {
            episode = m.captured(1).toLongLong();
        }
    }
    const QString series_name = _value_text(field(series_item, "name"));
    // The episode's own picture comes first, then the one on the series card.
    auto picture = [&](const QString& own, const char* key) {
        if (!own.isEmpty()) return own;
        return _value_text(field(series_item, key));
    };
    ordered_json ep = ordered_json::object();
    ep["type"] = "episode";
    ep["id"] = s(meta.episode_id);
    ep["ext"] = s(meta.ext.isEmpty() ? QStringLiteral("mp4") : meta.ext);
    ep["name"] = s(label.isEmpty() ? QString::fromUtf8("Bölüm") : label);
    ep["series_name"] = s(series_name);
    ep["series_id"] = s(id_text(field(series_item, "id")));
    // Numbers travel as text, and an unknown 0 becomes "" so that it is not taken for a real
    // season; the episode number below follows the same rule.
    ep["season"] = s(season ? QString::number(season) : QString());
    ep["episode_num"] = s(episode ? QString::number(episode) : QString());
    ep["full_title"] = s(label.isEmpty() ? series_name : series_name + QString::fromUtf8("  •  ") + label);
    ep["artwork_url"] = s(picture(meta.cover, "artwork_url"));
    ep["backdrop_url"] = s(picture(meta.backdrop, "backdrop_url"));
    ep["duration_secs"] = 0;
    ep["plot"] = "";
    ep["rating"] = s(_value_text(field(series_item, "rating")));
    return ep;
}

}  // namespace orvu::home
