// MainWindow: the browse page: the details pane over the card grid's row
// header and content stack, the season view's controls in that header, and
// the window as the details pane's and the grid's host.
#include "mainwindow/main_window.h"

#include "catalogue/item_details.h"
#include "core/item_text.h"
#include "core/stores.h"
#include "mainwindow/details_pane.h"
#include "mainwindow/search_panel.h"
#include "mainwindow/season_view.h"
#include "mainwindow/watch_sync.h"
#include "ui/hero_backdrop.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidgetItem>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvu {

// The window as the details pane's host.
class MainWindow::WindowDetailsHost final : public DetailsHost {
public:
    // Keeps a reference and no copies, so each answer is the window's state at the moment of the
    // call. The season view is made after the details pane, so the calls that go to seasons() may
    // only come once _build_browse_page has built the grid.
    explicit WindowDetailsHost(MainWindow& w) : _w(w) {}
    QString browse_mode() const override { return _w._mode; }
    int window_width() const override { return _w.width(); }
    QString shown_category_name() const override {
        QListWidget* categories = _w.browser()->category_list();
        QListWidgetItem* row = categories ? categories->currentItem() : nullptr;
        // No panel or no selected row gives an empty name.
        return row ? row->text() : QString();
    }
    bool is_favorite(const QString& bucket, const QString& id) const override {
        // Without a favourites manager nothing counts as a favourite.
        return _w._favorites_manager && _w._favorites_manager->is_favorite(bucket, id);
    }
    WatchProgress watch_progress(const ordered_json& item) const override {
        return _w.watch()->get_watch_progress(item);
    }
    // The shown series is kept by the season view alone; the pane reads and replaces it through
    // these two calls, so the two cannot disagree about it.
    const ordered_json& shown_series() const override { return _w.seasons()->series(); }
    void set_shown_series(const ordered_json& series) override { _w.seasons()->set_series(series); }
    void hide_season_combo() override { _w.seasons()->hide_season_combo(); }
    bool episode_view_active() const override { return _w.seasons()->series_view_active(); }

private:
    MainWindow& _w;
};

// The window as the card grid's host: the mode, the category panel's row, the
// details pane, the search's empty state, the season view and the opens.
class MainWindow::WindowGridHost final : public CardGrid::Host {
public:
    // Like the details host, it reads the window at each call, so members replaced or created
    // after it was made are still found.
    explicit WindowGridHost(MainWindow& w) : _w(w) {}
    QString current_mode() const override { return _w._mode; }
    int current_list_token() const override { return _w.browser()->request_token(); }
    ShownCategory shown_category() const override { return _w.browser()->shown_category(); }
    // The season view is created inside the grid's own build call, so the grid may ask before
    // there is one; that reads as no episode view.
    bool series_view_active() const override { return _w.seasons() && _w.seasons()->series_view_active(); }
    void show_in_details(const ordered_json& record) override {
        // The record becomes the pane's current item first and is then drawn from there, so what
        // is shown and what the pane holds are the same record. refresh_details below redraws
        // without this step.
        _w.details()->set_current_item(record);
        _w.details()->update_hero_details_instant(_w.details()->current_item());
    }
    void refresh_details(const ordered_json& record) override { _w.details()->update_hero_details_instant(record); }
    void show_nothing_found(const QString& query) override { _w.details()->show_nothing_found(query); }
    void show_search_prompt() override { _w.details()->reset_search_hero(); }
    void show_details_pane() override {
        if (_w.details()) _w.details()->widget()->show();
    }
    void show_search_empty_state() override { _w.search()->show_search_empty_state(); }
    void end_streams_pending() override { _w._browser->end_streams_pending(); }
    void flush_pending_open() override { _w._flush_pending_open(false); }
    void card_clicked(QListWidgetItem* row) override { _w.on_item_clicked(row); }
    void card_double_clicked(QListWidgetItem* row) override { _w.on_item_double_clicked(row); }
    WatchProgress watch_progress(const ordered_json& item) const override {
        return _w.watch()->get_watch_progress(item);
    }
    // Only the watch state changes here; the pane shows the new state after a separate
    // refresh_details. The same goes for clearing the history.
    void mark_watched(const ordered_json& item) override { _w.watch()->set_item_watched_status(item, true); }
    void clear_watch_history(const ordered_json& item) override { _w.watch()->clear_item_watch_history(item); }

private:
    MainWindow& _w;
};

// The host classes are defined in this source file alone, so the grid's host has to be made here.
// The caller owns it, and it must not outlive the window it refers to.
std::unique_ptr<CardGrid::Host> MainWindow::_make_grid_host() { return std::make_unique<WindowGridHost>(*this); }

