#pragma once
// The global search of films, series and channels: the search box of the
// category panel, the pause after typing, the search job over the
// whole-catalogue lists (an answer or a failure always ends the search), the
// results per tab, and the empty state with its popular searches and quick
// genres. Its tabs are rows of the browser's list and its results show in the
// card grid, both through its host.
#include "catalogue/catalogue_index.h"
#include "catalogue/search_presets.h"
#include "mainwindow/browse_widgets.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QWidget;

namespace orvu {

class TaskRunner;
class XtreamAPI;

class SearchPanel final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SearchPanel)

public:
    struct Parts {
        std::shared_ptr<XtreamAPI> api;
        TaskRunner* tasks = nullptr;
        std::shared_ptr<CatalogueCache> catalogue;  // the whole-catalogue lists the job reads (or fills)
        // The search job, run on the pool (null: over |catalogue| and the panel of |api|).
        std::function<SearchResults(const SearchRequest&)> job;
    };
    // The browser's tabs and the grid, as the search uses them.
    class Host {
    public:
        virtual ~Host() = default;
        // The tabs (rows of the browser's list, by id): the name and the
        // count badge of tab |id|, every count back to 0, the current tab
        // ("" when none), and tab |id| made current without a selection run
        // (its name; none when there is no such tab).
        virtual void rename_tab(const QString& id, const QString& name) = 0;
        virtual void set_tab_count(const QString& id, int count) = 0;
        virtual void reset_tab_counts() = 0;
        virtual QString current_tab() const = 0;
        virtual std::optional<QString> select_tab_quietly(const QString& id) = 0;
        virtual bool search_shown() const = 0;
        // The grid takes |items| (wide cards for channels); an episode view goes first.
        virtual void show_tab_results(ItemList items, bool wide) = 0;
        // The grid, its list and its paging are emptied.
        virtual void empty_grid() = 0;
        virtual void set_row_title(const QString& text) = 0;
        // The details pane shows the search's prompt.
        virtual void show_search_prompt() = 0;
        // An open in-tab box names the tab it now searches.
        virtual void name_open_tab_box(const QString& tab_name) = 0;
        // The in-tab box's text while it is open over a tab that has results
        // (empty otherwise): that text, not the search's, found nothing.
        virtual QString open_tab_box_filter() const = 0;
        virtual void show_page(QWidget* page) = 0;
        // Down in the search box: the keyboard goes to the results' cards, the
        // current one shown as a click shows it. False when no card is shown.
        virtual bool focus_results() = 0;
    };

    // The search box is made with |box_parent|, the empty state with |page_parent|.
    SearchPanel(Parts parts, Host& host, QWidget* box_parent, QWidget* page_parent);

    QFrame* search_box() const { return _search_box_frame; }
    QLineEdit* search_input() const { return _search_input; }
    QWidget* empty_state() const { return _empty_state_widget; }

    // Entering search mode: an earlier text and its results are let go, and a
    // search still running for them is dropped; the three tabs, count 0.
    void enter();
    // The results of tab |tab| (never null).
    ItemList results_of(const QString& tab) const;
    // The search of the box's text runs now (no pause).
    void perform_search() { _perform_search(); }
    // The empty state (suggestions, or "nothing found") instead of the grid.
    void show_search_empty_state() { _show_search_empty_state(); }
    void stop_typing_pause();
    void retranslate();

    // ---- read and driven by tests ----
    // A popular term's chip, a quick genre's chip (|label_key|) pressed.
    void popular_search_clicked_for_tests(const QString& term) { _on_popular_search_clicked(term); }
    void quick_genre_clicked_for_tests(const QString& label_key) { _on_quick_genre_clicked(label_key); }
    int search_token() const { return _search_token; }
    const SearchResults& results() const { return _search_results_map; }
    const std::optional<SearchPreset>& active_preset() const { return _active_search_preset; }
    const QVector<QPair<QString, QString>>& tabs() const { return _search_categories; }
    QTimer* debounce_timer() const { return _search_debounce_timer; }
    QWidget* suggest_widget() const { return _search_suggest_widget; }
    QLabel* empty_subtext() const { return _empty_state_subtext; }
    QLabel* empty_heading() const { return _empty_state_heading; }
    const QList<QPushButton*>& genre_chips() const { return _search_genre_chips; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

Q_SIGNALS:
    void search_completed(int token, const orvu::SearchResults& results);

private:
    void _perform_search();
    void _on_popular_search_clicked(const QString& term);
    void _on_quick_genre_clicked(const QString& label_key);
    void _show_search_empty_state();
    void _on_search_text_changed(const QString& text);
    void _on_search_completed(int token, const orvu::SearchResults& results);
    void _set_search_input_silently(const QString& text);
    void _fit_search_empty_subtext();
    void _build_search_suggestions();
    void _retranslate_search_suggestions();
    void _reset_tabs();

    Parts _parts;
    Host& _host;
    int _search_token = 0;
    QVector<QPair<QString, QString>> _search_categories;
    SearchResults _search_results_map;
    std::optional<SearchPreset> _active_search_preset;
    QTimer* _search_debounce_timer = nullptr;

    QFrame* _search_box_frame = nullptr;
    QLineEdit* _search_input = nullptr;
    QWidget* _empty_state_widget = nullptr;
    QLabel* _empty_state_icon = nullptr;
    QLabel* _empty_state_heading = nullptr;
    QLabel* _empty_state_subtext = nullptr;
    QWidget* _search_suggest_widget = nullptr;
    QLabel* _search_popular_title = nullptr;
    QLabel* _search_quick_title = nullptr;
    QList<QPushButton*> _search_genre_chips;
};

}  // namespace orvu
