// The dark title bar of a top-level window: the one platform call that needs
// a widget, so it sits in orvu_platform_gui.
#include "platform/platform.h"
#include "platform/window_chrome.h"

#include <QWidget>

namespace orvu {

void apply_dark_title_bar(QWidget* window) {
    if (!window || !window_chrome_supported())
        return;
    try {
        const quintptr handle = static_cast<quintptr>(window->winId());
        set_window_chrome_attribute(handle, WINDOW_ATTR_DARK_MODE, 1);
        set_window_chrome_attribute(handle, WINDOW_ATTR_DARK_MODE_OLD, 1);
    } catch (...) {
    }
}

}  // namespace orvu
