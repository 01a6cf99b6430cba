#include "catalogue/catalogue_index.h"

#include "core/api.h"
#include "core/item_text.h"
#include "catalogue/browse_modes.h"

namespace orvu {

namespace {

// The category list to read: the stored one, else a fresh request (not stored).
ordered_json categories_for(const CatalogueCache& cache, const SearchSources& sources, const QString& mode) {
    CategoryList cats = cache.categories(mode);
    if (!cats && sources.fetch_categories) cats = sources.fetch_categories(mode);
    return cats && cats->is_array() ? *cats : ordered_json::array();
}

WholeList whole_list_for(CatalogueCache& cache, const SearchSources& sources, const QString& mode) {
    WholeList list = cache.whole_list(mode);
    if (list.items) return list;
    if (!sources.fetch_all) return WholeList{empty_item_list(), nullptr};
    const ItemFetch fetch = sources.fetch_all(mode);
    if (!fetch_usable(fetch)) return WholeList{empty_item_list(), nullptr};  // failed: the next search asks again
    return cache.store_all_items_if_empty(mode, build_index_list(mode, *fetch.items));
}

}  // namespace

bool fetch_usable(const ItemFetch& fetch) {
    if (!fetch.items) return false;
    return fetch.ok || (fetch.from_cache && !fetch.items->empty_list());
}

// ---- index ----------------------------------------------------------------------

ModeIndex build_mode_index(const QString& mode, const PanelList& records) {
    ModeIndex out;
    out.mode = mode;
    out.ok = true;
    ItemVector all;
    all.reserve(records.size());
    QHash<QString, ItemVector> groups;
    std::vector<QString> order;  // category ids in the order first seen
    ItemBuilder builder(mode);
    for (const PanelRecord rec : records) {
        if (!rec.is_object()) continue;
        ContentItem item = builder.index_item(rec);
        auto g = groups.find(item.category_id);
        if (g == groups.end()) {
            order.push_back(item.category_id);
            g = groups.insert(item.category_id, ItemVector());
        }
        g->push_back(item);
        all.push_back(std::move(item));
    }
    out.all = make_item_list(std::move(all));
    out.keys = SearchKeys::build(*out.all);
    out.by_category.reserve(int(order.size()));
    for (const QString& id : order) {
        ItemVector& v = groups[id];
        out.counts[id] = int(v.size());
        out.by_category.insert(id, make_item_list(std::move(v)));
    }
    return out;
}

WholeList build_index_list(const QString& mode, const PanelList& records) {
    ItemVector all;
    all.reserve(records.size());
    ItemBuilder builder(mode);
    for (const PanelRecord rec : records)
        if (rec.is_object()) all.push_back(builder.index_item(rec));
    WholeList out;
    out.items = make_item_list(std::move(all));
    out.keys = SearchKeys::build(*out.items);
    return out;
}

// ---- search keys ------------------------------------------------------------------

std::shared_ptr<const SearchKeys> SearchKeys::build(const ItemVector& items) {
    auto keys = std::make_shared<SearchKeys>();
    size_t total = 0;
    for (const ContentItem& it : items) total += size_t(it._norm_name.size()) + 1;
    if (total > 0xFFFFFFF0u) return nullptr;
    keys->_text.reserve(total);
    keys->_starts.reserve(items.size());
    for (const ContentItem& it : items) {
        keys->_starts.push_back(std::uint32_t(keys->_text.size()));
        for (QChar c : it._norm_name) {
            if (c.unicode() >= 0x80) return nullptr;
            keys->_text.push_back(char(c.unicode()));
        }
        keys->_text.push_back('\n');
    }
    return keys;
}

void SearchKeys::for_each_match(const QByteArray& query, const std::function<void(size_t)>& hit) const {
    const size_t n = size_t(query.size());
    if (n == 0 || _starts.empty()) return;
    const std::string_view text(_text);
    const std::string_view q(query.constData(), n);
    size_t pos = 0;
    size_t item = 0;
    while ((pos = text.find(q, pos)) != std::string_view::npos) {
        // The key holding |pos|: keys are visited in order, so walk forward.
        while (item + 1 < _starts.size() && _starts[item + 1] <= pos) ++item;
        const size_t key_end = (item + 1 < _starts.size() ? _starts[item + 1] : text.size()) - 1;  // the '\n'
        if (pos + n <= key_end) {
            hit(item);
            if (item + 1 >= _starts.size()) return;
            pos = _starts[item + 1];
            ++item;
        } else {
            ++pos;  // the hit runs over a separator: not a match
        }
    }
}

ItemFetch fetch_whole_catalogue(XtreamAPI& api, const QString& mode) {
    if (mode == QLatin1String("vod")) return api.fetch_vod_streams();
    if (mode == QLatin1String("series")) return api.fetch_series();
    if (mode == QLatin1String("live")) return api.fetch_live_streams();
    return ItemFetch();
}

CategoryList fetch_categories(XtreamAPI& api, const QString& mode) {
    CategoryFetch f;
    if (mode == QLatin1String("vod")) f = api.fetch_vod_categories();
    else if (mode == QLatin1String("series")) f = api.fetch_series_categories();
    else if (mode == QLatin1String("live")) f = api.fetch_live_categories();
    else return nullptr;
    if (!f.items.is_array() || f.items.empty()) return nullptr;
    return std::make_shared<const ordered_json>(std::move(f.items));
}

std::optional<ItemList> fetch_category_items(XtreamAPI& api, const QString& mode, const QString& category_id) {
    ItemFetch f;
    if (mode == QLatin1String("vod")) f = api.fetch_vod_streams(category_id);
    else if (mode == QLatin1String("series")) f = api.fetch_series(category_id);
    else if (mode == QLatin1String("live")) f = api.fetch_live_streams(category_id);
    else return std::nullopt;
    if (!fetch_usable(f)) return std::nullopt;
    return build_category_list(*f.items, mode, category_id);
}

ModeIndex run_mode_index(XtreamAPI& api, const QString& mode) {
    ModeIndex failed;
    failed.mode = mode;
    if (!is_catalogue_mode(mode)) return failed;
    const ItemFetch f = fetch_whole_catalogue(api, mode);
    if (!fetch_usable(f)) return failed;
    return build_mode_index(mode, *f.items);
}

// ---- shared tables ------------------------------------------------------------------

CategoryList CatalogueCache::categories(const QString& mode) const {
    std::lock_guard<std::mutex> guard(_lock);
    const auto it = _categories.find(mode);
    return it == _categories.end() ? nullptr : it->second;
}

void CatalogueCache::store_categories(const QString& mode, CategoryList categories) {
    std::lock_guard<std::mutex> guard(_lock);
    _categories[mode] = std::move(categories);
}

ItemList CatalogueCache::all_items(const QString& mode) const { return whole_list(mode).items; }

WholeList CatalogueCache::whole_list(const QString& mode) const {
    std::lock_guard<std::mutex> guard(_lock);
    const auto it = _all_items.find(mode);
    return it == _all_items.end() ? WholeList{} : it->second;
}

void CatalogueCache::store_all_items(const QString& mode, WholeList list) {
    std::lock_guard<std::mutex> guard(_lock);
    _all_items[mode] = std::move(list);
}

WholeList CatalogueCache::store_all_items_if_empty(const QString& mode, WholeList list) {
    std::lock_guard<std::mutex> guard(_lock);
    WholeList& slot = _all_items[mode];
    if (!slot.items) slot = std::move(list);
    return slot;
}

void CatalogueCache::clear() {
    {
        std::lock_guard<std::mutex> guard(_lock);
        _categories.clear();
        _all_items.clear();
    }
    _category_items.clear();
}

std::optional<ItemList> CatalogueCache::category_items(const QString& mode, const QString& category_id) const {
    const auto m = _category_items.find(mode);
    if (m == _category_items.end()) return std::nullopt;
    const auto it = m->second.constFind(category_id);
    if (it == m->second.constEnd()) return std::nullopt;
    return *it;
}

void CatalogueCache::store_category_items(const QString& mode, const QString& category_id, ItemList items) {
    _category_items[mode].insert(category_id, items ? std::move(items) : empty_item_list());
}

void CatalogueCache::apply_index(const ModeIndex& index) {
    if (!index.ok || !is_catalogue_mode(index.mode)) return;
    store_all_items(index.mode, WholeList{index.all, index.keys});
    QHash<QString, ItemList>& lists = _category_items[index.mode];
    for (auto it = index.by_category.constBegin(); it != index.by_category.constEnd(); ++it)
        lists.insert(it.key(), it.value());
}

void CatalogueCache::clear_category_items() { _category_items.clear(); }

// ---- search -------------------------------------------------------------------------

std::set<QString> adult_category_ids(const ordered_json& categories, const AdultTest& is_adult) {
    std::set<QString> out;
    if (!categories.is_array() || !is_adult) return out;
    for (const ordered_json& cat : categories) {
        if (!cat.is_object()) continue;
        if (is_adult(record_field_text(cat, "category_name"))) out.insert(record_field_text(cat, "category_id"));
    }
    return out;
}

std::set<QString> matching_category_ids(const ordered_json& categories, const QStringList& keywords,
                                        const std::set<QString>& adult_ids) {
    std::set<QString> out;
    if (!categories.is_array() || keywords.isEmpty()) return out;
    for (const ordered_json& cat : categories) {
        if (!cat.is_object()) continue;
        const QString id = record_field_text(cat, "category_id");
        if (adult_ids.count(id)) continue;
        const QString key = _normalize_text(record_field_text(cat, "category_name"));
        for (const QString& kw : keywords) {
            if (key.contains(kw)) {
                out.insert(id);
                break;
            }
        }
    }
    return out;
}

namespace {

// The search key of an item (every builder fills it, ContentItem::from_json
// included, so nothing is computed here).
inline const QString& search_key(const ContentItem& item, QString&) { return item._norm_name; }

}  // namespace

ItemList search_items(const ItemVector& items, const QString& query, const std::set<QString>& adult_ids,
                      const SearchKeys* keys) {
    ItemVector out;
    QString scratch;
    const bool check_adult = !adult_ids.empty();
    bool ascii_query = true;
    for (QChar c : query) ascii_query = ascii_query && c.unicode() < 0x80 && c != QLatin1Char('\n');
    if (keys && keys->size() == items.size() && ascii_query && !query.isEmpty()) {
        keys->for_each_match(query.toLatin1(), [&](size_t i) {
            const ContentItem& item = items[i];
            if (check_adult && adult_ids.count(item.category_id)) return;
            out.push_back(build_search_item(item));
        });
        return make_item_list(std::move(out));
    }
    for (const ContentItem& item : items) {
        if (!key_contains(search_key(item, scratch), query)) continue;
        if (check_adult && adult_ids.count(item.category_id)) continue;
        out.push_back(build_search_item(item));
    }
    return make_item_list(std::move(out));
}

ItemList preset_search_items(const ItemVector& items, const std::set<QString>& category_ids,
                             const QStringList& name_keywords, const std::set<QString>& adult_ids) {
    ItemVector out;
    QString scratch;
    const bool check_adult = !adult_ids.empty();
    for (const ContentItem& item : items) {
        if (check_adult && adult_ids.count(item.category_id)) continue;
        bool match = !category_ids.empty() && category_ids.count(item.category_id);
        if (!match && !name_keywords.isEmpty()) {
            const QString& key = search_key(item, scratch);
            for (const QString& kw : name_keywords) {
                if (key_contains(key, kw)) {
                    match = true;
                    break;
                }
            }
        }
        if (match) out.push_back(build_search_item(item));
    }
    return make_item_list(std::move(out));
}

SearchSources panel_search_sources(XtreamAPI& api) {
    SearchSources s;
    XtreamAPI* client = &api;
    s.fetch_all = [client](const QString& mode) { return fetch_whole_catalogue(*client, mode); };
    s.fetch_categories = [client](const QString& mode) { return fetch_categories(*client, mode); };
    return s;
}

SearchResults run_search(CatalogueCache& cache, const SearchRequest& request, const SearchSources& sources) {
    SearchResults results;
    for (const QString& tab : result_tabs()) results[tab] = empty_item_list();
    for (const QString& mode : {QStringLiteral("vod"), QStringLiteral("series"), QStringLiteral("live")}) {
        const QString tab = result_tab_of(mode);
        const QStringList cat_keywords = request.preset ? request.preset->category_keywords(mode) : QStringList();
        const QStringList name_keywords = request.preset ? request.preset->name_keywords(mode) : QStringList();
        if (request.preset && cat_keywords.isEmpty() && name_keywords.isEmpty()) continue;

        const WholeList whole = whole_list_for(cache, sources, mode);
        const ItemList list = whole.items;
        ordered_json cats = ordered_json::array();
        if (!cat_keywords.isEmpty() || request.parental_active) cats = categories_for(cache, sources, mode);
        const std::set<QString> adult =
            request.parental_active ? adult_category_ids(cats, sources.is_adult) : std::set<QString>();

        if (request.preset) {
            const std::set<QString> matched = matching_category_ids(cats, cat_keywords, adult);
            results[tab] = preset_search_items(*list, matched, name_keywords, adult);
        } else {
            results[tab] = search_items(*list, request.query, adult, whole.keys.get());
        }
    }
    return results;
}

void register_catalogue_metatypes() {
    static const bool done = [] {
        qRegisterMetaType<ItemList>("orvu::ItemList");
        qRegisterMetaType<CategoryList>("orvu::CategoryList");
        qRegisterMetaType<ModeIndex>("orvu::ModeIndex");
        qRegisterMetaType<SearchResults>("orvu::SearchResults");
        qRegisterMetaType<SearchResults>("SearchResults");
        return true;
    }();
    (void)done;
}

QString result_tab_of(const QString& mode) { return mode + QStringLiteral("_res"); }

QString mode_of_result_tab(const QString& tab) {
    return tab.endsWith(QLatin1String("_res")) ? tab.left(tab.size() - 4) : QString();
}

const QStringList& result_tabs() {
    static const QStringList tabs = {QStringLiteral("vod_res"), QStringLiteral("series_res"),
                                     QStringLiteral("live_res")};
    return tabs;
}

}  // namespace orvu
