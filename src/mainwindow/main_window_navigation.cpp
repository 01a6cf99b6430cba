// MainWindow: page navigation (switch_mode, page titles and keys, the pages
// host's shell) and the window chrome that follows the current page.
#include "mainwindow/main_window.h"

#include "core/i18n.h"
#include "core/settings_manager.h"
#include "ui/theme.h"
#include "mainwindow/details_pane.h"
#include "mainwindow/search_panel.h"
#include "mainwindow/watch_sync.h"
#include "ui/hero_backdrop.h"
#include "mainwindow/navigation_logic.h"
#include "ui/sidebar_button.h"
#include "ui/smooth_list.h"
#include "ui/sort_combo.h"
#include "mainwindow/season_view.h"
#include "player/player_widgets.h"
#include "services/status/announcement_flyout.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>

namespace orvu {

namespace {

// Checks the sidebar button stored under |key|. An unknown key or a null entry changes nothing, so
// a page without a button of its own leaves the earlier selection standing.
void select_button(const std::map<QString, VectorSidebarButton*>& buttons, const QString& key) {
    const auto it = buttons.find(key);
    if (it != buttons.end() && it->second) it->second->setChecked(true);
}

// Shows or hides |w|; true when its visibility actually changed.
bool apply_visible(QWidget* w, bool wanted) {
    if (!w) return false;
    // The state is read back after the call instead of being taken from |wanted|: a child of a
    // window not yet on screen stays invisible after setVisible(true), so before and after are
    // both false and no change is reported.
    const bool before = w->isVisible();
    w->setVisible(wanted);
    return before != w->isVisible();
}

}  // namespace

// The window as the pages host's shell.
class MainWindow::WindowPagesShell final : public PagesHost::Shell {
public:
    explicit WindowPagesShell(MainWindow& w) : _w(w) {}

