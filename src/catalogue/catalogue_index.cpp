/*
 * Turns panel answers into whole-catalogue lists, per-category selections and search results.
 * Records pass through ModeIndexBuilder, which puts them in one store and groups row numbers by
 * category, so category lists are selections of that store. The finished ModeIndex reaches
 * CatalogueCache through apply_index(), while run_search() reads the same cache from a job and
 * fills a missing whole list itself. The mutex covers the category and whole-list tables for the
 * length of a lookup or store; requests and searches run outside it on shared pointers. A null
 * pointer or nullopt means "not loaded", which callers must keep apart from an empty list.
 */
#include "catalogue/catalogue_index.h"

#include "core/api.h"
#include "core/item_text.h"
#include "catalogue/browse_modes.h"
#include "platform/memory.h"

#include <QSet>

#include <algorithm>

namespace orvu {

namespace {

// The category list to read: the stored one, else a fresh request (not stored).
ordered_json categories_for(const CatalogueCache& cache, const SearchSources& sources, const QString& mode) {
    // Null and non-array values end up as an empty array, so callers can loop over the result
    // unchecked.
    CategoryList cats = cache.categories(mode);
    if (!cats && sources.fetch_categories) cats = sources.fetch_categories(mode);
    return cats && cats->is_array() ? *cats : ordered_json::array();
}

// The returned items are never null, which run_search() relies on when it dereferences them. A
// missing source or a failed fetch gives an empty list that is not put in the cache.
WholeList whole_list_for(CatalogueCache& cache, const SearchSources& sources, const QString& mode) {
    WholeList list = cache.whole_list(mode);
    if (list.items) return list;
    if (!sources.fetch_all) return WholeList{empty_item_list(), nullptr};
    WholeList built;
    {
        // The inner block destroys the fetch before release_free_memory() runs; widening its scope
        // would keep the fetched records alive through that call.
        const ItemFetch fetch = sources.fetch_all(mode);
        if (!fetch_usable(fetch)) return WholeList{empty_item_list(), nullptr};  // failed: the next search asks again
        built = build_index_list(mode, *fetch.items);
    }
    release_free_memory();  // the answer's bytes and tables are gone
    // Another thread may have filled the slot during the request. The list returned is then that
    // one, and the one built here is dropped.
    return cache.store_all_items_if_empty(mode, std::move(built));
}

}  // namespace

// An ok answer counts even with zero records, but an offline copy must hold at least one. A null
// list is unusable whatever the flags say.
bool fetch_usable(const ItemFetch& fetch) {
    if (!fetch.items) return false;
    return fetch.ok || (fetch.from_cache && !fetch.items->empty_list());
}

// ---- index ----------------------------------------------------------------------

namespace {

// The index of one mode, built from records as they come.
class ModeIndexBuilder final : public PanelRecordSink {
public:
    // restart() creates the first _builder, so no other method ever meets a null one.
    explicit ModeIndexBuilder(const QString& mode) : _mode(mode) { restart(); }

    void reserve(size_t n) {
        _builder->reserve(n);
        _sized = true;
    }

    // Adds the records in the half-open range [first, end). It may be called repeatedly; rows keep
    // arrival order, and the reservation is estimated at most once per restart.
    void take(const PanelList& list, size_t first, size_t end) override {
        if (!_sized && end > first) {
            // Records come a piece at a time: room for as many as the whole
            // answer holds at the first piece's bytes per record, and never
            // for more than a record per 100 bytes (a list of shorter
            // records grows as it comes).
            const std::string_view a = list[first].raw(), b = list[end - 1].raw();
            // The span runs from the start of the first record to the end of the last, plus one
            // byte, which also keeps the divisor above zero. For example, 100 records over 50,000
            // bytes of a 10,000,000-byte text give 100 * 200 * 1.05 = 21,000 expected; the cap is
            // 100,000, so 21,016 are reserved.
            const double bytes = double(b.data() + b.size() - a.data()) + 1.0;
            const double expected = double(end - first) * double(list.text_bytes()) / bytes * 1.05;
            reserve(size_t(std::min(expected, double(list.text_bytes()) / 100.0)) + 16);
        }
        for (size_t i = first; i < end; ++i) {
            const PanelRecord rec = list[i];
            // Entries that are not objects take no row, so row numbers can fall behind positions
            // in the panel's list.
            if (!rec.is_object()) continue;
            const size_t row = _builder->add(rec);
            const std::uint32_t slot = _builder->category_slot(row);
            if (slot >= _groups.size()) _groups.resize(slot + 1);
            // An empty group marks a category seen for the first time. The row is pushed right
            // after, so each slot enters _order once and groups named there are never empty.
            if (_groups[slot].empty()) _order.push_back(slot);
            _groups[slot].push_back(std::uint32_t(row));
        }
    }

