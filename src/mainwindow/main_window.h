#pragma once
// The main window of one sign-in: the shell that owns the provider client,
// the stores, the artwork loader, the catalogue caches and the parts beside
// it (the category browser, card grid, search panel, details pane, season
// view, pages host, player page and watch sync, each with its own header),
// and that keeps the sidebar, the floating top bar, the page stack and the
// mode they show, the side dialogs, notices, logout and closing, and the
// connection badge. docs/architecture.md lists which file holds what.
#include "core/json_io.h"
#include "mainwindow/card_grid.h"
#include "mainwindow/catalogue_browser.h"
#include "mainwindow/details_pane.h"
#include "mainwindow/pages_host.h"
#include "mainwindow/player_page.h"
#include "mainwindow/search_panel.h"
#include "mainwindow/season_view.h"
#include "settings/settings_host.h"
#include "ui/card_host.h"
#include "ui/reveal_gate.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QButtonGroup;
class QFrame;
class QHBoxLayout;
class QLabel;
class QListWidgetItem;
class QStackedWidget;

namespace orvu {

class AnnouncementFlyout;
class ArtworkLoader;
class BackgroundTask;
class CacheStatusBadge;
class FavoritesManager;
class FavoritesPage;
class HistoryManager;
class HistoryPage;
class HomePage;
class OrvuAccount;
class SidebarDivider;
class TaskRunner;
class UltraSidebarLogo;
class VectorSidebarButton;
class WatchSync;
class WidgetDialogs;
class XtreamAPI;

class MainWindow : public QMainWindow,
                   public CardHost,
                   public RevealHost,
                   public SettingsHost {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainWindow)

public:
    static constexpr int DEFAULT_W = 1420;
    static constexpr int DEFAULT_H = 880;
    static constexpr int MIN_W = 1200;
    static constexpr int MIN_H = 720;
    static constexpr int SIDEBAR_W = 72;
    static constexpr int CAT_PANEL_W = CatalogueBrowser::PANEL_W;

    // Page indices of main_stack.
    enum Page { PAGE_BROWSE = 0, PAGE_PLAYER = 1, PAGE_HOME = 2, PAGE_FAVORITES = 3, PAGE_HISTORY = 4 };

