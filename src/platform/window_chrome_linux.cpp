// Linux/X11: the window manager owns the frame and its colours.
#include "platform/window_chrome.h"

namespace orvu {

namespace {
constexpr long CHROME_NOT_SUPPORTED = -1;
}

bool window_chrome_supported() { return false; }

long set_window_chrome_attribute(quintptr /*native_window*/, int /*attribute*/, quint32 /*value*/) {
    return CHROME_NOT_SUPPORTED;
}

}  // namespace orvu
