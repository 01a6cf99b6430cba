#pragma once
// The browse page's card grid: the list handed over by a category or a search
// tab, the in-category filter (after the box's pause, on the pool) and the
// sort, cards added 60 at a time as the user scrolls, the row header (title,
// sort, in-category box), the card shapes and the card menu. The season view
// draws on it through the window (its GridSurface).
#include "catalogue/catalogue_index.h"
#include "catalogue/grid_logic.h"
#include "core/json_io.h"
#include "core/watch_records.h"

#include <QObject>
#include <QString>
#include <functional>
#include <utility>

class QFrame;
class QIcon;
class QLabel;
class QLineEdit;
class QListWidgetItem;
class QPoint;
class QPushButton;
class QStackedWidget;
class QTimer;
class QVBoxLayout;

namespace orvu {

class ArtworkLoader;
class CardHost;
class ModernSortCombo;
class SmoothCardDelegate;
class SmoothListWidget;
class TaskRunner;
class WindowDialogs;

class CardGrid final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CardGrid)

public:
    static constexpr int BATCH_PAGE_SIZE = 60;
    static constexpr int SORT_COMBO_WIDTH = 245;  // the sort box's width unless an option needs more

    struct Parts {
        TaskRunner* tasks = nullptr;
        ArtworkLoader* artwork = nullptr;
        WindowDialogs* dialogs = nullptr;  // the card menu
        CardHost* cards = nullptr;         // progress, favourite state and heart of the cards
    };
    // The window around the grid: its mode, the category panel's row, the
    // details pane, the search's empty state, the season view and the opens.
    class Host {
    public:
        virtual ~Host() = default;
        virtual QString current_mode() const = 0;
        // The token of the newest category selection; a list of another is stale.
        virtual int current_list_token() const = 0;
        // The category panel's row whose list the grid shows (a category, or a search tab).
        virtual ShownCategory shown_category() const = 0;
        virtual bool series_view_active() const = 0;
        // The details pane shows |record| (the first card of a new fill).
        virtual void show_in_details(const ordered_json& record) = 0;
        // The details pane's texts of |record| again (its watch state changed).
        virtual void refresh_details(const ordered_json& record) = 0;
        // Nothing to show: late details are dropped and the pane says why
        // (|query| the filter text, empty when none).
        virtual void show_nothing_found(const QString& query) = 0;
        virtual void show_search_prompt() = 0;
        virtual void show_details_pane() = 0;
        virtual void show_search_empty_state() = 0;
        // A category's list arrived: the parked open waits for it no more
        // (before the list shows), and may go (after).
        virtual void end_streams_pending() = 0;
        virtual void flush_pending_open() = 0;
        // A click shows the card in the details pane; a double click opens it.
        virtual void card_clicked(QListWidgetItem* row) = 0;
        virtual void card_double_clicked(QListWidgetItem* row) = 0;
        virtual WatchProgress watch_progress(const ordered_json& item) const = 0;
        virtual void mark_watched(const ordered_json& item) = 0;
        virtual void clear_watch_history(const ordered_json& item) = 0;
    };
    // The season view's widgets in the row header: made with |row_header|
    // as their parent, while the header is built.
    struct SeasonControls {
        QWidget* back = nullptr;
        QWidget* combo = nullptr;
        QWidget* counter = nullptr;
    };

    CardGrid(Parts parts, Host& host, QObject* parent = nullptr);

    // Builds the row header (into |page_layout|) and, under it, the content
    // stack with the card list (page 0) and |empty_state| (page 1).
    void build(QWidget* page, QVBoxLayout* page_layout, QWidget* empty_state,
               const std::function<SeasonControls(QWidget* row_header)>& season_controls);

    // ---- widgets ----
    SmoothListWidget* card_list() const { return _card_list; }
    QWidget* row_header() const { return _row_header; }
    QLabel* row_title() const { return _row_title; }
    ModernSortCombo* sort_combo() const { return _sort_combo; }
    QFrame* search_frame() const { return _search_frame; }
    QLineEdit* search_input() const { return _search_input; }
    QPushButton* search_clear_button() const { return _search_clear; }
    QStackedWidget* content_stack() const { return _content_stack; }

    // ---- the list and its cards ----
    // The list of category selection |token| (a stale one is dropped).
    void on_streams_loaded(int token, ItemList items) { _on_streams_loaded(token, std::move(items)); }
    // |items| become the grid's list, in the card shape of |wide|, filtered and sorted.
    void show_list(ItemList items, bool wide);
    // The list handed over (null: none yet), the part of it the filter keeps,
    // how many of those are cards, and how many cards a batch adds.
    ItemList loaded_list() const { return _loaded; }
    ItemList shown_pool() const { return _pool; }
    int rendered_count() const { return _rendered; }
    int batch_page_size() const { return BATCH_PAGE_SIZE; }
    // The grid's list filtered by the in-category box and sorted, at once.
    void apply_filter_and_sort() { _apply_active_filter_and_sort(); }
    // The grid, its list and its paging are emptied.
    void empty_card_grid() { _empty_card_grid(); }
    // The cards go (and their pictures are no longer asked for); the list stays.
    void drop_cards();
    // The favourite state of the item of |identity| changed: the cards
    // repaint, and its heart pops when |pop|.
    void heart_changed(const QString& identity, bool favorite, bool pop);
    // The keyboard goes to the cards: the current card (else the first) is
    // shown as a click shows it. False while no card is shown.
    bool focus_cards();
    // The grid scrolled to |value| (the next batch may be due), as its scroll bar reports it.
    void on_card_list_scroll_for_tests(int value) { _on_card_list_scroll(value); }
    // The card menu of the card at |pos| (a film or an episode), as a right click opens it.
    void card_context_menu_for_tests(const QPoint& pos) { _on_card_context_menu(pos); }

    // ---- the row header ----
    // The sort box's entries in the current language.
    void populate_sort_combo() { _populate_sort_combo(); }
    // A category was chosen: the in-category box is emptied without
    // filtering and named after it; the list controls show.
    void category_chosen(const QString& category_name);
    // The in-category box is emptied without filtering.
    void clear_filter_quietly();
    // The in-category box of a search tab: named after |tab_name| while it
    // shows; its text while it shows over a list that has items.
    void name_open_tab_box(const QString& tab_name);
    QString open_tab_box_filter() const;
    void show_page(QWidget* page);
    // The in-category box's placeholder in the current language: named after
    // the selected category row, else the plain hint.
    void retranslate_box();
    // The row title of the shown list in the current language (after a
    // language switch); false when no category row's list is shown.
    bool retitle();
    // The box's pending filter is dropped (closing).
    void stop_filter_pause();
    // The box's pause is running: a filter is due.
    bool filter_pending() const;

    // ---- what the season view draws (see GridSurface) ----
    bool show_episode_cards(const ordered_json& season);
    int card_count() const;
    void load_episode_picture(int row);
    void show_card_page();
    void set_row_title(const QString& text) { _set_row_title(text); }
    void set_wide_cards(bool wide);
    void set_list_controls_visible(bool visible);
    void show_list_again();

