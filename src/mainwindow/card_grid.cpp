// The browse page's card grid: the list handed over by a category or a search
// tab, the in-category filter and the sort, cards added 60 at a time as the
// user scrolls, the row title, the card shapes, the card menu, and the grid
// as the season view's surface.
#include "mainwindow/card_grid.h"

#include "catalogue/item_details.h"
#include "core/background_task.h"
#include "core/i18n.h"
#include "core/text_case.h"
#include "mainwindow/browse_widgets.h"
#include "mainwindow/task_runner.h"
#include "mainwindow/window_dialogs.h"
#include "ui/artwork_loader.h"
#include "ui/card_batch.h"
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

#include <algorithm>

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

}  // namespace

CardGrid::CardGrid(Parts parts, Host& host, QObject* parent) : QObject(parent), _parts(parts), _host(host) {
    if (_parts.artwork) connect(_parts.artwork, &ArtworkLoader::card_ready, this, &CardGrid::_on_card_icon_ready);
}

void CardGrid::_on_streams_loaded(int token, ItemList items) {
    // 1. A stale answer is dropped.
    if (token != _host.current_list_token()) return;
    // 2-3. The list is shown; a parked open may go now.
    _host.end_streams_pending();
    _loaded = items ? std::move(items) : empty_item_list();
    _apply_active_filter_and_sort();
    _host.flush_pending_open();
}

void CardGrid::show_list(ItemList items, bool wide) {
    _loaded = std::move(items);
    set_wide_cards(wide);
    _apply_active_filter_and_sort();
}

QString CardGrid::_grid_sort_mode() const {
    return _sort_combo && _sort_combo->currentIndex() >= 0 ? _sort_combo->currentData().toString()
                                                           : QStringLiteral("default");
}

void CardGrid::_apply_active_filter_and_sort() {
    // Whatever the in-category box still had pending is overtaken.
    ++_filter_token;
    if (_filter_pause) _filter_pause->stop();
    if (!_loaded || !_card_list) return;
    // 1. The filter text.
    const QString text = _search_input ? _search_input->text().trimmed() : QString();

    // 2-3. Filter and sort.
    _show_filtered_pool(filter_and_sort(_loaded, text, _grid_sort_mode()), text);
}

// The in-category box after its pause: the list is filtered and sorted on
// the pool (a list of 100,000 takes long enough to hold up typing), and the
// result is shown only while the list, the box and the sort are as they were.
void CardGrid::_filter_in_background() {
    if (!_loaded || !_card_list) return;
    const QString text = _search_input ? _search_input->text().trimmed() : QString();
    const QString sort_mode = _grid_sort_mode();
    const ItemList list = _loaded;
    const int token = ++_filter_token;
    auto pool = std::make_shared<FilteredPool>();
    auto* task = new BackgroundTask([list, text, sort_mode, pool] { *pool = filter_and_sort(list, text, sort_mode); });
    connect(task->task_signals(), &TaskSignals::result, this, [this, token, list, text, pool](const QVariant&) {
        if (token != _filter_token || list != _loaded || !_card_list) return;
        _show_filtered_pool(*pool, text);
    });
    connect(task->task_signals(), &TaskSignals::error, this, [this, token](const QString&) {
        if (token == _filter_token) _apply_active_filter_and_sort();
    });
    _parts.tasks->start(task);
}

void CardGrid::_show_filtered_pool(const FilteredPool& pool, const QString& text) {
    if (_search_clear) _search_clear->setVisible(!text.isEmpty());
    _pool = pool.items;
    _pool_has_query = !pool.query.isEmpty();
    const bool searching = _host.current_mode() == QLatin1String("search");

    // 4. Row title.
    _title_pool();

    // 5. The grid is refilled from its first batch.
    _rendered = 0;
    ++_pictures_generation;
    {
        UpdatesSuspended suspended(_card_list);
        _card_list->clear();
        _load_next_stream_batch();
    }

    // 6. The first card is shown in the details pane.
    if (_card_list->count() > 0) {
        QListWidgetItem* first = _card_list->item(0);
        _card_list->setCurrentItem(first);
        _host.show_in_details(card_record(first));
        return;
    }
    // 7. Nothing to show: late details are dropped and the pane says why. A
    // search says it in its own empty state in the grid's place; the pane
    // keeps the search's look instead of a category's "no content" above it.
    _host.show_nothing_found(pool.query.isEmpty() ? QString() : text);
    if (searching) _host.show_search_prompt();
}

