// CatalogueBrowser: the category panel and the catalogue behind it: the
// category list of the shown mode, the parental rules on that road, one
// category's items (from the whole-catalogue index or one request), the index
// itself and the item counts kept in category_counts.json.
#include "mainwindow/catalogue_browser.h"

#include "core/api.h"
#include "core/background_task.h"
#include "core/i18n.h"
#include "core/item_text.h"
#include "core/settings_manager.h"
#include "core/text_case.h"
#include "catalogue/grid_logic.h"
#include "mainwindow/navigation_logic.h"
#include "mainwindow/task_runner.h"
#include "mainwindow/window_dialogs.h"
#include "ui/smooth_list.h"

#include <QLineEdit>
#include <QListWidget>
#include <QListWidgetItem>
#include <QPushButton>
#include <QSignalBlocker>

namespace orvu {

namespace {

bool parental_enabled() { return SettingsManager::instance().get_bool(QStringLiteral("parental_control.enabled"), false); }

bool is_other_row(const QListWidgetItem* row) { return row && row->data(CatalogueBrowser::OTHER_ROW_ROLE).toBool(); }

bool same_items(const ItemList& a, const ItemList& b) {
    if (a == b) return true;
    if (!a || !b || a->size() != b->size()) return false;
    for (size_t i = 0; i < a->size(); ++i)
        if ((*a)[i].to_json() != (*b)[i].to_json()) return false;
    return true;
}

}  // namespace

CatalogueBrowser::CatalogueBrowser(Parts parts, Host& host, QObject* parent)
    : QObject(parent), _parts(std::move(parts)), _host(host), _counts(_parts.counts_file) {
    _counts.load();
    for (const char* m : {"vod", "series", "live"}) _is_preloading[QString::fromLatin1(m)] = false;
}

void CatalogueBrowser::attach(SmoothListWidget* list, QLineEdit* filter_input, QPushButton* filter_clear) {
    _list = list;
    _filter_input = filter_input;
    _filter_clear = filter_clear;
    if (_filter_input)
        connect(_filter_input, &QLineEdit::textChanged, this, &CatalogueBrowser::_on_category_filter_text_changed);
    if (!list) return;
    connect(list, &QListWidget::itemClicked, this, &CatalogueBrowser::on_category_selected);
    connect(list, &SmoothListWidget::return_pressed, this, &CatalogueBrowser::on_category_selected);
    connect(list, &SmoothListWidget::current_moved_by_key, this, &CatalogueBrowser::_on_current_moved_by_key);
}

bool CatalogueBrowser::_asks_for_pin(const QString& category_name) const {
    SettingsManager& settings = SettingsManager::instance();
    return _host.current_mode() != QLatin1String("search") && parental_enabled() &&
           settings.get_bool(QStringLiteral("parental_control.lock_adult"), true) &&
           settings.is_adult_category(category_name);
}

void CatalogueBrowser::_on_current_moved_by_key(QListWidgetItem* item) {
    if (!item || item->isHidden() || _asks_for_pin(item->text())) return;
    on_category_selected(item);
}

ShownCategory CatalogueBrowser::shown_category() const {
    ShownCategory shown;
    const QListWidgetItem* row = _list ? _list->currentItem() : nullptr;
    if (!row) return shown;
    shown.id = row->data(Qt::UserRole).toString();
    shown.title = row->text();
    shown.current = true;
    shown.selected = row->isSelected();
    return shown;
}

void CatalogueBrowser::rename_rows(const QString& id, const QString& name) {
    if (!_list) return;
    for (int i = 0; i < _list->count(); ++i)
        if (_list->item(i)->data(Qt::UserRole).toString() == id) _list->item(i)->setText(name);
    _list->viewport()->update();
}

void CatalogueBrowser::set_row_count(const QString& id, int count) {
    if (!_list) return;
    for (int i = 0; i < _list->count(); ++i)
        if (_list->item(i)->data(Qt::UserRole).toString() == id) _list->item(i)->setData(Qt::UserRole + 1, count);
    _list->viewport()->update();
}

void CatalogueBrowser::reset_row_counts() {
    if (!_list) return;
    for (int i = 0; i < _list->count(); ++i) _list->item(i)->setData(Qt::UserRole + 1, 0);
    _list->viewport()->update();
}

std::optional<QString> CatalogueBrowser::select_row_quietly(const QString& id) {
    if (!_list) return std::nullopt;
    const QSignalBlocker block(_list);
    for (int i = 0; i < _list->count(); ++i) {
        if (_list->item(i)->data(Qt::UserRole).toString() != id) continue;
        _list->setCurrentRow(i);
        return _list->item(i)->text();
    }
    return std::nullopt;
}

bool CatalogueBrowser::is_preloading(const QString& mode) const {
    const auto it = _is_preloading.find(mode);
    return it != _is_preloading.end() && it->second;
}

// ---- counts file -----------------------------------------------------------------------

void CatalogueBrowser::save_counts() {
    _counts.save();  // a failed write keeps the counts in memory; badges go on
}

// ---- category list ---------------------------------------------------------------------

void CatalogueBrowser::load_categories() {
    // 1. Empty list and grid; the details pane shows the loading state.
    if (_list) _list->clear();
    _last_selected.reset();
    _other = empty_item_list();
    _empty_section_mode.clear();
    _host.empty_grid();
    _host.show_details_loading();

    // 2. Categories held in memory are shown at once.
    const QString shown = _host.current_mode();
    if (CategoryList cached = _parts.catalogue->categories(shown)) {
        on_categories_loaded(cached, shown);
        return;
    }
    // 3. Otherwise they are requested.
    if (!_parts.api || !is_catalogue_mode(shown)) {
        on_categories_loaded(nullptr, shown);
        return;
    }
    std::shared_ptr<XtreamAPI> client = _parts.api;
    // The worker fills |fault|; the GUI thread reads it once the result has arrived.
    auto fault = std::make_shared<PanelFault>(PanelFault::None);
    auto* task = new BackgroundTask([client, shown, fault]() { return fetch_categories(*client, shown, fault.get()); });
    connect(task->task_signals(), &TaskSignals::result, this, [this, shown, fault](const QVariant& v) {
        _last_fault = *fault;
        on_categories_loaded(v.value<CategoryList>(), shown);
    });
    connect(task->task_signals(), &TaskSignals::error, this, [this, shown](const QString&) {
        _last_fault = PanelFault::Other;
        on_categories_loaded(nullptr, shown);
    });
    _parts.tasks->start(task);
}

void CatalogueBrowser::on_categories_loaded(CategoryList categories, const QString& for_mode) {
    const QString mode = _host.current_mode();
    const QString cat_mode = for_mode.isEmpty() ? mode : for_mode;
    const bool empty_section = categories && categories->is_array() && categories->empty();
    // An empty category list with items in the section (all outside every
    // category) shows their row alone.
    const bool items_without_category =
        empty_section && cat_mode == mode && !_parts.catalogue->items_outside(cat_mode, *categories)->empty();
    // 1. Nothing usable: not stored; the next load asks again.
    if (!categories || !categories->is_array() || (categories->empty() && !items_without_category)) {
        if (cat_mode == mode) {
            _empty_section_mode = empty_section ? cat_mode : QString();
            if (empty_section) {
                // The provider sells nothing of this kind: said as such.
                _host.show_details_message(t(QStringLiteral("section_empty_title")),
                                           t(QStringLiteral("section_empty_") + cat_mode));
            } else if (_last_fault == PanelFault::WebPage) {
                _host.show_details_message(t(QStringLiteral("list_err_page_title")), t(QStringLiteral("list_err_page")));
            } else {
                _host.show_details_message(QString::fromUtf8("Kategori Bulunamadı"),
                                           QString::fromUtf8("Sunucudan kategori listesi alınamadı."));
            }
            // The page's own title, not the one of the page before.
            const QString title_key = page_title_key(cat_mode);
            if (!title_key.isEmpty())
                _host.set_row_title(QStringLiteral("%1 (0)").arg(display_upper(t(title_key))));
            _host.no_category_shown();
            _streams_pending = false;
            _host.flush_pending_open(true);
        }
        return;
    }
    // 2. Stored; shown only while its mode is the shown one.
    if (!categories->empty()) _parts.catalogue->store_categories(cat_mode, categories);
    if (cat_mode != mode || !_list) return;
    _empty_section_mode = categories->empty() ? cat_mode : QString();

    // 3-5. The rows, adult categories left out when parental control hides them.
    _list->clear();
    _last_selected.reset();
    _host.sync_network_status();
    SettingsManager& settings = SettingsManager::instance();
    const bool hide_adult = parental_enabled() && settings.get_bool(QStringLiteral("parental_control.hide_adult"), false);
    for (const ordered_json& cat : *categories) {
        if (!cat.is_object()) continue;
        QString name = record_field_text(cat, "category_name");
        if (hide_adult && settings.is_adult_category(name)) continue;
        if (name.isEmpty()) name = QStringLiteral("Bilinmeyen");
        const QString id = record_field_text(cat, "category_id");
        auto* row = new QListWidgetItem(name, _list);
        row->setData(Qt::UserRole, id);
        if (const std::optional<int> n = _counts.count(cat_mode, id)) row->setData(Qt::UserRole + 1, *n);
    }
    _sync_other_row(*categories);
    // A filter typed in the box applies to the new rows as well.
    if (_filter_input && !_filter_input->text().isEmpty()) _on_category_filter_text_changed(_filter_input->text());

    // 6. The first row is selected.
    if (_list->count() > 0) {
        QListWidgetItem* first = _list->item(0);
        _list->setCurrentItem(first);
        on_category_selected(first);
    }
    // 7. A parked open may go now.
    _host.flush_pending_open(false);
}

// ---- selecting a category -------------------------------------------------------------------

void CatalogueBrowser::on_category_selected(QListWidgetItem* item) {
    if (!item || !_list) return;
    const QString mode = _host.current_mode();
    // 1. The row's id and name.
    const QString id = item->data(Qt::UserRole).toString();
    const QString name = item->text();
    const bool searching = mode == QLatin1String("search");

    // 2. An adult category asks for the PIN every time.
    if (_asks_for_pin(name)) {
        const QString asked_mode = mode;
        const bool accepted = _parts.dialogs->ask_parental_pin();
        // The prompt ran its own event loop: the list may have been rebuilt
        // (a reload, a connection test, another answer), freeing |item|. Go on
        // only with the row of the same category in the list as it is now.
        item = nullptr;
        if (_host.current_mode() != asked_mode || !_list) return;
        for (int i = 0; i < _list->count(); ++i) {
            QListWidgetItem* row = _list->item(i);
            if (row->data(Qt::UserRole).toString() == id && row->text() == name) {
                item = row;
                break;
            }
        }
        if (!accepted) {
            const QSignalBlocker block(_list);
            QListWidgetItem* previous = nullptr;
            for (int i = 0; i < _list->count() && _last_selected; ++i) {
                QListWidgetItem* row = _list->item(i);
                if (row->data(Qt::UserRole).toString() == _last_selected->first &&
                    row->text() == _last_selected->second)
                    previous = row;
            }
            if (previous) {
                _list->setCurrentItem(previous);
            } else {
                // No earlier row of this list: nothing stays marked, nothing is shown.
                _list->setCurrentItem(nullptr);
                _list->clearSelection();
            }
            return;
        }
        if (!item) return;  // the category is gone from the list
        if (_list->currentItem() != item) {
            const QSignalBlocker block(_list);
            _list->setCurrentItem(item);
        }
    }

    // 3. The row is remembered; the episode view is left.
    _last_selected = std::make_pair(id, name);
    // 4. The in-category box is emptied without filtering.
    _host.category_chosen(name);

    // 5. Search mode: a result tab shows its results.
    if (searching) {
        _host.show_search_tab(id);
        return;
    }

    // 6. Catalogue mode: card shape and title.
    _host.set_wide_cards(mode == QLatin1String("live"));
    const QString title = display_upper(name);
    _host.set_row_title(title);

    // 7. A new token.
    const int token = ++_request_token;

    // 8. A list held in memory (from the index or an earlier fetch) shows at once.
    std::optional<ItemList> held;
    if (is_other_row(item)) held = _other;
    else held = _parts.catalogue->category_items(mode, id);
    if (held) {
        _show_held(item, token, *held);
        return;
    }

    // 9. Otherwise one request; the grid keeps its cards until the answer.
    _streams_pending = true;
    if (!_parts.api) {
        _last_fault = PanelFault::Unreachable;
        _on_single_category_fetched(token, id, nullptr, mode);
        return;
    }
    std::shared_ptr<XtreamAPI> client = _parts.api;
    const QString for_mode = mode;
    auto fault = std::make_shared<PanelFault>(PanelFault::None);
    auto* task = new BackgroundTask([client, for_mode, id, fault]() -> ItemList {
        const std::optional<ItemList> items = fetch_category_items(*client, for_mode, id, fault.get());
        return items ? *items : ItemList();
    });
    connect(task->task_signals(), &TaskSignals::result, this, [this, token, id, for_mode, fault](const QVariant& v) {
        _last_fault = *fault;
        _on_single_category_fetched(token, id, v.value<ItemList>(), for_mode);
    });
    connect(task->task_signals(), &TaskSignals::error, this, [this, token, id, for_mode](const QString&) {
        _last_fault = PanelFault::Other;
        _on_single_category_fetched(token, id, nullptr, for_mode);
    });
    _parts.tasks->start(task);
}

// The grid shows |items|, held in memory for |row|, at once; the header and
// the row take its count.
void CatalogueBrowser::_show_held(QListWidgetItem* row, int token, const ItemList& items) {
    const int n = int(items->size());
    _host.set_row_title(QStringLiteral("%1 (%2)").arg(display_upper(row->text())).arg(n));
    row->setData(Qt::UserRole + 1, n);
    _streams_pending = false;
    _host.show_streams(token, items);
}

void CatalogueBrowser::_on_single_category_fetched(int token, const QString& category_id, ItemList items,
                                                   const QString& for_mode) {
    const bool shown = for_mode == _host.current_mode();
    // 1. A list that arrived is stored with its count; a failed request
    // stores nothing and keeps the old count, so the next selection asks again.
    if (items && is_catalogue_mode(for_mode)) {
        _parts.catalogue->store_category_items(for_mode, category_id, items);
        const int n = int(items->size());
        _counts.set_count(for_mode, category_id, n);
        save_counts();
        if (shown && _list) {
            for (int i = 0; i < _list->count(); ++i) {
                QListWidgetItem* row = _list->item(i);
                if (row->data(Qt::UserRole).toString() != category_id) continue;
                row->setData(Qt::UserRole + 1, n);
                if (token == _request_token)
                    _host.set_row_title(QStringLiteral("%1 (%2)").arg(display_upper(row->text())).arg(n));
            }
            _list->viewport()->update();
        }
    }
    if (!shown) return;
    // 2. The grid takes it (a stale token is dropped there).
    _host.show_streams(token, items ? items : empty_item_list());
    if (!items && token == _request_token) {
        // "Could not be reached" only when nothing answered.
        const PanelFault fault = _last_fault;
        if (fault == PanelFault::WebPage)
            _host.show_details_message(t(QStringLiteral("list_err_page_title")), t(QStringLiteral("list_err_page")));
        else if (fault == PanelFault::Unreachable || fault == PanelFault::None)
            _host.show_details_message(
                QString::fromUtf8("Kategori yüklenemedi"),
                QString::fromUtf8("Sunucuya ulaşılamadı. Kategoriyi yeniden seçerek tekrar deneyin."));
        else
            _host.show_details_message(QString::fromUtf8("Kategori yüklenemedi"), t(QStringLiteral("list_err_server")));
    }
}

// ---- whole-catalogue index ------------------------------------------------------------------

void CatalogueBrowser::start_background_indexing(const QString& index_mode) {
    if (!is_catalogue_mode(index_mode) || !_parts.api) return;
    if (_is_preloading[index_mode]) return;
    _is_preloading[index_mode] = true;
    std::shared_ptr<XtreamAPI> client = _parts.api;
    auto* task = new BackgroundTask([client, index_mode]() { return run_mode_index(*client, index_mode); });
    connect(task->task_signals(), &TaskSignals::result, this,
            [this](const QVariant& v) { _on_index_ready(v.value<ModeIndex>()); });
    connect(task->task_signals(), &TaskSignals::error, this, [this, index_mode](const QString&) {
        ModeIndex failed;
        failed.mode = index_mode;
        _on_index_ready(failed);
    });
    _parts.tasks->start(task);
}

void CatalogueBrowser::_on_index_ready(const ModeIndex& index) {
    _is_preloading[index.mode] = false;
    // A failed request is not an empty catalogue: nothing is stored, and the
    // next search fetches the list itself.
    if (!index.ok) return;
    _parts.catalogue->apply_index(index);
    _counts.merge(index.mode, index.counts);
    save_counts();
    _on_category_counts_updated(index.mode, index.counts);
    // The items outside every category are known now.
    if (index.mode != _host.current_mode() || !_list) return;
    if (_empty_section_mode == index.mode) {
        static const ordered_json none = ordered_json::array();
        if (!_parts.catalogue->items_outside(index.mode, none)->empty())
            on_categories_loaded(std::make_shared<const ordered_json>(none), index.mode);
    } else if (const CategoryList shown = _parts.catalogue->categories(index.mode)) _sync_other_row(*shown);
}

void CatalogueBrowser::_sync_other_row(const ordered_json& categories) {
    if (!_list) return;
    const ItemList before = _other;
    _other = _parts.catalogue->items_outside(_host.current_mode(), categories);
    QListWidgetItem* row = nullptr;
    for (int i = _list->count() - 1; i >= 0 && !row; --i)
        if (is_other_row(_list->item(i))) row = _list->item(i);
    // The row shown in the grid shows what the new index knows of it.
    if (row && row->isSelected() && _list->currentItem() == row && !same_items(before, _other))
        _show_held(row, ++_request_token, _other);
    if (_other->empty()) {
        if (row && !row->isSelected()) delete row;
        return;
    }
    if (!row) {
        row = new QListWidgetItem(t(QStringLiteral("category_other")), _list);
        row->setData(OTHER_ROW_ROLE, true);
        // Hidden as the other rows are while a filter is typed.
        if (_filter_input && !_filter_input->text().isEmpty())
            row->setHidden(!category_row_matches(row->text(), _normalize_text(_filter_input->text().trimmed())));
    }
    row->setData(Qt::UserRole + 1, int(_other->size()));
    _list->viewport()->update();
}

void CatalogueBrowser::_on_category_counts_updated(const QString& counts_mode, const std::map<QString, int>& counts) {
    if (counts_mode != _host.current_mode() || !_list) return;
    for (int i = 0; i < _list->count(); ++i) {
        QListWidgetItem* row = _list->item(i);
        const auto it = counts.find(row->data(Qt::UserRole).toString());
        if (it != counts.end()) row->setData(Qt::UserRole + 1, it->second);
    }
    _list->viewport()->update();
}

// ---- category-list filter -------------------------------------------------------------------

void CatalogueBrowser::_on_category_filter_text_changed(const QString& text) {
    if (_filter_clear) _filter_clear->setVisible(!text.isEmpty());
    if (!_list) return;
    const QString query = _normalize_text(text.trimmed());
    for (int i = 0; i < _list->count(); ++i) {
        QListWidgetItem* row = _list->item(i);
        row->setHidden(!category_row_matches(row->text(), query));
    }
}

}  // namespace orvu
