#pragma once
// The main window's catalogue in memory and the work done on it off the GUI
// thread: the whole-catalogue index of a mode, the per-category lists, and
// the global search over the whole-catalogue lists.
//
// CatalogueCache holds the two tables that search jobs share with the GUI
// thread (category lists and whole-catalogue lists) under one lock; stored
// lists are replaced whole and never changed in place, so a list obtained
// under the lock may be read after the lock is released. The per-category
// item lists are GUI-thread only.
//
// A failed request is never taken for an empty answer: nothing is stored for
// it, so the next selection or search asks the panel again.
//
// No widget headers here.
#include "core/json_io.h"
#include "catalogue/content_item.h"
#include "catalogue/search_presets.h"

#include <QByteArray>
#include <QHash>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace orvu {

class XtreamAPI;
struct ItemFetch;
enum class PanelFault;

using CategoryList = std::shared_ptr<const ordered_json>;  // the panel's category records (an array)

// Whether a fetch brought a list that may be stored: the panel answered with a
// list, or the offline copy had one. A failed request with nothing offline is
// not usable (it is not an empty category).
bool fetch_usable(const ItemFetch& fetch);

// ---- whole-catalogue index ------------------------------------------------------

// A whole-catalogue list as the catalogue keeps it.
struct WholeList {
    ItemList items;      // null: not fetched
    SearchKeysPtr keys;  // may be null
};

struct ModeIndex {
    QString mode;
    bool ok = false;                         // false: the request failed; nothing to store
    ItemList all = empty_item_list();        // every record of the mode (index form), panel order
    SearchKeysPtr keys;                      // search keys of |all|
    QHash<QString, ItemList> by_category;    // category id -> its items, panel order
    std::map<QString, int> counts;           // category id -> item count
};

// Builds the index of one mode from a list of panel records (the job's work
// once the bytes have arrived).
ModeIndex build_mode_index(const QString& mode, const PanelList& records);
// The same from a whole-catalogue answer's bytes (decoded, as every list
// answer is before it is read), built as the answer is read, without
// keeping its records; none when the answer holds no list.
std::optional<ModeIndex> index_answer(const QString& mode, std::string body);
// Index form of every object record, without the per-category grouping
// (what a search job builds when it fetches a whole catalogue itself).
WholeList build_index_list(const QString& mode, const PanelList& records);

// The whole-catalogue request of a mode ("vod", "series", "live"; any other
// gives a failed result).
ItemFetch fetch_whole_catalogue(XtreamAPI& api, const QString& mode);
// The category request of a mode: the category records; an empty list when
// the panel answered with one (the provider has nothing of the kind); none
// on failure.
// |fault|, when given, takes why the panel gave no list.
CategoryList fetch_categories(XtreamAPI& api, const QString& mode, PanelFault* fault = nullptr);
// One category's items (category-fetch form), or none when the request failed.
std::optional<ItemList> fetch_category_items(XtreamAPI& api, const QString& mode, const QString& category_id,
                                             PanelFault* fault = nullptr);
// The job of the whole-catalogue index: request and build.
ModeIndex run_mode_index(XtreamAPI& api, const QString& mode);

// ---- the shared tables ------------------------------------------------------------

class CatalogueCache final {
public:
    CatalogueCache() = default;
    CatalogueCache(const CatalogueCache&) = delete;
    CatalogueCache& operator=(const CatalogueCache&) = delete;

    // Any thread (under the catalogue lock).
    CategoryList categories(const QString& mode) const;
    void store_categories(const QString& mode, CategoryList categories);
    ItemList all_items(const QString& mode) const;  // null: not fetched
    WholeList whole_list(const QString& mode) const;
    void store_all_items(const QString& mode, WholeList list);
    void store_all_items(const QString& mode, ItemList items) { store_all_items(mode, WholeList{items, SearchKeys::build(*items)}); }
    // Stores |list| only while the slot is still empty (a search job must not
    // replace a list that the index stored meanwhile); the list in the slot
    // afterwards.
    WholeList store_all_items_if_empty(const QString& mode, WholeList list);
    // Catalogue resync: both tables emptied.
    void clear();

