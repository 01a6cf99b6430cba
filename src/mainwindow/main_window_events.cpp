// The main window's events, the application-wide event filter, the side
// windows of the sidebar (announcement, account, settings), logout, reload of
// all data, language changes and closing.
#include "mainwindow/main_window.h"

#include "core/file_writer.h"

#include "core/i18n.h"
#include "core/settings_manager.h"
#include "core/stores.h"
#include "core/text_case.h"
#include "ui/theme.h"
#include "mainwindow/details_pane.h"
#include "mainwindow/search_panel.h"
#include "mainwindow/season_view.h"
#include "ui/hero_backdrop.h"
#include "ui/hero_layers.h"
#include "mainwindow/live_guide_card.h"
#include "mainwindow/navigation_logic.h"
#include "ui/sidebar_button.h"
#include "ui/smooth_list.h"
#include "library/library_pages.h"
#include "services/status/announcement_flyout.h"
#include "mainwindow/watch_sync.h"
#include "settings/settings_dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>

namespace orvu {

// ---- window events ---------------------------------------------------------------------

void MainWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    if (_player) _player->sync_overlays_if_shown();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (_details) _details->refit();
    if (_player) _player->sync_overlays_if_shown();
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange && event->type() != QEvent::ActivationChange) return;
    const bool minimized = isMinimized();
    const bool active = isActiveWindow();
    if (_player) _player->window_state_changed(minimized || !active);
    if (!minimized && active && _details) {
        _details->refit();
        _details->widget()->update();
    }
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    apply_windows_dark_titlebar(this, QString::fromLatin1(APP_BG), QStringLiteral("#ffffff"));
}

void MainWindow::_set_frame_focused(QFrame* frame, bool focused) {
    if (!frame) return;
    frame->setProperty("focused", focused);
    frame->style()->unpolish(frame);
    frame->style()->polish(frame);
    frame->update();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::Resize && watched == _content_container) {
        _sync_top_bar_layout();
        return false;
    }
    if (type == QEvent::Resize && browse_page && watched == browse_page) {
        _fit_details_to_page();
        return false;
    }
    if (type == QEvent::FocusIn || type == QEvent::FocusOut) {
        const bool in = type == QEvent::FocusIn;
        if (_search && watched == _search->search_input())
            _set_frame_focused(_search->search_box(), in);
        else if (_browser->filter_input() && watched == _browser->filter_input())
            _set_frame_focused(_browser->filter_frame(), in);
        else if (_grid->search_input() && watched == _grid->search_input())
            _set_frame_focused(_grid->search_frame(), in);
        return false;
    }
    // The player page takes its double clicks and keys.
    if (type == QEvent::MouseButtonDblClick && _player && _player->route_double_click(watched, event)) return true;
    if (type == QEvent::KeyPress && _player && _player->filter_key(watched, static_cast<QKeyEvent*>(event)))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::_fit_details_to_page() {
    QWidget* hero = _details ? _details->widget() : nullptr;
    QLayout* page = browse_page ? browse_page->layout() : nullptr;
    if (!hero || !page || !hero->layout()) return;
    // The page's least height without the pane's own least (its set one, or
    // while none is set its texts' and buttons').
    const int own = hero->minimumHeight() > 0 ? hero->minimumHeight() : hero->minimumSizeHint().height();
    const int others = page->minimumSize().height() - own;
    // Without room for the usual least, none is set: the pane then takes
    // what its contents need, as they change, and no more than the page has.
    const int least = browse_page->height() - others >= HERO_MIN_H ? HERO_MIN_H : 0;
    if (least != hero->minimumHeight()) hero->setMinimumHeight(least);
}

