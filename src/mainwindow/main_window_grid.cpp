// MainWindow: the card grid of the browse page: the list handed over by a
// category or a search tab, the in-category filter and the sort, cards added
// 60 at a time as the user scrolls, the row title, the card shapes and the
// card menu.
#include "mainwindow/main_window.h"
#include "mainwindow/live_guide_card.h"
#include "mainwindow/watch_sync.h"
#include "mainwindow/window_dialogs.h"

#include "core/background_task.h"
#include "mainwindow/browse_widgets.h"
#include "core/i18n.h"
#include "core/text_case.h"
#include "ui/artwork_loader.h"
#include "ui/card_batch.h"
#include "catalogue/grid_logic.h"
#include "mainwindow/details_pane.h"
#include "mainwindow/search_panel.h"
#include "ui/hero_backdrop.h"
#include "ui/smooth_list.h"
#include "ui/sort_combo.h"

#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidgetItem>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTimer>

namespace orvu {

namespace {

// Repainting of |w| suspended for the scope; the earlier state comes back after.
class UpdatesSuspended {
public:
    explicit UpdatesSuspended(QWidget* w) : _w(w), _was(w && w->updatesEnabled()) {
        if (_w) _w->setUpdatesEnabled(false);
    }
    ~UpdatesSuspended() {
        if (_w) _w->setUpdatesEnabled(_was);
    }
    UpdatesSuspended(const UpdatesSuspended&) = delete;
    UpdatesSuspended& operator=(const UpdatesSuspended&) = delete;

private:
    QWidget* _w;
    bool _was;
};

ordered_json record_of(const QListWidgetItem* row) {
    if (!row) return nullptr;
    const QVariant v = row->data(Qt::UserRole);
    if (v.userType() != qMetaTypeId<ordered_json>()) return nullptr;
    return v.value<ordered_json>();
}

}  // namespace

void MainWindow::_on_streams_loaded(int token, ItemList items) {
    // 1. A stale answer is dropped.
    if (token != _browser->request_token()) return;
    // 2-3. The list is shown; a parked open may go now.
    _streams_pending = false;
    _current_loaded_series_list = items ? std::move(items) : empty_item_list();
    _apply_active_filter_and_sort();
    _flush_pending_open(false);
}

QString MainWindow::_grid_sort_mode() const {
    return sort_combo && sort_combo->currentIndex() >= 0 ? sort_combo->currentData().toString()
                                                         : QStringLiteral("default");
}

void MainWindow::_apply_active_filter_and_sort() {
    // Whatever the in-category box still had pending is overtaken.
    ++_filter_token;
    if (_filter_pause) _filter_pause->stop();
    if (!_current_loaded_series_list || !card_list) return;
    // 1. The filter text.
    const QString text = cat_search_input ? cat_search_input->text().trimmed() : QString();
    if (cat_search_clear_btn) cat_search_clear_btn->setVisible(!text.isEmpty());

    // 2-3. Filter and sort.
    _show_filtered_pool(filter_and_sort(_current_loaded_series_list, text, _grid_sort_mode()), text);
}

// The in-category box after its pause: the list is filtered and sorted on
// the pool (a list of 100,000 takes long enough to hold up typing), and the
// result is shown only while the list, the box and the sort are as they were.
void MainWindow::_filter_in_background() {
    if (!_current_loaded_series_list || !card_list) return;
    const QString text = cat_search_input ? cat_search_input->text().trimmed() : QString();
    const QString sort_mode = _grid_sort_mode();
    const ItemList list = _current_loaded_series_list;
    const int token = ++_filter_token;
    auto pool = std::make_shared<FilteredPool>();
    auto* task = new BackgroundTask([list, text, sort_mode, pool] { *pool = filter_and_sort(list, text, sort_mode); });
    connect(task->task_signals(), &TaskSignals::result, this, [this, token, list, text, pool](const QVariant&) {
        if (token != _filter_token || list != _current_loaded_series_list || !card_list) return;
        if (cat_search_clear_btn) cat_search_clear_btn->setVisible(!text.isEmpty());
        _show_filtered_pool(*pool, text);
    });
    connect(task->task_signals(), &TaskSignals::error, this, [this, token](const QString&) {
        if (token == _filter_token) _apply_active_filter_and_sort();
    });
    _start_task(task);
}

void MainWindow::_show_filtered_pool(const FilteredPool& pool, const QString& text) {
    _active_stream_pool = pool.items;

    // 4. Row title.
    QListWidgetItem* current = category_list ? category_list->currentItem() : nullptr;
    QString name;
    if (mode == QLatin1String("search"))
        name = search_row_title_name(current ? current->text() : QString());
    else
        name = current ? display_upper(current->text()) : QString::fromUtf8("İÇERİKLER");
    _set_row_title(grid_row_title(name, int(_active_stream_pool->size()), int(_current_loaded_series_list->size()),
                                  !pool.query.isEmpty()));

    // 5. The grid is refilled from its first batch.
    _rendered_item_count = 0;
    ++_card_pictures_generation;
    {
        UpdatesSuspended suspended(card_list);
        card_list->clear();
        _load_next_stream_batch();
    }

    // 6. The first card is shown in the details pane.
    if (card_list->count() > 0) {
        QListWidgetItem* first = card_list->item(0);
        card_list->setCurrentItem(first);
        _details->set_current_item(first->data(Qt::UserRole).value<ordered_json>());
        _details->_update_hero_details_instant(_details->current_item());
        return;
    }
    // 7. Nothing to show: late details are dropped and the pane says why. A
    // search says it in its own empty state in the grid's place; the pane
    // keeps the search's look instead of a category's "no content" above it.
    _details->show_nothing_found(pool.query.isEmpty() ? QString() : text);
    if (mode == QLatin1String("search")) _details->_reset_search_hero();
}

void MainWindow::_load_next_stream_batch() {
    if (!card_list) return;
    const int pool_size = _active_stream_pool ? int(_active_stream_pool->size()) : 0;
    // 1. Nothing to page through.
    if (pool_size == 0) {
        if (mode == QLatin1String("search"))
            _search->_show_search_empty_state();
        else
            _show_card_grid();
        return;
    }
    // 2. The grid is shown; everything may be in it already.
    _show_card_grid();
    const BatchRange batch = next_batch(pool_size, _rendered_item_count, _batch_page_size);
    if (batch.empty()) return;

    // 3-4. Up to 60 more cards, with repainting suspended.
    UpdatesSuspended suspended(card_list);
    append_cards(card_list, nullptr, *_active_stream_pool, batch.begin, batch.end, mode);
    _rendered_item_count = batch.end;
    // Their pictures a part per turn of the event loop: drawing sixty new
    // cards at once holds the window longer than a frame.
    _request_card_pictures(_card_pictures_generation, _active_stream_pool, batch.begin, batch.end);
}

void MainWindow::_request_card_pictures(int generation, ItemList pool, int from, int end) {
    if (generation != _card_pictures_generation || pool != _active_stream_pool || !card_list ||
        (_seasons && _seasons->series_view_active()))
        return;
    constexpr int kPart = 20;
    const int stop = std::min(end, from + kPart);
    request_card_pictures(card_list, artwork_loader, *pool, from, stop, mode);
    if (stop < end)
        QTimer::singleShot(0, this, [this, generation, pool = std::move(pool), stop, end] {
            _request_card_pictures(generation, pool, stop, end);
        });
}

void MainWindow::_on_card_list_scroll(int value) {
    if (!card_list) return;
    if (should_page(value, card_list->verticalScrollBar()->maximum(), _seasons && _seasons->series_view_active())) _load_next_stream_batch();
}

void MainWindow::_show_card_grid() {
    if (content_stack && card_list) content_stack->setCurrentWidget(card_list);
    if (row_header_widget) row_header_widget->show();
    if (_details) _details->widget()->show();
}

void MainWindow::_empty_card_grid() {
    if (card_list) card_list->clear();
    ++_card_pictures_generation;
    _current_loaded_series_list.reset();
    _active_stream_pool = empty_item_list();
    _rendered_item_count = 0;
}

void MainWindow::_on_card_icon_ready(QListWidgetItem* item, const QIcon& icon) {
    // The loader only reports items still in their list.
    if (item) item->setIcon(icon);
}

// ---- sort, filter box, title, shapes ---------------------------------------------------------

void MainWindow::_populate_sort_combo() {
    if (!sort_combo) return;
    QString current = sort_combo->currentIndex() >= 0 ? sort_combo->currentData().toString() : QString();
    if (current.isEmpty()) current = QStringLiteral("default");
    const QSignalBlocker block(sort_combo);
    sort_combo->clear();
    for (const SortOption& option : sort_options_for_mode(mode)) sort_combo->addItem(t(option.key), option.value);
    const int keep = sort_combo->findData(current);
    sort_combo->setCurrentIndex(keep >= 0 ? keep : 0);
}

void MainWindow::_on_sort_changed(int) { _apply_active_filter_and_sort(); }

void MainWindow::_on_category_search_text_changed(const QString& text) {
    if (cat_search_clear_btn) cat_search_clear_btn->setVisible(!text.trimmed().isEmpty());
    // Filtered after the pause that ends a burst of typing, as the global search is.
    if (!_filter_pause) {
        _filter_pause = new QTimer(this);
        _filter_pause->setSingleShot(true);
        _filter_pause->setInterval(SearchPanel::SEARCH_DEBOUNCE_MS);
        connect(_filter_pause, &QTimer::timeout, this, &MainWindow::_filter_in_background);
    }
    _filter_pause->start();
}

void MainWindow::_set_row_title(const QString& text) {
    if (!row_title) return;
    int width = row_title->maximumWidth();
    if (width < 1 || width > 15999) width = 640;
    row_title->setText(QFontMetrics(row_title->font()).elidedText(text, Qt::ElideRight, width));
}

void MainWindow::_set_card_dimensions_poster() {
    if (!card_list) return;
    card_list->setIconSize(poster_card_shape().icon);
    card_list->setGridSize(poster_card_shape().cell);
}

void MainWindow::_set_card_dimensions_widescreen() {
    if (!card_list) return;
    card_list->setIconSize(wide_card_shape().icon);
    card_list->setGridSize(wide_card_shape().cell);
}

// ---- the grid as the season view's surface ------------------------------------------------

void MainWindow::show_card_page() {
    if (content_stack && card_list) content_stack->setCurrentWidget(card_list);
}

void MainWindow::set_wide_cards(bool wide) {
    if (wide)
        _set_card_dimensions_widescreen();
    else
        _set_card_dimensions_poster();
}

void MainWindow::set_list_controls_visible(bool visible) {
    if (sort_combo) sort_combo->setVisible(visible);
    if (cat_search_frame) cat_search_frame->setVisible(visible);
}

void MainWindow::show_list_again() {
    bool wide = false;
    if (mode == QLatin1String("search") && category_list) {
        if (QListWidgetItem* tab = category_list->currentItem())
            wide = tab->data(Qt::UserRole).toString() == QLatin1String("live_res");
    }
    set_wide_cards(wide);
    _apply_active_filter_and_sort();
}

// ---- card context menu --------------------------------------------------------------------------

void MainWindow::_on_card_context_menu(const QPoint& pos) {
    if (!card_list) return;
    QListWidgetItem* row = card_list->itemAt(pos);
    if (!row) return;
    const ordered_json item = record_of(row);
    if (!item.is_object()) return;
    const std::string type = item.value("type", "");
    if (type != "episode" && type != "vod") return;

    // The menu runs its own loop, in which the window may go or the list be
    // refilled: no row is held across it. The card's place and record are
    // kept, and Play goes only to the same record still at that place.
    const int at = card_list->row(row);
    QPointer<MainWindow> self(this);
    const std::optional<CardMenuEntry> chosen =
        _dialogs->run_card_menu(card_menu_entries(_watch->get_watch_progress(item)), card_list->viewport()->mapToGlobal(pos));
    if (!self || !chosen) return;
    switch (*chosen) {
        case CardMenuEntry::Play: {
            QListWidgetItem* now = card_list && at < card_list->count() ? card_list->item(at) : nullptr;
            if (now && record_of(now) == item) on_item_double_clicked(now);
            return;
        }
        case CardMenuEntry::MarkWatched:
            _watch->set_item_watched_status(item, true);
            _details->_update_hero_details_instant(item);
            return;
        case CardMenuEntry::Reset:
            _watch->clear_item_watch_history(item);
            _details->_update_hero_details_instant(item);
            return;
    }
}

}  // namespace orvu
