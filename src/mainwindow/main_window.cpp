// The main window: state, construction, the task runner and the host interfaces.
#include "mainwindow/main_window.h"
#include "mainwindow/store_notices.h"

#include "core/file_writer.h"

#include "core/api.h"
#include "core/background_task.h"
#include "ui/brand_logo.h"
#include "core/i18n.h"
#include "core/settings_manager.h"
#include "core/stores.h"
#include "ui/theme.h"
#include "core/version.h"
#include "ui/artwork_loader.h"
#include "mainwindow/navigation_logic.h"
#include "mainwindow/search_panel.h"
#include "mainwindow/task_runner.h"
#include "mainwindow/window_dialogs.h"
#include "home/home_page.h"
#include "services/status/announcement_flyout.h"
#include "mainwindow/watch_sync.h"
#include "ui/smooth_list.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QIcon>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTimer>

namespace orvu {

namespace {

QString data_file(const QString& name) { return QDir(get_user_data_dir()).filePath(name); }

}  // namespace

// The window as the category browser's host: its mode, the details pane and
// the parked open; the lists go on to the card grid.
class MainWindow::WindowBrowserHost final : public CatalogueBrowser::Host {
public:
    explicit WindowBrowserHost(MainWindow& w) : _w(w) {}
    QString current_mode() const override { return _w._mode; }
    void empty_grid() override { _w.grid()->empty_card_grid(); }
    void no_category_shown() override { _w.grid()->retranslate_box(); }
    void show_details_loading() override { _w.details()->reset_details_loading(); }
    void show_details_message(const QString& title, const QString& text) override {
        _w.details()->show_message(title, text);
    }
    void sync_network_status() override { _w._sync_network_status(); }
    void flush_pending_open(bool force) override { _w._flush_pending_open(force); }
    void category_chosen(const QString& category_name) override {
        if (_w.seasons()) _w.seasons()->close_view();
        _w.details()->show_list_details();
        _w.grid()->category_chosen(category_name);
    }
    void show_search_tab(const QString& tab_id) override {
        _w.grid()->show_list(_w.search()->results_of(tab_id), tab_id == QLatin1String("live_res"));
    }
    void set_wide_cards(bool wide) override { _w.grid()->set_wide_cards(wide); }
    void set_row_title(const QString& text) override { _w.grid()->set_row_title(text); }
    void show_streams(int token, ItemList items) override { _w.grid()->on_streams_loaded(token, std::move(items)); }

private:
    MainWindow& _w;
};

// The window as the player page's shell: it answers from its browse parts
// (details pane, season view, card grid), its records and stores, its stack
// and chrome, its questions and task runner, and hands none of them over.
class MainWindow::WindowPlayerShell final : public PlayerPage::Shell {
public:
    using TextBox = PlayerPage::TextBox;
    explicit WindowPlayerShell(MainWindow& w) : _w(w) {}

    // ---- Browse ----
    ordered_json current_active_item() const override { return _w.details()->current_item(); }
    void set_current_active_item(const ordered_json& item) override { _w.details()->set_current_item(item); }
    void update_hero_details(const ordered_json& item) override { _w.details()->update_hero_details_instant(item); }
    void open_series_details(const ordered_json& series) override {
        _w.seasons()->set_drill_down_on_load(true);
        _w.details()->request_item_details(series);
    }
    void show_browse_message(const QString& title, const QString& text) override {
        if (DetailsPane* details = _w.details()) details->show_message(title, text);
    }
    QString browse_mode() const override { return _w._mode; }
    void switch_mode(const QString& key) override { _w.switch_mode(key); }
    bool series_view_active() const override { return _w.seasons()->series_view_active(); }
    QString active_season() const override { return _w.seasons()->active_season(); }
    QString card_list_season() const override { return _w.seasons()->card_list_season(); }
    std::shared_ptr<const ordered_json> current_episodes_data() const override { return _w.seasons()->lists(); }
    QString current_series_id() const override { return _w.seasons()->series_id(); }
    void build_season_dropdown() override { _w.seasons()->build_season_dropdown(); }
    void select_season(const QString& season_key) override { _w.seasons()->select_season(season_key); }
    void set_active_season_quietly(const QString& season_key) override {
        _w.seasons()->set_active_season_quietly(season_key);
    }
    std::shared_ptr<const ordered_json> episode_lists_of(const ordered_json& reply,
                                                         const ordered_json& series) override {
        return _w.seasons()->episode_lists_of(reply, series);
    }
    bool has_card_list() const override { return _w.grid() && _w.grid()->card_list(); }
    void repaint_card_list() override {
        if (QListWidget* list = _w.grid() ? _w.grid()->card_list() : nullptr) list->viewport()->update();
    }