// The keys that reach the window itself: the player's first. In a series'
// seasons and episodes Esc, and Backspace outside a text box, go back to the
// series as the view's back button does.
void MainWindow::keyPressEvent(QKeyEvent* event) {
    if (_player && _player->handle_window_key(event)) {
        event->accept();
        return;
    }
    const bool back_key = event->key() == Qt::Key_Escape ||
                          (event->key() == Qt::Key_Backspace && !qobject_cast<QLineEdit*>(QApplication::focusWidget()));
    if (back_key && event->modifiers() == Qt::NoModifier && _seasons && _seasons->series_view_active() &&
        main_stack && main_stack->currentWidget() == browse_page && _seasons->back_button() &&
        _seasons->back_button()->isVisible()) {
        event->accept();
        _seasons->back_button()->click();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

// ---- announcement bell -------------------------------------------------------------------

void MainWindow::set_announcement_state(bool active, const ordered_json& data) {
    _active_announcement_data = active ? data : ordered_json();
    if (announcement_btn) announcement_btn->setVisible(active);
}

void MainWindow::open_announcement_dialog() {
    if (AnnouncementFlyout* open = _announcement_flyout.data(); open && open->isVisible()) {
        open->smooth_close();
        return;
    }
    if (_active_announcement_data.is_null()) return;
    auto* flyout = new AnnouncementFlyout(_active_announcement_data, announcement_btn, this);
    _announcement_flyout = flyout;
    flyout->show_animated();
}

// ---- account and settings windows ----------------------------------------------------------

void MainWindow::open_orvu_account_dialog() { _watch->open_orvu_account_dialog(); }

void MainWindow::open_settings_dialog(int first_page) {
    // A new window per opening; it outlives no opening (its cache workers
    // detach themselves when it goes).
    ModernSettingsDialog dialog(api, this, first_page);
    connect(&dialog, &ModernSettingsDialog::logout_requested, this, &MainWindow::_on_logout);
    connect(&dialog, &ModernSettingsDialog::resync_requested, this, &MainWindow::_on_resync_all_data);
    dialog.exec_();
}

void MainWindow::_on_logout() {
    _player->stop_playback();
    // The next profile's window reads the files the stop just queued.
    shared_file_writer().flush(5000);
    SettingsManager::instance().set(QStringLiteral("auth.active_profile"), "");
    Q_EMIT logout_requested();
}

void MainWindow::_on_resync_all_data() {
    _catalogue->clear();
    _switch_mode(_mode, true);
}

// ---- language ---------------------------------------------------------------------------------

void MainWindow::retranslate_ui() {
    // 1. Sidebar tips.
    const std::pair<const char*, const char*> tips[] = {{"vod", "nav_vod"},       {"series", "nav_series"},
                                                        {"live", "nav_live"},     {"search", "nav_search"},
                                                        {"favorites", "nav_favorites"}, {"history", "nav_history"}};
    for (const auto& [key, text] : tips) {
        const auto it = side_buttons.find(QString::fromLatin1(key));
        if (it != side_buttons.end() && it->second) it->second->set_tip_text(t(QString::fromLatin1(text)));
    }
    // 2. Library pages.
    if (_favorites_page) _favorites_page->retranslate();
    if (_history_page) _history_page->retranslate();
    // 3-4. Top bar title, settings tip.
    if (top_bar_title) top_bar_title->setText(_page_title_for(_current_page_key()));
    if (sidebar_settings_btn) sidebar_settings_btn->set_tip_text(t(QStringLiteral("nav_settings")));
    // 5-9. Category panel texts.
    const bool searching = _mode == QLatin1String("search");
    _browser->retranslate(searching);
    _grid->retranslate_box();
    // 10. Search result tabs.
    _search->retranslate();
    // 11. Sort texts.
    _grid->populate_sort_combo();
    // 12-13. Guide tag and back button.
    if (_details) _details->guide()->retranslate();
    if (_seasons) _seasons->retranslate();
    // 14. Row title: what the grid shows, named in the new language. The
    // episode view keeps its series' name; a search tab or a category its
    // name and counts; a page without a category its own title.
    const bool episodes = _seasons && _seasons->series_view_active();
    if (!episodes && !_grid->retitle()) {
        const QString title_key = page_title_key(_mode);
        if (searching) _grid->set_row_title(t(QStringLiteral("search_categories_title")));
        else if (!title_key.isEmpty()) _grid->set_row_title(QStringLiteral("%1 (0)").arg(display_upper(t(title_key))));
    }
    // 15. Player tips.
    if (_player) _player->retranslate();
    // 16-17. Details pane and connection badge.
    if (!_details->current_item().is_null()) _details->update_hero_details_instant(_details->current_item());
    _sync_network_status();
}

// ---- closing ------------------------------------------------------------------------------------

void MainWindow::save_pending_at_quit() {
    SettingsManager::instance().save_in_background();
    if (_favorites_manager) _favorites_manager->save_pending();
    if (_history_manager) _history_manager->save_pending();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // No account sync runs for a window that is closing or closed.
    _closing = true;
    auto guarded = [](const std::function<void()>& step) {
        try {
            step();
        } catch (...) {
        }
    };
    guarded([this] { _player->apply_volume_at_close(); });             // 1
    guarded([this] { _player->stop_playback(); });                     // 2
    guarded([this] { _watch->save_records(); });                  // 3
    guarded([this] { save_pending_at_quit(); });
    // What the writer still holds reaches the disk before the program ends
    // (bounded: a stuck disk does not keep the program from quitting).
    guarded([] { shared_file_writer().flush(5000); });
    guarded([this] {                                                     // 4
        _player->stop_timers();
        _search->stop_typing_pause();
        _grid->stop_filter_pause();
        _watch->stop_account_sync();
    });
    guarded([this] { _player->release_engine(); });                    // 5
    event->accept();                                                    // 6
    if (!_is_logging_out) {                                             // 7
        if (_quit)
            _quit();
        else
            QApplication::quit();
    }
}

}  // namespace orvu
