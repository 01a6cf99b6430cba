#pragma once
// The player's keyboard: the rows of the main window's application-wide key
// filter and of its own key handler, as tables from (key, modifiers, where
// the focus and the window stand) to one command. No widget headers.
#include <Qt>

namespace orvu {

enum class PlayerKeyAction {
    None,               // not the player's: the key goes on
    ClearCategorySearch,
    ClearCategoryFilter,
    ClearGlobalSearch,
    ExitFullscreen,
    ExitPlayer,
    ToggleFullscreen,
    TogglePlay,
    Restart,
    NextEpisode,        // consumed only when an episode was started
    PrevEpisode,
    NextEpisodeOrSeekForward,  // Shift/Ctrl+Right: the next episode, else +10 s
    PrevEpisodeOrSeekBack,
    SeekForward,        // +10 s
    SeekBack,           // -10 s
    VolumeUp,
    VolumeDown,
    ToggleMute,
    BarRingNext,        // Tab: the bars shown, the keyboard's ring on their next button
    BarRingPrev,        // Shift+Tab: on the previous one
    BarPress,           // Return, Enter or Space with the ring on a button: presses it
    BarRingOff,         // Esc with the ring on a button: the keyboard leaves the bars
};

// Where the key press happens.
struct PlayerKeyContext {
    bool category_search_focused = false;  // cat_search_input
    bool category_filter_focused = false;  // cat_filter_input
    bool global_search_focused = false;    // search_input
    bool text_field_focused = false;       // any line edit holds the keyboard focus
    bool fullscreen = false;               // the window's own state or the player's flag
    bool player_page = false;              // the player page is current
    bool item_live = false;                // the current item is a live channel
    bool modal_open = false;               // a modal dialog or a pop-up menu is open
    bool popup_open = false;               // a pop-up menu is open: it has the keyboard
    bool other_window = false;             // the key is meant for another window (a dialog, a flyout)
    bool bar_ring = false;                 // the keyboard's ring is on a button of the player's bars
};

// The application-wide filter's row for a key press. While a dialog, a menu
// or another window has the keyboard, no row applies: the key goes on to it.
PlayerKeyAction filter_key_action(int key, Qt::KeyboardModifiers modifiers, const PlayerKeyContext& context);
// The main window's key handler's row for a key press that reached it.
PlayerKeyAction handler_key_action(int key, Qt::KeyboardModifiers modifiers, const PlayerKeyContext& context);

}  // namespace orvu
