#pragma once
// Small window utilities of the splash, the update window and the status
// windows: centring, the program's icon file and the taskbar identity.
#include <QString>

class QWidget;

namespace orvu {

// Moves |window| to the centre of the primary screen's available area.
void center_widget(QWidget* window);
// The first existing of assets/icon.png, icon.png, assets/logo.png, logo.png,
// assets/icon.ico, icon.ico in the install directory; empty when none.
QString get_app_icon_path();
// Title, and the icon when there is one. (The taskbar identity calls of the
// original platform have no counterpart here: X11 gives every top-level
// window its own entry.)
void configure_window_branding(QWidget* window, const QString& title);

}  // namespace orvu
