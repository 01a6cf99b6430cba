#include "app/app_setup.h"

#include "core/version.h"
#include "platform/platform.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>

namespace orvu {

void set_early_environment() { qputenv("QT_LOGGING_RULES", QT_LOGGING_RULES_VALUE); }

QString find_window_icon(const QString& app_dir) {
    const QDir dir(app_dir);
    for (const char* name : {"assets/icon.ico", "icon.ico", "assets/icon.png", "icon.png"}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

QString set_media_plugin_path(const QString& app_dir) {
    const QString plugins = QDir(app_dir).filePath(QStringLiteral("plugins"));
    if (!QFileInfo(plugins).isDir())
        return {};
    const QString full = QFileInfo(plugins).absoluteFilePath();
    qputenv("VLC_PLUGIN_PATH", QFile::encodeName(QDir::toNativeSeparators(full)));
    return full;
}

void set_application_names() {
    const QString name = QString::fromUtf8(APP_NAME);
    QApplication::setApplicationName(name);
#if defined(Q_OS_WIN)
    QApplication::setApplicationDisplayName(name);
#else
    // Qt's X11 and Wayland layers append a display name that is set to every
    // window title not ending in it (" — orvu Player" after the login
    // window's, the settings' and the dialogs' titles): unset, the display
    // name still reads APP_NAME (the application name) and every window
    // keeps the title it gives itself.
#endif
    QApplication::setOrganizationName(QString::fromLatin1(ORGANIZATION_NAME));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(DESKTOP_FILE_NAME));
}

void set_up_application(QApplication& app) {
    QApplication::setQuitOnLastWindowClosed(false);

    const QString app_dir = get_app_dir();
    add_library_search_directory(app_dir);
    set_media_plugin_path(app_dir);

    const QString icon = find_window_icon(app_dir);
    if (!icon.isEmpty())
        app.setWindowIcon(QIcon(icon));
}

}  // namespace orvu