    // The keys come from the current builder, which restart() replaces, so ask again after a
    // restart instead of keeping the pointer.
    const PanelKeys* wanted() const override { return &_builder->keys(); }

    // Drops every row taken so far. Clearing _sized lets the next take() estimate again for the
    // new builder.
    void restart() override {
        _builder = std::make_unique<ItemBuilder>(_mode, ItemBuilder::Form::Index);
        _sized = false;
        _groups.clear();
        _order.clear();
    }

    // Ends the build: the builder is finished and the row groups are moved out, so call restart()
    // before reusing the object. With no rows the result is still ok, with an empty list and null
    // keys.
    ModeIndex finish() {
        ModeIndex out;
        out.mode = _mode;
        out.ok = true;
        std::vector<QString> ids;
        ids.reserve(_order.size());
        // The ids are read through the first row of each group while the builder still holds its
        // rows, before _builder->finish() hands over the store.
        for (std::uint32_t slot : _order) ids.push_back(_builder->category_of(_groups[slot].front()));
        if (_builder->size() == 0) return out;
        const std::shared_ptr<const CompactItems> store = _builder->finish();
        out.all = std::make_shared<const ItemSeq>(store, nullptr);
        out.keys = store->keys();
        out.by_category.reserve(int(_order.size()));
        for (size_t k = 0; k < _order.size(); ++k) {
            std::vector<std::uint32_t>& rows = _groups[_order[k]];
            // The count has to be taken before the next statement moves the rows away.
            out.counts[ids[k]] = int(rows.size());
            out.by_category.insert(ids[k], std::make_shared<const ItemSeq>(
                                               store, std::make_shared<const std::vector<std::uint32_t>>(std::move(rows))));
        }
        return out;
    }

private:
    QString _mode;
    // One store for the mode; every category's list is a selection of its rows.
    std::unique_ptr<ItemBuilder> _builder;
    bool _sized = false;
    std::vector<std::vector<std::uint32_t>> _groups;  // by category slot of the store
    std::vector<std::uint32_t> _order;                // category slots in the order first seen
};

}  // namespace

ModeIndex build_mode_index(const QString& mode, const PanelList& records) {
    ModeIndexBuilder index(mode);
    // The record count is known here, so this exact reservation also switches off the estimate in
    // take().
    index.reserve(records.size());
    index.take(records, 0, records.size());
    return index.finish();
}

std::optional<ModeIndex> index_answer(const QString& mode, std::string body) {
    ModeIndexBuilder index(mode);
    // The parser feeds records to the index while it reads. If the answer turns out not to be an
    // array, whatever the index took is discarded with it.
    const PanelAnswer answer = parse_clipped_panel_answer(std::move(body), index);
    if (answer.kind != PanelAnswer::Kind::Array) return std::nullopt;
    return index.finish();
}

WholeList build_index_list(const QString& mode, const PanelList& records) {
    ItemBuilder builder(mode, ItemBuilder::Form::Index);
    builder.reserve(records.size());
    for (const PanelRecord rec : records)
        if (rec.is_object()) builder.add(rec);
    // The empty result carries keys built from an empty vector, so both members are set here,
    // unlike the null keys of an empty ModeIndex.
    if (builder.size() == 0) return WholeList{empty_item_list(), SearchKeys::build(ItemVector())};
    const std::shared_ptr<const CompactItems> store = builder.finish();
    return WholeList{std::make_shared<const ItemSeq>(store, nullptr), store->keys()};
}

ItemFetch fetch_whole_catalogue(XtreamAPI& api, const QString& mode) {
    if (mode == QLatin1String("vod")) return api.fetch_vod_streams();
    if (mode == QLatin1String("series")) return api.fetch_series();
    if (mode == QLatin1String("live")) return api.fetch_live_streams();
    return ItemFetch();
}

// An unknown mode returns before any request and leaves |fault| untouched. Otherwise |fault| is
// written for successful requests too.
CategoryList fetch_categories(XtreamAPI& api, const QString& mode, PanelFault* fault) {
    CategoryFetch f;
    if (mode == QLatin1String("vod")) f = api.fetch_vod_categories();
    else if (mode == QLatin1String("series")) f = api.fetch_series_categories();
    else if (mode == QLatin1String("live")) f = api.fetch_live_categories();
    else return nullptr;
    if (fault) *fault = f.fault;
    // The panel answered an empty list: the provider has nothing of the kind
    // (an empty section, not a failure).
    if (f.ok && f.items.is_array() && f.items.empty())
        return std::make_shared<const ordered_json>(ordered_json::array());
    // An empty array without ok gives null, so a failed request is not stored as an empty section.
    if (!f.items.is_array() || f.items.empty()) return nullptr;
    return std::make_shared<const ordered_json>(std::move(f.items));
}

std::optional<ItemList> fetch_category_items(XtreamAPI& api, const QString& mode, const QString& category_id,
                                             PanelFault* fault) {
    ItemFetch f;
    if (mode == QLatin1String("vod")) f = api.fetch_vod_streams(category_id);
    else if (mode == QLatin1String("series")) f = api.fetch_series(category_id);
    else if (mode == QLatin1String("live")) f = api.fetch_live_streams(category_id);
    else return std::nullopt;
    // Copied before the usability test, so a list served from the offline copy can come back
    // together with a fault.
    if (fault) *fault = f.fault;
    if (!fetch_usable(f)) return std::nullopt;
    return build_category_list(*f.items, mode, category_id);
}

// Failures return a ModeIndex with the mode set and ok false, which apply_index() ignores.
ModeIndex run_mode_index(XtreamAPI& api, const QString& mode) {
    ModeIndex failed;
    failed.mode = mode;
    if (!is_catalogue_mode(mode)) return failed;
    ModeIndex out;
    {
        // Built as the answer is read; from the list when none was handed
        // over (the offline copy, an empty list).
        ModeIndexBuilder index(mode);
        const ItemFetch f = api.fetch_all_items(mode.toStdString(), index);
        if (!fetch_usable(f)) return failed;
        // Nothing was streamed, so the index is filled from the returned list, starting afresh.
        // When records were streamed they are already in the index, and taking the list as well
        // would add them twice.
        if (f.streamed == 0) {
            index.restart();
            index.reserve(f.items->size());
            index.take(*f.items, 0, f.items->size());
        }
        // Finished inside the block so that the builder and the fetch are destroyed before memory
        // is released.
        out = index.finish();
    }
    release_free_memory();  // the answer's bytes and tables are gone
    return out;
}

// ---- shared tables ------------------------------------------------------------------

CategoryList CatalogueCache::categories(const QString& mode) const {
    std::lock_guard<std::mutex> guard(_lock);
    const auto it = _categories.find(mode);
    // The shared pointer is copied under the lock, so the caller's list stays alive even if the
    // slot is replaced or cleared afterwards.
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

// The test and the store happen under one lock, so of several jobs finishing together the first
// one's list stays. A stored list with no items still counts as filled, because only a null
// pointer marks an empty slot.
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

// nullopt means the category was never loaded; a loaded category without items gives an empty
// list.
std::optional<ItemList> CatalogueCache::category_items(const QString& mode, const QString& category_id) const {
    const auto m = _category_items.find(mode);
    if (m == _category_items.end()) return std::nullopt;
    const auto it = m->second.constFind(category_id);
    if (it == m->second.constEnd()) return std::nullopt;
    return *it;
}

void CatalogueCache::store_category_items(const QString& mode, const QString& category_id, ItemList items) {
    // Null is turned into an empty list, so readers of a stored category need no null check.
    _category_items[mode].insert(category_id, items ? std::move(items) : empty_item_list());
}

void CatalogueCache::apply_index(const ModeIndex& index) {
    if (!index.ok || !is_catalogue_mode(index.mode)) return;
    // store_all_items() takes the lock itself and std::mutex is not recursive, so this method must
    // not be called with _lock held.
    store_all_items(index.mode, WholeList{index.all, index.keys});
    QHash<QString, ItemList>& lists = _category_items[index.mode];
    for (auto it = index.by_category.constBegin(); it != index.by_category.constEnd(); ++it)
        lists.insert(it.key(), it.value());
}

void CatalogueCache::clear_category_items() { _category_items.clear(); }

// The whole list is copied out through all_items(), so the filtering runs without the lock. With
// categories "1" and "2" and items in "1", "9", "2", "9", positions 1 and 3 are picked. If
// |categories| is not an array, no id is listed and every item counts as outside.
ItemList CatalogueCache::items_outside(const QString& mode, const ordered_json& categories) const {
    const ItemList all = all_items(mode);
    if (!all || all->empty()) return empty_item_list();
    QSet<QString> listed;
    if (categories.is_array())
        for (const ordered_json& cat : categories)
            if (cat.is_object()) listed.insert(record_field_text(cat, "category_id"));
    const std::vector<std::uint32_t> outside =
        all->positions_by_category([&listed](const QString& id) { return !listed.contains(id); });
    if (outside.empty()) return empty_item_list();
    return all->pick(outside);
}

// ---- search -------------------------------------------------------------------------

std::set<QString> adult_category_ids(const ordered_json& categories, const AdultTest& is_adult) {
    std::set<QString> out;
    // Without an adult test the set is empty, and the searches then leave nothing out.
    if (!categories.is_array() || !is_adult) return out;
    for (const ordered_json& cat : categories) {
        if (!cat.is_object()) continue;
        if (is_adult(record_field_text(cat, "category_name"))) out.insert(record_field_text(cat, "category_id"));
    }
    return out;
}

// The category name is normalised here but the keywords are not, so they must arrive normalised or
// they will not match. One matching keyword is enough.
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

// Hits are collected as positions in list order. Adult categories are looked up for matching items
// only, and not at all when the set is empty.
ItemList search_items(const ItemSeq& items, const QString& query, const std::set<QString>& adult_ids,
                      const SearchKeys* keys) {
    std::vector<std::uint32_t> hits;
    const bool check_adult = !adult_ids.empty();
    const QByteArray utf8 = key_bytes(query);
    // The prepared keys report positions that are used directly on |items|, hence the equal-size
    // condition. An empty query, or one with a line break, takes the item-by-item path below.
    if (keys && keys->size() == items.size() && !utf8.contains('\n') && !query.isEmpty()) {
        keys->for_each_match(utf8, [&](size_t i) {
            if (check_adult && adult_ids.count(items.category_id(i))) return;
            hits.push_back(std::uint32_t(i));
        });
        return items.pick(hits, true);
    }
    const std::string_view q(utf8.constData(), size_t(utf8.size()));
    for (size_t i = 0; i < items.size(); ++i) {
        if (!items.key_contains(i, query, q)) continue;
        if (check_adult && adult_ids.count(items.category_id(i))) continue;
        hits.push_back(std::uint32_t(i));
    }
    return items.pick(hits, true);
}

// |keys| must follow the order of the vector, since its positions are applied to the sequence
// wrapped around it.
ItemList search_items(const ItemVector& items, const QString& query, const std::set<QString>& adult_ids,
                      const SearchKeys* keys) {
    return search_items(ItemSeq(items), query, adult_ids, keys);
}

// An item matches through its category or through any one name keyword, but an adult category
// excludes it before either is tried.
ItemList preset_search_items(const ItemSeq& items, const std::set<QString>& category_ids,
                             const QStringList& name_keywords, const std::set<QString>& adult_ids) {
    std::vector<std::uint32_t> hits;
    const bool check_adult = !adult_ids.empty();
    std::vector<QByteArray> utf8;
    // Each keyword is converted once here rather than again for every item; utf8[k] belongs to
    // name_keywords[k].
    for (const QString& kw : name_keywords) utf8.push_back(key_bytes(kw));
    for (size_t i = 0; i < items.size(); ++i) {
        const QString category = items.category_id(i);
        if (check_adult && adult_ids.count(category)) continue;
        // A category hit makes the keyword loop end before its first key test.
        bool match = !category_ids.empty() && category_ids.count(category);
        for (int k = 0; !match && k < name_keywords.size(); ++k)
            match = items.key_contains(i, name_keywords[k],
                                       std::string_view(utf8[size_t(k)].constData(), size_t(utf8[size_t(k)].size())));
        if (match) hits.push_back(std::uint32_t(i));
    }
    return items.pick(hits, true);
}

// The functions keep a pointer to |api|, which must outlive the returned sources. is_adult stays
// unset for the caller to fill in.
SearchSources panel_search_sources(XtreamAPI& api) {
    SearchSources s;
    XtreamAPI* client = &api;
    s.fetch_all = [client](const QString& mode) { return fetch_whole_catalogue(*client, mode); };
    s.fetch_categories = [client](const QString& mode) { return fetch_categories(*client, mode); };
    return s;
}

SearchResults run_search(CatalogueCache& cache, const SearchRequest& request, const SearchSources& sources) {
    SearchResults results;
    // Each tab starts with an empty list, so modes skipped below still have a non-null entry.
    for (const QString& tab : result_tabs()) results[tab] = empty_item_list();
    for (const QString& mode : {QStringLiteral("vod"), QStringLiteral("series"), QStringLiteral("live")}) {
        const QString tab = result_tab_of(mode);
        const QStringList cat_keywords = request.preset ? request.preset->category_keywords(mode) : QStringList();
        const QStringList name_keywords = request.preset ? request.preset->name_keywords(mode) : QStringList();
        // A preset with no keywords for this mode cannot match anything, so the mode is skipped
        // before any request is made.
        if (request.preset && cat_keywords.isEmpty() && name_keywords.isEmpty()) continue;

        const WholeList whole = whole_list_for(cache, sources, mode);
        const ItemList list = whole.items;
        ordered_json cats = ordered_json::array();
        // Categories are needed only to match category keywords or to find adult ids. A preset
        // with name keywords alone, with parental control off, causes no category request.
        if (!cat_keywords.isEmpty() || request.parental_active) cats = categories_for(cache, sources, mode);
        const std::set<QString> adult =
            request.parental_active ? adult_category_ids(cats, sources.is_adult) : std::set<QString>();

        if (request.preset) {
            const std::set<QString> matched = matching_category_ids(cats, cat_keywords, adult);
            results[tab] = preset_search_items(*list, matched, name_keywords, adult);
        } else {
            // The raw keys pointer is borrowed from |whole|, which lives until the end of this
            // pass.
            results[tab] = search_items(*list, request.query, adult, whole.keys.get());
        }
    }
    return results;
}

void register_catalogue_metatypes() {
    // Initialisation of a function-local static runs once, even with concurrent callers, so later
    // calls do nothing.
    static const bool done = [] {
        qRegisterMetaType<ItemList>("orvu::ItemList");
        qRegisterMetaType<CategoryList>("orvu::CategoryList");
        qRegisterMetaType<ModeIndex>("orvu::ModeIndex");
        qRegisterMetaType<SearchResults>("orvu::SearchResults");
        // Qt finds queued argument types by the name written in the signal's signature, so the
        // unqualified spelling is registered as well.
        qRegisterMetaType<SearchResults>("SearchResults");
        return true;
    }();
    (void)done;
}

QString result_tab_of(const QString& mode) { return mode + QStringLiteral("_res"); }

QString mode_of_result_tab(const QString& tab) {
    // The 4 is the length of "_res": "vod_res" has 7 characters and leaves "vod". A key without
    // the suffix, such as "home", gives a null string.
    return tab.endsWith(QLatin1String("_res")) ? tab.left(tab.size() - 4) : QString();
}

// The order matters: search_target_tab() falls back to the first tab here that has results.
const QStringList& result_tabs() {
    static const QStringList tabs = {QStringLiteral("vod_res"), QStringLiteral("series_res"),
                                     QStringLiteral("live_res")};
    return tabs;
}

// Missing, null and empty lists all count as no results. If |current| is "live_res" and only
// series has hits, the answer is "series_res".
QString search_target_tab(const QString& current, const SearchResults& results) {
    auto has_results = [&results](const QString& tab) {
        const auto it = results.find(tab);
        return it != results.end() && it->second && !it->second->empty();
    };
    const QString target = current.isEmpty() ? QStringLiteral("vod_res") : current;
    if (has_results(target)) return target;
    for (const QString& tab : result_tabs())
        if (has_results(tab)) return tab;
    return target;
}

}  // namespace orvu
