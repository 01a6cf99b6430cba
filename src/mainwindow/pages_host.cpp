// PagesHost: the home and library pages' host, the open router and the favourite toggle.
#include "mainwindow/pages_host.h"

#include "catalogue/content_item.h"
#include "core/stores.h"
#include "home/home_page.h"
#include "library/library_pages.h"
#include "ui/card_delegate.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QStackedWidget>

#include <cstdio>
#include <exception>

namespace orvu {

namespace {

// A record of a list item (ordered_json or a Qt map) as ordered_json.
ordered_json record_from_variant(const QVariant& record) {
    if (record.canConvert<ordered_json>() && record.userType() == qMetaTypeId<ordered_json>())
        return record.value<ordered_json>();
    if (record.type() == QVariant::Map || record.type() == QVariant::Hash) {
        const QByteArray bytes = QJsonDocument(QJsonObject::fromVariantMap(record.toMap())).toJson(QJsonDocument::Compact);
        if (auto parsed = parse_json(bytes)) return *parsed;
    }
    return nullptr;
}

}  // namespace

PagesHost::PagesHost(Parts parts, Shell& shell, QObject* parent)
    : QObject(parent), _parts(std::move(parts)), _shell(shell) {
    setObjectName(QStringLiteral("PagesHost"));
}

void PagesHost::attach_pages(HomePage* home, FavoritesPage* favorites, HistoryPage* history) {
    _home = home;
    _favorites = favorites;
    _history = history;
}

// ---- navigation between the pages ---------------------------------------------------------

void PagesHost::show_home() {
    if (!_home) return;
    _shell.show_stack_page(QStringLiteral("home"), _home);
    _home->refresh();
}

LibraryPage* PagesHost::library_page(const QString& key) const {
    if (key == QLatin1String("favorites")) return _favorites;
    return _history;
}

void PagesHost::show_library_page(const QString& key) {
    LibraryPage* page = library_page(key);
    if (!page) return;
    _shell.show_stack_page(key, page);
    page->refresh(true);
}

QString PagesHost::page_key_of(const QWidget* current) const {
    if (!current) return QString();
    if (current == _home) return QStringLiteral("home");
    if (current == _favorites) return QStringLiteral("favorites");
    if (current == _history) return QStringLiteral("history");
    return QString();
}

void PagesHost::on_library_data_changed(const QString& kind) {
    if (_favorites) _favorites->on_data_changed(kind);
    if (_history) _history->on_data_changed(kind);
}

// ---- routed opens ------------------------------------------------------------------------------

void PagesHost::switch_mode(const QString& key) { _shell.switch_mode(key); }

void PagesHost::open_item_from_home(const ordered_json& item, bool fullscreen) {
    if (!item.is_object() || !home_open_accepts(open_record_text(item, "type"))) return;
    _open_item(item, fullscreen, QStringLiteral("home"));
}

void PagesHost::open_item_from_library(const ordered_json& item, const QString& origin) {
    if (!item.is_object() || !library_open_accepts(open_record_text(item, "type"))) return;
    _open_item(item, false, normalize_open_origin(origin));
}

void PagesHost::_open_item(const ordered_json& item, bool fullscreen, const QString& origin) {
    // 1-2. The item's browse mode (this empties a parked open).
    const QString target = open_target_mode(item);
    _shell.switch_mode(target);
    // 3. Parked while that mode still loads.
    if (_shell.mode() == target && _shell.mode_load_pending(target)) {
        PendingOpen open;
        open.data = item;
        open.fullscreen = fullscreen;
        open.origin = origin;
        open.mode = target;
        park_open(std::move(open));
        return;
    }
    // 4. Otherwise at once.
    open_item_now(item, fullscreen, origin);
}

void PagesHost::park_open(PendingOpen open) {
    _pending_open.park(std::move(open), [this] { flush_pending_open(true); });
}

void PagesHost::flush_pending_open(bool force) {
    PendingOpen open;
    const QString current = _shell.mode();
    const auto result = _pending_open.flush(current, force, _shell.mode_load_pending(current), &open);
    if (result != PendingOpenSlot::FlushResult::Open) return;
    _shell.end_streams_pending();
    open_item_now(open.data, open.fullscreen, open.origin);
}

void PagesHost::open_item_now(const ordered_json& item, bool fullscreen, const QString& origin) {
    // 1. The details pane shows the item.
    _shell.show_in_details(item);
    const QString type = open_record_text(item, "type");
    // 2. A series opens in its first season's episode view once its details arrive.
    if (type == QLatin1String("series")) {
        _shell.open_series(item);
        return;
    }
    // 3. Anything else plays; leaving the player returns to |origin|.
    if (origin == QLatin1String("home"))
        _home_play_pending = true;
    else
        _library_play_pending = origin;
    try {
        _shell.play_current_item();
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
        if (sid != item.end() && !id_text_of(*sid).isEmpty()) _prime_series_episodes(*sid, open_record_text(item, "series_name"));
    }
    // 5. Full screen when asked.
    if (fullscreen) _shell.enter_player_fullscreen();
}

void PagesHost::_prime_series_episodes(const ordered_json& series_id, const QString& series_name) {
    const QString id = id_text_of(series_id);
    if (id.isEmpty()) return;
    ordered_json series = ordered_json::object();
    series["type"] = "series";
    series["id"] = series_id;
    series["name"] = series_name.toStdString();
    try {
        _shell.load_episode_lists(series);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "[Home] bölüm listesi yüklenemedi: %s\n", e.what());
    }
}

