#pragma once
// What the home page and the library pages reach of the window that hosts
// them. The main window implements it; the pages hold it from construction
// and read it only later (after the window's build has finished).
// No widget headers here.
#include "core/json_io.h"

#include <QString>
#include <memory>

class QWidget;
class QStackedWidget;
class QFrame;
class QListWidget;
class QObject;

namespace orvu {

class XtreamAPI;
class FavoritesManager;
class HistoryManager;
class ArtworkLoader;

class PageHost {
public:
    virtual ~PageHost() = default;

    // The host as a widget (parent of the pages' own windows).
    virtual QWidget* host_widget() = 0;

    // Members the pages read.
    virtual XtreamAPI* page_api() const = 0;
    // The same client, shared, for background work that may outlive the
    // window (the home page's pool jobs). Null: no client to share.
    virtual std::shared_ptr<XtreamAPI> page_api_shared() const { return nullptr; }
    virtual ArtworkLoader* page_artwork_loader() const = 0;
    virtual FavoritesManager* page_favorites_manager() const = 0;
    virtual HistoryManager* page_history_manager() const = 0;
    // A copy of the watch records (stream address or "item_" + id -> record).
    virtual ordered_json page_watch_history() const = 0;
    virtual QStackedWidget* page_main_stack() const = 0;
    virtual QFrame* page_top_bar() const = 0;
    // The object that keeps the home page's running tasks referenced until
    // they report (the host's _home_tasks); tasks parented to it die with it.
    virtual QObject* page_task_owner() = 0;

    // Routing into the window.
    virtual void switch_mode(const QString& key) = 0;
    virtual void open_item_from_home(const ordered_json& item, bool fullscreen) = 0;
    virtual void open_item_from_library(const ordered_json& item, const QString& origin) = 0;
    virtual void toggle_favorite_item(const ordered_json& item, QListWidget* source_list) = 0;
    // Hides the item from the continue-watching rail; the number of records marked.
    virtual int remove_from_continue_watching(const ordered_json& item) = 0;
    virtual void on_library_data_changed(const QString& kind) = 0;
};

}  // namespace orvu
