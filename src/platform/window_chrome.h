#pragma once
// Title bar colours of a top-level window, where the window system lets a
// program choose them (the desktop window manager's attributes on Windows).
// On Linux/X11 the window manager draws the frame: nothing is supported.
#include <QtGlobal>

namespace orvu {

// Attribute numbers of the title bar calls.
inline constexpr int WINDOW_ATTR_DARK_MODE_OLD = 19;  // dark mode, older Windows 10 builds
inline constexpr int WINDOW_ATTR_DARK_MODE = 20;      // immersive dark mode
inline constexpr int WINDOW_ATTR_BORDER_COLOR = 34;
inline constexpr int WINDOW_ATTR_CAPTION_COLOR = 35;
inline constexpr int WINDOW_ATTR_TEXT_COLOR = 36;

// True where set_window_chrome_attribute can change anything.
bool window_chrome_supported();

// Sets one 4-byte attribute (a flag or a COLORREF) of the native window
// |native_window|. Returns 0 on success, else a non-zero error code.
long set_window_chrome_attribute(quintptr native_window, int attribute, quint32 value);

}  // namespace orvu
