// MainWindow: what happens when the user picks an item: a click shows it in
// the details pane, a double click plays it or drills into the series, the
// home and library pages route opens here (parked while the mode loads), and
// the hearts toggle favourites.
#include "mainwindow/main_window.h"

#include "core/background_task.h"
#include "core/api.h"
#include "core/stores.h"
#include "ui/card_delegate.h"
#include "mainwindow/details_pane.h"
#include "mainwindow/navigation_logic.h"
#include "ui/smooth_list.h"

#include <QComboBox>
#include <QFrame>
#include <QListWidgetItem>
#include <QStackedWidget>

#include <cstdio>
#include <exception>
#include <limits>

namespace orvu {

namespace {

QString text_of(const ordered_json& record, const char* key) {
    if (!record.is_object()) return QString();
    const auto it = record.find(key);
    if (it == record.end() || it->is_null()) return QString();
    if (it->is_string()) return QString::fromStdString(it->get<std::string>());
    return id_text_of(*it);
}

// The record's id in its normal form, as ids are compared.
QString id_of(const ordered_json& record) {
    return record.is_object() ? id_text_of(record.value("id", ordered_json())) : QString();
}

QString type_of(const ordered_json& record) { return text_of(record, "type"); }

ordered_json record_of(const QListWidgetItem* row) {
    if (!row) return nullptr;
    const QVariant v = row->data(Qt::UserRole);
    if (v.userType() != qMetaTypeId<ordered_json>()) return nullptr;
    return v.value<ordered_json>();
}

// The first season: the lowest key of decimal digits, other keys after them.
QString first_season_key(const ordered_json& episodes) {
    QString best;
    long long best_rank = std::numeric_limits<long long>::max();
    for (auto it = episodes.begin(); it != episodes.end(); ++it) {
        const QString key = QString::fromStdString(it.key());
        bool numeric = !key.isEmpty();
        for (QChar c : key) numeric = numeric && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        const long long rank = numeric && key.size() < 10 ? key.toLongLong() : 9999;
        if (rank < best_rank) {
            best_rank = rank;
            best = key;
        }
    }
    return best;
}

}  // namespace

// ---- clicks on cards ----------------------------------------------------------------------

void MainWindow::on_item_clicked(QListWidgetItem* item) {
    // 1-2. The card's record becomes the current item.
    const ordered_json record = record_of(item);
    if (!record.is_object()) return;
    _details->set_current_item(record);
    // 3. Another series: its episode lists are let go.
    if (type_of(record) == QLatin1String("series") && id_of(record) != _seasons->series_id()) {
        _seasons->forget_lists();
        _seasons->hide_season_combo();
    }
    // 4. The details pane follows.
    _details->_update_hero_details_instant(record);
}

void MainWindow::on_item_double_clicked(QListWidgetItem* item) {
    const ordered_json record = record_of(item);
    if (!record.is_object()) return;
    const QString type = type_of(record);
    if (type == QLatin1String("series")) {
        _seasons->set_series(record);
        const bool same = !_seasons->series_id().isEmpty() && _seasons->series_id() == id_of(record);
        const ordered_json& held = _seasons->episodes();
        if (same && held.is_object() && !held.empty() && held.contains("1")) {
            _seasons->_build_season_dropdown();
            _seasons->_select_season(first_season_key(held));
            return;
        }
        _seasons->forget_lists();
        _seasons->set_drill_down_on_load(true);
        _details->_request_item_details(record);
        return;
    }
    if (type == QLatin1String("episode")) {
        _details->set_current_item(record);
        QString ext = text_of(record, "ext");
        if (ext.isEmpty()) ext = QStringLiteral("mp4");
        QString title = text_of(record, "full_title");
        if (title.isEmpty()) title = text_of(record, "name");
        if (title.isEmpty()) title = QString::fromUtf8("Bölüm");
        const auto id = record.find("id");
        const QString url = api && id != record.end() ? api->get_series_episode_url(*id, ext) : QString();
        _start_playback(url, title);
        return;
    }
    if (type == QLatin1String("vod") || type == QLatin1String("live")) {
        _details->set_current_item(record);
        play_current_item();
    }
}

// ---- routed opens ------------------------------------------------------------------------------

void MainWindow::open_item_from_home(const ordered_json& item, bool fullscreen) {
    if (!item.is_object() || !home_open_accepts(type_of(item))) return;
    _open_item(item, fullscreen, QStringLiteral("home"));
}

void MainWindow::open_item_from_library(const ordered_json& item, const QString& origin) {
    if (!item.is_object() || !library_open_accepts(type_of(item))) return;
    _open_item(item, false, normalize_open_origin(origin));
}

void MainWindow::_open_item(const ordered_json& item, bool fullscreen, const QString& origin) {
    // 1-2. The item's browse mode (this empties a parked open).
    const QString target = open_target_mode(item);
    switch_mode(target);
    // 3. Parked while that mode still loads.
    if (mode == target && _mode_load_pending(target)) {
        PendingOpen open;
        open.data = item;
        open.fullscreen = fullscreen;
        open.origin = origin;
        open.mode = target;
        _pending_open.park(std::move(open), [this] { _flush_pending_open(true); });
        return;
    }
    // 4. Otherwise at once.
    _open_item_now(item, fullscreen, origin);
}

bool MainWindow::_mode_load_pending(const QString& load_mode) const {
    if (!is_catalogue_mode(load_mode)) return false;
    return !_catalogue->categories(load_mode) || _streams_pending;
}

void MainWindow::_flush_pending_open(bool force) {
    PendingOpen open;
    const auto result = _pending_open.flush(mode, force, _mode_load_pending(mode), &open);
    if (result != PendingOpenSlot::FlushResult::Open) return;
    _streams_pending = false;
    _open_item_now(open.data, open.fullscreen, open.origin);
}

void MainWindow::_open_item_now(const ordered_json& item, bool fullscreen, const QString& origin) {
    // 1. The details pane shows the item.
    _details->set_current_item(item);
    _details->_update_hero_details_instant(item);
    const QString type = type_of(item);
    // 2. A series opens in its first season's episode view once its details arrive.
    if (type == QLatin1String("series")) {
        _seasons->set_series(item);
        _seasons->forget_lists();
        _seasons->set_drill_down_on_load(true);
        _details->_request_item_details(item);
        return;
    }
    // 3. Anything else plays; leaving the player returns to |origin|.
    if (origin == QLatin1String("home"))
        _home_play_pending = true;
    else
        _library_play_pending = origin;
    try {
        play_current_item();
    } catch (...) {
        _home_play_pending = false;
        _library_play_pending.clear();
        throw;
    }
    _home_play_pending = false;
    _library_play_pending.clear();
    // 4. An episode brings its series' episode lists for the player's navigation.
    if (type == QLatin1String("episode")) {
        const auto sid = item.find("series_id");
        if (sid != item.end() && !id_text_of(*sid).isEmpty()) _prime_series_episodes(*sid, text_of(item, "series_name"));
    }
    // 5. Full screen when asked.
    if (fullscreen) _enter_player_fullscreen();
}

void MainWindow::_prime_series_episodes(const ordered_json& series_id, const QString& series_name) {
    const QString id = id_text_of(series_id);
    if (id.isEmpty()) return;
    ordered_json series = ordered_json::object();
    series["type"] = "series";
    series["id"] = series_id;
    series["name"] = series_name.toStdString();
    _seasons->set_series(series);
    // Lists held for another series are not this one's: they go now, so that
    // nothing takes them for its episodes before its own details arrive.
    _seasons->expect_lists_of(id);
    _seasons->set_drill_down_on_load(false);
    try {
        _details->_request_item_details(series);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "[Home] bölüm listesi yüklenemedi: %s\n", e.what());
    }
}

