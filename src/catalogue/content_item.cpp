/*
 * Turns panel records and stored JSON into ContentItem values and back. The JSON builders fill the
 * shared fields in build_common() and then finish the name, category and search key in
 * make_category_item() or make_index_item(); the PanelRecord builders and the list builder go
 * through ItemBuilder. from_json() and to_json() are the pair for stored records: the bits in
 * `keys` say which fields are present, and whatever fits no field travels in `extra`.
 */
#include "catalogue/content_item.h"

#include "core/item_text.h"
#include "core/json_limits.h"
#include "core/stores.h"

#include <cstring>
#include <string_view>

namespace orvu {

namespace {

// Artwork keys per mode, in the order they are tried.
const QStringList& artwork_keys(const QString& mode) {
    static const QStringList vod = {QStringLiteral("stream_icon"), QStringLiteral("cover_big"),
                                    QStringLiteral("cover"), QStringLiteral("movie_image")};
    static const QStringList series = {QStringLiteral("cover"), QStringLiteral("cover_big"),
                                       QStringLiteral("stream_icon")};
    static const QStringList live = {QStringLiteral("stream_icon"), QStringLiteral("logo")};
    if (mode == QLatin1String("series")) return series;
    if (mode == QLatin1String("live")) return live;
    // Any mode other than "series" and "live" uses the film keys.
    return vod;
}

const QStringList& backdrop_keys() {
    static const QStringList keys = {QStringLiteral("backdrop_path"), QStringLiteral("backdrop")};
    return keys;
}

// Films and channels share "stream_id"; only series have a key of their own.
const char* id_key(const QString& mode) { return mode == QLatin1String("series") ? "series_id" : "stream_id"; }

// The keys shared by the category-fetch and index builders. |name| is the
// name text ("" when the record has none).
template <class Rec, class Text, class Json, class Art>
ContentItem build_common(const Rec& rec, const QString& mode, Text text, Json json, Art art, bool* has_name) {
    ContentItem it;
    it.type = mode;
    it.id = json(rec, id_key(mode));
    // Set whether or not a value was found, so an empty text is still written to the record. The
    // category and search key bits are set ahead of their fields, which the make_ functions fill
    // afterwards.
    it.keys = ContentItem::HAS_TYPE | ContentItem::HAS_ID | ContentItem::HAS_NAME | ContentItem::HAS_ARTWORK |
              ContentItem::HAS_RATING | ContentItem::HAS_CATEGORY | ContentItem::HAS_NORM_NAME;
    // A missing name and a null name look the same from here on, since obj_json() gives null for
    // an absent key.
    const ordered_json name_value = json(rec, "name");
    *has_name = !name_value.is_null();
    it.name = *has_name ? clip_panel_text(_value_text(name_value), PANEL_NAME_MAX_CHARS) : QString();
    it.artwork_url = art(rec, mode);
    if (mode == QLatin1String("live")) {
        it.rating = QString();
    } else {
        it.rating = _format_rating({json(rec, "rating")});
        // The art function takes either a mode or the word "backdrop", which selects the backdrop
        // keys instead of the artwork keys.
        it.backdrop_url = art(rec, QStringLiteral("backdrop"));
        it.set_present(ContentItem::HAS_BACKDROP);
    }
    if (mode == QLatin1String("vod")) {
        QString ext = text(rec, "container_extension");
        // A film without an extension is given "mp4", so `ext` is not empty on a film built here.
        it.ext = ext.isEmpty() ? QStringLiteral("mp4") : ext;
        it.set_present(ContentItem::HAS_EXT);
    }
    return it;
}

QString obj_text(const ordered_json& rec, const char* key) {
    const auto f = rec.find(key);
    return f == rec.end() ? QString() : _value_text(*f);
}
ordered_json obj_json(const ordered_json& rec, const char* key) {
    const auto f = rec.find(key);
    return f == rec.end() ? ordered_json() : *f;
}
QString obj_art(const ordered_json& rec, const QString& which) {
    if (which == QLatin1String("backdrop")) return _pick_artwork(rec, backdrop_keys());
    return _pick_artwork(rec, artwork_keys(which));
}

ContentItem make_category_item(ContentItem it, bool has_name, const QString& mode, const QString& category_id) {
    // The search key must be made before the fallback name goes in. Otherwise a film without a
    // name would carry the key of "Film" and match searches for that word.
    it.norm_name = has_name ? _normalize_text(it.name) : QString();
    if (!has_name) it.name = item_name_fallback(mode);
    it.category_id = category_id;
    return it;
}

ContentItem make_index_item(ContentItem it, const QString& category_text) {
    it.norm_name = _normalize_text(it.name);
    // A missing, null or empty category ends up as "0", so an index item has a category text in
    // each case.
    it.category_id = category_text.isEmpty() ? QStringLiteral("0") : category_text;
    return it;
}

}  // namespace

QString item_name_fallback(const QString& mode) {
    if (mode == QLatin1String("series")) return QStringLiteral("Dizi");
    if (mode == QLatin1String("live")) return QStringLiteral("Kanal");
    return QStringLiteral("Film");
}

QString id_text_of(const ordered_json& id) { return id.is_null() ? QString() : store_id_text(id); }

// One shared object serves all callers, which is fine because the list is const.
ItemList empty_item_list() {
    static const ItemList e = std::make_shared<const ItemSeq>();
    return e;
}

ItemList make_item_list(ItemVector items) { return std::make_shared<const ItemSeq>(std::move(items)); }

// ---- ContentItem ------------------------------------------------------------------

ordered_json ContentItem::to_json() const {
    ordered_json out = ordered_json::object();
    // Presence is decided by the bit, not by the text: a present but empty rating is written as
    // "", an absent one gives no key at all.
    auto put = [&](Key k, const char* key, const QString& v) {
        if (has(k)) out[key] = v.toStdString();
    };
    put(HAS_TYPE, "type", type);
    // Written in its own JSON type, so a numeric id stays a number in the stored record.
    if (has(HAS_ID)) out["id"] = id;
    put(HAS_NAME, "name", name);
    put(HAS_EXT, "ext", ext);
    put(HAS_ARTWORK, "artwork_url", artwork_url);
    put(HAS_BACKDROP, "backdrop_url", backdrop_url);
    put(HAS_RATING, "rating", rating);
    put(HAS_CATEGORY, "category_id", category_id);
    put(HAS_NORM_NAME, "_norm_name", norm_name);
    // Written last, so a key that is also held in a field takes the value from `extra` while
    // keeping its earlier position.
    if (extra.is_object())
        for (auto it = extra.begin(); it != extra.end(); ++it) out[it.key()] = it.value();
    return out;
}

ContentItem ContentItem::from_json(const ordered_json& record) {
    ContentItem it;
    if (!record.is_object()) return it;
    for (auto f = record.begin(); f != record.end(); ++f) {
        const std::string& k = f.key();
        const ordered_json& v = f.value();
        // Common keys with a text value go to the fields; anything else stays
        // as it came in `extra`.
        auto take = [&](Key bit, QString& field) {
            // A common key with another type is refused here and lands in `extra`. A rating saved
            // as the number 7.5 leaves HAS_RATING unset, and to_json() gives the number back
            // unchanged.
            if (!v.is_string()) return false;
            field = QString::fromStdString(v.get_ref<const std::string&>());
            it.set_present(bit);
            return true;
        };
        bool taken = false;
        if (k == "type") taken = take(HAS_TYPE, it.type);
        else if (k == "id") {
            // Taken with any type, even null, so "id" does not go to `extra` as the other common
            // keys can.
            it.id = v;
            it.set_present(HAS_ID);
            taken = true;
        } else if (k == "name") taken = take(HAS_NAME, it.name);
        else if (k == "ext") taken = take(HAS_EXT, it.ext);
        else if (k == "artwork_url") taken = take(HAS_ARTWORK, it.artwork_url);
        else if (k == "backdrop_url") taken = take(HAS_BACKDROP, it.backdrop_url);
        else if (k == "rating") taken = take(HAS_RATING, it.rating);
        else if (k == "category_id") taken = take(HAS_CATEGORY, it.category_id);
        else if (k == "_norm_name") taken = take(HAS_NORM_NAME, it.norm_name);
        if (!taken) {
            // `extra` stays null until the first further key arrives, which is why its readers
            // test is_object() first.
            if (!it.extra.is_object()) it.extra = ordered_json::object();
            it.extra[k] = v;
        }
    }
    // Records from files and other pages: the same cut as panel records get.
    it.name = clip_panel_text(it.name, PANEL_NAME_MAX_CHARS);
    // The key is made again from the name: a saved one may come from an
    // older rule (one that dropped every letter outside ASCII). Without a
    // saved key it is computed for filters but not added to the saved record.
    if (it.has(HAS_NAME)) it.norm_name = _normalize_text(it.name);
    else if (!it.has(HAS_NORM_NAME) && it.extra.is_object() && it.extra.contains("name"))
        it.norm_name = _normalize_text(it.extra["name"]);
    else
        it.norm_name = clip_panel_text(it.norm_name, PANEL_NAME_MAX_CHARS);
    return it;
}

QString ContentItem::id_string() const { return id_text_of(id); }

QString ContentItem::identity() const {
    if (has(HAS_ID)) {
        // store_item_key() works on a record, so the id is wrapped in one that holds nothing else.
        // An empty key, as for an id without usable text, moves the search on to `extra`.
        ordered_json probe = ordered_json::object();
        probe["id"] = id;
        const QString k = store_item_key(probe);
        if (!k.isEmpty()) return k;
    }
    if (extra.is_object()) {
        // Only the two id keys are copied into the probe, so nothing else in `extra` can influence
        // the identity. A stored record with just "series_id": 12 gets its identity this way.
        ordered_json probe = ordered_json::object();
        for (const char* key : {"stream_id", "series_id"})
            if (extra.contains(key)) probe[key] = extra[key];
        return store_item_key(probe);
    }
    return QString();
}

ordered_json ContentItem::value(const char* key) const {
    const std::string_view k(key);
    // Fills |out| only when the bit is set. When it is not, the comparison chain falls through to
    // `extra`, where a common key with a value that was not a text is found.
    auto text = [&](Key bit, const QString& v, ordered_json* out) {
        if (!has(bit)) return false;
        *out = v.toStdString();
        return true;
    };
    ordered_json out;
    if (k == "type" && text(HAS_TYPE, type, &out)) return out;
    if (k == "id" && has(HAS_ID)) return id;
    if (k == "name" && text(HAS_NAME, name, &out)) return out;
    if (k == "ext" && text(HAS_EXT, ext, &out)) return out;
    if (k == "artwork_url" && text(HAS_ARTWORK, artwork_url, &out)) return out;
    if (k == "backdrop_url" && text(HAS_BACKDROP, backdrop_url, &out)) return out;
    if (k == "rating" && text(HAS_RATING, rating, &out)) return out;
    if (k == "category_id" && text(HAS_CATEGORY, category_id, &out)) return out;
    if (k == "_norm_name" && text(HAS_NORM_NAME, norm_name, &out)) return out;
    // Keys of other origins, and common keys whose value was not a text.
    if (extra.is_object()) {
        const auto f = extra.find(key);
        if (f != extra.end()) return *f;
    }
    return ordered_json();
}

// ---- builders ---------------------------------------------------------------------

ContentItem build_category_item(const PanelRecord& record, const QString& mode, const QString& category_id) {
    // A single record goes through the same builder as a whole category list, so both forms follow
    // one set of rules.
    ItemBuilder builder(mode, ItemBuilder::Form::Category, category_id);
    builder.add(record);
    return builder.finish()->item(0, true);
}

ContentItem build_index_item(const PanelRecord& record, const QString& mode) {
    ItemBuilder builder(mode, ItemBuilder::Form::Index);
    builder.add(record);
    return builder.finish()->item(0, true);
}

ContentItem build_category_item(const ordered_json& record, const QString& mode, const QString& category_id) {
    // The result has keys == 0, which a caller can test to tell that nothing was built.
    if (!record.is_object()) return ContentItem();
    bool has_name = false;
    ContentItem it = build_common(record, mode, obj_text, obj_json, obj_art, &has_name);
    return make_category_item(std::move(it), has_name, mode, category_id);
}

ContentItem build_index_item(const ordered_json& record, const QString& mode) {
    if (!record.is_object()) return ContentItem();
    bool has_name = false;
    ContentItem it = build_common(record, mode, obj_text, obj_json, obj_art, &has_name);
    const auto c = record.find("category_id");
    // A null category is treated like a missing one, so make_index_item() turns both into "0".
    const QString cat = (c == record.end() || c->is_null()) ? QString() : _value_text(*c);
    return make_index_item(std::move(it), cat);
}

ContentItem build_search_item(const ContentItem& index_item) {
    ContentItem it = index_item;
    // The category has to go from all three places: the field, its bit and `extra`. With the bit
    // cleared alone, value("category_id") would still find a copy in `extra`. The search key stays
    // as the index computed it.
    it.category_id.clear();
    it.set_present(ContentItem::HAS_CATEGORY, false);
    if (it.extra.is_object()) it.extra.erase("category_id");
    return it;
}

ItemList build_category_list(const PanelList& list, const QString& mode, const QString& category_id) {
    ItemBuilder builder(mode, ItemBuilder::Form::Category, category_id);
    // Records that are not objects are skipped, so an item's position in the result can be lower
    // than its position in the panel's list.
    for (const PanelRecord rec : list)
        if (rec.is_object()) builder.add(rec);
    if (builder.size() == 0) return empty_item_list();
    return std::make_shared<const ItemSeq>(builder.finish(), nullptr);
}

}  // namespace orvu
