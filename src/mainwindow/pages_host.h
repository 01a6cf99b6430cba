#pragma once
// The host of the home page and the two library pages (favourites, history):
// what they read of the window (client, artwork, stores, watch records, the
// stack and the top bar), the card queries of the library grids, the open
// router (an item a page asks to open goes to its browse mode, parked there
// while that mode still loads), the favourite toggle and the return target of
// a play started from a page. It reaches the rest of the window, its other
// parts included, only through its Shell.
#include "core/json_io.h"
#include "core/watch_records.h"
#include "mainwindow/pending_open.h"
#include "ui/card_host.h"
#include "ui/page_host.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class QFrame;
class QListWidget;
class QStackedWidget;
class QWidget;

namespace orvu {

class ArtworkLoader;
class FavoritesManager;
class FavoritesPage;
class HistoryManager;
class HistoryPage;
class HomePage;
class LibraryPage;
class XtreamAPI;

class PagesHost final : public QObject, public PageHost, public CardHost {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PagesHost)

public:
    struct Parts {
        std::shared_ptr<XtreamAPI> api;
        ArtworkLoader* artwork_loader = nullptr;
        FavoritesManager* favorites = nullptr;
        HistoryManager* history = nullptr;
    };
    // What the pages' host asks of the window around it.
    class Shell {
    public:
        virtual ~Shell() = default;
        virtual QWidget* shell_widget() = 0;
        virtual QStackedWidget* main_stack() const = 0;
        virtual QFrame* top_bar() const = 0;
        // The current browse mode, and the dispatcher that changes it.
        virtual QString mode() const = 0;
        virtual void switch_mode(const QString& key) = 0;
        // |page| becomes current: the sidebar button of |key| checked, the category panel hidden.
        virtual void show_stack_page(const QString& key, QWidget* page) = 0;
        // A catalogue mode whose categories or list have not arrived yet.
        virtual bool mode_load_pending(const QString& mode) const = 0;
        // The list a parked open waited for counts as arrived.
        virtual void end_streams_pending() = 0;
        // The details pane makes |item| current and shows it.
        virtual void show_in_details(const ordered_json& item) = 0;
        // |series| opens in its first season's episode view once its details arrive.
        virtual void open_series(const ordered_json& series) = 0;
        // |series|'s episode lists are asked for, for the player's navigation (no episode view).
        virtual void load_episode_lists(const ordered_json& series) = 0;
        virtual void play_current_item() = 0;
        // Full screen, when the player page shows and is not full screen yet.
        virtual void enter_player_fullscreen() = 0;
        // The favourite state of the item of |identity| changed: the browse
        // page's cards repaint, and its heart pops there when |pop| (the
        // toggle came from no other card list).
        virtual void grid_heart_changed(const QString& identity, bool favorite, bool pop) = 0;
        // The details pane's heart, when it shows the item of |identity|.
        virtual void heart_follows(const QString& identity, bool favorite) = 0;
        // The watch records: a copy of those this sign-in's provider may see
        // (the continue-watching rail's), an item's progress, and the
        // dismissal of |item| from the rail (how many records it hid).
        virtual ordered_json provider_watch_records() const = 0;
        virtual WatchProgress watch_progress(const ordered_json& item) const = 0;
        virtual int remove_from_continue_watching(const ordered_json& item) = 0;
    };

    PagesHost(Parts parts, Shell& shell, QObject* parent = nullptr);

    // The pages, once built with this host.
    void attach_pages(HomePage* home, FavoritesPage* favorites, HistoryPage* history);

    // ---- navigation between the pages ----
    void show_home();
    void show_library_page(const QString& key);
    LibraryPage* library_page(const QString& key) const;
    // "home", "favorites" or "history" when |current| is that page; empty otherwise.
    QString page_key_of(const QWidget* current) const;

    // ---- the open router ----
    // A mode or page switch: the parked open is dropped.
    void drop_pending_open() { _pending_open.clear(); }
    // Carries out the parked open once its mode has loaded (|force|: at once).
    void flush_pending_open(bool force = false);
    // Parks |open| as an open of another page would (for tests forcing that state).
    void park_open(PendingOpen open);
    bool has_pending_open() const { return _pending_open.has_pending(); }
    // Shows and plays (or drills into) |item| now; leaving the player returns to |origin|.
    void open_item_now(const ordered_json& item, bool fullscreen, const QString& origin);
    // The return target of the next start, read and cleared.
    bool home_play_pending() const { return _home_play_pending; }
    QString library_play_pending() const { return _library_play_pending; }
    void take_pending_return(bool* home, QString* library);

    // ---- PageHost ----
    QWidget* host_widget() override;
    XtreamAPI* page_api() const override { return _parts.api.get(); }
    std::shared_ptr<XtreamAPI> page_api_shared() const override { return _parts.api; }
    ArtworkLoader* page_artwork_loader() const override { return _parts.artwork_loader; }
    FavoritesManager* page_favorites_manager() const override { return _parts.favorites; }
    HistoryManager* page_history_manager() const override { return _parts.history; }
    ordered_json page_watch_history() const override;
    QStackedWidget* page_main_stack() const override;
    QFrame* page_top_bar() const override;
    QObject* page_task_owner() override;
    void switch_mode(const QString& key) override;
    void open_item_from_home(const ordered_json& item, bool fullscreen) override;
    void open_item_from_library(const ordered_json& item, const QString& origin) override;
    void toggle_favorite_item(const ordered_json& item, QListWidget* source_list) override;
    int remove_from_continue_watching(const ordered_json& item) override;
    void on_library_data_changed(const QString& kind = QString()) override;

    // ---- CardHost (the window's part, for every card grid) ----
    bool card_offers_watch_progress() const override { return true; }
    CardProgress card_watch_progress(const QVariant& record) const override;
    bool card_is_favorite(const QString& type, const QString& id) const override;
    bool card_toggle_favorite(const QVariant& record, QListWidget* source_list) override;

private:
    void _open_item(const ordered_json& item, bool fullscreen, const QString& origin);
    void _prime_series_episodes(const ordered_json& series_id, const QString& series_name);

    Parts _parts;
    Shell& _shell;
    QPointer<HomePage> _home;
    QPointer<FavoritesPage> _favorites;
    QPointer<HistoryPage> _history;
    PendingOpenSlot _pending_open;
    bool _home_play_pending = false;
    QString _library_play_pending;
    QObject* _home_tasks = nullptr;  // made by the home page's first task
};

}  // namespace orvu
