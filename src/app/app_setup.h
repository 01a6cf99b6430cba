#pragma once
// Pieces of the application set-up in main(), kept apart so that tests can
// run them.
#include <QString>

class QApplication;

namespace orvu {

inline constexpr const char* APP_USER_MODEL_ID = "orvu.player.1.0";
inline constexpr const char* ORGANIZATION_NAME = "orvu";
inline constexpr const char* QT_LOGGING_RULES_VALUE = "qt.gui.icc=false;*.warning=false";

// Before the application object exists: quiet Qt's warnings.
void set_early_environment();

// The window icon file: the first of assets/icon.ico, icon.ico,
// assets/icon.png, icon.png in |app_dir| that exists; empty with none.
QString find_window_icon(const QString& app_dir);

// When a "plugins" folder stands in |app_dir|, points VLC_PLUGIN_PATH at it.
// Returns the path set, or empty.
QString set_media_plugin_path(const QString& app_dir);

// Application and display name APP_NAME, organisation "orvu". Only Windows
// sets the display name explicitly: elsewhere Qt would append it to every
// window title; it falls back to the application name, the same text.
void set_application_names();

// Quit rule (off until the login window or the revealed main window is
// shown), library search path, media plug-in path and window icon.
void set_up_application(QApplication& app);

}  // namespace orvu
