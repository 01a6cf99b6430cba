#pragma once
// The main window of one sign-in: sidebar, floating top bar, category panel
// and the page stack (browse, player, home, favourites, history), and the hub
// of the running program: it owns the provider client, the stores, the
// artwork loader, the libVLC engine, the task runner and its parts (below)
// and the catalogue caches.
//
// The implementation is split by role:
//   main_window.cpp             state, construction, host interfaces
//   main_window_layout.cpp      the widget tree (sidebar, top bar, category panel, stack)
//   main_window_layout_browse.cpp  the browse page (details pane, the grid's widgets), the details pane's and the grid's host
//   main_window_navigation.cpp  switch_mode, page titles, window chrome
//   main_window_events.cpp      window events, side dialogs, language, logout, close
//   main_window_player.cpp      the player's methods on the window (control bar, seeks, volume, fading)
//   main_window_keys.cpp        the player's keys and full screen
//   main_window_playback_host.cpp  the window as the playback controller's host
//   main_window_status.cpp      the connection badge, popover and test
//   main_window_search.cpp      search mode on the browse page, the window as the search's host
//   main_window_open.cpp        clicks on cards, the pages' host wiring
//   main_window_notices.cpp     notices of failed saves
// and the parts of their own: TaskRunner (task_runner.h), WindowDialogs (window_dialogs.h),
// CatalogueBrowser (catalogue_browser.h), CardGrid (card_grid.h),
// WatchSync (watch_sync.h), SeasonView (season_view.h), DetailsPane with
// LiveGuideCard (details_pane.h, live_guide_card.h), SearchPanel (search_panel.h),
// PagesHost (pages_host.h).
#include "core/json_io.h"
#include "ui/reveal_gate.h"
#include "ui/card_host.h"
#include "catalogue/catalogue_index.h"
#include "catalogue/grid_logic.h"
#include "catalogue/category_counts.h"
#include "mainwindow/card_grid.h"
#include "mainwindow/catalogue_browser.h"
#include "mainwindow/details_pane.h"
#include "mainwindow/pages_host.h"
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
class QPropertyAnimation;
class QPushButton;
class QStackedWidget;
class QTimer;
class QVBoxLayout;

struct libvlc_instance_t;
struct libvlc_media_player_t;

namespace orvu {

class AnnouncementFlyout;
class ArtworkLoader;
class BackgroundTask;
class CacheStatusBadge;
class FavoritesManager;
class FavoritesPage;
class FrostedHUDBar;
class HistoryManager;
class HistoryPage;
class HomePage;


class LibraryPage;
class LiveGuideCard;
class OrvuAccount;
class ControlsAutoHide;
class FullscreenSwitch;
class ModernProgressBar;
class PlayerOsdToast;
class PremiumEpisodeNavButton;
class PremiumIconButton;
class PremiumSkipButton;
struct PlayerControlWidgets;
class VectorPlayButton;
class VectorVolumeButton;
class PlaybackController;
class MainWindowPlaybackHost;
class VlcEngine;
class SidebarDivider;
class TaskRunner;
class UltraSidebarLogo;
class VectorBackButton;
class VectorSidebarButton;
class VideoPlayerContainer;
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
    static constexpr int SEEK_TICK_MS = 500;
    static constexpr int MOUSE_POLL_MS = 100;

    // Page indices of main_stack.
    enum Page { PAGE_BROWSE = 0, PAGE_PLAYER = 1, PAGE_HOME = 2, PAGE_FAVORITES = 3, PAGE_HISTORY = 4 };

