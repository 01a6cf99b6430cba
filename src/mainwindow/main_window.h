#pragma once
// The main window of one sign-in: sidebar, floating top bar, category panel
// and the page stack (browse, player, home, favourites, history), and the hub
// of the running program: it owns the provider client, the stores, the
// artwork loader, the task runner and its parts (below, the player page with
// the libVLC engine among them), the category and grid state and the
// catalogue caches.
//
// The implementation is split by role:
//   main_window.cpp             state, construction, host interfaces
//   main_window_layout.cpp      the widget tree (sidebar, top bar, category panel, stack)
//   main_window_layout_browse.cpp  the browse page (details pane, row header, grid), the details pane's host
//   main_window_navigation.cpp  switch_mode, page titles, window chrome
//   main_window_events.cpp      window events, side dialogs, language, logout, close
//   main_window_status.cpp      the connection badge, popover and test
//   main_window_grid.cpp        the card grid: filter, sort, batches, paging, the card menu, the season view's surface
//   main_window_search.cpp      search mode on the browse page, the window as the search's host
//   main_window_open.cpp        clicks on cards, the pages' host wiring
//   main_window_notices.cpp     notices of failed saves
// and the parts of their own: TaskRunner (task_runner.h), WindowDialogs (window_dialogs.h),
// CatalogueBrowser (catalogue_browser.h),
// WatchSync (watch_sync.h), SeasonView (season_view.h), DetailsPane with
// LiveGuideCard (details_pane.h, live_guide_card.h), SearchPanel (search_panel.h),
// PagesHost (pages_host.h), PlayerPage (player_page.h).
#include "core/json_io.h"
#include "ui/reveal_gate.h"
#include "ui/card_host.h"
#include "catalogue/catalogue_index.h"
#include "catalogue/grid_logic.h"
#include "catalogue/category_counts.h"
#include "mainwindow/catalogue_browser.h"
#include "mainwindow/details_pane.h"
#include "mainwindow/pages_host.h"
#include "mainwindow/player_page.h"
#include "mainwindow/search_panel.h"
#include "mainwindow/season_view.h"
#include "catalogue/search_presets.h"
#include "ui/page_host.h"
#include "core/watch_records.h"
#include "settings/settings_host.h"

#include <QMainWindow>
#include <QMetaType>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

class QButtonGroup;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QStackedWidget;
class QTimer;
class QVBoxLayout;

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


class LibraryPage;
class LiveGuideCard;
class ModernSortCombo;
class OrvuAccount;
class SidebarDivider;
class SmoothCardDelegate;
class SmoothListWidget;
class TaskRunner;
class UltraSidebarLogo;
class VectorSidebarButton;
class WatchSync;
class WidgetDialogs;
class XtreamAPI;

class MainWindow : public QMainWindow,
                   public CardHost,
                   public RevealHost,
                   public SettingsHost,
                   public GridSurface {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainWindow)