void CardGrid::_load_next_stream_batch() {
    if (!_card_list) return;
    const int pool_size = _pool ? int(_pool->size()) : 0;
    const QString mode = _host.current_mode();
    // 1. Nothing to page through.
    if (pool_size == 0) {
        if (mode == QLatin1String("search"))
            _host.show_search_empty_state();
        else
            _show_card_grid();
        return;
    }
    // 2. The grid is shown; everything may be in it already.
    _show_card_grid();
    const BatchRange batch = next_batch(pool_size, _rendered, BATCH_PAGE_SIZE);
    if (batch.empty()) return;

    // 3-4. Up to 60 more cards, with repainting suspended.
    UpdatesSuspended suspended(_card_list);
    append_cards(_card_list, nullptr, *_pool, batch.begin, batch.end, mode);
    _rendered = batch.end;
    // Their pictures a part per turn of the event loop: drawing sixty new
    // cards at once holds the window longer than a frame.
    _request_card_pictures(_pictures_generation, _pool, batch.begin, batch.end);
}

void CardGrid::_request_card_pictures(int generation, ItemList pool, int from, int end) {
    if (generation != _pictures_generation || pool != _pool || !_card_list || _host.series_view_active()) return;
    constexpr int kPart = 20;
    const int stop = std::min(end, from + kPart);
    request_card_pictures(_card_list, _parts.artwork, *pool, from, stop, _host.current_mode());
    if (stop < end)
        QTimer::singleShot(0, this, [this, generation, pool = std::move(pool), stop, end] {
            _request_card_pictures(generation, pool, stop, end);
        });
}

void CardGrid::_on_card_list_scroll(int value) {
    if (!_card_list) return;
    if (should_page(value, _card_list->verticalScrollBar()->maximum(), _host.series_view_active()))
        _load_next_stream_batch();
}

void CardGrid::_show_card_grid() {
    show_card_page();
    if (_row_header) _row_header->show();
    _host.show_details_pane();
}

void CardGrid::_empty_card_grid() {
    if (_card_list) _card_list->clear();
    ++_pictures_generation;
    _loaded.reset();
    _pool = empty_item_list();
    _pool_has_query = false;
    _rendered = 0;
}

void CardGrid::drop_cards() {
    if (_card_list) _card_list->clear();
    ++_pictures_generation;
}

void CardGrid::_on_card_icon_ready(QListWidgetItem* item, const QIcon& icon) {
    // The loader only reports items still in their list.
    if (item) item->setIcon(icon);
}

// ---- sort, filter box, title, shapes ---------------------------------------------------------

void CardGrid::_populate_sort_combo() {
    if (!_sort_combo) return;
    QString current = _sort_combo->currentIndex() >= 0 ? _sort_combo->currentData().toString() : QString();
    if (current.isEmpty()) current = QStringLiteral("default");
    const QSignalBlocker block(_sort_combo);
    _sort_combo->clear();
    for (const SortOption& option : sort_options_for_mode(_host.current_mode()))
        _sort_combo->addItem(t(option.key), option.value);
    const int keep = _sort_combo->findData(current);
    _sort_combo->setCurrentIndex(keep >= 0 ? keep : 0);
    // 245 px wide, or wider where an option ("Sırala: Puan (Düşükten Yükseğe)")
    // needs it in this language and at this font resolution.
    _sort_combo->setFixedWidth(_sort_combo->width_fitting_options(SORT_COMBO_WIDTH));
}

void CardGrid::_on_category_search_text_changed(const QString& text) {
    if (_search_clear) _search_clear->setVisible(!text.trimmed().isEmpty());
    // Filtered after the pause that ends a burst of typing, as the global search is.
    if (!_filter_pause) {
        _filter_pause = new QTimer(this);
        _filter_pause->setSingleShot(true);
        _filter_pause->setInterval(TYPING_PAUSE_MS);
        connect(_filter_pause, &QTimer::timeout, this, &CardGrid::_filter_in_background);
    }
    _filter_pause->start();
}

void CardGrid::stop_filter_pause() {
    if (_filter_pause) _filter_pause->stop();
}

bool CardGrid::filter_pending() const { return _filter_pause && _filter_pause->isActive(); }

void CardGrid::_title_pool() {
    const ShownCategory shown = _host.shown_category();
    QString name;
    if (_host.current_mode() == QLatin1String("search"))
        name = search_row_title_name(shown.current ? shown.title : QString());
    else
        name = shown.current ? display_upper(shown.title) : QString::fromUtf8("İÇERİKLER");
    _set_row_title(grid_row_title(name, int(_pool->size()), _loaded ? int(_loaded->size()) : 0, _pool_has_query));
}

bool CardGrid::retitle() {
    const ShownCategory shown = _host.shown_category();
    if (!shown.current) return false;
    if (_loaded) {
        _title_pool();
        return true;
    }
    if (_host.current_mode() == QLatin1String("search")) return false;
    _set_row_title(display_upper(shown.title));  // its list is on its way
    return true;
}

void CardGrid::_set_row_title(const QString& text) {
    if (!_row_title) return;
    int width = _row_title->maximumWidth();
    if (width < 1 || width > 15999) width = 640;
    _row_title->setText(QFontMetrics(_row_title->font()).elidedText(text, Qt::ElideRight, width));
}