    QWidget* shell_widget() override { return &_w; }
    QStackedWidget* main_stack() const override { return _w.main_stack; }
    QFrame* top_bar() const override { return _w.top_bar; }
    QString mode() const override { return _w._mode; }
    void switch_mode(const QString& key) override { _w.switch_mode(key); }
    // Puts a page of the host on the stack. The window's _mode is left as it was, so the browse
    // mode behind the page is still known when the user returns to it.
    void show_stack_page(const QString& key, QWidget* page) override {
        select_button(_w.side_buttons, key);
        if (QWidget* panel = _w.browser()->panel()) panel->hide();
        if (_w.main_stack && page) _w.main_stack->setCurrentWidget(page);
    }
    bool mode_load_pending(const QString& load_mode) const override { return _w._mode_load_pending(load_mode); }
    void end_streams_pending() override { _w._browser->end_streams_pending(); }
    void show_in_details(const ordered_json& item) override {
        _w._details->set_current_item(item);
        _w._details->update_hero_details_instant(item);
    }
    // Opens a series from scratch: its held lists are dropped and the drill-down flag is set
    // before the details are requested, so the flag is in place however soon the answer comes.
    void open_series(const ordered_json& series) override {
        _w._seasons->set_series(series);
        _w._seasons->forget_lists();
        _w._seasons->set_drill_down_on_load(true);
        _w._details->request_item_details(series);
    }
    void load_episode_lists(const ordered_json& series) override {
        _w._seasons->set_series(series);
        // Lists held for another series are not this one's: they go now, so that
        // nothing takes them for its episodes before its own details arrive.
        _w._seasons->expect_lists_of(id_text_of(series.value("id", ordered_json())));
        // Unlike open_series, the answer here is meant to fill the lists without moving the view
        // into the series, so a flag left on by an earlier open has to be cleared.
        _w._seasons->set_drill_down_on_load(false);
        _w._details->request_item_details(series);
    }
    void play_current_item() override { _w.player()->play_current_item(); }
    void enter_player_fullscreen() override {
        // Both tests are needed because the player offers a toggle: called while already in
        // fullscreen it would leave it, and away from the player page there is no video to
        // enlarge.
        if (!_w._player_page_active()) return;
        if (_w.player()->is_fullscreen()) return;
        _w.player()->toggle_fullscreen();
    }
    void grid_heart_changed(const QString& identity, bool favorite, bool pop) override {
        if (_w._grid) _w._grid->heart_changed(identity, favorite, pop);
    }
    void heart_follows(const QString& identity, bool favorite) override { _w._details->heart_follows(identity, favorite); }
    ordered_json provider_watch_records() const override { return _w._watch->provider_records_copy(); }
    WatchProgress watch_progress(const ordered_json& item) const override { return _w._watch->get_watch_progress(item); }
    int remove_from_continue_watching(const ordered_json& item) override {
        return _w._watch->remove_from_continue_watching(item);
    }

private:
    MainWindow& _w;
};

void MainWindow::_build_pages_host() {
    // The shell comes first, since the host takes a reference to it. The managers are handed over
    // as plain pointers; their ownership stays with the window.
    _pages_shell = std::make_unique<WindowPagesShell>(*this);
    PagesHost::Parts parts{api, artwork_loader, _favorites_manager.get(), _history_manager.get()};
    _pages = new PagesHost(std::move(parts), *_pages_shell, this);
}

void MainWindow::switch_mode(const QString& key) { _switch_mode(key, false); }

// Routes a key to a page. Home and the library pages return before _mode is touched, which makes
// the way back cheap: with _mode "live", going home and then to "live" brings back the browse page
// and takes the short path at step 6, without loading the categories again.
void MainWindow::_switch_mode(const QString& key, bool force_full) {
    // 1-2. A pending open is dropped; the title follows the key.
    if (_pages) _pages->drop_pending_open();
    if (top_bar_title) top_bar_title->setText(_page_title_for(key));

    // 3. The home page.
    if (key == QLatin1String("home")) {
        if (_pages) _pages->show_home();
        return;
    }
    // 4. The library pages.
    if (key == QLatin1String("favorites") || key == QLatin1String("history")) {
        if (_pages) _pages->show_library_page(key);
        return;
    }

    // 5. Browse modes show the browse page (the player page stays while on show).
    if (main_stack) {
        // With the video page on show the stack is left alone, so the mode can change behind a
        // running player without taking the user away from it.
        QWidget* current = main_stack->currentWidget();
        if (current != browse_page && current != _player->video_page()) main_stack->setCurrentWidget(browse_page);
    }
    // Has to follow the stack change, because the chrome is chosen from the stack's current index.
    _apply_window_chrome();

    // 6. The mode already shown: only its button is selected (a reload of all
    // data always takes the full path).
    if (!force_full && key == _mode && !(_seasons && _seasons->series_view_active())) {
        select_button(side_buttons, key);
        return;
    }
    _enter_mode(key);
}

void MainWindow::_enter_mode(const QString& key) {
    // 7. Full path: late results of the previous mode are dropped.
    _mode = key;
    // Dropped before load_categories at the end of this method, so that the drop meets requests of
    // the previous mode and not the new one's.
    _browser->end_streams_pending();
    _browser->drop_pending_lists();

    // 8. The backdrop is cleared.
    _details->reset_for_mode();

    // 9. The last catalogue mode is remembered.
    // Written on the file writer's thread: a switch never waits for the disk.
    if (is_catalogue_mode(key) &&
        SettingsManager::instance().set_unsaved(QStringLiteral("playback_ux.last_mode"), key.toStdString()))
        SettingsManager::instance().save_in_background();

    // 10-11. Button and browse state.
    select_button(side_buttons, key);
    if (_seasons) _seasons->reset();

    // 12. Episode-view and details widgets are hidden.

    // 13. Filters emptied without running them.
    _browser->clear_filter_quietly();
    _grid->clear_filter_quietly();

    // 14. Sort orders of the mode.
    _grid->populate_sort_combo();

    // 15. Search.
    if (key == QLatin1String("search")) {
        // Live mode may have left wide cards on, so they are switched off here. Search returns
        // before load_categories and sets up its own widgets.
        _grid->set_wide_cards(false);
        _setup_search_mode_ui();
        return;
    }

    // 16. Catalogue modes.
    _search->search_box()->hide();
    _details->widget()->show();
    _browser->set_filter_visible(true);
    if (QListWidget* categories = _browser->category_list()) categories->show();
    _browser->set_title(t(QStringLiteral("categories_title")));
    _grid->set_list_controls_visible(true);
    // Set on every catalogue switch, in both directions: "live" turns wide cards on, and any other
    // catalogue mode turns them off again.
    _grid->set_wide_cards(key == QLatin1String("live"));
    // Comes last, so that the lists arrive in a pane whose filters, sort orders and card shape
    // already belong to the new mode.
    _browser->load_categories();
}

QString MainWindow::_page_title_for(const QString& key) const {
    if (key == QLatin1String("home")) return QStringLiteral("Anasayfa");
    // A key without a title entry is shown as it stands, so the title is not left blank for it.
    const QString tk = page_title_key(key);
    return tk.isEmpty() ? key : t(tk);
}

QString MainWindow::_current_page_key() const {
    if (main_stack && _pages) {
        // The page on the stack wins over _mode, which still names the last browse mode while a
        // page of the host is on show. When the host has no key for the widget, _mode is the
        // answer.
        const QString page = _pages->page_key_of(main_stack->currentWidget());
        if (!page.isEmpty()) return page;
    }
    return _mode;
}

bool MainWindow::_player_page_active() const {
    // The null test on the video page matters: an empty stack has a null current widget too, and
    // two nulls would compare as equal.
    QWidget* video_page = _player ? _player->video_page() : nullptr;
    return main_stack && video_page && main_stack->currentWidget() == video_page;
}

void MainWindow::_apply_window_chrome() {
    if (!main_stack) return;
    const ChromeVisibility wanted = chrome_for_page(main_stack->currentIndex());
    bool changed = false;
    // The |= form evaluates its right side even when |changed| is already true, so each part is
    // updated; a short-circuiting || would skip the later ones.
    changed |= apply_visible(top_bar, wanted.top_bar);
    changed |= apply_visible(sidebar, wanted.sidebar);
    changed |= apply_visible(_browser->panel(), wanted.cat_panel);
    if (_sync_top_bar_layout(main_stack->currentWidget(), _player_page_active())) changed = true;
    if (!changed) return;
    // Runs the pending layout now instead of at the next event, so the player overlays below are
    // synced against the final sizes.
    if (isVisible() && _central && _central->layout()) _central->layout()->activate();
    if (_player) _player->sync_overlays_if_shown();
}

// Fits the top bar, its separator and the content's top margin to |current_page|, or to the
// current page when that is null. Returns true when the margin, the flush state or the bar's
// geometry changed; moving the separator alone does not count.
bool MainWindow::_sync_top_bar_layout(QWidget* current_page, std::optional<bool> in_player) {
    if (!top_bar || !_content_container || !_content_h_layout || !main_stack) return false;
    QWidget* page = current_page ? current_page : main_stack->currentWidget();
    const bool player = in_player.has_value() ? *in_player : _player_page_active();
    // indexOf gives -1 for a widget that is not on the stack, and that value is passed on to
    // top_bar_placement.
    const int index = main_stack->indexOf(page);
    const TopBarPlacement place =
        top_bar_placement(index, player, _browser->panel() ? _browser->panel()->width() : CAT_PANEL_W, _content_container->width());
    bool changed = false;

    const QMargins m = _content_h_layout->contentsMargins();
    // Only the top margin is managed here. The other three are written back as read, and an equal
    // value is skipped to spare a layout pass.
    if (m.top() != place.content_top) {
        _content_h_layout->setContentsMargins(m.left(), place.content_top, m.right(), m.bottom());
        changed = true;
    }

    // Made on the first call and then kept; top_bar is its parent and deletes it.
    if (!_top_bar_sep) {
        _top_bar_sep = new QFrame(top_bar);
        _top_bar_sep->setObjectName(QStringLiteral("TopBarSep"));
        _top_bar_sep->setStyleSheet(
            QStringLiteral("QFrame#TopBarSep { background: %1; border: none; }").arg(QLatin1String(APP_BORDER)));
        _top_bar_sep->setFixedWidth(1);
    }
    // The optional is empty before the first call, so that call sets the separator's visibility
    // whatever the placement says.
    if (!_top_bar_flush.has_value() || *_top_bar_flush != place.flush) {
        _top_bar_flush = place.flush;
        _top_bar_sep->setVisible(place.flush);
        changed = true;
    }
    _top_bar_sep->setGeometry(place.separator);
    _top_bar_sep->raise();

    if (top_bar->geometry() != place.bar) {
        top_bar->setGeometry(place.bar);
        changed = true;
    }
    // The bar is positioned by hand, so it is raised on each call to stay above its siblings in
    // the stacking order.
    top_bar->raise();
    return changed;
}

void MainWindow::_close_chrome_popovers() {
    auto close_one = [](QWidget* flyout, const std::function<void()>& smooth) {
        // A flyout that is gone or already hidden is skipped. If the smooth close throws, a plain
        // hide is tried, so a failing animation cannot stop the page change that asked for the
        // close.
        if (!flyout || !flyout->isVisible()) return;
        try {
            smooth();
        } catch (...) {
            try {
                flyout->hide();
            } catch (...) {
            }
        }
    };
    if (QWidget* net = _network_flyout.data()) {
        close_one(net, [net] {
            // The slot is called by name, which needs no knowledge of the flyout's class.
            // invokeMethod returns false when there is no such slot, and the flyout is then simply
            // hidden.
            if (!QMetaObject::invokeMethod(net, "smooth_close")) net->hide();
        });
    }
    if (AnnouncementFlyout* ann = _announcement_flyout.data()) close_one(ann, [ann] { ann->smooth_close(); });
}

}  // namespace orvu