void PagesHost::take_pending_return(bool* home, QString* library) {
    if (home) *home = _home_play_pending;
    if (library) *library = _library_play_pending;
    _home_play_pending = false;
    _library_play_pending.clear();
}

// ---- favourites ------------------------------------------------------------------------------

void PagesHost::toggle_favorite_item(const ordered_json& item, QListWidget* source_list) {
    // 1. Nothing to toggle.
    if (!item.is_object() || item.empty() || !_parts.favorites) return;
    // 2. The bucket: the item's kind, an episode counts under the browse mode.
    QString bucket = open_record_text(item, "type");
    if (bucket != QLatin1String("vod") && bucket != QLatin1String("series") && bucket != QLatin1String("live"))
        bucket = _shell.mode();
    const bool now_favorite = _parts.favorites->toggle_favorite(bucket, item);
    const QString identity = store_item_key(item);

    // 3. The heart of the card list it was toggled from pops (without one,
    // the browse page's, in 5).
    if (source_list)
        if (auto* delegate = qobject_cast<SmoothCardDelegate*>(source_list->itemDelegate()))
            delegate->trigger_fav_anim(identity, now_favorite);
    // 4. The hero heart, when it shows the same item.
    _shell.heart_follows(identity, now_favorite);
    // 5. Every grid showing it repaints.
    _shell.grid_heart_changed(identity, now_favorite, !source_list);
    if (source_list) source_list->viewport()->update();
    // 6. The library pages follow.
    on_library_data_changed(QStringLiteral("favorites"));
}

// ---- what the pages read ----------------------------------------------------------------------

QWidget* PagesHost::host_widget() { return _shell.shell_widget(); }

ordered_json PagesHost::page_watch_history() const { return _shell.provider_watch_records(); }

QStackedWidget* PagesHost::page_main_stack() const { return _shell.main_stack(); }

QFrame* PagesHost::page_top_bar() const { return _shell.top_bar(); }

QObject* PagesHost::page_task_owner() {
    // Kept on the window, as the pages' tasks always were.
    if (!_home_tasks) {
        _home_tasks = new QObject(_shell.shell_widget());
        _home_tasks->setObjectName(QStringLiteral("_home_tasks"));
    }
    return _home_tasks;
}

int PagesHost::remove_from_continue_watching(const ordered_json& item) {
    return _shell.remove_from_continue_watching(item);
}

// ---- card queries -----------------------------------------------------------------------------

CardProgress PagesHost::card_watch_progress(const QVariant& record) const {
    const WatchProgress p = _shell.watch_progress(record_from_variant(record));
    return {p.ratio, p.finished};
}

bool PagesHost::card_is_favorite(const QString& type, const QString& id) const {
    if (!_parts.favorites) return false;
    const QString kind = type == QLatin1String("episode") ? QStringLiteral("series") : type;
    return _parts.favorites->is_favorite(kind, id);
}

bool PagesHost::card_toggle_favorite(const QVariant& record, QListWidget* source_list) {
    const ordered_json item = record_from_variant(record);
    if (!item.is_object()) return false;
    toggle_favorite_item(item, source_list);
    return true;
}

}  // namespace orvu
