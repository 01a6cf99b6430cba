/*
 * Places windows on the primary screen and gives them their title and icon; a null window, a
 * missing screen or a missing icon file makes the step concerned do nothing.
 */
#include "services/startup/window_branding.h"

#include "core/version.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QWidget>

namespace orvu {

void center_widget(QWidget* window) {
    if (!window)
        return;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // Halves rounding down, where plain integer division rounds towards zero: -5 gives -3, not -2.
    // The value is negative when the window is larger than the available area, and it then sticks
    // out on both sides.
    auto half_down = [](int v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); };
    const int x = area.left() + half_down(area.width() - window->width());
    const int y = area.top() + half_down(area.height() - window->height());
    window->move(x, y);
}

QString get_app_icon_path() {
    const QDir dir(get_app_dir());
    for (const char* name : {"assets/icon.png", "icon.png", "assets/logo.png", "logo.png", "assets/icon.ico", "icon.ico"}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

void configure_window_branding(QWidget* window, const QString& title) {
    if (!window)
        return;
    window->setWindowTitle(title);
    const QString icon = get_app_icon_path();
    if (!icon.isEmpty())
        window->setWindowIcon(QIcon(icon));
}

}  // namespace orvu