void CardGrid::category_chosen(const QString& category_name) {
    if (_search_input) {
        const QSignalBlocker block(_search_input);
        _search_input->clear();
        _search_input->setPlaceholderText(category_search_placeholder(category_name));
    }
    if (_search_clear) _search_clear->hide();
    if (_sort_combo) _sort_combo->show();
    if (_search_frame) _search_frame->show();
}

void CardGrid::clear_filter_quietly() {
    if (_search_input) {
        const QSignalBlocker block(_search_input);
        _search_input->clear();
    }
    if (_search_clear) _search_clear->hide();
}

void CardGrid::name_open_tab_box(const QString& tab_name) {
    if (_search_input && _search_frame && !_search_frame->isHidden())
        _search_input->setPlaceholderText(category_search_placeholder(tab_name));
}

QString CardGrid::open_tab_box_filter() const {
    if (!_search_input || !_search_frame || _search_frame->isHidden()) return QString();
    if (!_loaded || _loaded->empty()) return QString();
    return _search_input->text().trimmed();
}

void CardGrid::show_page(QWidget* page) {
    if (_content_stack) _content_stack->setCurrentWidget(page);
}

void CardGrid::retranslate_box() {
    if (!_search_input) return;
    const ShownCategory shown = _host.shown_category();
    if (shown.current && shown.selected) {
        _search_input->setPlaceholderText(category_search_placeholder(shown.title));
    } else {
        _search_input->setPlaceholderText(t(QStringLiteral("cat_filter_placeholder")));
    }
}

// ---- what the season view draws -----------------------------------------------------------

bool CardGrid::show_episode_cards(const ordered_json& season) {
    if (!_card_list) return false;
    show_card_page();
    _card_list->setUpdatesEnabled(false);
    _card_list->clear();
    for (const ordered_json& ep : season) {
        auto* row = new QListWidgetItem(_card_list);
        row->setData(Qt::UserRole, QVariant::fromValue(ep));
        row->setSizeHint(QSize(276, 174));
    }
    _card_list->setUpdatesEnabled(true);
    return true;
}

int CardGrid::card_count() const { return _card_list ? _card_list->count() : 0; }

void CardGrid::load_episode_picture(int row) {
    QListWidgetItem* card = _card_list ? _card_list->item(row) : nullptr;
    if (!card || !_parts.artwork) return;
    const CardTexts ep = card_texts(card_record(card));
    _parts.artwork->load_item_card(card, ep.artwork_url, QSize(252, 142), ep.name, QString(), QStringLiteral("episode"));
}

void CardGrid::show_card_page() {
    if (_content_stack && _card_list) _content_stack->setCurrentWidget(_card_list);
}

void CardGrid::set_wide_cards(bool wide) {
    if (!_card_list) return;
    const CardShape shape = wide ? wide_card_shape() : poster_card_shape();
    _card_list->setIconSize(shape.icon);
    _card_list->setGridSize(shape.cell);
}

void CardGrid::set_list_controls_visible(bool visible) {
    if (_sort_combo) _sort_combo->setVisible(visible);
    if (_search_frame) _search_frame->setVisible(visible);
}

void CardGrid::show_list_again() {
    bool wide = false;
    if (_host.current_mode() == QLatin1String("search")) {
        const ShownCategory tab = _host.shown_category();
        wide = tab.current && tab.id == QLatin1String("live_res");
    }
    set_wide_cards(wide);
    _apply_active_filter_and_sort();
}

// ---- card context menu --------------------------------------------------------------------------

void CardGrid::_on_card_context_menu(const QPoint& pos) {
    if (!_card_list) return;
    QListWidgetItem* row = _card_list->itemAt(pos);
    if (!row) return;
    const ordered_json item = card_record(row);
    if (!item.is_object()) return;
    const std::string type = item.value("type", "");
    if (type != "episode" && type != "vod") return;

    // The menu runs its own loop, in which the window may go or the list be
    // refilled: no row is held across it. The card's place and record are
    // kept, and Play goes only to the same record still at that place.
    const int at = _card_list->row(row);
    QPointer<CardGrid> self(this);
    const std::optional<CardMenuEntry> chosen = _parts.dialogs->run_card_menu(
        card_menu_entries(_host.watch_progress(item)), _card_list->viewport()->mapToGlobal(pos));
    if (!self || !chosen) return;
    switch (*chosen) {
        case CardMenuEntry::Play: {
            QListWidgetItem* now = _card_list && at < _card_list->count() ? _card_list->item(at) : nullptr;
            if (now && card_record(now) == item) _host.card_double_clicked(now);
            return;
        }
        case CardMenuEntry::MarkWatched:
            _host.mark_watched(item);
            _host.refresh_details(item);
            return;
        case CardMenuEntry::Reset:
            _host.clear_watch_history(item);
            _host.refresh_details(item);
            return;
    }
}

}  // namespace orvu
