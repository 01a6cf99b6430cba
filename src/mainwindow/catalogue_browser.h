#pragma once
// The category panel and the catalogue behind it: the category list of the
// shown mode, the parental rules on that road (adult rows left out, the PIN
// asked for an adult category every time), one category's items (from the
// whole-catalogue index or one request, a token per selection), the index
// itself and the item counts kept in category_counts.json, and the panel's
// widgets (title, category filter box, list). The list it hands over goes to
// the window's grid through its host.
#include "catalogue/catalogue_index.h"
#include "catalogue/category_counts.h"
#include "catalogue/grid_logic.h"
#include "core/api.h"
#include "core/json_io.h"

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace orvu {

class SmoothListWidget;
class TaskRunner;
class WindowDialogs;
class XtreamAPI;

class CatalogueBrowser final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CatalogueBrowser)

public:
    struct Parts {
        std::shared_ptr<XtreamAPI> api;
        TaskRunner* tasks = nullptr;
        std::shared_ptr<CatalogueCache> catalogue;
        WindowDialogs* dialogs = nullptr;  // the PIN prompt
        QString counts_file;                // category_counts.json
    };
    // The window around the panel: its mode, the grid the lists go to, the
    // details pane and the parked open.
    class Host {
    public:
        virtual ~Host() = default;
        virtual QString current_mode() const = 0;
        // The grid, its list and its paging are emptied (a new category list comes).
        virtual void empty_grid() = 0;
        // The shown section has no category to show (none, or its list
        // failed): the in-category box names none.
        virtual void no_category_shown() = 0;
        // The details pane shows its loading state, or |title| and |text|.
        virtual void show_details_loading() = 0;
        virtual void show_details_message(const QString& title, const QString& text) = 0;
        virtual void sync_network_status() = 0;
        virtual void flush_pending_open(bool force) = 0;
        // A category was chosen: the episode view is left, the details pane
        // shows the list, the in-category box is emptied (named after
        // |category_name|) and the list controls are shown.
        virtual void category_chosen(const QString& category_name) = 0;
        // Search mode: the tab |tab_id| shows its results in the grid.
        virtual void show_search_tab(const QString& tab_id) = 0;
        virtual void set_wide_cards(bool wide) = 0;
        virtual void set_row_title(const QString& text) = 0;
        // The grid takes the list of selection |token| (a stale one is dropped there).
        virtual void show_streams(int token, ItemList items) = 0;
    };

    static constexpr int PANEL_W = 365;
    // Set (true) on the last row, "Diğer": the items outside every category.
    static constexpr int OTHER_ROW_ROLE = Qt::UserRole + 2;

    CatalogueBrowser(Parts parts, Host& host, QObject* parent = nullptr);

    // What the window puts into the panel while it is built, each made with
    // |panel| as its parent: a widget right of the title (the connection
    // badge) and one under the title (the search box).
    struct PanelInserts {
        std::function<QWidget*(QWidget* panel)> beside_title;
        std::function<QWidget*(QWidget* panel)> under_title;
    };
    // Builds the panel (title, inserts, category filter box, category list)
    // with |parent| and attaches its list and box.
    QFrame* build_panel(QWidget* parent, const PanelInserts& inserts);
    // The panel's list and filter box with its clear button (build_panel's,
    // or a caller's own). A click on a row, Return on it, or a key that makes
    // it the current row opens its category.
    void attach(SmoothListWidget* list, QLineEdit* filter_input, QPushButton* filter_clear);
    QListWidget* category_list() const { return _list; }
    // The list's current row (a category, or a search tab).
    ShownCategory shown_category() const;
    // The rows of |id| (the search's tabs): named |name|; their count badge
    // showing |count|; every row's badge back to 0. The row of |id| made
    // current without a selection run: its name, none when no row has |id|.
    void rename_rows(const QString& id, const QString& name);
    void set_row_count(const QString& id, int count);
    void reset_row_counts();
    std::optional<QString> select_row_quietly(const QString& id);

    // ---- the panel's widgets (null before build_panel) ----
    QFrame* panel() const { return _panel; }
    QLabel* title_label() const { return _title; }
    QFrame* filter_frame() const { return _filter_frame; }
    QLineEdit* filter_input() const { return _filter_input; }
    QPushButton* filter_clear_button() const { return _filter_clear; }
    void set_title(const QString& text);
    void set_filter_visible(bool visible);
    // The category filter box is emptied without filtering.
    void clear_filter_quietly();
    // The title (of the categories or, |searching|, of the search's tabs)
    // and the filter box's placeholder in the current language.
    void retranslate(bool searching);

    // ---- categories ----
    // Empties list and grid, then shows the shown mode's categories (held or asked for).
    void load_categories();
    // |categories| null or empty: the request failed or the panel has none.
    void on_categories_loaded(CategoryList categories, const QString& for_mode = QString());
    void on_category_selected(QListWidgetItem* item);
    // No row is remembered as the one selected last (the list was emptied).
    void forget_selection() { _last_selected.reset(); }

    // ---- selection tokens ----
    // The token of the newest selection; a list of another is stale.
    int request_token() const { return _request_token; }
    // Late lists of every earlier selection are dropped.
    void drop_pending_lists() { ++_request_token; }
    // A category's list is on its way: the pages' parked open waits for it.
    bool streams_pending() const { return _streams_pending; }
    // The list waited for has arrived (or no longer counts).
    void end_streams_pending() { _streams_pending = false; }

    // ---- whole-catalogue index and counts ----
    void start_background_indexing(const QString& mode);
    bool is_preloading(const QString& mode) const;
    const CategoryCounts& counts() const { return _counts; }
    void save_counts();

private:
    void _on_single_category_fetched(int token, const QString& category_id, ItemList items, const QString& for_mode);
    void _on_index_ready(const ModeIndex& index);
    // The count badges of the shown mode's rows follow |counts| (category id -> items).
    void _on_category_counts_updated(const QString& mode, const std::map<QString, int>& counts);
    void _on_category_filter_text_changed(const QString& text);
    // A key made |item| the current row: it opens as a click would, except a
    // category behind the PIN, which waits for Return (or a click) so that
    // the arrows can pass over it.
    void _on_current_moved_by_key(QListWidgetItem* item);
    bool _asks_for_pin(const QString& category_name) const;
    // The row of the items outside every category of |categories| ("Diğer",
    // with its count) at the end of the list while there are such items.
    void _sync_other_row(const ordered_json& categories);
    void _show_held(QListWidgetItem* row, int token, const ItemList& items);

    Parts _parts;
    Host& _host;
    CategoryCounts _counts;
    std::map<QString, bool> _is_preloading;
    int _request_token = 0;
    bool _streams_pending = false;
    PanelFault _last_fault = PanelFault::None;  // why the last list request brought nothing
    // The category row selected last, by (id, name): no row is held across the PIN prompt.
    std::optional<std::pair<QString, QString>> _last_selected;
    ItemList _other = empty_item_list();  // the items of the "Diğer" row
    QString _empty_section_mode;          // the mode whose category list came empty

    QListWidget* _list = nullptr;
    QLineEdit* _filter_input = nullptr;
    QPushButton* _filter_clear = nullptr;
    QFrame* _panel = nullptr;
    QLabel* _title = nullptr;
    QFrame* _filter_frame = nullptr;
};

}  // namespace orvu