    // ---- Records ----
    QString record_key_for(const QString& url, const ordered_json& item) const override {
        return _w.watch()->record_key_for_stream(url, item);
    }
    std::optional<ordered_json> watch_record(const QString& key) const override { return _w.watch()->watch_record(key); }
    void touch_record(const QString& key, const ordered_json& item, qint64 now_s) override {
        _w.watch()->touch_record(key, item, now_s);
    }
    void store_record(const QString& key, const ordered_json& record) override { _w.watch()->store_record(key, record); }
    void rewind_record(const QString& key, qint64 now_s) override { _w.watch()->rewind_record(key, now_s); }
    void save_resume_state(bool sync) override {
        if (WatchSync* watch = _w.watch()) watch->save_records(sync);
    }
    WatchProgress get_watch_progress(const ordered_json& item) const override {
        return _w.watch()->get_watch_progress(item);
    }
    void add_to_history(const QString& mode, const ordered_json& item) override {
        HistoryManager* history = _w._history_manager.get();
        if (!history) return;
        history->add_to_history(mode, item);
        if (PagesHost* pages = _w.pages()) pages->on_library_data_changed(QStringLiteral("history"));
    }
    PendingReturn take_pending_return() override {
        PendingReturn pending;
        if (PagesHost* pages = _w.pages()) pages->take_pending_return(&pending.home, &pending.library);
        return pending;
    }

    // ---- TextBoxes ----
    bool text_box_is(TextBox box, const QObject* target) const override {
        const QLineEdit* input = text_box(box);
        return input && target == input;
    }
    void clear_text_box(TextBox box) override {
        if (QLineEdit* input = text_box(box)) {
            input->clear();
            input->clearFocus();
        }
    }

    // ---- Window ----
    bool player_page_current() const override { return _w._player_page_active(); }
    void show_stack_page(QWidget* page) override {
        if (_w.main_stack && page) _w.main_stack->setCurrentWidget(page);
        _w._close_chrome_popovers();
        _w._apply_window_chrome();
    }
    void show_browse_page() override {
        if (_w.main_stack && _w.browse_page) _w.main_stack->setCurrentWidget(_w.browse_page);
        _w._apply_window_chrome();
    }
    void open_settings(int page) override { _w.open_settings_dialog(page); }
    bool ask_resume(const QString& time_text) override { return _w._dialogs->ask_resume(time_text); }
    void start_task(BackgroundTask* task) override { _w._start_task(task); }
    void sync_network_status() override { _w._sync_network_status(); }

private:
    QLineEdit* text_box(TextBox box) const {
        switch (box) {
            case TextBox::CategorySearch: return _w.grid() ? _w.grid()->search_input() : nullptr;
            case TextBox::CategoryFilter: return _w.browser() ? _w.browser()->filter_input() : nullptr;
            case TextBox::GlobalSearch: return _w.search() ? _w.search()->search_input() : nullptr;
        }
        return nullptr;
    }

