#pragma once
// Turns a track menu's entries into a QMenu styled like the program's other
// menus, with the player's line icons, and runs it above the control bar.
#include "player/track_menu_model.h"

#include <QPoint>
#include <QRect>
#include <QSize>

class QMenu;
class QWidget;

namespace orvu {

// Fills |menu| (submenus get the same style).
void fill_track_menu(QMenu* menu, const MenuEntries& entries);

// The gap between a track menu and the control bar, and between the menu
// and the window's edges.
constexpr int TRACK_MENU_GAP = 8;

// Top-left (global) of a track menu of |menu| size opened from the button at
// |button| on the control bar at |bar| inside the window at |window| (all
// global rectangles). Horizontally centred over the button and kept
// TRACK_MENU_GAP inside the window's sides (a menu too wide for that is
// centred on the window, and one wider than the window starts at its left
// edge). Vertically its bottom edge is TRACK_MENU_GAP above the bar; where
// the room above the bar is too short for that and a gap at the top, it sits
// right on the bar or a gap below the window's top, whichever is higher up
// the window; a menu taller than the room above the bar starts at the
// window's top. Without a bar (an empty rectangle) the button's top edge
// stands for the bar's.
QPoint track_menu_position(const QRect& button, const QRect& bar, const QRect& window, const QSize& menu);

// Runs the entries modally over |parent|, above the control bar that holds
// |anchor| (the menu's button; the bar is |anchor|'s window) and inside
// |parent|'s window; at the pointer without an anchor. An entry's action
// runs once the menu has closed. Nothing for no entries. Opened from the
// keyboard (|anchor| wears the bars' ring) it starts on the marked entry.
void run_track_menu(const MenuEntries& entries, QWidget* parent, const QWidget* anchor = nullptr);

// The global rectangle of |widget| (its top-level's client area for a
// window), as the placement above takes it.
QRect global_rect(const QWidget* widget);

}  // namespace orvu
