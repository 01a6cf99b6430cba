#pragma once
// Pieces of the application set-up in main(), kept apart so that tests can
// run them.
#include <QString>

class QApplication;

namespace orvu {

inline constexpr const char* APP_USER_MODEL_ID = "orvu.player.1.0";
inline constexpr const char* ORGANIZATION_NAME = "orvu";
// The desktop entry's name (orvu-player.desktop, packaging/): the windows
// announce it, and their X11 class (WM_CLASS) is the application name
// APP_NAME, which the entry names as its StartupWMClass.
inline constexpr const char* DESKTOP_FILE_NAME = "orvu-player";
inline constexpr const char* QT_LOGGING_RULES_VALUE = "qt.gui.icc=false;*.warning=false";

// Before the application object exists: quiet Qt's warnings.
void set_early_environment();

// The window icon file: the first of assets/icon.ico, icon.ico,
// assets/icon.png, icon.png in |app_dir| that exists; empty with none.
QString find_window_icon(const QString& app_dir);

// When a "plugins" folder stands in |app_dir|, points VLC_PLUGIN_PATH at it.
// Returns the path set, or empty.
QString set_media_plugin_path(const QString& app_dir);

// Application name APP_NAME (so every window's X11 class is APP_NAME),
// organisation "orvu", desktop entry DESKTOP_FILE_NAME. Only Windows sets the
// display name explicitly: elsewhere Qt would append it to every window
// title; it falls back to the application name, the same text.
void set_application_names();

// Quit rule (off until the login window or the revealed main window is
// shown), library search path, media plug-in path and window icon.
void set_up_application(QApplication& app);

}  // namespace orvu