public:
    static constexpr int DEFAULT_W = 1420;
    static constexpr int DEFAULT_H = 880;
    static constexpr int MIN_W = 1200;
    static constexpr int MIN_H = 720;
    static constexpr int SIDEBAR_W = 72;
    static constexpr int CAT_PANEL_W = 365;
    static constexpr int BATCH_PAGE_SIZE = 60;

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
    void _start_task(BackgroundTask* task);
    int active_task_count() const;

    // ---- navigation and chrome ----------------------------------------------
    void switch_mode(const QString& key);
    QString _page_title_for(const QString& key) const;
    QString _current_page_key() const;
    bool _player_page_active() const;
    void _apply_window_chrome();
    bool _sync_top_bar_layout(QWidget* current_page = nullptr, std::optional<bool> in_player = std::nullopt);
    void _close_chrome_popovers();

    // ---- side dialogs, language, logout -------------------------------------
    void set_announcement_state(bool active, const ordered_json& data = nullptr);
    void open_announcement_dialog();
    void open_orvu_account_dialog();
    void open_settings_dialog(int first_page = 0);
    // Tells the user, once per run, that changes cannot be saved (a store
    // file could not be written); main_window_notices.cpp.
    void _tell_save_failure(const QString& path);
    void _on_logout();
    // Queues every save still pending (a change whose write failed, the
    // settings' unwritten values) on the file writer, for the quit to flush.
    void save_pending_at_quit();
    void _on_resync_all_data();
    void retranslate_ui();

    // ---- catalogue browsing (categories, grid, search, details, seasons) ----
    void _on_streams_loaded(int token, ItemList items);
    // The grid's list filtered by the in-category box and sorted, at once.
    void _apply_active_filter_and_sort();
    // The same after the box's pause, on the pool (main_window_grid.cpp).
    void _filter_in_background();
    void _show_filtered_pool(const FilteredPool& pool, const QString& text);
    QString _grid_sort_mode() const;
    // Asks for the pictures of the grid's rows [from, end) of |pool|, a part
    // per turn; a newer fill of the grid (generation) stops it.
    void _request_card_pictures(int generation, ItemList pool, int from, int end);
    void _load_next_stream_batch();
    void _show_card_grid();
    // The grid, its list and its paging are emptied.
    void _empty_card_grid();
    void _populate_sort_combo();
    void _on_sort_changed(int index);
    void _set_card_dimensions_poster();
    void _set_card_dimensions_widescreen();
    void _set_row_title(const QString& text);
    void _on_category_search_text_changed(const QString& text);
    void _setup_search_mode_ui();
    void _on_card_icon_ready(QListWidgetItem* item, const QIcon& icon);
    void _on_card_list_scroll(int value);
    void on_item_clicked(QListWidgetItem* item);
    void on_item_double_clicked(QListWidgetItem* item);
    void _on_hero_fav_clicked();
    bool _mode_load_pending(const QString& mode) const;
    // The mode's lists arrived: the pages' parked open may go (pages_host.h).
    void _flush_pending_open(bool force = false);
    // connection badge and popover (main_window_status.cpp)
    void _sync_network_status();
    void _toggle_offline_banner();
    void _on_banner_retry_connection();
    void _on_connection_test_result(bool ok, const QString& status, const QString& message);

    // The card menu of the grid (main_window_grid.cpp).
    void _on_card_context_menu(const QPoint& pos);
    WatchSync* watch() const { return _watch; }
    SeasonView* seasons() const { return _seasons; }
    DetailsPane* details() const { return _details; }
    SearchPanel* search() const { return _search; }
    CatalogueBrowser* browser() const { return _browser; }
    PagesHost* pages() const { return _pages; }
    // The player page, its engine and its controller (player_page.h).
    PlayerPage* player() const { return _player; }
    // ---- the card grid as the season view's surface (main_window_grid.cpp) ----
    SmoothListWidget* card_grid() const override { return card_list; }
    void show_card_page() override;
    void set_row_title(const QString& text) override { _set_row_title(text); }
    void set_wide_cards(bool wide) override;
    void set_list_controls_visible(bool visible) override;
    void show_list_again() override;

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

    // ---- services and stores -------------------------------------------------
    std::shared_ptr<XtreamAPI> api;
    TaskRunner* _tasks = nullptr;
    // The modal questions (PIN, resume, card menu, account dialog).
    std::unique_ptr<WidgetDialogs> _dialogs;
    std::unique_ptr<FavoritesManager> favorites_manager;
    std::unique_ptr<HistoryManager> history_manager;
    ArtworkLoader* artwork_loader = nullptr;
    // Categories, their lists, the index and the counts (catalogue_browser.h).
    CatalogueBrowser* _browser = nullptr;
    std::unique_ptr<CatalogueBrowser::Host> _browser_host;
    // The watch records, the account and its sync (watch_sync.h).
    WatchSync* _watch = nullptr;
    // Seasons and the episode view (season_view.h).
    SeasonView* _seasons = nullptr;
    // The player page with the libVLC engine (player_page.h), and the window
    // as its shell.
    PlayerPage* _player = nullptr;
    std::unique_ptr<PlayerPage::Shell> _player_shell;

    // ---- browse state -----------------------------------------------------------
    QString mode;
    ItemList _current_loaded_series_list;  // null: no list handed over yet

    // ---- request tokens --------------------------------------------------------
    int _filter_token = 0;             // the in-category filter whose result may show
    int _card_pictures_generation = 0; // the grid fill whose card pictures are being asked for
    QTimer* _filter_pause = nullptr;   // the in-category box's pause, made on first use

    // ---- catalogue caches and paging (lists replaced whole, never in place) ----
    // Category lists, per-category item lists and whole-catalogue lists, with
    // the catalogue lock; shared with the search jobs.
    std::shared_ptr<CatalogueCache> _catalogue = std::make_shared<CatalogueCache>();
    ItemList _active_stream_pool = empty_item_list();
    int _rendered_item_count = 0;
    int _batch_page_size = BATCH_PAGE_SIZE;

    // ---- open and return routing -----------------------------------------------
    bool _streams_pending = false;
    // The home and library pages' host and the open router (pages_host.h).
    PagesHost* _pages = nullptr;
    std::unique_ptr<PagesHost::Shell> _pages_shell;

    // ---- members other roles add ----------------------------------------------------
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

    // ---- widgets: category panel -------------------------------------------------------
    QFrame* cat_panel = nullptr;
    QVBoxLayout* cat_panel_layout = nullptr;
    QLabel* cat_title = nullptr;
    CacheStatusBadge* network_status_badge = nullptr;
    QFrame* cat_filter_frame = nullptr;
    QLabel* cat_filter_icon = nullptr;
    QLineEdit* cat_filter_input = nullptr;
    QPushButton* cat_filter_clear_btn = nullptr;
    SmoothListWidget* category_list = nullptr;

    // ---- widgets: browse page ----------------------------------------------------------
    QWidget* browse_page = nullptr;
    DetailsPane* _details = nullptr;  // the details pane (details_pane.h)
    std::unique_ptr<DetailsHost> _details_host;
    SearchPanel* _search = nullptr;  // the global search (search_panel.h)
    std::unique_ptr<SearchPanel::Host> _search_host;
    QWidget* row_header_widget = nullptr;
    QLabel* row_title = nullptr;
    ModernSortCombo* sort_combo = nullptr;
    QFrame* cat_search_frame = nullptr;
    QLabel* cat_search_icon = nullptr;
    QLineEdit* cat_search_input = nullptr;
    QPushButton* cat_search_clear_btn = nullptr;
    QStackedWidget* content_stack = nullptr;
    SmoothListWidget* card_list = nullptr;
    SmoothCardDelegate* card_delegate = nullptr;

    // ---- widgets: home and library pages ----------------------------------------------------
    HomePage* home_page = nullptr;
    FavoritesPage* favorites_page = nullptr;
    HistoryPage* history_page = nullptr;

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
    void _switch_mode(const QString& key, bool force_full);
    void _enter_mode(const QString& key);
    void _build_ui();
    void _build_sidebar(QHBoxLayout* root);
    void _build_content(QHBoxLayout* root);
    void _build_top_bar();
    void _build_category_panel();
    void _build_browse_page();
    void _build_details_pane();
    void _build_row_header(QVBoxLayout* page_layout);
    void _build_card_grid();
    void _build_search_panel();
    void _build_player_page();
    void _build_library_pages();
    void _build_pages_host();
    void _set_frame_focused(QFrame* frame, bool focused);

    std::function<void()> _quit;
};

}  // namespace orvu