    MainWindow& _w;
};

void MainWindow::set_account_objects_fail_for_tests(bool fail) { WatchSync::set_account_objects_fail_for_tests(fail); }

MainWindow::MainWindow(std::shared_ptr<XtreamAPI> api_, QWidget* parent) : QMainWindow(parent) {
    register_task_metatypes();
    SettingsManager& settings = SettingsManager::instance();

    // 1-2. Base set-up, title and icon.
    api = std::move(api_);
    setWindowTitle(QString::fromUtf8(APP_NAME));
    const QString icon_path = brand_icon_path();
    if (!icon_path.isEmpty() && QFileInfo::exists(icon_path)) setWindowIcon(QIcon(icon_path));

    // 3-4. Size, style sheet, dark title bar.
    resize(DEFAULT_W, DEFAULT_H);
    setMinimumSize(MIN_W, MIN_H);
    setStyleSheet(DARK_STYLESHEET);
    apply_windows_dark_titlebar(this, QString::fromLatin1(APP_BG), QStringLiteral("#ffffff"));

    // 5-8. The player page: libVLC engine, saved volume and mute state, the
    // playback controller, full screen and the player's timers.
    _player_shell = std::make_unique<WindowPlayerShell>(*this);
    _player = new PlayerPage(PlayerPage::Parts{api, this}, *_player_shell, this);

    // 9. Start mode.
    _mode = start_mode_for(settings.get_string(QStringLiteral("playback_ux.startup_section"), QStringLiteral("last")),
                          settings.get_string(QStringLiteral("playback_ux.last_mode"), QStringLiteral("vod")));

    // 10-11. Browse state and request tokens keep their initial values (see the header).

    // 12. Task runner and the modal questions.
    _tasks = new TaskRunner(this);
    _dialogs = std::make_unique<WidgetDialogs>(this);

    // 13. Stores.
    _favorites_manager = std::make_unique<FavoritesManager>(data_file(QStringLiteral("favorites.json")));
    _history_manager = std::make_unique<HistoryManager>(data_file(QStringLiteral("history.json")));
    // Changes are written on the file writer's thread: playback start and
    // the favourite button never wait for the disk.
    _favorites_manager->set_writer(&shared_file_writer());
    _history_manager->set_writer(&shared_file_writer());

    // 14-15. Category counts, catalogue caches and paging.
    register_catalogue_metatypes();
    _browser_host = std::make_unique<WindowBrowserHost>(*this);
    _browser = new CatalogueBrowser(
        CatalogueBrowser::Parts{api, _tasks, _catalogue, _dialogs.get(), data_file(QStringLiteral("category_counts.json"))},
        *_browser_host, this);
    // 16. Routing members keep their initial values (see the header).

    // 18. Own signals.
    // A failed save anywhere (stores, watch records, settings) is told once,
    // over this window once it is on screen (one that came before this window
    // existed included); the notice goes once the changes are written.
    tell_save_failure_over(this, [this] { return _closing; });
    // Store files found damaged at this start (or later) are told in one notice.
    tell_store_damage_over(this, [this] { return _closing; });

    // 19. Artwork loader and watch records.
    artwork_loader = new ArtworkLoader(this);
    // The card grid (its widgets are built with the browse page); it hears of
    // the cards' pictures from the loader.
    _grid_host = _make_grid_host();
    _grid = new CardGrid(CardGrid::Parts{_tasks, artwork_loader, _dialogs.get(), this}, *_grid_host, this);

    // 20. Watch records and the account objects.
    WatchSync::Parts watch_parts{api, _favorites_manager.get(), _history_manager.get(), _dialogs.get()};
    WatchSync::Hooks watch_hooks;
    watch_hooks.closing = [this] { return _closing; };
    watch_hooks.records_changed = [this] {
        if (_grid->card_list()) _grid->card_list()->viewport()->update();
    };
    watch_hooks.stores_reloaded = [this] {
        if (_home_page) _home_page->repaint_cards();
        if (_grid->card_list()) _grid->card_list()->viewport()->update();
        if (_pages) _pages->on_library_data_changed();
    };
    _watch = new WatchSync(get_user_data_dir(), std::move(watch_parts), std::move(watch_hooks), this);

    // 21. The player's state and timers were made with the player page (5-8).

    // 22. Language changes.
    connect(&LanguageManager::instance(), &LanguageManager::language_changed, this, [this] { retranslate_ui(); });

    // 23. The widget tree (with the player, home and library pages).
    _build_ui();

    // 24. Connection badge.
    _sync_network_status();

    // 25. Announcement state, from memory.
    try {
        const auto [active, data] = get_current_active_announcement();
        set_announcement_state(active, data);
    } catch (const std::exception&) {
    }

    // 26. The start mode's categories load in the background.
    _browser->load_categories();

    // 27. The home page becomes current on the first pass of the event loop.
    QTimer::singleShot(0, this, [this] { switch_mode(QStringLiteral("home")); });

    // 28. Whole-catalogue index, in the background.
    for (const char* m : {"vod", "series", "live"}) _browser->start_background_indexing(QString::fromLatin1(m));

    // 29. Application-wide event filter.
    qApp->installEventFilter(this);
}

MainWindow::~MainWindow() {
    if (qApp) qApp->removeEventFilter(this);
    if (_watch) _watch->stop_sync_timers();
    // The engine is released, then the controller goes before the page (its host).
    delete _player;
    _player = nullptr;
}

// ---- task runner -------------------------------------------------------------------

void MainWindow::_start_task(BackgroundTask* task) { _tasks->start(task); }

int MainWindow::active_task_count() const { return _tasks->active_count(); }

void MainWindow::set_account_dialog_runner_for_tests(std::function<int(OrvuAccount*)> runner) {
    _dialogs->set_account_dialog_runner_for_tests(std::move(runner));
}

// ---- host interfaces ---------------------------------------------------------------

RevealReadyPage* MainWindow::reveal_ready_page() { return _home_page; }

// The browse grid's card queries are the pages host's, as on every card grid.
CardProgress MainWindow::card_watch_progress(const QVariant& record) const {
    return _pages ? _pages->card_watch_progress(record) : CardProgress{};
}

bool MainWindow::card_is_favorite(const QString& type, const QString& id) const {
    return _pages && _pages->card_is_favorite(type, id);
}

bool MainWindow::card_toggle_favorite(const QVariant& record, QListWidget* source_list) {
    return _pages && _pages->card_toggle_favorite(record, source_list);
}

}  // namespace orvu