private:
    void _on_streams_loaded(int token, ItemList items);
    void _apply_active_filter_and_sort();
    QString _grid_sort_mode() const;
    void _load_next_stream_batch();
    void _show_card_grid();
    void _empty_card_grid();
    void _on_card_list_scroll(int value);
    void _on_card_context_menu(const QPoint& pos);
    void _on_card_icon_ready(QListWidgetItem* item, const QIcon& icon);
    void _populate_sort_combo();
    void _set_row_title(const QString& text);
    void _build_row_header(QWidget* page, QVBoxLayout* page_layout,
                           const std::function<SeasonControls(QWidget* row_header)>& season_controls);
    void _build_card_grid();
    // The same as _apply_active_filter_and_sort after the box's pause, on the pool.
    void _filter_in_background();
    void _show_filtered_pool(const FilteredPool& pool, const QString& text);
    // The row title of the pool: the shown row's name, the counts.
    void _title_pool();
    // Asks for the pictures of the grid's rows [from, end) of |pool|, a part
    // per turn; a newer fill of the grid (generation) stops it.
    void _request_card_pictures(int generation, ItemList pool, int from, int end);
    void _on_category_search_text_changed(const QString& text);

    Parts _parts;
    Host& _host;

    ItemList _loaded;                // null: no list handed over yet
    ItemList _pool = empty_item_list();
    bool _pool_has_query = false;    // the pool is what the box's text kept
    int _rendered = 0;
    int _filter_token = 0;           // the in-category filter whose result may show
    int _pictures_generation = 0;    // the grid fill whose card pictures are being asked for
    QTimer* _filter_pause = nullptr; // the in-category box's pause, made on first use

    QWidget* _row_header = nullptr;
    QLabel* _row_title = nullptr;
    ModernSortCombo* _sort_combo = nullptr;
    QFrame* _search_frame = nullptr;
    QLineEdit* _search_input = nullptr;
    QPushButton* _search_clear = nullptr;
    QStackedWidget* _content_stack = nullptr;
    SmoothListWidget* _card_list = nullptr;
};

}  // namespace orvu