    // Builds the whole window for the signed-in client; returns with the window hidden.
    explicit MainWindow(std::shared_ptr<XtreamAPI> api, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Test seam: a hook that makes the account objects fail.
    static void set_account_objects_fail_for_tests(bool fail);
    // Test seams: what closing calls instead of quitting the application, and
    // what runs the account dialog (answers QDialog::Accepted or Rejected).
    void set_quit_function_for_tests(std::function<void()> quit) { _quit = std::move(quit); }
    void set_account_dialog_runner_for_tests(std::function<int(OrvuAccount*)> runner);

    // Runs |task| on the task runner's pool and keeps it referenced until it
    // reports. Connect your own result handlers before calling.
    void start_task(BackgroundTask* task) { _start_task(task); }
    int active_task_count() const;

    // ---- navigation and chrome ----------------------------------------------
    void switch_mode(const QString& key);
    // The browse mode the window is in ("vod", "series", "live" or "search").
    QString mode() const { return _mode; }
    QString page_title_for(const QString& key) const { return _page_title_for(key); }
    // The key of the page on show: "home", "favorites", "history", else the mode.
    QString current_page_key() const { return _current_page_key(); }
    bool player_page_active() const { return _player_page_active(); }
    // The connection and announcement popovers close (smoothly).
    void close_chrome_popovers() { _close_chrome_popovers(); }

    // ---- side dialogs, language, logout -------------------------------------
    void set_announcement_state(bool active, const ordered_json& data = nullptr);
    void open_announcement_dialog();
    void open_orvu_account_dialog();
    void open_settings_dialog(int first_page = 0);
    // Stops playback, forgets the active profile and asks for the logout.
    void log_out() { _on_logout(); }
    // While on, closing the window does not quit (a logout hands over to the login window).
    void set_logging_out(bool on) { _is_logging_out = on; }
    bool is_logging_out() const { return _is_logging_out; }
    // Queues every save still pending (a change whose write failed, the
    // settings' unwritten values) on the file writer, for the quit to flush.
    void save_pending_at_quit();
    // Empties the catalogue caches and enters the current mode afresh.
    void resync_all_data() { _on_resync_all_data(); }
    void retranslate_ui();

    // ---- the browse page's clicks and opens (main_window_open.cpp) -----------
    void on_item_clicked(QListWidgetItem* item);
    void on_item_double_clicked(QListWidgetItem* item);
    // The hero heart: the details pane's item becomes a favourite or stops being one.
    void toggle_shown_favorite() { _on_hero_fav_clicked(); }

    // ---- connection badge and popover (main_window_status.cpp) --------------
    void sync_network_status() { _sync_network_status(); }
    // The badge's click: the popover opens, or closes when it shows.
    void toggle_offline_banner() { _toggle_offline_banner(); }
    // The popover's test button: a connection test in the background.
    void retry_connection() { _on_banner_retry_connection(); }

    // ---- the parts ----------------------------------------------------------
    WatchSync* watch() const { return _watch; }
    SeasonView* seasons() const { return _seasons; }
    DetailsPane* details() const { return _details; }
    SearchPanel* search() const { return _search; }
    CatalogueBrowser* browser() const { return _browser; }
    CardGrid* grid() const { return _grid; }
    PagesHost* pages() const { return _pages; }
    PlayerPage* player() const { return _player; }
    HomePage* home_page() const { return _home_page; }
    FavoritesPage* favorites_page() const { return _favorites_page; }
    HistoryPage* history_page() const { return _history_page; }
    FavoritesManager* favorites_manager() const { return _favorites_manager.get(); }
    HistoryManager* history_manager() const { return _history_manager.get(); }

    // ---- test seams: the caches and the chrome's widgets --------------------
    CatalogueCache* catalogue_for_tests() const { return _catalogue.get(); }
    QStackedWidget* main_stack_for_tests() const { return main_stack; }
    QWidget* browse_page_for_tests() const { return browse_page; }
    QFrame* sidebar_for_tests() const { return sidebar; }
    // The sidebar button of page |key| (throws std::out_of_range for another key).
    VectorSidebarButton* side_button_for_tests(const QString& key) const { return side_buttons.at(key); }
    VectorSidebarButton* announcement_button_for_tests() const { return announcement_btn; }
    VectorSidebarButton* account_button_for_tests() const { return sidebar_account_btn; }
    VectorSidebarButton* settings_button_for_tests() const { return sidebar_settings_btn; }
    QWidget* content_container_for_tests() const { return _content_container; }
    QHBoxLayout* content_layout_for_tests() const { return _content_h_layout; }
    QFrame* top_bar_for_tests() const { return top_bar; }
    QLabel* top_bar_title_for_tests() const { return top_bar_title; }
    QFrame* top_bar_separator_for_tests() const { return _top_bar_sep; }
    CacheStatusBadge* network_badge_for_tests() const { return network_status_badge; }
    QWidget* network_flyout_for_tests() const { return _network_flyout.data(); }
    QPointer<AnnouncementFlyout> announcement_flyout_for_tests() const { return _announcement_flyout; }
    const ordered_json& active_announcement_for_tests() const { return _active_announcement_data; }

    // ---- host interfaces ----------------------------------------------------
    RevealReadyPage* reveal_ready_page() override;
    bool card_offers_watch_progress() const override { return true; }
    CardProgress card_watch_progress(const QVariant& record) const override;
    bool card_is_favorite(const QString& type, const QString& id) const override;
    bool card_toggle_favorite(const QVariant& record, QListWidget* source_list) override;
    // The settings window's live subtitle calls (main_window_settings_host.cpp).
    bool settings_has_media_player() const override;
    bool settings_stream_loaded() const override;
    void settings_apply_subtitle_styles_live() override;
    void settings_set_spu_track(int track_id) override;
    void settings_auto_select_subtitle_track(const QString& code) override;

Q_SIGNALS:
    void logout_requested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The window as each part's host (defined beside the code they serve):
    // main_window.cpp, main_window_layout_browse.cpp, main_window_navigation.cpp
    // and main_window_search.cpp.
    class WindowBrowserHost;
    class WindowPlayerShell;
    class WindowDetailsHost;
    class WindowGridHost;
    class WindowGridSurface;
    class WindowPagesShell;
    class WindowSearchHost;

    void _start_task(BackgroundTask* task);

    // ---- navigation and chrome (main_window_navigation.cpp) ----
    void _switch_mode(const QString& key, bool force_full);
    void _enter_mode(const QString& key);
    QString _page_title_for(const QString& key) const;
    QString _current_page_key() const;
    bool _player_page_active() const;
    void _apply_window_chrome();
    bool _sync_top_bar_layout(QWidget* current_page = nullptr, std::optional<bool> in_player = std::nullopt);
    // The details pane's least height on a browse page too short for its
    // usual least (a 720 px screen): what its texts and buttons need, so
    // that nothing of it is drawn over the grid's sort and search bar.
    void _fit_details_to_page();
    void _close_chrome_popovers();

    // ---- the widget tree (main_window_layout.cpp, _layout_browse.cpp) ----
    void _build_ui();
    void _build_sidebar(QHBoxLayout* root);
    void _build_content(QHBoxLayout* root);
    void _build_top_bar();
    void _build_category_panel();
    void _build_browse_page();
    void _build_details_pane();
    // The window as the card grid's host (main_window_layout_browse.cpp).
    std::unique_ptr<CardGrid::Host> _make_grid_host();
    // The search panel, with |panel| (the category panel) as its widgets' parent.
    void _build_search_panel(QWidget* panel);
    void _build_library_pages();
    void _build_pages_host();
    void _set_frame_focused(QFrame* frame, bool focused);

    // ---- notices, logout, reload ----
    void _on_logout();
    void _on_resync_all_data();

    // ---- the browse page's opens (main_window_open.cpp, _search.cpp) ----
    void _setup_search_mode_ui();
    void _on_hero_fav_clicked();
    bool _mode_load_pending(const QString& mode) const;
    // The mode's lists arrived: the pages' parked open may go (pages_host.h).
    void _flush_pending_open(bool force = false);

    // ---- connection badge and popover (main_window_status.cpp) ----
    void _sync_network_status();
    void _toggle_offline_banner();
    void _on_banner_retry_connection();
    void _on_connection_test_result(bool ok, const QString& status, const QString& message);

    // ---- services, stores and the parts (each beside the window as its host) ----
    std::shared_ptr<XtreamAPI> api;
    TaskRunner* _tasks = nullptr;
    std::unique_ptr<WidgetDialogs> _dialogs;  // the PIN, resume, card menu and account dialogs
    std::unique_ptr<FavoritesManager> _favorites_manager;
    std::unique_ptr<HistoryManager> _history_manager;
    ArtworkLoader* artwork_loader = nullptr;
    CatalogueBrowser* _browser = nullptr;
    std::unique_ptr<CatalogueBrowser::Host> _browser_host;
    CardGrid* _grid = nullptr;
    std::unique_ptr<CardGrid::Host> _grid_host;
    WatchSync* _watch = nullptr;
    SeasonView* _seasons = nullptr;
    std::unique_ptr<GridSurface> _grid_surface;
    PlayerPage* _player = nullptr;
    std::unique_ptr<PlayerPage::Shell> _player_shell;
    PagesHost* _pages = nullptr;
    std::unique_ptr<PagesHost::Shell> _pages_shell;
    DetailsPane* _details = nullptr;
    std::unique_ptr<DetailsHost> _details_host;
    SearchPanel* _search = nullptr;
    std::unique_ptr<SearchPanel::Host> _search_host;

    // ---- what the window shows and the state its parts share ----------------
    QString _mode;
    // Category, per-category and whole-catalogue lists with their lock (the
    // browser fills them, the search jobs read them; replaced whole, never in place).
    std::shared_ptr<CatalogueCache> _catalogue = std::make_shared<CatalogueCache>();
    bool _is_logging_out = false;
    QPointer<QWidget> _network_flyout;
    ordered_json _active_announcement_data;  // null: none
    QPointer<AnnouncementFlyout> _announcement_flyout;
    QFrame* _top_bar_sep = nullptr;
    std::optional<bool> _top_bar_flush;
    bool _closing = false;  // set when closing begins: no sync runs and no notice shows after it

    // ---- widgets: frame ---------------------------------------------------------------
    QWidget* _central = nullptr;
    QFrame* sidebar = nullptr;
    UltraSidebarLogo* sidebar_logo = nullptr;
    QButtonGroup* tab_group = nullptr;
    std::map<QString, VectorSidebarButton*> side_buttons;
    SidebarDivider* sidebar_divider = nullptr;
    VectorSidebarButton* announcement_btn = nullptr;
    VectorSidebarButton* sidebar_account_btn = nullptr;
    VectorSidebarButton* sidebar_settings_btn = nullptr;
    QWidget* _content_container = nullptr;
    QHBoxLayout* _content_h_layout = nullptr;
    QFrame* top_bar = nullptr;
    QLabel* top_bar_title = nullptr;
    QStackedWidget* main_stack = nullptr;

    CacheStatusBadge* network_status_badge = nullptr;  // in the category panel's title row

    // ---- widgets: the pages of main_stack ---------------------------------------------
    QWidget* browse_page = nullptr;
    HomePage* _home_page = nullptr;
    FavoritesPage* _favorites_page = nullptr;
    HistoryPage* _history_page = nullptr;

    std::function<void()> _quit;
};

}  // namespace orvu

