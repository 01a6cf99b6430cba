#pragma once
// The card grid's rules without widgets: the sort options of a mode, the
// filter and sort of a handed-over list, 60-card batches and paging, row
// titles and the category-row texts.
#include "catalogue/content_item.h"

#include <QString>

#include <utility>
#include <vector>

namespace orvu {

inline constexpr int GRID_BATCH_SIZE = 60;
// Paging starts when the scroll bar is this close to its end.
inline constexpr int GRID_PAGING_MARGIN_PX = 250;

struct SortOption {
    QString value;  // the word of sort_stream_items
    QString key;    // translation key of its text
};

// Seven options, three ("default", "name_asc", "name_desc") in "live".
std::vector<SortOption> sort_options_for_mode(const QString& mode);

// The order of |items| by |sort_mode| (sort_stream_items' orders and
// tie-breaks); "default" and unknown words keep the list's order.
std::vector<int> sort_item_indices(const ItemSeq& items, const QString& sort_mode);
std::vector<int> sort_item_indices(const ItemVector& items, const QString& sort_mode);

struct FilteredPool {
    ItemList items = empty_item_list();  // what the grid pages through
    QString query;                       // the normalised filter text ("" shows all)
};

// Items whose search key contains the normalised |filter_text| (trimmed),
// ordered by |sort_mode|. The pool shares |list|'s items (it is |list| itself
// when every item passes in the list's order).
FilteredPool filter_and_sort(const ItemList& list, const QString& filter_text, const QString& sort_mode);
FilteredPool filter_and_sort(const ItemVector& list, const QString& filter_text, const QString& sort_mode);

struct BatchRange {
    int begin = 0;
    int end = 0;  // exclusive
    bool empty() const { return end <= begin; }
};
// The next batch after |rendered| of a pool of |pool_size| items.
BatchRange next_batch(int pool_size, int rendered, int batch_size = GRID_BATCH_SIZE);

// Whether a scroll to |value| of |maximum| asks for the next batch.
bool should_page(int value, int maximum, bool episode_view);

// Category display text with the decoration symbols "🎬", "📺", "📡", "♥"
// removed and outer blanks trimmed.
QString strip_category_decor(const QString& text);
// The in-category search box's placeholder for a category or result-tab row,
// in the current language: "'" + its text without decoration + "' içinde
// ara..." ("Search in '...'...").
QString category_search_placeholder(const QString& row_text);

// The row of the category panel whose list the grid shows (a category, or a
// search tab): its id and its text; |current| false when no row is current,
// |selected| whether the current row is marked as chosen.
struct ShownCategory {
    QString id;
    QString title;
    bool current = false;
    bool selected = false;
};
// "{name} ({shown} / {total})" with a query, else "{name} ({shown})".
QString grid_row_title(const QString& name, int shown, int total, bool has_query);
// The name part of the title in search mode: "ARAMA: " + the last
// blank-separated word of the tab's text upper-cased ("Sonuçlar" when none).
QString search_row_title_name(const QString& tab_text);
// Category-list filter: whether a row's display text matches the normalised query.
bool category_row_matches(const QString& display_text, const QString& normalized_query);

}  // namespace orvu
