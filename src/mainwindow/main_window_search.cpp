// MainWindow: search mode on the browse page (the search itself is the
// SearchPanel's, search_panel.h): the panel and its three tabs, and the
// window as the search's host (the browser's tab list and grid).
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
#include <QSignalBlocker>
#include <QStackedWidget>

#include <algorithm>

namespace orvu {

namespace {

// The window as the search's host.
class WindowSearchHost final : public SearchPanel::Host {
public:
    explicit WindowSearchHost(MainWindow& w) : _w(w) {}
    QListWidget* tab_list() const override { return _w.category_list; }
    bool search_shown() const override { return _w.mode == QLatin1String("search"); }
    void show_tab_results(ItemList items, bool wide) override {
        if (_w.seasons()->series_view_active()) _w.seasons()->_leave_episode_view();
        _w._current_loaded_series_list = std::move(items);
        _w.set_wide_cards(wide);
        // The in-tab search box stays as it is: it shows once a tab is chosen.
        _w._apply_active_filter_and_sort();
    }
    void empty_grid() override { _w._empty_card_grid(); }
    void set_row_title(const QString& text) override { _w._set_row_title(text); }
    void show_search_prompt() override { _w.details()->_reset_search_hero(); }
    void name_open_tab_box(const QString& tab_name) override {
        if (_w.cat_search_input && _w.cat_search_frame && !_w.cat_search_frame->isHidden())
            _w.cat_search_input->setPlaceholderText(category_search_placeholder(tab_name));
    }
    QString open_tab_box_filter() const override {
        if (!_w.cat_search_input || !_w.cat_search_frame || _w.cat_search_frame->isHidden()) return QString();
        if (!_w._current_loaded_series_list || _w._current_loaded_series_list->empty()) return QString();
        return _w.cat_search_input->text().trimmed();
    }
    void show_page(QWidget* page) override {
        if (_w.content_stack) _w.content_stack->setCurrentWidget(page);
    }

private:
    MainWindow& _w;
};

}  // namespace

void MainWindow::_build_search_panel() {
    _search_host = std::make_unique<WindowSearchHost>(*this);
    _search = new SearchPanel(SearchPanel::Parts{api, _tasks, _catalogue}, *_search_host, cat_panel, nullptr);
}

void MainWindow::_setup_search_mode_ui() {
    // 1. Panel title.
    if (cat_title) cat_title->setText(QString::fromUtf8("EVRENSEL ARAMA"));
    // 2. Empty list and grid; the search box takes the focus.
    if (category_list) {
        category_list->clear();
        category_list->show();
    }
    _browser->forget_selection();
    if (card_list) card_list->clear();
    ++_card_pictures_generation;
    if (cat_filter_frame) cat_filter_frame->hide();
    if (cat_search_frame) cat_search_frame->hide();
    _search->enter();

    // 3. Details pane.
    _details->cancel_grace_poster();
    _details->_reset_search_hero();

    // 4. Empty pool; the empty state shows.
    _current_loaded_series_list.reset();
    _active_stream_pool = empty_item_list();
    _rendered_item_count = 0;
    _search->_show_search_empty_state();

    // 5. The three tabs, count 0; the first is current without a selection run.
    if (category_list) {
        const QSignalBlocker block(category_list);
        for (const auto& [id, name] : _search->tabs()) {
            auto* row = new QListWidgetItem(name, category_list);
            row->setData(Qt::UserRole, id);
            row->setData(Qt::UserRole + 1, 0);
        }
        if (category_list->count() > 0) category_list->setCurrentRow(0);
    }
    // 6. Prompt title.
    _set_row_title(QStringLiteral("LÜTFEN ARAMA YAPIN"));
}

}  // namespace orvu
