/*
 * Turns one key press into one command, from the arguments alone and without side effects;
 * carrying it out is left to the caller. In both functions the first test that matches returns, so
 * the order of the tests is their priority.
 */
#include "player/player_keys.h"

namespace orvu {

namespace {

bool episode_modifier(Qt::KeyboardModifiers modifiers) {
    return modifiers & (Qt::ShiftModifier | Qt::ControlModifier);
}

// Tab and Shift+Tab (which X sends as Backtab); with Ctrl or Alt they are another key.
bool tab_key(int key, Qt::KeyboardModifiers modifiers) {
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    return key == Qt::Key_Tab || key == Qt::Key_Backtab;
}

}  // namespace

PlayerKeyAction filter_key_action(int key, Qt::KeyboardModifiers modifiers, const PlayerKeyContext& c) {
    using A = PlayerKeyAction;
    // An open menu (a track menu over the video), a dialog or another window
    // is driven by its own keys: Space presses its button, Esc closes it.
    if (c.popup_open || c.modal_open || c.other_window) return A::None;
    // Stands before the text field test, which would otherwise swallow Esc in the search fields.
    // The innermost state goes first: with the ring on in full screen, successive presses give
    // BarRingOff, ExitFullscreen and ExitPlayer, once each has been carried out.
    if (key == Qt::Key_Escape) {
        if (c.category_search_focused) return A::ClearCategorySearch;
        if (c.category_filter_focused) return A::ClearCategoryFilter;
        if (c.global_search_focused) return A::ClearGlobalSearch;
        // As a field gives up the focus first, the bars give up the keyboard.
        if (c.bar_ring && c.player_page) return A::BarRingOff;
        if (c.fullscreen) return A::ExitFullscreen;
        if (c.player_page) return A::ExitPlayer;
        return A::None;
    }
    // Keeps typed letters such as F or N in the field.
    if (c.text_field_focused) return A::None;
    // Tested before the page, so F11 works outside the player too.
    if (key == Qt::Key_F11) return A::ToggleFullscreen;
    if (!c.player_page) return A::None;
    if (tab_key(key, modifiers))
        return key == Qt::Key_Backtab || (modifiers & Qt::ShiftModifier) ? A::BarRingPrev : A::BarRingNext;
    // The keypad's Enter carries KeypadModifier, so that one is ignored. With another modifier the
    // key falls through: Shift+Space still toggles play.
    if (c.bar_ring && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) &&
        !(modifiers & ~Qt::KeypadModifier))
        return A::BarPress;
    switch (key) {
        case Qt::Key_F: return A::ToggleFullscreen;
        case Qt::Key_Space: return A::TogglePlay;
        case Qt::Key_N:
        case Qt::Key_PageDown: return A::NextEpisode;
        case Qt::Key_P:
        case Qt::Key_PageUp: return A::PrevEpisode;
        case Qt::Key_Right:
            // A live item ignores the arrow with Shift or Ctrl as well, while N and PageDown still
            // give NextEpisode.
            if (c.item_live) return A::None;
            return episode_modifier(modifiers) ? A::NextEpisodeOrSeekForward : A::SeekForward;
        case Qt::Key_Left:
            if (c.item_live) return A::None;
            return episode_modifier(modifiers) ? A::PrevEpisodeOrSeekBack : A::SeekBack;
        case Qt::Key_Up: return A::VolumeUp;
        case Qt::Key_Down: return A::VolumeDown;
        case Qt::Key_M: return A::ToggleMute;
        default: return A::None;
    }
}

PlayerKeyAction handler_key_action(int key, Qt::KeyboardModifiers modifiers, const PlayerKeyContext& c) {
    using A = PlayerKeyAction;
    // By its definition modal_open covers pop-up menus too.
    if (c.text_field_focused || !c.player_page || c.modal_open) return A::None;
    switch (key) {
        case Qt::Key_F:
        case Qt::Key_F11: return A::ToggleFullscreen;
        // The filter has no row for R and Home, so Restart comes only from here.
        case Qt::Key_R:
        case Qt::Key_Home: return A::Restart;
        case Qt::Key_Space: return A::TogglePlay;
        case Qt::Key_N:
        case Qt::Key_PageDown: return A::NextEpisode;
        case Qt::Key_P:
        case Qt::Key_PageUp: return A::PrevEpisode;
        case Qt::Key_Right: return episode_modifier(modifiers) ? A::NextEpisodeOrSeekForward : A::SeekForward;
        case Qt::Key_Left: return episode_modifier(modifiers) ? A::PrevEpisodeOrSeekBack : A::SeekBack;
        default: return A::None;
    }
}

}  // namespace orvu
