#pragma once
// Turns a track menu's entries into a QMenu styled like the program's other
// menus, with the player's line icons, and runs it at the pointer.
#include "player/track_menu_model.h"

class QMenu;
class QWidget;

namespace orvu {

// Fills |menu| (submenus get the same style).
void fill_track_menu(QMenu* menu, const MenuEntries& entries);

// Runs the entries modally at the pointer's screen position over |parent|;
// an entry's action runs once the menu has closed. Nothing for no entries.
void run_track_menu(const MenuEntries& entries, QWidget* parent);

}  // namespace orvu