    // Builds the whole window for the signed-in client; returns with the window hidden.
    explicit MainWindow(std::shared_ptr<XtreamAPI> api, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Test seams. Extra engine arguments (e.g. a quiet audio output) appended
    // to those of the settings; a hook that makes the account objects fail.
    static void set_extra_vlc_args_for_tests(const QStringList& args);
    static void set_account_objects_fail_for_tests(bool fail);
    // The engine arguments the constructor passed to libVLC.
    QStringList vlc_args_used() const { return _vlc_args_used; }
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
    void _setup_search_mode_ui();
    void on_item_clicked(QListWidgetItem* item);
    void on_item_double_clicked(QListWidgetItem* item);
    void _on_hero_fav_clicked();
    bool _mode_load_pending(const QString& mode) const;
    // The mode's lists arrived: the pages' parked open may go (pages_host.h).
    void _flush_pending_open(bool force = false);
    // The playing episode's series answered: its lists reach the player.
    void _offer_episodes_to_player(const QString& series_id, const ordered_json& reply);
    // connection badge and popover (main_window_status.cpp)
    void _sync_network_status();
    void _toggle_offline_banner();
    void _on_banner_retry_connection();
    void _on_connection_test_result(bool ok, const QString& status, const QString& message);

    // ---- the player's methods on the window ---------------------------------
    QWidget* _build_player_controls();
    void play_current_item();
    void _start_playback(const QString& url, const QString& title);
    void _stop_playback();
    // Silences, stops and releases the libVLC player, then releases the instance.
    void _release_engine();
    void _exit_player_to_browse();
    void toggle_play();
    void restart_playback();
    void toggle_fullscreen();
    void exit_fullscreen();
    bool _is_fullscreen() const;
    void _update_player_episode_nav();
    // Episode navigation; true when an episode was started.
    bool play_next_episode();
    bool play_prev_episode();
    // ---- track menus and subtitles (main_window_tracks.cpp; the operations
    // are the playback controller's TrackActions) ----
    void _show_subtitle_menu();
    void _show_audio_track_menu();
    void _show_aspect_ratio_menu();
    void _show_playback_speed_menu();
    // Subtitle track by id (-1 switches subtitles off and writes
    // `subtitles.enabled` false); |name| is shown in the toast.
    void _set_spu_track(int track_id, const QString& name = QString());
    // The subtitle track of |language| on the playing stream, looking again
    // every 500 ms while it has no tracks yet.
    void _auto_select_subtitle_track(const QString& language, int retries = 4);
    // Subtitle size, colour and outline from the settings now, on the playing
    // stream at once (the shown track is switched off and on again 35 ms
    // later). Call it after changing `subtitles.font_size`, `subtitles.color`
    // or `subtitles.outline`; nothing happens without an engine.
    void apply_subtitle_styles_live();
    void _update_seek_slider();
    // control bar: seeks, volume, resolution badge (the playback controller's)
    void _on_seek_bar_moved(double ratio);
    void _on_seek_bar_changed(double ratio);
    void _seek_relative(qint64 delta_ms);
    void _on_volume_bar_changed(double ratio);
    void toggle_mute();
    void _volume_step(int step);
    void _sync_player_audio_volume();
    void _update_video_resolution();
    // auto-hide of the bars (player/controls_autohide.h)
    void _poll_global_mouse();
    void _wake_player_controls();
    void _fade_out_controls();
    void _on_fade_finished();
    // The control bar's widgets as built, for the retranslation.
    PlayerControlWidgets _player_control_widgets() const;
    WatchSync* watch() const { return _watch; }
    SeasonView* seasons() const { return _seasons; }
    DetailsPane* details() const { return _details; }
    SearchPanel* search() const { return _search; }
    CatalogueBrowser* browser() const { return _browser; }
    CardGrid* grid() const { return _grid; }
    PagesHost* pages() const { return _pages; }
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
    // The browse page's card grid and its row header (card_grid.h).
    CardGrid* _grid = nullptr;
    std::unique_ptr<CardGrid::Host> _grid_host;
    // The watch records, the account and its sync (watch_sync.h).
    WatchSync* _watch = nullptr;
    // Seasons and the episode view (season_view.h).
    SeasonView* _seasons = nullptr;
    libvlc_instance_t* vlc_instance = nullptr;
    libvlc_media_player_t* media_player = nullptr;
    // The engine the two pointers above belong to, and the playback controller
    // that drives it (stream start, tick, pause, restart, stop, return page);
    // the player's own state (current address, return targets, seek lock)
    // lives there.
    std::shared_ptr<VlcEngine> vlc_engine;
    std::unique_ptr<MainWindowPlaybackHost> _playback_host;
    PlaybackController* _playback = nullptr;

    // ---- browse state -----------------------------------------------------------
    QString mode;

    // ---- catalogue caches (lists replaced whole, never in place) ----------------
    // Category lists, per-category item lists and whole-catalogue lists, with
    // the catalogue lock; shared with the search jobs.
    std::shared_ptr<CatalogueCache> _catalogue = std::make_shared<CatalogueCache>();

    // ---- open and return routing -----------------------------------------------
    bool _streams_pending = false;
    // The home and library pages' host and the open router (pages_host.h).
    PagesHost* _pages = nullptr;
    std::unique_ptr<PagesHost::Shell> _pages_shell;

    // ---- timers ------------------------------------------------------------------
    QTimer* _seek_timer = nullptr;
    QTimer* _mouse_poll_timer = nullptr;

    // ---- player state --------------------------------------------------------------
    bool _is_muted = false;
    int _pre_mute_volume = 80;
    // The bars' fading (pointer poll, wake, fade-out; holds _is_controls_visible
    // and the last pointer activity) and the full-screen switch (holds
    // _fullscreen_active and _was_maximized_before_fs).
    ControlsAutoHide* _autohide = nullptr;
    std::unique_ptr<FullscreenSwitch> _fullscreen;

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

    // ---- widgets: category panel (the rest are the browser's) ---------------------------
    CacheStatusBadge* network_status_badge = nullptr;

    // ---- widgets: browse page ----------------------------------------------------------
    QWidget* browse_page = nullptr;
    DetailsPane* _details = nullptr;  // the details pane (details_pane.h)
    std::unique_ptr<DetailsHost> _details_host;
    SearchPanel* _search = nullptr;  // the global search (search_panel.h)
    std::unique_ptr<SearchPanel::Host> _search_host;

    // ---- widgets: player page ------------------------------------------------------------
    VideoPlayerContainer* video_page = nullptr;
    QWidget* video_frame = nullptr;
    PlayerOsdToast* osd_toast = nullptr;
    FrostedHUDBar* header_bar = nullptr;
    VectorBackButton* top_back_btn = nullptr;
    QLabel* header_title_label = nullptr;
    QPropertyAnimation* header_anim = nullptr;
    FrostedHUDBar* controls_widget = nullptr;
    QPropertyAnimation* fade_anim = nullptr;
    ModernProgressBar* seek_bar = nullptr;
    QLabel* time_label_cur = nullptr;
    QLabel* time_label_dur = nullptr;
    QLabel* res_badge = nullptr;
    QLabel* live_badge = nullptr;
    PremiumIconButton* restart_btn = nullptr;
    PremiumEpisodeNavButton* prev_ep_btn = nullptr;
    PremiumSkipButton* r30_btn = nullptr;
    PremiumSkipButton* r10_btn = nullptr;
    VectorPlayButton* vector_play_btn = nullptr;
    PremiumSkipButton* f10_btn = nullptr;
    PremiumSkipButton* f30_btn = nullptr;
    PremiumEpisodeNavButton* next_ep_btn = nullptr;
    PremiumIconButton* sub_btn = nullptr;
    PremiumIconButton* audio_track_btn = nullptr;
    PremiumIconButton* aspect_btn = nullptr;
    PremiumIconButton* speed_btn = nullptr;
    VectorVolumeButton* volume_icon_btn = nullptr;
    ModernProgressBar* volume_bar = nullptr;
    PremiumIconButton* fullscreen_btn = nullptr;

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
    // The player's keys (main_window_keys.cpp): true when the key was taken.
    bool _filter_player_key(QObject* receiver, QKeyEvent* event);
    bool _run_player_key(int action);
    bool _route_player_double_click(QObject* watched, QEvent* event);
    // A modal dialog, a pop-up menu or the film pop-up holds the keyboard.
    bool _modal_open() const;
    // This window or one of the player's bars over it.
    bool _is_player_window(const QWidget* window) const;
    void _switch_mode(const QString& key, bool force_full);
    void _enter_mode(const QString& key);
    void _init_engine();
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
    void _build_player_page();
    void _build_library_pages();
    void _build_pages_host();
    void _set_frame_focused(QFrame* frame, bool focused);
    void _apply_volume_at_close();

    QStringList _vlc_args_used;
    std::function<void()> _quit;
};

}  // namespace orvu

