#pragma once
// The main window's part as the home page sees it (PageHost): a client, an
// artwork loader, favourites and history in a data directory, a watch history
// the test fills; opens and continue-watching removals are recorded.
// Header-only, for tests and benchmarks that link the home page.
#include "core/api.h"
#include "core/stores.h"
#include "ui/artwork_loader.h"
#include "ui/page_host.h"

#include <QObject>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace orvu::test {

class FakePageHost final : public PageHost {
public:
    // Stores and the image cache live in |dir|.
    FakePageHost(std::shared_ptr<XtreamAPI> client, const QString& dir)
        : api(std::move(client)),
          loader(nullptr, dir + QStringLiteral("/image_cache")),
          favorites(dir + QStringLiteral("/favorites.json")),
          history(dir + QStringLiteral("/history.json")) {}

    QWidget* host_widget() override { return nullptr; }
    XtreamAPI* page_api() const override { return api.get(); }
    std::shared_ptr<XtreamAPI> page_api_shared() const override { return api; }
    ArtworkLoader* page_artwork_loader() const override { return const_cast<ArtworkLoader*>(&loader); }
    FavoritesManager* page_favorites_manager() const override { return const_cast<FavoritesManager*>(&favorites); }
    HistoryManager* page_history_manager() const override { return const_cast<HistoryManager*>(&history); }
    ordered_json page_watch_history() const override { return watch_history; }
    QStackedWidget* page_main_stack() const override { return nullptr; }
    QFrame* page_top_bar() const override { return nullptr; }
    QObject* page_task_owner() override { return &tasks; }
    void switch_mode(const QString&) override {}
    void open_item_from_home(const ordered_json& item, bool fullscreen) override { opens.push_back({item, fullscreen}); }
    void open_item_from_library(const ordered_json&, const QString&) override {}
    void toggle_favorite_item(const ordered_json&, QListWidget*) override {}
    int remove_from_continue_watching(const ordered_json& item) override {
        removed.push_back(item);
        return 1;
    }
    void on_library_data_changed(const QString&) override {}

    std::shared_ptr<XtreamAPI> api;
    ArtworkLoader loader;
    FavoritesManager favorites;
    HistoryManager history;
    ordered_json watch_history = ordered_json::object();
    QObject tasks;
    std::vector<std::pair<ordered_json, bool>> opens;  // item, full screen
    std::vector<ordered_json> removed;
};

}  // namespace orvu::test