// The host is made before the pane, which takes it by reference, and browse_page must exist
// already as the parent. _player is used directly as a receiver, so it must exist too. _seasons
// does not yet: the lambdas reach it through the window when a signal arrives, not when they are
// connected.
void MainWindow::_build_details_pane() {
    _details_host = std::make_unique<WindowDetailsHost>(*this);
    _details = new DetailsPane(DetailsPane::Parts{api, _tasks, artwork_loader, _catalogue}, *_details_host, browse_page);
    connect(_details, &DetailsPane::play_requested, _player, &PlayerPage::play_current_item);
    connect(_details, &DetailsPane::heart_clicked, this, &MainWindow::_on_hero_fav_clicked);
    connect(_details, &DetailsPane::series_answer, this,
            [this](const QString& series_id, std::shared_ptr<const ordered_json> reply) {
                // An answer may carry no reply, and it is dereferenced here, so an empty one stops
                // at this check.
                if (reply) _player->offer_episodes_to_player(series_id, *reply);
            });
    connect(_details, &DetailsPane::series_lists_built, this,
            [this](const ordered_json& series, std::shared_ptr<const ordered_json> lists, bool kept) {
                // The lists travel as a shared pointer to const data, so handing them on copies no
                // episodes.
                _seasons->take_answer_lists(series, std::move(lists), kept);
            });
    connect(_details, &DetailsPane::series_details_applied, this,
            [this](std::shared_ptr<const ordered_json> reply) {
                if (reply) _seasons->apply_series_episode_lists(*reply);
            });
}

// The window as the season view's surface: the card grid's own calls.
class MainWindow::WindowGridSurface final : public GridSurface {
public:
    // Passes the season view's requests on to _grid, looked up at each call. _grid must therefore
    // exist before the season view draws anything.
    explicit WindowGridSurface(MainWindow& w) : _w(w) {}
    bool show_episode_cards(const ordered_json& season) override { return _w._grid->show_episode_cards(season); }
    int card_count() const override { return _w._grid->card_count(); }
    void load_episode_picture(int row) override { _w._grid->load_episode_picture(row); }
    void set_row_title(const QString& text) override { _w._grid->set_row_title(text); }
    void set_wide_cards(bool wide) override { _w._grid->set_wide_cards(wide); }
    void set_list_controls_visible(bool visible) override { _w._grid->set_list_controls_visible(visible); }
    void show_list_again() override { _w._grid->show_list_again(); }

private:
    MainWindow& _w;
};

// The details pane is built and added first, which puts it above the grid; the grid's build then
// adds its parts to the same column. During that build the callback creates the season view,
// because its controls need the row header as parent.
void MainWindow::_build_browse_page() {
    browse_page = new QWidget(main_stack);
    browse_page->setObjectName(QStringLiteral("BrowsePage"));
    auto* page = new QVBoxLayout(browse_page);
    page->setContentsMargins(0, 0, 0, 24);
    page->setSpacing(14);

    _build_details_pane();
    page->addWidget(_details->widget());

    // The season view draws on the grid; its controls sit in the grid's row header.
    _grid->build(browse_page, page, _search->empty_state(), [this](QWidget* row_header) {
        SeasonView::Hooks season_hooks;
        // The heart belongs to the series, so it goes away while episodes are shown and comes back
        // in list_shown with the series' own state.
        season_hooks.episode_view_shown = [this] {
            _details->hide_heart();
        };
        season_hooks.list_shown = [this](const ordered_json& series) {
            // The series' identity: its `id`, else `series_id`.
            const QString id = series_ref(series).id_text.trimmed();
            // The heart is shown in either case; a missing manager only leaves it unmarked.
            _details->show_heart(_favorites_manager && _favorites_manager->is_favorite(QStringLiteral("series"), id));
        };
        season_hooks.lists_changed = [this] {
            // Changed lists matter to the player's episode navigation only while the player page
            // is up, so other pages skip the update.
            if (_player_page_active()) _player->update_player_episode_nav();
        };
        season_hooks.no_episodes = [this](const QString& title, const QString& text) {
            _details->show_message(title, text);
        };
        // The surface is made before the season view, which takes it by reference, and the window
        // keeps it in a member so that it stays alive after this callback returns.
        _grid_surface = std::make_unique<WindowGridSurface>(*this);
        _seasons = new SeasonView(*_grid_surface, std::move(season_hooks), row_header);
        // The three controls go back to the grid's build, which asked for them through this
        // callback.
        return CardGrid::SeasonControls{_seasons->back_button(), _seasons->season_combo(), _seasons->counter_label()};
    });
}

}  // namespace orvu