    // GUI thread only: the per-category lists.
    std::optional<ItemList> category_items(const QString& mode, const QString& category_id) const;
    void store_category_items(const QString& mode, const QString& category_id, ItemList items);
    // An index result: the whole list and the lists of the ids it saw
    // (other ids keep theirs). A failed index stores nothing.
    void apply_index(const ModeIndex& index);
    void clear_category_items();
    // The items of |mode|'s whole-catalogue list that no record of
    // |categories| holds (no category id, or one the panel lists no category
    // for), in panel order; empty while the whole list is not there.
    ItemList items_outside(const QString& mode, const ordered_json& categories) const;

private:
    mutable std::mutex _lock;  // guards _categories and _all_items
    std::map<QString, CategoryList> _categories;
    std::map<QString, WholeList> _all_items;
    std::map<QString, QHash<QString, ItemList>> _category_items;  // GUI thread
};

// ---- search ------------------------------------------------------------------------

using AdultTest = std::function<bool(const QString& category_name)>;

// Category ids (text) of |categories| whose names |is_adult| marks.
std::set<QString> adult_category_ids(const ordered_json& categories, const AdultTest& is_adult);
// Category ids whose normalised names contain one of |keywords|, adult ids left out.
std::set<QString> matching_category_ids(const ordered_json& categories, const QStringList& keywords,
                                        const std::set<QString>& adult_ids);

// Plain search of one mode's list: items whose search key contains |query|
// (already normalised), adult categories left out; search form, list order.
// |keys|, when given, are the list's search keys (SearchKeys::build).
// Results share the list's stored items.
ItemList search_items(const ItemSeq& items, const QString& query, const std::set<QString>& adult_ids,
                      const SearchKeys* keys = nullptr);
ItemList search_items(const ItemVector& items, const QString& query, const std::set<QString>& adult_ids,
                      const SearchKeys* keys = nullptr);
// Preset search of one mode's list.
ItemList preset_search_items(const ItemSeq& items, const std::set<QString>& category_ids,
                             const QStringList& name_keywords, const std::set<QString>& adult_ids);

struct SearchRequest {
    QString query;                         // normalised; used when there is no preset
    std::optional<SearchPreset> preset;
    bool parental_active = false;          // leave out items of adult categories
};

using SearchResults = std::map<QString, ItemList>;  // "vod_res", "series_res", "live_res"

// What a search job needs from outside: the whole-catalogue and category
// requests (defaults: the panel client) and the adult test.
struct SearchSources {
    std::function<ItemFetch(const QString& mode)> fetch_all;
    std::function<CategoryList(const QString& mode)> fetch_categories;
    AdultTest is_adult;
};
SearchSources panel_search_sources(XtreamAPI& api);

// The search job: visits "vod", "series", "live" in order. A whole-catalogue
// list missing from |cache| is fetched, given its search keys and stored
// (only when the request succeeded); a missing category list is fetched but
// not stored.
SearchResults run_search(CatalogueCache& cache, const SearchRequest& request, const SearchSources& sources);

// The result tab of a mode and back.
QString result_tab_of(const QString& mode);
QString mode_of_result_tab(const QString& tab);
const QStringList& result_tabs();  // "vod_res", "series_res", "live_res"

// The tab that shows |results| when they arrive: |current| ("vod_res" when
// empty) while it has results, else the first of result_tabs() that has some;
// |current| again when none has any.
QString search_target_tab(const QString& current, const SearchResults& results);

}  // namespace orvu

// Values carried by background results and queued signals.
Q_DECLARE_METATYPE(orvu::ItemList)
Q_DECLARE_METATYPE(orvu::CategoryList)
Q_DECLARE_METATYPE(orvu::ModeIndex)
Q_DECLARE_METATYPE(orvu::SearchResults)

namespace orvu {
// Registers the types above for queued connections; safe to call more than once.
void register_catalogue_metatypes();
}  // namespace orvu
