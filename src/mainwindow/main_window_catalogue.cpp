// MainWindow: the category panel and the catalogue behind it: the category
// list of the shown mode, the parental rules on that road, one category's
// items (from the whole-catalogue index or one request), the index itself and
// the item counts kept in category_counts.json.
#include "mainwindow/main_window.h"
#include "mainwindow/live_guide_card.h"

#include "core/api.h"
#include "core/background_task.h"
#include "core/item_text.h"
#include "mainwindow/window_dialogs.h"
#include "core/settings_manager.h"
#include "core/text_case.h"
#include "mainwindow/browse_widgets.h"
#include "catalogue/grid_logic.h"
#include "mainwindow/details_pane.h"
#include "mainwindow/search_panel.h"
#include "mainwindow/navigation_logic.h"
#include "ui/smooth_list.h"
#include "ui/sort_combo.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidgetItem>
#include <QPushButton>
#include <QSignalBlocker>

namespace orvu {

namespace {

bool parental_enabled() { return SettingsManager::instance().get_bool(QStringLiteral("parental_control.enabled"), false); }

}  // namespace

// ---- counts file -----------------------------------------------------------------------

CategoryCounts MainWindow::_load_category_counts() {
    CategoryCounts counts(_category_counts_file);
    counts.load();
    return counts;
}

void MainWindow::_save_category_counts() {
    _category_counts.set_file_path(_category_counts_file);
    _category_counts.save();  // a failed write keeps the counts in memory; badges go on
}

// ---- category list ---------------------------------------------------------------------

void MainWindow::_load_categories() {
    // 1. Empty list and grid; the details pane shows the loading state.
    if (category_list) category_list->clear();
    _last_selected_category.reset();
    if (card_list) card_list->clear();
    ++_card_pictures_generation;
    _current_loaded_series_list.reset();
    _active_stream_pool = empty_item_list();
    _rendered_item_count = 0;
    _details->_reset_details_loading();

    // 2. Categories held in memory are shown at once.
    const QString shown = mode;
    if (CategoryList cached = _catalogue->categories(shown)) {
        _on_categories_loaded(cached, shown);
        return;
    }
    // 3. Otherwise they are requested.
    if (!api || !is_catalogue_mode(shown)) {
        _on_categories_loaded(nullptr, shown);
        return;
    }
    std::shared_ptr<XtreamAPI> client = api;
    auto* task = new BackgroundTask([client, shown]() { return fetch_categories(*client, shown); });
    connect(task->task_signals(), &TaskSignals::result, this,
            [this, shown](const QVariant& v) { _on_categories_loaded(v.value<CategoryList>(), shown); });
    connect(task->task_signals(), &TaskSignals::error, this,
            [this, shown](const QString&) { _on_categories_loaded(nullptr, shown); });
    _start_task(task);
}

void MainWindow::_on_categories_loaded(CategoryList categories, const QString& for_mode) {
    const QString cat_mode = for_mode.isEmpty() ? mode : for_mode;
    // 1. Nothing usable: not stored; the next load asks again.
    if (!categories || !categories->is_array() || categories->empty()) {
        if (cat_mode == mode) {
            _details->show_message(QString::fromUtf8("Kategori Bulunamadı"),
                                   QString::fromUtf8("Sunucudan kategori listesi alınamadı."));
            _streams_pending = false;
            _flush_pending_open(true);
        }
        return;
    }
    // 2. Stored; shown only while its mode is the shown one.
    _catalogue->store_categories(cat_mode, categories);
    if (cat_mode != mode || !category_list) return;

    // 3-5. The rows, adult categories left out when parental control hides them.
    category_list->clear();
    _last_selected_category.reset();
    _sync_network_status();
    SettingsManager& settings = SettingsManager::instance();
    const bool hide_adult = parental_enabled() && settings.get_bool(QStringLiteral("parental_control.hide_adult"), false);
    for (const ordered_json& cat : *categories) {
        if (!cat.is_object()) continue;
        QString name = record_field_text(cat, "category_name");
        if (hide_adult && settings.is_adult_category(name)) continue;
        if (name.isEmpty()) name = QStringLiteral("Bilinmeyen");
        const QString id = record_field_text(cat, "category_id");
        auto* row = new QListWidgetItem(name, category_list);
        row->setData(Qt::UserRole, id);
        if (const std::optional<int> n = _category_counts.count(cat_mode, id)) row->setData(Qt::UserRole + 1, *n);
    }
    // A filter typed in the box applies to the new rows as well.
    if (cat_filter_input && !cat_filter_input->text().isEmpty())
        _on_category_filter_text_changed(cat_filter_input->text());

    // 6. The first row is selected.
    if (category_list->count() > 0) {
        QListWidgetItem* first = category_list->item(0);
        category_list->setCurrentItem(first);
        on_category_selected(first);
    }
    // 7. A parked open may go now.
    _flush_pending_open(false);
}

// ---- selecting a category -------------------------------------------------------------------

void MainWindow::on_category_selected(QListWidgetItem* item) {
    if (!item || !category_list) return;
    // 1. The row's id and name.
    const QString id = item->data(Qt::UserRole).toString();
    const QString name = item->text();
    const bool searching = mode == QLatin1String("search");

    // 2. An adult category asks for the PIN every time.
    SettingsManager& settings = SettingsManager::instance();
    if (!searching && parental_enabled() && settings.get_bool(QStringLiteral("parental_control.lock_adult"), true) &&
        settings.is_adult_category(name)) {
        const QString asked_mode = mode;
        const bool accepted = _dialogs->ask_parental_pin();
        // The prompt ran its own event loop: the list may have been rebuilt
        // (a reload, a connection test, another answer), freeing |item|. Go on
        // only with the row of the same category in the list as it is now.
        item = nullptr;
        if (mode != asked_mode || !category_list) return;
        for (int i = 0; i < category_list->count(); ++i) {
            QListWidgetItem* row = category_list->item(i);
            if (row->data(Qt::UserRole).toString() == id && row->text() == name) {
                item = row;
                break;
            }
        }
        if (!accepted) {
            const QSignalBlocker block(category_list);
            QListWidgetItem* previous = nullptr;
            for (int i = 0; i < category_list->count() && _last_selected_category; ++i) {
                QListWidgetItem* row = category_list->item(i);
                if (row->data(Qt::UserRole).toString() == _last_selected_category->first &&
                    row->text() == _last_selected_category->second)
                    previous = row;
            }
            if (previous) {
                category_list->setCurrentItem(previous);
            } else {
                // No earlier row of this list: nothing stays marked, nothing is shown.
                category_list->setCurrentItem(nullptr);
                category_list->clearSelection();
            }
            return;
        }
        if (!item) return;  // the category is gone from the list
        if (category_list->currentItem() != item) {
            const QSignalBlocker block(category_list);
            category_list->setCurrentItem(item);
        }
    }

    // 3. The row is remembered; the episode view is left.
    _last_selected_category = std::make_pair(id, name);
    if (_seasons) _seasons->close_view();
    _details->show_list_details();

    // 4. The in-category box is emptied without filtering.
    if (cat_search_input) {
        const QSignalBlocker block(cat_search_input);
        cat_search_input->clear();
        cat_search_input->setPlaceholderText(category_search_placeholder(name));
    }
    if (cat_search_clear_btn) cat_search_clear_btn->hide();
    if (sort_combo) sort_combo->show();
    if (cat_search_frame) cat_search_frame->show();

    // 5. Search mode: a result tab shows its results.
    if (searching) {
        _current_loaded_series_list = _search->results_of(id);
        if (id == QLatin1String("live_res"))
            _set_card_dimensions_widescreen();
        else
            _set_card_dimensions_poster();
        _apply_active_filter_and_sort();
        return;
    }

    // 6. Catalogue mode: card shape and title.
    if (mode == QLatin1String("live"))
        _set_card_dimensions_widescreen();
    else
        _set_card_dimensions_poster();
    const QString title = display_upper(name);
    _set_row_title(title);

    // 7. A new token.
    const int token = ++_category_request_token;

    // 8. A list held in memory (from the index or an earlier fetch) shows at once.
    if (const std::optional<ItemList> held = _catalogue->category_items(mode, id)) {
        const int n = int((*held)->size());
        _set_row_title(QStringLiteral("%1 (%2)").arg(title).arg(n));
        item->setData(Qt::UserRole + 1, n);
        _streams_pending = false;
        _on_streams_loaded(token, *held);
        return;
    }

    // 9. Otherwise one request; the grid keeps its cards until the answer.
    _streams_pending = true;
    if (!api) {
        _on_single_category_fetched(token, id, nullptr, mode);
        return;
    }
    std::shared_ptr<XtreamAPI> client = api;
    const QString for_mode = mode;
    auto* task = new BackgroundTask([client, for_mode, id]() -> ItemList {
        const std::optional<ItemList> items = fetch_category_items(*client, for_mode, id);
        return items ? *items : ItemList();
    });
    connect(task->task_signals(), &TaskSignals::result, this, [this, token, id, for_mode](const QVariant& v) {
        _on_single_category_fetched(token, id, v.value<ItemList>(), for_mode);
    });
    connect(task->task_signals(), &TaskSignals::error, this, [this, token, id, for_mode](const QString&) {
        _on_single_category_fetched(token, id, nullptr, for_mode);
    });
    _start_task(task);
}

void MainWindow::_on_single_category_fetched(int token, const QString& category_id, ItemList items,
                                             const QString& for_mode) {
    const bool shown = for_mode == mode;
    // 1. A list that arrived is stored with its count; a failed request
    // stores nothing and keeps the old count, so the next selection asks again.
    if (items && is_catalogue_mode(for_mode)) {
        _catalogue->store_category_items(for_mode, category_id, items);
        const int n = int(items->size());
        _category_counts.set_count(for_mode, category_id, n);
        _save_category_counts();
        if (shown && category_list) {
            for (int i = 0; i < category_list->count(); ++i) {
                QListWidgetItem* row = category_list->item(i);
                if (row->data(Qt::UserRole).toString() != category_id) continue;
                row->setData(Qt::UserRole + 1, n);
                if (token == _category_request_token)
                    _set_row_title(QStringLiteral("%1 (%2)").arg(display_upper(row->text())).arg(n));
            }
            category_list->viewport()->update();
        }
    }
    if (!shown) return;
    // 2. The grid takes it (a stale token is dropped there).
    _on_streams_loaded(token, items ? items : empty_item_list());
    if (!items && token == _category_request_token) {
        _details->show_message(QString::fromUtf8("Kategori yüklenemedi"),
                               QString::fromUtf8("Sunucuya ulaşılamadı. Kategoriyi yeniden seçerek tekrar deneyin."));
    }
}

// ---- whole-catalogue index ------------------------------------------------------------------

void MainWindow::_start_background_indexing(const QString& index_mode) {
    if (!is_catalogue_mode(index_mode) || !api) return;
    if (_is_preloading[index_mode]) return;
    _is_preloading[index_mode] = true;
    std::shared_ptr<XtreamAPI> client = api;
    auto* task = new BackgroundTask([client, index_mode]() { return run_mode_index(*client, index_mode); });
    connect(task->task_signals(), &TaskSignals::result, this,
            [this](const QVariant& v) { _on_index_ready(v.value<ModeIndex>()); });
    connect(task->task_signals(), &TaskSignals::error, this, [this, index_mode](const QString&) {
        ModeIndex failed;
        failed.mode = index_mode;
        _on_index_ready(failed);
    });
    _start_task(task);
}

void MainWindow::_on_index_ready(const ModeIndex& index) {
    _is_preloading[index.mode] = false;
    // A failed request is not an empty catalogue: nothing is stored, and the
    // next search fetches the list itself.
    if (!index.ok) return;
    _catalogue->apply_index(index);
    _category_counts.merge(index.mode, index.counts);
    _save_category_counts();
    Q_EMIT category_counts_updated(index.mode, CategoryCounts::counts_json(index.counts));
}

void MainWindow::_on_category_counts_updated(const QString& counts_mode, const ordered_json& counts) {
    if (counts_mode != mode || !category_list || !counts.is_object()) return;
    for (int i = 0; i < category_list->count(); ++i) {
        QListWidgetItem* row = category_list->item(i);
        const auto it = counts.find(row->data(Qt::UserRole).toString().toStdString());
        if (it != counts.end() && it->is_number_integer()) row->setData(Qt::UserRole + 1, it->get<int>());
    }
    category_list->viewport()->update();
}

// ---- category-list filter -------------------------------------------------------------------

void MainWindow::_on_category_filter_text_changed(const QString& text) {
    if (cat_filter_clear_btn) cat_filter_clear_btn->setVisible(!text.isEmpty());
    if (!category_list) return;
    const QString query = _normalize_text(text.trimmed());
    for (int i = 0; i < category_list->count(); ++i) {
        QListWidgetItem* row = category_list->item(i);
        row->setHidden(!category_row_matches(row->text(), query));
    }
}

}  // namespace orvu
