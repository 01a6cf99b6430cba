// MainWindow: search mode on the browse page (the search itself is the
// SearchPanel's, search_panel.h): the panel and its three tabs, and the
// window as the search's host (the browser's tab list and the card grid).
#include "mainwindow/main_window.h"

#include "catalogue/grid_logic.h"
#include "mainwindow/details_pane.h"
#include "mainwindow/search_panel.h"
#include "mainwindow/season_view.h"
#include "ui/smooth_list.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidgetItem>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStackedWidget>

#include <algorithm>

namespace orvu {

// The window as the search's host: the browser's rows are the tabs, the card
// grid shows the results.
class MainWindow::WindowSearchHost final : public SearchPanel::Host {
public:
    explicit WindowSearchHost(MainWindow& w) : _w(w) {}
    void rename_tab(const QString& id, const QString& name) override { _w.browser()->rename_rows(id, name); }
    void set_tab_count(const QString& id, int count) override { _w.browser()->set_row_count(id, count); }
    void reset_tab_counts() override { _w.browser()->reset_row_counts(); }
    QString current_tab() const override { return _w.browser()->shown_category().id; }
    std::optional<QString> select_tab_quietly(const QString& id) override { return _w.browser()->select_row_quietly(id); }
    bool search_shown() const override { return _w._mode == QLatin1String("search"); }
    void show_tab_results(ItemList items, bool wide) override {
        if (_w.seasons()->series_view_active()) _w.seasons()->leave_episode_view();
        // The in-tab search box stays as it is: it shows once a tab is chosen.
        _w.grid()->show_list(std::move(items), wide);
    }
    void empty_grid() override { _w.grid()->empty_card_grid(); }
    void set_row_title(const QString& text) override { _w.grid()->set_row_title(text); }
    void show_search_prompt() override { _w.details()->reset_search_hero(); }
    void name_open_tab_box(const QString& tab_name) override { _w.grid()->name_open_tab_box(tab_name); }
    QString open_tab_box_filter() const override { return _w.grid()->open_tab_box_filter(); }
    void show_page(QWidget* page) override { _w.grid()->show_page(page); }
    bool focus_results() override { return _w.grid()->focus_cards(); }

private:
    MainWindow& _w;
};

void MainWindow::_build_search_panel(QWidget* panel) {
    _search_host = std::make_unique<WindowSearchHost>(*this);
    _search = new SearchPanel(SearchPanel::Parts{api, _tasks, _catalogue}, *_search_host, panel, nullptr);

    // Ctrl+F: the search page with its box holding the keyboard, from any
    // page but the player's, whose keys stay its own.
    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, [this] {
        if (_player_page_active()) return;
        if (_current_page_key() != QLatin1String("search")) switch_mode(QStringLiteral("search"));
        if (QLineEdit* box = _search->search_input(); box && box->isVisible()) {
            box->setFocus(Qt::ShortcutFocusReason);
            box->selectAll();
        }
    });
}

void MainWindow::_setup_search_mode_ui() {
    // 1. Panel title.
    _browser->set_title(QString::fromUtf8("EVRENSEL ARAMA"));
    // 2. Empty list and grid; the search box takes the focus.
    QListWidget* tabs = _browser->category_list();
    if (tabs) {
        tabs->clear();
        tabs->show();
    }
    _browser->forget_selection();
    _grid->drop_cards();
    _browser->set_filter_visible(false);
    if (_grid->search_frame()) _grid->search_frame()->hide();
    _search->enter();

    // 3. Details pane.
    _details->cancel_grace_poster();
    _details->reset_search_hero();

    // 4. Empty pool; the empty state shows.
    _grid->empty_card_grid();
    _search->show_search_empty_state();

    // 5. The three tabs, count 0; the first is current without a selection run.
    if (tabs) {
        const QSignalBlocker block(tabs);
        for (const auto& [id, name] : _search->tabs()) {
            auto* row = new QListWidgetItem(name, tabs);
            row->setData(Qt::UserRole, id);
            row->setData(Qt::UserRole + 1, 0);
        }
        if (tabs->count() > 0) tabs->setCurrentRow(0);
    }
    // 6. Prompt title.
    _grid->set_row_title(QStringLiteral("LÜTFEN ARAMA YAPIN"));
}

}  // namespace orvu
