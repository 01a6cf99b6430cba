// The player's keys and full screen. The window's application-wide event
// filter hands key presses here, which become player commands while the
// window has the keyboard (the rows are in player/player_keys.h): a dialog, a
// menu or another window of the program gets its own keys. Tab moves the
// bars' own ring (control_bar.h) across their buttons. The filter also
// hands over double clicks on the player page, and the window's own key
// handler the keys that reach it.
#include "mainwindow/player_page.h"

#include "player/playback_controller.h"
#include "player/playback_items.h"
#include "player/fullscreen_switch.h"
#include "player/player_keys.h"
#include "player/player_widgets.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWindow>

namespace orvu {

namespace {

// The widget that holds the keyboard focus; while none does (the window is
// not active), the widget the key was sent to.
QObject* key_target(QObject* receiver) {
    if (QWidget* focus = QApplication::focusWidget()) return focus;
    return receiver;
}

bool focus_in_line_edit(QObject* receiver) { return qobject_cast<QLineEdit*>(key_target(receiver)) != nullptr; }

// The widget a key is meant for: a window object (the key's first stop) stands
// for its top-level widget.
QWidget* key_widget(QObject* target) {
    if (auto* widget = qobject_cast<QWidget*>(target)) return widget;
    if (auto* window = qobject_cast<QWindow*>(target)) {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->windowHandle() == window) return top;
    }
    return nullptr;
}

}  // namespace

// ---- whose keys ------------------------------------------------------------------------------

bool PlayerPage::_is_player_window(const QWidget* window) const {
    if (!window) return false;
    return window == _parts.window || (_header.header_bar && window == _header.header_bar) ||
           (_controls.controls_widget && window == _controls.controls_widget);
}

bool PlayerPage::_modal_open() {
    // The film pop-up is part of this window: it closes on its own Esc first
    // and leaves F11 to the window.
    return QApplication::activeModalWidget() || QApplication::activePopupWidget();
}

// ---- full screen ----------------------------------------------------------------------------

bool PlayerPage::is_fullscreen() const {
    return (_parts.window && _parts.window->isFullScreen()) || (_fullscreen && _fullscreen->is_fullscreen());
}

void PlayerPage::toggle_fullscreen() {
    if (_fullscreen) _fullscreen->toggle_fullscreen();
}

void PlayerPage::exit_fullscreen() {
    if (_fullscreen) _fullscreen->exit_fullscreen();
}

// ---- keys ---------------------------------------------------------------------------------------

bool PlayerPage::_run_player_key(int action) {
    using A = PlayerKeyAction;
    switch (static_cast<A>(action)) {
        case A::None: return false;
        case A::ClearCategorySearch: _shell.clear_text_box(TextBox::CategorySearch); return true;
        case A::ClearCategoryFilter: _shell.clear_text_box(TextBox::CategoryFilter); return true;
        case A::ClearGlobalSearch: _shell.clear_text_box(TextBox::GlobalSearch); return true;
        case A::ExitFullscreen: exit_fullscreen(); return true;
        case A::ExitPlayer: exit_player_to_browse(); return true;
        case A::ToggleFullscreen: toggle_fullscreen(); return true;
        case A::TogglePlay: toggle_play(); return true;
        case A::Restart: restart_playback(); return true;
        case A::NextEpisode: return play_next_episode();
        case A::PrevEpisode: return play_prev_episode();
        case A::NextEpisodeOrSeekForward:
            if (!play_next_episode()) seek_relative(10000);
            return true;
        case A::PrevEpisodeOrSeekBack:
            if (!play_prev_episode()) seek_relative(-10000);
            return true;
        case A::SeekForward: seek_relative(10000); return true;
        case A::SeekBack: seek_relative(-10000); return true;
        case A::VolumeUp: volume_step(5); return true;
        case A::VolumeDown: volume_step(-5); return true;
        case A::ToggleMute: toggle_mute(); return true;
        case A::BarRingNext:
        case A::BarRingPrev:
            wake_player_controls();
            if (_controls.keyboard) _controls.keyboard->step(static_cast<A>(action) == A::BarRingNext);
            return true;
        case A::BarPress:
            wake_player_controls();
            if (_controls.keyboard) _controls.keyboard->press();
            return true;
        case A::BarRingOff:
            if (_controls.keyboard) _controls.keyboard->clear();
            return true;
    }
    return false;
}

bool PlayerPage::filter_key(QObject* receiver, QKeyEvent* event) {
    QObject* target = key_target(receiver);
    PlayerKeyContext c;
    c.category_search_focused = _shell.text_box_is(TextBox::CategorySearch, target);
    c.category_filter_focused = _shell.text_box_is(TextBox::CategoryFilter, target);
    c.global_search_focused = _shell.text_box_is(TextBox::GlobalSearch, target);
    c.text_field_focused = focus_in_line_edit(receiver);
    c.fullscreen = is_fullscreen();
    c.player_page = _shell.player_page_current();
    c.item_live = _playback && _playback->is_live();  // what plays, not what the browse page shows
    c.modal_open = _modal_open();
    c.popup_open = QApplication::activePopupWidget() != nullptr;
    c.bar_ring = _controls.keyboard && _controls.keyboard->active();
    // Another window that is active (a flyout, a notice) or that the key was
    // sent to keeps it; with no window active (nothing has the keyboard) the
    // key's own receiver decides.
    QWidget* active = QApplication::activeWindow();
    QWidget* aimed = key_widget(target);
    c.other_window = (active && !_is_player_window(active)) || !aimed || !_is_player_window(aimed->window());
    return _run_player_key(static_cast<int>(filter_key_action(event->key(), event->modifiers(), c)));
}

bool PlayerPage::handle_window_key(QKeyEvent* event) {
    PlayerKeyContext c;
    c.text_field_focused = focus_in_line_edit(_parts.window);
    c.player_page = _shell.player_page_current();
    c.item_live = _playback && _playback->is_live();  // what plays, not what the browse page shows
    c.modal_open = _modal_open();
    return _run_player_key(static_cast<int>(handler_key_action(event->key(), event->modifiers(), c)));
}

// A left double click anywhere on the player page (the video frame and the
// page's own widgets, not the toast) toggles full screen through the page.
bool PlayerPage::route_double_click(QObject* watched, QEvent* event) {
    VideoPlayerContainer* video_page = _video_page;
    if (!video_page || event->type() != QEvent::MouseButtonDblClick) return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget == _osd_toast) return false;
    if (widget != video_page && !video_page->isAncestorOf(widget)) return false;
    video_page->handle_mouse_double_click(mouse);
    return true;
}

}  // namespace orvu
