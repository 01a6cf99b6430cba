// MainWindow: catalogue browsing entry points. The category list loads from
// the panel (or the window's cache) and the sort picker, card shapes and
// connection badge are set; the item lists, search, details, seasons and
// guide fill these entry points in their own files as they are built.
#include "mainwindow/main_window.h"

#include "core/api.h"
#include "core/background_task.h"
#include "core/i18n.h"
#include "mainwindow/browse_widgets.h"
#include "mainwindow/smooth_list.h"
#include "mainwindow/sort_combo.h"

#include <QFontMetrics>
#include <QLabel>
#include <QListWidgetItem>
#include <QPushButton>
#include <QSignalBlocker>

namespace orvu {

namespace {

// Fills the category list, sort picker, card sizes and connection badge of the main window.
// Category records come from the in-memory cache or from a background request, and both roads end
// in the same fill step, which turns each record into a row with its id and, where known, its item
// count. The cache is shared under _catalogue_lock, while the window's mode and
// _category_request_token decide whether a late answer may still touch the list. JSON fields are
// read as text, so an id sent as the number 12 and one sent as "12" give the same row id and find
// the same count.
QString json_text(const ordered_json& obj, const char* key) {
    if (!obj.is_object()) return {};
    const auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return {};
    if (it->is_string()) return QString::fromStdString(it->get<std::string>());
    if (it->is_number_integer()) return QString::number(it->get<long long>());
    if (it->is_number()) return QString::number(it->get<double>());
    return {};
}

}  // namespace

// The result holds an object for each of the three modes whatever the file contains: a missing
// file, or a mode stored as something other than an object, gives an empty one. Readers can
// therefore look up a category id without testing the mode's value first.
ordered_json MainWindow::_load_category_counts() {
    ordered_json counts = ordered_json::object();
    const std::optional<ordered_json> loaded = read_json_file(_category_counts_file);
    for (const char* m : {"vod", "series", "live"}) {
        const bool usable = loaded && loaded->is_object() && loaded->contains(m) && (*loaded)[m].is_object();
        counts[m] = usable ? (*loaded)[m] : ordered_json::object();
    }
    return counts;
}

void MainWindow::_load_categories() {
    if (!category_list) return;
    category_list->clear();
    // A copy of the mode, because the answer may arrive after the user has switched; the cache key
    // and the later comparison must both use the mode that was asked for. Modes without a
    // catalogue end here with the list emptied.
    const QString shown = mode;
    if (shown != QLatin1String("vod") && shown != QLatin1String("series") && shown != QLatin1String("live")) return;

    std::shared_ptr<const ordered_json> cached;
    {
        // The lock covers just the lookup and the copy of the pointer. The list behind it is const
        // and kept alive by the shared pointer, so the rows can be built without holding up other
        // users of the cache.
        std::lock_guard<std::mutex> guard(_catalogue_lock);
        const auto it = _categories_cache.find(shown);
        if (it != _categories_cache.end()) cached = it->second;
    }
    // Shared by the cached and the fetched road. It compares modes again because a fetched list
    // may belong to a mode that has been left, and it clears the list itself so that a second call
    // cannot double the rows.
    auto fill = [this](const QString& for_mode, const ordered_json& categories) {
        if (!category_list || mode != for_mode) return;
        category_list->clear();
        const ordered_json& counts = _category_counts.contains(for_mode.toStdString())
                                         ? _category_counts[for_mode.toStdString()]
                                         : ordered_json::object();
        if (!categories.is_array()) return;
        for (const ordered_json& cat : categories) {
            QString name = json_text(cat, "category_name");
            if (name.isEmpty()) name = QStringLiteral("Bilinmeyen");
            const QString id = json_text(cat, "category_id");
            auto* item = new QListWidgetItem(name, category_list);
            item->setData(Qt::UserRole, id);
            // Counts are keyed by the id as text. A category without a numeric count gets no value
            // in UserRole + 1, which keeps "unknown" apart from a real 0.
            const auto c = counts.find(id.toStdString());
            if (c != counts.end() && c->is_number()) item->setData(Qt::UserRole + 1, c->get<int>());
        }
        if (category_list->count() > 0) category_list->setCurrentRow(0);
    };
    if (cached) {
        fill(shown, *cached);
        return;
    }
    if (!api) return;

    // The task holds its own reference to the client, so replacing the window's api while the
    // request runs does not destroy the object in use.
    std::shared_ptr<XtreamAPI> client = api;
    auto* task = new BackgroundTask([client, shown]() -> ordered_json {
        if (shown == QLatin1String("vod")) return client->get_vod_categories();
        if (shown == QLatin1String("series")) return client->get_series_categories();
        return client->get_live_categories();
    });
    // Taken when the request starts and compared when it ends: if the counter has moved on by
    // then, the answer no longer belongs to what is shown.
    const int token = _category_request_token;
    connect(task->task_signals(), &TaskSignals::result, this, [this, shown, token, fill](const QVariant& v) {
        const ordered_json categories = v.value<ordered_json>();
        // Stored before the token is checked, so an answer that comes too late for the list still
        // spares the next visit to that mode a request. Anything but an array is left out of the
        // cache, and the next load asks again.
        if (categories.is_array()) {
            std::lock_guard<std::mutex> guard(_catalogue_lock);
            _categories_cache[shown] = std::make_shared<const ordered_json>(categories);
        }
        if (token != _category_request_token) return;
        fill(shown, categories);
        _sync_network_status();
    });
    _start_task(task);
}

void MainWindow::_start_background_indexing(const QString& mode_key) {}

void MainWindow::on_category_selected(QListWidgetItem* item) {}

void MainWindow::_on_category_counts_updated(const QString& mode_key, const ordered_json& counts) {}

void MainWindow::_populate_sort_combo() {
    if (!sort_combo) return;
    static const char* const kOrders[][2] = {{"default", "sort_default"},         {"name_az", "sort_name_az"},
                                             {"name_za", "sort_name_za"},         {"rating_desc", "sort_rating_desc"},
                                             {"rating_asc", "sort_rating_asc"},   {"year_desc", "sort_year_desc"},
                                             {"year_asc", "sort_year_asc"}};
    QString current = sort_combo->currentData().toString();
    if (current.isEmpty()) current = QStringLiteral("default");
    // The table's order matters: live channels are offered the first three entries, the default
    // and the two name orders, and the rating and year orders must stay behind them.
    const int count = mode == QLatin1String("live") ? 3 : 7;
    // Clearing and refilling would otherwise emit index changes for choices the user did not make.
    const QSignalBlocker block(sort_combo);
    sort_combo->clear();
    for (int i = 0; i < count; ++i)
        sort_combo->addItem(t(QString::fromLatin1(kOrders[i][1])), QString::fromLatin1(kOrders[i][0]));
    // The earlier order is kept if the new mode offers it. With "year_desc" chosen, a switch to
    // live finds no such entry, findData gives -1 and the picker falls back to index 0, "default".
    const int keep = sort_combo->findData(current);
    sort_combo->setCurrentIndex(keep >= 0 ? keep : 0);
}

void MainWindow::_on_sort_changed(int index) {}

void MainWindow::_set_card_dimensions_poster() {
    if (!card_list) return;
    // Posters are 2:3 (150 by 225). The grid cell is larger by 28 across and 37 down, which is the
    // room left for the gap and the text, so both sizes have to change together.
    card_list->setIconSize(QSize(150, 225));
    card_list->setGridSize(QSize(178, 262));
}

void MainWindow::_set_card_dimensions_widescreen() {
    if (!card_list) return;
    // Close to 16:9: 252 * 9 / 16 is 141.75, rounded to 142. The cell adds 24 across and 32 down.
    card_list->setIconSize(QSize(252, 142));
    card_list->setGridSize(QSize(276, 174));
}

void MainWindow::_set_row_title(const QString& text) {
    if (!row_title) return;
    row_title->setText(QFontMetrics(row_title->font()).elidedText(text, Qt::ElideRight, 640));
}

void MainWindow::_on_category_filter_text_changed(const QString& text) {
    if (cat_filter_clear_btn) cat_filter_clear_btn->setVisible(!text.isEmpty());
}

void MainWindow::_on_category_search_text_changed(const QString& text) {
    if (cat_search_clear_btn) cat_search_clear_btn->setVisible(!text.isEmpty());
}

void MainWindow::_on_search_text_changed(const QString& text) {
    // The token moves on with the keystroke itself, not when the timer fires, so a search begun
    // for the earlier text is already out of date during the wait. Starting the timer again
    // restarts its wait.
    ++_search_token;
    if (_search_debounce_timer) _search_debounce_timer->start();
}

void MainWindow::_perform_search() {}

void MainWindow::_on_search_completed(int token, const ordered_json& results) {}

void MainWindow::_setup_search_mode_ui() {
    if (search_box_frame) search_box_frame->show();
    if (cat_filter_frame) cat_filter_frame->hide();
    if (cat_title) cat_title->setText(t(QStringLiteral("search_categories_title")));
    if (category_list) {
        category_list->clear();
        for (const auto& [id, name] : _search_categories) {
            auto* item = new QListWidgetItem(name, category_list);
            // The result tabs use the same role for their id as category rows do, so code that
            // reads a selected row works for both.
            item->setData(Qt::UserRole, id);
        }
    }
}

void MainWindow::_build_search_suggestions() {}

void MainWindow::_retranslate_search_suggestions() {}

void MainWindow::_on_card_icon_ready(QListWidgetItem* item, const QIcon& icon) {
    if (item) item->setIcon(icon);
}

void MainWindow::_on_card_list_scroll(int value) {}

void MainWindow::on_item_clicked(QListWidgetItem* item) {}

void MainWindow::on_item_double_clicked(QListWidgetItem* item) {}

void MainWindow::open_item_from_home(const ordered_json& item, bool fullscreen) {}

void MainWindow::open_item_from_library(const ordered_json& item, const QString& origin) {}

void MainWindow::toggle_favorite_item(const ordered_json& item, QListWidget* source_list) {}

void MainWindow::_on_hero_fav_clicked() {}

void MainWindow::_update_hero_details_instant(const ordered_json& item) {}

void MainWindow::_request_item_details(const ordered_json& item) {}

void MainWindow::_on_hero_resized(int width, int height) {}

void MainWindow::_on_hero_fade_out_finished() {}

void MainWindow::_on_hero_content_fade_finished() {}

void MainWindow::_on_hero_content_opacity_step(const QVariant& value) {}

void MainWindow::_build_season_dropdown() {}

void MainWindow::_select_season(const QString& season_key) { _active_season = season_key; }

void MainWindow::_on_season_combo_changed(int index) {}

void MainWindow::_back_to_series_list() {}

void MainWindow::_sync_network_status() {
    if (!network_status_badge) return;
    if (!api) {
        network_status_badge->set_status(QStringLiteral("online"));
        return;
    }
    // The ban is tested first, so it is the state shown when the client is also serving from its
    // cache.
    if (api->is_ip_banned())
        network_status_badge->set_status(QStringLiteral("ip_banned"));
    else if (api->is_cache_mode())
        network_status_badge->set_status(QStringLiteral("offline"));
    else
        network_status_badge->set_status(QStringLiteral("online"));
}

void MainWindow::_toggle_offline_banner() {}

}  // namespace orvu