void MainWindow::_enter_player_fullscreen() {
    if (!_player_page_active()) return;
    if (_is_fullscreen()) return;
    toggle_fullscreen();
}

// ---- favourites ------------------------------------------------------------------------------

void MainWindow::toggle_favorite_item(const ordered_json& item, QListWidget* source_list) {
    // 1. Nothing to toggle.
    if (!item.is_object() || item.empty() || !favorites_manager) return;
    // 2. The bucket: the item's kind, an episode counts under the browse mode.
    QString bucket = type_of(item);
    if (bucket != QLatin1String("vod") && bucket != QLatin1String("series") && bucket != QLatin1String("live"))
        bucket = mode;
    const bool now_favorite = favorites_manager->toggle_favorite(bucket, item);
    const QString identity = store_item_key(item);

    // 3. The heart of the grid it was toggled from.
    QListWidget* target = source_list ? source_list : static_cast<QListWidget*>(card_list);
    if (target)
        if (auto* delegate = qobject_cast<SmoothCardDelegate*>(target->itemDelegate()))
            delegate->trigger_fav_anim(identity, now_favorite);
    // 4. The hero heart, when it shows the same item.
    _details->heart_follows(identity, now_favorite);
    // 5. Every grid showing it repaints.
    if (card_list) card_list->viewport()->update();
    if (target && target != card_list) target->viewport()->update();
    // 6. The library pages follow.
    _on_library_data_changed(QStringLiteral("favorites"));
}

void MainWindow::_on_hero_fav_clicked() {
    if (_details->current_item().is_object()) toggle_favorite_item(_details->current_item(), nullptr);
}

}  // namespace orvu
