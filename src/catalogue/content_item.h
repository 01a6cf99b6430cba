#pragma once
// ContentItem: the card record of every item list, search result and open.
//
// The common keys live in plain fields; the search key `norm_name` (record key `_norm_name`) is
// computed once when the item is built and reused by every filter and search.
// Keys that only some origins carry (episodes, the home page's records, the
// history's `_watched_at`, ...) stay in `extra`, in their own order.
// `to_json()` gives the JSON-like record that the stores save and the card
// rows hold.
//
// Three builders make items from one record of the panel's stream lists:
// the category fetch, the whole-catalogue index and the search. They differ
// only in the name fallback, `category_id` and where the search key comes
// from (see the builder functions below).
//
// No widget headers here.
#include "core/json_io.h"
#include "core/panel_records.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace orvu {

struct ContentItem {
    // Which of the optional keys the record has.
    enum Key : std::uint16_t {
        HAS_TYPE = 1 << 0,
        HAS_ID = 1 << 1,
        HAS_NAME = 1 << 2,
        HAS_EXT = 1 << 3,
        HAS_ARTWORK = 1 << 4,
        HAS_BACKDROP = 1 << 5,
        HAS_RATING = 1 << 6,
        HAS_CATEGORY = 1 << 7,
        HAS_NORM_NAME = 1 << 8,
    };

    QString type;          // "vod", "series", "live", "episode", ...
    ordered_json id;       // as the panel gave it (number or text); compared by id_string()
    QString name;
    QString ext;           // films only
    QString artwork_url;
    QString backdrop_url;  // films and series only
    QString rating;        // "" for channels
    QString category_id;   // absent on search results
    QString norm_name;    // the search key
    ordered_json extra;    // further keys of the record (an object or null)
    std::uint16_t keys = 0;

    bool has(Key k) const { return (keys & k) != 0; }
    void set_present(Key k, bool on = true) { keys = on ? std::uint16_t(keys | k) : std::uint16_t(keys & ~k); }

    // The record as the stores keep it: type, id, name, ext, artwork_url,
    // backdrop_url, rating, category_id, _norm_name (those present), then the
    // further keys.
    ordered_json to_json() const;

    // Any record (a stored favourite, an episode, a home-page film): the common
    // keys go to the fields, the rest to `extra`. `_norm_name` is taken when
    // present, else computed from the name. A value that is not an object gives
    // an empty item (keys == 0).
    static ContentItem from_json(const ordered_json& record);

    // Text form of `id` (how ids are compared: 55 and "55" are the same id).
    QString id_string() const;

    // Identity for hearts and stores: first non-empty of `id`, `stream_id`,
    // `series_id` (the latter two looked up in `extra`), as text.
    QString identity() const;

    // A value of the record by key, common keys included (null when absent).
    ordered_json value(const char* key) const;
};

using ItemVector = std::vector<ContentItem>;
// Lists (see item_list.h) are shared between the GUI thread and search jobs;
// once made they are never changed, so a reader may keep the pointer after a
// lock is released.
class ItemSeq;
using ItemList = std::shared_ptr<const ItemSeq>;

// An empty shared list.
ItemList empty_item_list();
ItemList make_item_list(ItemVector items);

// ---- builders ----------------------------------------------------------------

// Category fetch: `name` falls back to "Film", "Dizi" or "Kanal" by mode,
// `category_id` is the fetched category's id, `_norm_name` comes from the
// record's own name ("" when it has none).
ContentItem build_category_item(const PanelRecord& record, const QString& mode, const QString& category_id);
// Whole-catalogue index: `name` "" when the record has none, `category_id`
// is the record's own (as text; "0" when missing), `_norm_name` from the name.
ContentItem build_index_item(const PanelRecord& record, const QString& mode);
// Search: the index item without `category_id`; the search key is reused.
ContentItem build_search_item(const ContentItem& index_item);

// The same builders over a JSON record (tests, records already parsed).
ContentItem build_category_item(const ordered_json& record, const QString& mode, const QString& category_id);
ContentItem build_index_item(const ordered_json& record, const QString& mode);

// Every object record of a fetched category list, in order, in the stored form.
ItemList build_category_list(const PanelList& list, const QString& mode, const QString& category_id);

// Whether the search key |key| contains |query| (both already normalised).
// A plain scan: keys are short texts, where this beats the general
// substring search.
inline bool key_contains(const QString& key, const QString& query) {
    const int n = query.size(), h = key.size();
    if (n == 0) return true;
    if (n > h) return false;
    const QChar* hp = key.constData();
    const QChar* np = query.constData();
    const QChar first = np[0];
    for (int i = 0, last = h - n; i <= last; ++i) {
        if (hp[i] != first) continue;
        int k = 1;
        while (k < n && hp[i + k] == np[k]) ++k;
        if (k == n) return true;
    }
    return false;
}

// The name a category-fetch item shows when its record has none: "Film",
// "Dizi" or "Kanal" by mode.
QString item_name_fallback(const QString& mode);

// The text of an id as ids are compared: its normal form (55, "55", 55.0 and
// " 55.0 " give "55"; see id_normal_form).
QString id_text_of(const ordered_json& id);

}  // namespace orvu

#include "catalogue/item_list.h"
